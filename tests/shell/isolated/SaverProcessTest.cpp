/*
 * Starts the built saver with each kind of command line and checks its windows, its exit code and
 * the screensaver-running flag from outside. The fixture brings a full-screen saver to a settled
 * state, and its tests post one kind of input and then ask whether the process ended or stayed.
 * The windowed and preview tests post similar input and expect it to be ignored, since those modes
 * end with their window or host. One preview test instead runs the application object inside the
 * test process, so that it can read the device's back buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/SceneDocument.h"
#include "effects/ScreenRunner.h"
#include "shell/SceneScreensaver.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

using lvtest::SaverProcess;
using lvtest::ScreensaverRunningFlag;
using lvtest::WaitUntil;

constexpr wchar_t kClass[] = L"SceneSaverWndClass";
constexpr DWORD kStartTimeout = 15000;
constexpr DWORD kEndTimeout = 5000;


// Waits (through the first slide's fade-in) until the window shows the scene.
::testing::AssertionResult ShowsTheScene(HWND window, const char* tag) {
  // Declared outside the lambda so that the last frame captured is still there to be saved when
  // the wait fails.
  lvtest::Pixels frame;
  if (WaitUntil([&] {
        frame = lvtest::CaptureClientArea(window);
        return lvtest::LooksDrawn(frame);
      }, 12000))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no scene on the screen; frame saved as "
                                       << lvtest::SaveFrameForFailure(frame, tag);
}

// The full-screen saver with its window up and its loop running.
class FullScreenSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    // A flag left set by an earlier run would satisfy the wait below before this saver had set it.
    lvtest::ClearScreensaverRunningFlag();
    ASSERT_TRUE(saver_.Start(L"/s"));
    const std::vector<HWND> windows = saver_.WaitForTopWindows(kClass, 1, kStartTimeout);
    ASSERT_EQ(1u, windows.size());
    window_ = windows[0];
    ASSERT_TRUE(WaitUntil(ScreensaverRunningFlag, kStartTimeout));
    // Let start-up settle (the first mouse message Wine sends a new window).
    Sleep(300);
    ASSERT_TRUE(saver_.Running());
  }
  void TearDown() override {
    // A killed process gets no chance to reset the flag, so it is cleared here for the next test.
    saver_.Kill();
    lvtest::ClearScreensaverRunningFlag();
  }

  // Returns false only when the process does not exit in time. A wrong exit code or a flag still
  // set fails the test through EXPECT while the result stays true. The start value 1234 cannot
  // pass for a real exit code of 0.
  bool EndsCleanly() {
    DWORD code = 1234;
    if (!saver_.WaitForExit(kEndTimeout, &code)) return false;
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(WaitUntil([] { return !ScreensaverRunningFlag(); }, 2000));
    return true;
  }
  // A passing call takes the whole of ms, as it has to see that no exit happens in that time. The
  // window is checked as well, since a process can outlive its window.
  bool StaysRunning(DWORD ms = 800) { return !saver_.WaitForExit(ms) && IsWindow(window_); }

  SaverProcess saver_;
  HWND window_ = nullptr;
};

TEST_F(FullScreenSaver, OpensATopmostFullScreenWindow) {
  EXPECT_EQ(kClass, lvtest::WindowClassName(window_));
  EXPECT_TRUE(GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongW(window_, GWL_STYLE) & WS_POPUP);
  RECT r;
  GetWindowRect(window_, &r);
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &mi);
  // rcMonitor is the whole monitor and not the work area, so a window that left room for a taskbar
  // would fail.
  EXPECT_TRUE(EqualRect(&r, &mi.rcMonitor)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  EXPECT_TRUE(ScreensaverRunningFlag());
  EXPECT_TRUE(ShowsTheScene(window_, "fullscreen"));
  EXPECT_TRUE(StaysRunning());
}

struct Ending {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

TEST_F(FullScreenSaver, EndsOnAKey) {
  // The lParam is that of a real key press: repeat count 1 in the low word and scan code 0x10, the
  // Q key, in bits 16 to 23.
  PostMessageW(window_, WM_KEYDOWN, 'Q', 0x00100001);
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, EndsOnAltWithALetter) {
  // Repeat count 1, scan code 0x21 for the F key, and bit 29 (0x20000000), which says that Alt is
  // held down.
  PostMessageW(window_, WM_SYSKEYDOWN, 'F', 0x20210001);
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, EndsOnAMouseButton) {
  PostMessageW(window_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, EndsOnDeactivation) {
  // A wParam of FALSE tells the window that its application is losing activation.
  PostMessageW(window_, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, EndsOnASuspendQuery) {
  PostMessageW(window_, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, CloseAndSwitchCommandsAreSwallowed) {
  for (WPARAM command : {SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE}) PostMessageW(window_, WM_SYSCOMMAND, command, 0);
  EXPECT_TRUE(StaysRunning());
  EXPECT_TRUE(ScreensaverRunningFlag());
  // Shows that the saver was still handling input after the commands, rather than merely hanging.
  PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, SixthNewMousePositionEnds) {
  // Start where the cursor is: a move there counts once, whether Wine or the test sent
  // it.
  POINT cursor;
  GetCursorPos(&cursor);
  // Five different positions, each posted four times below: 20 messages that must count as five
  // moves, because a repeated position is not new.
  const POINT points[] = {cursor, {cursor.x + 11, cursor.y + 3}, {cursor.x + 21, cursor.y + 5},
                          {cursor.x + 31, cursor.y + 7}, {cursor.x + 41, cursor.y + 9}};
  for (const POINT& p : points) {
    for (int repeat = 0; repeat < 4; ++repeat) PostMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  }
  EXPECT_TRUE(StaysRunning(1000)) << "five positions ended the saver";
  // The sixth new position, and the first one that may end the saver.
  PostMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x + 51, cursor.y + 11));
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, RepeatedMousePositionDoesNotEnd) {
  POINT cursor;
  GetCursorPos(&cursor);
  // Thirty messages at one position count as one move at most, far from the six that end the
  // saver.
  for (int i = 0; i < 30; ++i) PostMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
  EXPECT_TRUE(StaysRunning(1000));
  PostMessageW(window_, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(EndsCleanly());
}

TEST_F(FullScreenSaver, EndsWhenAnotherWindowIsActivated) {
  // STATIC is a system class, so no class has to be registered. The window belongs to the test
  // process, so activating it takes activation away from the saver's process.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, other);
  SetForegroundWindow(other);
  SetActiveWindow(other);
  EXPECT_TRUE(EndsCleanly());
  DestroyWindow(other);
}

TEST(SaverProcess, TestWindowIs600By400AndIgnoresInput) {
  lvtest::ClearScreensaverRunningFlag();
  SaverProcess saver;
  ASSERT_TRUE(saver.Start(L"/t"));
  const std::vector<HWND> windows = saver.WaitForTopWindows(kClass, 1, kStartTimeout);
  ASSERT_EQ(1u, windows.size());
  HWND window = windows[0];
  RECT client;
  // A client rectangle starts at 0,0 and leaves out caption and borders, so this checks the
  // drawing area and not the outer window size.
  GetClientRect(window, &client);
  EXPECT_EQ(600, client.right - client.left);
  EXPECT_EQ(400, client.bottom - client.top);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(ScreensaverRunningFlag());
  EXPECT_TRUE(ShowsTheScene(window, "test-window"));
  // These messages end the full-screen saver; the test window has to outlive them all.
  PostMessageW(window, WM_KEYDOWN, 'Q', 0);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageW(window, WM_ACTIVATEAPP, FALSE, 0);
  // Ten different positions, from (5, 9) to (68, 18), which is more than the six that end the
  // full-screen saver.
  for (int i = 0; i < 10; ++i) PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(5 + 7 * i, 9 + i));
  EXPECT_FALSE(saver.WaitForExit(1000)) << "input ended the test window";
  PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD code = 1234;
  ASSERT_TRUE(saver.WaitForExit(kEndTimeout, &code));
  EXPECT_EQ(0u, code);
}

TEST(SaverProcess, TestWindowEndsOnSuspendQuery) {
  SaverProcess saver;
  ASSERT_TRUE(saver.Start(L"/t"));
  const std::vector<HWND> windows = saver.WaitForTopWindows(kClass, 1, kStartTimeout);
  ASSERT_EQ(1u, windows.size());
  // Unlike keys and mouse input, a suspend query ends the windowed mode too.
  PostMessageW(windows[0], WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
  EXPECT_TRUE(saver.WaitForExit(kEndTimeout));
}

// A host window of this process standing in for the Display control panel's preview.
HWND MakeHost() {
  // The static initialiser registers the class once per process. Two tests call this function, and
  // a second RegisterClassW with the same name would fail.
  static ATOM atom = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumenvalePreviewHost";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, L"LumenvalePreviewHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                         40, 40, 320, 260, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST(SaverProcess, PreviewDrawsInAChildOfTheHostAndEndsWithIt) {
  HWND host = MakeHost();
  ASSERT_NE(nullptr, host);
  SaverProcess saver;
  // The host's handle travels as a decimal number after /p, the form in which the saver reads its
  // parent window.
  ASSERT_TRUE(saver.Start(L"/p " + std::to_wstring(reinterpret_cast<UINT_PTR>(host))));
  const std::vector<HWND> children = saver.WaitForChildWindows(host, kClass, 1, kStartTimeout);
  ASSERT_EQ(1u, children.size());
  HWND child = children[0];
  EXPECT_EQ(host, GetParent(child));
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
  RECT hostClient, childClient;
  GetClientRect(host, &hostClient);
  GetClientRect(child, &childClient);
  // Both client rectangles start at 0,0, so equal right and bottom edges mean equal sizes: the
  // child fills the host.
  EXPECT_EQ(hostClient.right, childClient.right);
  EXPECT_EQ(hostClient.bottom, childClient.bottom);
  // Wine's screen read-back does not see Direct3D frames in a child window, but it sees
  // window painting: the preview shows no error box (its device was made).
  Sleep(1500);
  const lvtest::Pixels preview = lvtest::CaptureClientArea(child);
  ASSERT_FALSE(preview.empty());
  // GetSysColor gives blue, green, red from high byte to low, while the captured pixels hold
  // alpha, red, green, blue. Red and blue therefore change places: 0x00C8D0D4 becomes 0xFFD4D0C8.
  const uint32_t windowColour = 0xFF000000u | ((GetSysColor(COLOR_WINDOW) & 0xFF) << 16) |
                                (GetSysColor(COLOR_WINDOW) & 0xFF00) | ((GetSysColor(COLOR_WINDOW) >> 16) & 0xFF);
  int boxPixels = 0;
  for (uint32_t px : preview.argb) boxPixels += px == windowColour;
  // An error box would fill a large part of so small a window. A tenth leaves room for stray
  // pixels of the same colour: a 300 by 200 preview may have up to 5999.
  EXPECT_LT(boxPixels, static_cast<int>(preview.argb.size() / 10))
      << "error box in the preview; frame saved as " << lvtest::SaveFrameForFailure(preview, "preview");
  // Input reaching the preview does not end it.
  PostMessageW(child, WM_KEYDOWN, 'Q', 0);
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(saver.WaitForExit(1000));
  EXPECT_FALSE(ScreensaverRunningFlag());
  // Destroying a window destroys its children as well, so the saver loses its window without being
  // sent any input.
  DestroyWindow(host);
  DWORD code = 1234;
  EXPECT_TRUE(WaitUntil([&] { return saver.WaitForExit(0, &code); }, kEndTimeout));
  EXPECT_EQ(0u, code);
}

// The preview's drawing read back from its device (the screen does not show Direct3D in
// a child window under Wine): the application in this process, a host window of its own.
TEST(SaverProcess, PreviewDeviceDrawsTheSceneIntoTheChild) {
  HWND host = MakeHost();
  ASSERT_NE(nullptr, host);
  {
    CSceneScreensaver app;
    app.instance = GetModuleHandleW(nullptr);
    const std::wstring command = L"x.scr /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(host));
    // The parser gets a whole command line, so a program name stands in front of the switch.
    app.mode = app.ParseCommandLine(command.c_str());
    ASSERT_EQ(kModePreview, app.mode);
    app.EnumerateMonitors();
    // The start-up steps are called one by one instead of through the message loop. Each is
    // asserted before the next, so a failure points to its own step.
    ASSERT_EQ(S_OK, app.CreateSaverWindows());
    EXPECT_EQ(host, GetParent(app.firstSaverWindow));
    app.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, app.d3d);
    ASSERT_EQ(S_OK, app.EnumerateDevices());
    app.StartClock();
    ASSERT_EQ(S_OK, app.BuildRenderUnits());
    ASSERT_FALSE(app.errorPending) << std::hex << app.errorCode;
    ASSERT_EQ(1u, app.unitCount);
    const RenderUnit& unit = app.units[0];
    EXPECT_TRUE(unit.presentParams.Windowed);
    EXPECT_EQ(app.firstSaverWindow, unit.presentParams.hDeviceWindow);
    // With this swap effect Present leaves the back buffer as it was, so the frame can still be
    // read after it was shown.
    EXPECT_EQ(D3DSWAPEFFECT_COPY, unit.presentParams.SwapEffect);
    const Slide& first = app.Runner(0).Document().slides.at(0);
    // A moment halfway through the first slide's display, after its fade-in, when the picture
    // should be fully visible. A fade-in of 2 seconds and a display time of 10 give 7.
    app.time = static_cast<float>(static_cast<uint32_t>(first.fadeInSeconds)) +
               0.5f * static_cast<float>(static_cast<uint32_t>(first.displaySeconds));
    app.SwitchToRenderUnit(0);
    ASSERT_EQ(S_OK, app.DrawFrame());
    // Taken from the device's back buffer, so it does not depend on what the screen shows.
    const lvtest::Pixels frame = lvtest::ReadBackBuffer(unit.device);
    RECT client;
    GetClientRect(app.firstSaverWindow, &client);
    EXPECT_EQ(static_cast<unsigned>(client.right), frame.width);
    EXPECT_EQ(static_cast<unsigned>(client.bottom), frame.height);
    EXPECT_TRUE(lvtest::LooksDrawn(frame)) << lvtest::SaveFrameForFailure(frame, "preview-device");
    DestroyWindow(host);  // the host ends the preview
    // Host and child belong to this thread, so the child is destroyed before DestroyWindow returns
    // and the units must be gone already.
    EXPECT_EQ(0u, app.unitCount);
    MSG msg;
    // PeekMessageW hands out WM_QUIT only after the other posted messages, so the queue is emptied
    // to the end and the flag remembers whether it came. Without a quit message the real message
    // loop would not end with its host.
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
  }
}

TEST(SaverProcess, PreviewWithoutWindowNumberEndsAtOnce) {
  // The desktop and the message-only parent (4294967293) are no host either.
  const std::wstring desktop = L"/p " + std::to_wstring(reinterpret_cast<UINT_PTR>(GetDesktopWindow()));
  // A missing number, a word, zero, and two handles that cannot serve as host. 4294967293 is -3 as
  // an unsigned 32-bit number, the value of HWND_MESSAGE.
  for (const std::wstring& args : {std::wstring(L"/p"), std::wstring(L"/p nowindow"), std::wstring(L"/p 0"), desktop,
                                   std::wstring(L"/p 4294967293")}) {
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(args));
    bool sawWindow = false;
    const bool ended = WaitUntil([&] {
      // Looked up on every poll, because after the exit there would be no window left to find.
      if (!saver.TopWindows(kClass).empty()) sawWindow = true;
      return !saver.Running();
    }, kEndTimeout);
    EXPECT_TRUE(ended) << lvtest::Narrow(args.c_str());
    EXPECT_FALSE(sawWindow) << lvtest::Narrow(args.c_str());
    DWORD code = 1234;
    // The process has already ended, so a timeout of 0 is enough to fetch its exit code.
    EXPECT_TRUE(saver.WaitForExit(0, &code));
    EXPECT_EQ(0u, code) << lvtest::Narrow(args.c_str());
  }
}

TEST(SaverProcess, NothingAndPasswordModesEndWithoutAWindow) {
  // Covers both switch characters, slash and dash, and both upper and lower case letters.
  for (const wchar_t* args : {L"/n", L"/r", L"-N", L"-R", L"/a 0"}) {
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(args));
    bool sawWindow = false;
    const bool ended = WaitUntil([&] {
      if (!saver.TopWindows(kClass).empty()) sawWindow = true;
      // The wait ends as soon as the process does, so the full timeout is spent only when a mode
      // wrongly keeps running.
      return !saver.Running();
    }, kEndTimeout);
    EXPECT_TRUE(ended) << lvtest::Narrow(args);
    EXPECT_FALSE(sawWindow) << lvtest::Narrow(args);
  }
}

}  // namespace
