// The "[blank]" slide: the shared module's fallback picture, or, without the module,
// no picture at all, laid out as the screen itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "EffectsTestSupport.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "render/ReferenceView.h"
#include "support/DeviceFixture.h"

namespace {

// Checks the blank slide with and without "tarnvel.dll". The case without it needs a program
// folder that lacks the module, so the parent test starts a copy of this program there. This
// environment variable tells the copy that it is the child and also carries the path of the marker
// file. The child writes that file after passing its checks, and the parent looks at the exit code
// and the marker.
const wchar_t kChildVariable[] = L"LV_FX_NO_TARNVEL_MARKER";

// An empty result means this process is the parent. A path too long for the buffer also gives an
// empty result, because the call then returns the needed size, which is not below MAX_PATH.
std::wstring ChildMarker() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(kChildVariable, buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// With false the document has no slides at all, which must lead to the same blank background as a
// slide named "[blank]".
lvdoc::Bytes BlankDocument(bool withSlide) {
  lvdoc::StoredDocument d;
  if (withSlide) {
    lvdoc::StoredFile blank;
    blank.fileName = u"[blank]";
    d.slides.push_back(lvfx::PlainSlide(blank, 0, 10, 0));
  }
  return lvdoc::WriteDocument(d);
}

class BlankSlide : public lvtest::DeviceTest {
 protected:
  BlankSlide() : lvtest::DeviceTest(256, 192) {}
  MutableNone* Mode() { return dynamic_cast<MutableNone*>(runner.Effect()); }
  ScreenRunner runner;
};

// Runs in the copy of this program in the folder without "tarnvel.dll"; it exists only
// in that child process, which the test below starts.
class BlankSlideChild : public BlankSlide {
 public:
  void TestBody() override;
};

void BlankSlideChild::TestBody() {
  const std::wstring marker = ChildMarker();
  // If the module were present, the fallback picture would load and the checks below would test
  // the wrong case.
  ASSERT_FALSE(FileExists(lvtest::TestFilePath(L"tarnvel.dll")));
  lvfx::UseTestSettings(false);
  for (bool withSlide : {true, false}) {
    lvfx::StartOn(runner, BlankDocument(withSlide), 0.0f);
    ASSERT_NE(Mode(), nullptr);
    EXPECT_EQ(Mode()->Effect()->background.texture, nullptr);
    runner.Update(1.0f);
    lvfx::DrawFrame(dev(), runner);
    const lvtest::Pixels f = Frame();
    // No picture: the untextured quad (white under Wine) covers the back buffer.
    EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, 0xffffffff, 8));
    EXPECT_TRUE(lvtest::PixelNear(f, 250, 185, 0xffffffff, 8));
    const ReferenceView& view = ReferenceView::Instance();
    EXPECT_EQ(view.width, 256);
    EXPECT_EQ(view.height, 192);
    // Scaling by a picture of width or height 0 would show up here as infinity or NaN.
    EXPECT_TRUE(std::isfinite(view.scaleX) && std::isfinite(view.scaleY));
    for (const ScreenQuadCorner& c : view.quad.corners) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    for (int i = 0; i < 16; ++i)
      EXPECT_TRUE(std::isfinite(static_cast<const float*>(OrthoCamera::Instance().imageToScreen)[i]));
  }
  // Skipped after a failed check, so the marker stands for a full, successful run.
  if (!::testing::Test::HasFailure()) std::ofstream(marker.c_str()) << "ran";
}

// Runs while globals are initialised, before the tests start, since tests must be registered by
// then. In the parent nothing is registered. The factory returns BlankSlide* so that the fixture
// type matches the other test of that suite.
const bool childTestRegistered = [] {
  if (!ChildMarker().empty())
    ::testing::RegisterTest("BlankSlide", "ChildWithoutSharedModuleDrawsTheScreenPlain", nullptr, nullptr, __FILE__,
                            __LINE__, []() -> BlankSlide* { return new BlankSlideChild; });
  return true;
}();

TEST(BlankSlideWithoutSharedModule, DrawsInAFolderWithoutTarnvel) {
  if (!ChildMarker().empty()) GTEST_SKIP() << "this is the child";
  const std::wstring child = lvtest::TestFilePath(L"no-tarnvel\\lv_tests_effects.exe");
  ASSERT_TRUE(FileExists(child));
  const std::wstring marker = lvtest::TestFilePath(L"no-tarnvel\\ran.txt");
  // A marker from an earlier run would otherwise count as success.
  DeleteFileW(marker.c_str());

  std::wstring commandLine = L"\"" + child + L"\" --gtest_filter=BlankSlide.ChildWithoutSharedModuleDrawsTheScreenPlain";
  // Set just before the start because the child inherits the environment, and removed right after
  // it, even if starting fails, so later tests do not take this process for the child.
  SetEnvironmentVariableW(kChildVariable, marker.c_str());
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write to the command line, hence the pointer into a modifiable string.
  const BOOL started = CreateProcessW(child.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      lvtest::TestFilePath(L"no-tarnvel").c_str(), &si, &pi);
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(started);
  const DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  // A child still running after 60 seconds is ended here. Handles are closed before the
  // expectations.
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(code, 0u);
  // Needed besides the exit code, as a filter that matches no test can also end with 0.
  EXPECT_TRUE(FileExists(marker)) << "the child did not run its checks";
}

TEST_F(BlankSlide, WithSharedModuleTheFallbackPictureIsTheBackground) {
  if (!ChildMarker().empty()) GTEST_SKIP() << "this is the child";
  if (!FileExists(lvtest::TestFilePath(L"tarnvel.dll"))) GTEST_SKIP() << "no tarnvel.dll beside the tests";
  lvfx::UseTestSettings(false);
  lvfx::StartOn(runner, BlankDocument(false), 0.0f);
  ASSERT_NE(Mode(), nullptr);
  EXPECT_NE(Mode()->Effect()->background.texture, nullptr);
  EXPECT_GT(Mode()->Effect()->background.width, 0u);
  // With a picture the view takes the picture's width, not the screen's.
  EXPECT_EQ(ReferenceView::Instance().width, static_cast<int32_t>(Mode()->Effect()->background.width));
}

}  // namespace
