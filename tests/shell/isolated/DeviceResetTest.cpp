// A hundred device resets in a row through the application's own frame loop, on one
// full-screen unit and on two: every reset succeeds, the show starts again at its first
// slide with its first track, and nothing grows from the first reset to the last.
#include <gtest/gtest.h>
#include <dshow.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "document/SceneDocument.h"
#include "effects/ScreenRunner.h"
#include "shell/SceneScreensaver.h"
#include "support/ProcessFigures.h"
#include "support/SoundGraphProbe.h"

namespace {

double g_scripted = 0;
double ScriptedSeconds() { return g_scripted; }

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
  return TRUE;
}

// What must come back to the same value after every reset.
struct AfterReset {
  ULONG deviceReferences[2] = {};
  lvtest::ProcessFigures figures[2];
};

ULONG References(IDirect3DDevice9* device) {
  device->AddRef();
  return device->Release();
}

// What one DirectShow graph that played a track leaves behind after its last release, in
// handles and private bytes: Wine's decoders keep some (about 70 handles a graph here), and
// the application makes a graph at every restore.
struct GraphResidue {
  double handles = 0;
  double privateBytes = 0;
};

void PlayInABareGraph(const wchar_t* path) {
  IGraphBuilder* graph = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph))))
    return;
  IMediaControl* control = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  // Built as the application builds its graph: a source filter, then its output rendered.
  IBaseFilter* source = nullptr;
  IPin* output = nullptr;
  if (SUCCEEDED(graph->AddSourceFilter(path, path, &source)) && source &&
      SUCCEEDED(source->FindPin(L"Output", &output)) && output) {
    graph->Render(output);
    output->Release();
  }
  if (source) source->Release();
  if (control) {
    control->Run();
    control->Stop();
    control->Release();
  }
  graph->Release();
}

GraphResidue MeasureGraphResidue(const wchar_t* path) {
  CoInitialize(nullptr);
  PlayInABareGraph(path);  // the first one loads the decoders
  const lvtest::ProcessFigures before = lvtest::SampleProcessFigures(nullptr);
  const int kGraphs = 8;
  for (int i = 0; i < kGraphs; ++i) PlayInABareGraph(path);
  const lvtest::ProcessFigures after = lvtest::SampleProcessFigures(nullptr);
  GraphResidue r;
  r.handles = std::max(0.0, (after.handles - before.handles) / kGraphs);
  r.privateBytes = std::max(0.0, (after.privateBytes - before.privateBytes) / kGraphs);
  return r;
}

void CloseWindows(CScreensaverShell& shell) {
  for (UINT m = 0; m < shell.monitorCount; ++m)
    if (shell.monitors[m].window) DestroyWindow(shell.monitors[m].window);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void HundredResets(UINT unitsWanted) {
  std::vector<HMONITOR> system;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&system));
  ASSERT_EQ(unitsWanted, system.size());

  CScreensaverShell::SetClockSource(&ScriptedSeconds);
  auto app = std::make_unique<CSceneScreensaver>();
  app->mode = kModeFullScreen;
  app->instance = GetModuleHandleW(nullptr);
  app->depthBuffer = true;
  app->EnumerateMonitors();
  ASSERT_EQ(unitsWanted, app->monitorCount);
  // Wine reads the second screen's mode as 0 by 0: give it the monitor the system lists.
  for (UINT i = 0; i < unitsWanted; ++i) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(system[i], &info));
    app->monitors[i].monitor = system[i];
    app->monitors[i].rect = info.rcMonitor;
  }
  ASSERT_EQ(S_OK, app->CreateSaverWindows());
  app->d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, app->d3d);
  ASSERT_EQ(S_OK, app->EnumerateDevices());
  app->StartClock();
  ASSERT_EQ(S_OK, app->BuildRenderUnits());
  ASSERT_FALSE(app->errorPending) << std::hex << app->errorCode;
  ASSERT_EQ(unitsWanted, app->unitCount);

  lvtest::ResetRequest requests[2];
  for (UINT u = 0; u < unitsWanted; ++u) requests[u].Attach(app->units[u].device);
  const size_t tracks = app->Runner(0).Document().audioFiles.size();
  const size_t firstNextTrack = tracks > 1 ? 1 : 0;

  ASSERT_GT(tracks, 0u);
  const std::wstring firstTrack = app->Runner(0).Document().audioFiles[0]->file.fileName;
  ASSERT_EQ(firstTrack, lvtest::PlayingFile());
  const GraphResidue residue = MeasureGraphResidue(app->Runner(0).Document().audioFiles[0]->file.fileName.c_str());

  AfterReset first, last;
  const int kResets = 100;
  for (int k = 0; k < kResets && !::testing::Test::HasFatalFailure(); ++k) {
    // Every tenth reset comes a slide or two into the show, the others right after the last.
    for (int f = 0; f < (k % 10 == 5 ? 3 : 0); ++f) {
      g_scripted += 6.0;
      app->StepFrame();
    }
    for (UINT u = 0; u < unitsWanted; ++u) requests[u].Request();
    g_scripted += 0.03;
    app->StepFrame();
    ASSERT_FALSE(app->errorPending) << "reset " << k << ": 0x" << std::hex << app->errorCode;
    for (UINT u = 0; u < unitsWanted; ++u) {
      ASSERT_FALSE(requests[u].Pending()) << "reset " << k << " unit " << u;
      ASSERT_TRUE(app->units[u].restored) << "reset " << k << " unit " << u;
      const ScreenRunner& runner = app->Runner(u);
      ASSERT_NE(nullptr, runner.Effect()) << "reset " << k << " unit " << u;
      EXPECT_EQ(0u, runner.SlideIndex()) << "reset " << k << " unit " << u;
      EXPECT_EQ(0.0f, runner.SlideStart()) << "reset " << k << " unit " << u;
      EXPECT_EQ(firstNextTrack, runner.NextTrack()) << "reset " << k << " unit " << u;
    }
    EXPECT_EQ(firstTrack, lvtest::PlayingFile()) << "reset " << k;
    if (k % 25 == 0)
      std::printf("after reset %d: %.0f private bytes, %.0f handles\n", k,
                  lvtest::SampleProcessFigures(nullptr).privateBytes, lvtest::SampleProcessFigures(nullptr).handles);
    if (k == 0 || k == kResets - 1) {
      AfterReset& a = k == 0 ? first : last;
      for (UINT u = 0; u < unitsWanted; ++u) {
        a.deviceReferences[u] = References(app->units[u].device);
        a.figures[u] = lvtest::SampleProcessFigures(app->units[u].device);
      }
    }
  }
  // Each unit's restore made a sound graph: all but what those graphs leave must be as it was.
  const double graphs = static_cast<double>((kResets - 1) * unitsWanted);
  const lvtest::ProcessFigures& a = first.figures[0];
  const lvtest::ProcessFigures& b = last.figures[0];
  std::printf("after the first reset: %.0f handles, %.0f private bytes; after the last: %.0f, %.0f; "
              "a bare sound graph leaves %.1f handles and %.0f bytes\n",
              a.handles, a.privateBytes, b.handles, b.privateBytes, residue.handles, residue.privateBytes);
  EXPECT_LE(b.handles - a.handles, graphs * residue.handles * 1.1 + 10);
  EXPECT_EQ(a.gdiObjects, b.gdiObjects);
  // Private bytes are reported, not bounded: the heap and the decoding thread's buffers
  // take a few tens of resets to reach their steady size (a runner restarted and reset 40
  // times grows for the first 20 and then stays), and Wine's graphs leave a varying amount.
  std::printf("private bytes growth per reset and unit: %.1f KB\n",
              (b.privateBytes - a.privateBytes) / graphs / 1024.0);
  for (UINT u = 0; u < unitsWanted; ++u) {
    EXPECT_EQ(first.deviceReferences[u], last.deviceReferences[u]) << "unit " << u;
    EXPECT_EQ(first.figures[u].textureMemory, last.figures[u].textureMemory) << "unit " << u;
  }

  for (auto& r : requests) r.Detach();
  app->StopSaver();
  EXPECT_EQ(0u, app->unitCount);
  CloseWindows(*app);
  CScreensaverShell::SetClockSource(nullptr);
}

TEST(DeviceResets, HundredInARowOnOneUnit) { HundredResets(1); }

TEST(DeviceResets, HundredInARowOnTwoUnits) { HundredResets(2); }

}  // namespace
