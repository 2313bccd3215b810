// The application's render units with the real scene on real devices, on paths a single
// frame test does not reach: a device that needs a reset.
#include <gtest/gtest.h>
#include <dshow.h>

#include <string>

#include "ForwardingDevice.h"
#include "audio/AudioPlayer.h"
#include "document/SceneDocument.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "shell/SceneScreensaver.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

// The file the sound graph's source plays.
std::wstring PlayingFile() {
  std::wstring path;
  IFileSourceFilter* file = nullptr;
  if (!AudioGraph.source ||
      FAILED(AudioGraph.source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))))
    return path;
  LPOLESTR name = nullptr;
  if (SUCCEEDED(file->GetCurFile(&name, nullptr)) && name) {
    path = name;
    CoTaskMemFree(name);
  }
  file->Release();
  return path;
}

float SlideLength(const Slide& slide) {
  const lv::SlideTimes t = lv::MakeSlideTimes(slide.fadeInSeconds, slide.displaySeconds, slide.fadeOutSeconds);
  return t.fadeIn + t.display + t.fadeOut;
}

// The test window's unit: the show moved on to its second slide and second track, then a
// frame whose device needs a reset. The restore starts the show and the sound list again
// from the beginning, on a sound graph made anew.
TEST(SaverUnits, ADeviceNeedingAResetStartsTheShowAndItsSoundAgain) {
  CSceneScreensaver app;
  app.instance = GetModuleHandleW(nullptr);
  app.mode = kModeTest;
  app.EnumerateMonitors();
  ASSERT_EQ(S_OK, app.CreateSaverWindows());
  app.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, app.d3d);
  ASSERT_EQ(S_OK, app.EnumerateDevices());
  ASSERT_TRUE(AudioInit(app.firstSaverWindow));
  app.StartClock();
  ASSERT_EQ(S_OK, app.BuildRenderUnits());
  ASSERT_FALSE(app.errorPending) << std::hex << app.errorCode;
  ASSERT_EQ(1u, app.unitCount);
  ScreenRunner& runner = app.Runner(0);
  ASSERT_GE(runner.Document().slides.size(), 2u);
  ASSERT_GE(runner.Document().audioFiles.size(), 2u);
  const std::wstring firstTrack = runner.Document().audioFiles[0]->file.fileName;
  const std::wstring secondTrack = runner.Document().audioFiles[1]->file.fileName;
  EXPECT_EQ(firstTrack, PlayingFile());

  app.SwitchToRenderUnit(0);
  app.time = SlideLength(runner.Document().slides[0]) + 0.5f;
  ASSERT_EQ(S_OK, app.DrawFrame());
  ASSERT_EQ(1u, runner.SlideIndex());
  app.HandleMediaEvent(1);  // the first track has ended
  ASSERT_EQ(secondTrack, PlayingFile());

  IGraphBuilder* oldGraph = AudioGraph.builder;
  ASSERT_NE(nullptr, oldGraph);
  oldGraph->AddRef();  // kept, so a new graph cannot take its address
  auto* wrapped = new shelltest::ForwardingDevice(app.units[0].device);
  app.units[0].device = wrapped;
  wrapped->cooperativeLevel = {D3DERR_DEVICENOTRESET};
  ASSERT_EQ(S_OK, app.StepFrame());
  EXPECT_EQ(1, wrapped->resets);
  EXPECT_TRUE(app.units[0].restored);
  EXPECT_FALSE(app.errorPending) << std::hex << app.errorCode;
  EXPECT_EQ(0u, runner.SlideIndex());
  EXPECT_FLOAT_EQ(app.time, runner.SlideStart());
  ASSERT_TRUE(AudioGraphExists());
  EXPECT_NE(oldGraph, AudioGraph.builder);
  EXPECT_EQ(firstTrack, PlayingFile());
  EXPECT_EQ(1u, runner.NextTrack());
  oldGraph->Release();

  // And the restored unit draws the first slide.
  const Slide& first = runner.Document().slides[0];
  app.time = runner.SlideStart() + static_cast<float>(static_cast<uint32_t>(first.fadeInSeconds)) +
             0.5f * static_cast<float>(static_cast<uint32_t>(first.displaySeconds));
  app.SwitchToRenderUnit(0);
  ASSERT_EQ(S_OK, app.DrawFrame());
  const lvtest::Pixels frame = lvtest::ReadBackBuffer(wrapped);
  EXPECT_TRUE(lvtest::LooksDrawn(frame)) << lvtest::SaveFrameForFailure(frame, "after-reset");

  app.StopSaver();
  EXPECT_EQ(0u, app.unitCount);
  EXPECT_FALSE(AudioGraphExists());
  DestroyWindow(app.firstSaverWindow);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
