/*
 * Feeds window messages straight into the shell's handler and checks what each mode does with
 * them: end the saver, ignore them or pass them on. Ending shows as a WM_QUIT in this thread's
 * queue, which QuitPosted looks for and removes, so each check starts from an empty queue.
 * Full-screen, test and preview mode are run against the same table of ending messages. Further
 * tests cover the cursor, background erasing, the preview's start-up timer and the password
 * prompt, during which quitting is held back.
 */
#include <gtest/gtest.h>

#include "shell/ScreensaverShell.h"

namespace {

// True (and the message taken) when the thread's queue holds WM_QUIT.
bool QuitPosted() {
  MSG msg;
  bool quit = false;
  // Reads on to the end of the queue even after a quit is found; a leftover message would
  // otherwise count in the next check.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) quit = true;
  return quit;
}

// A plain hidden window for the default handling; the shell's procedure is called
// directly.
class WindowMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
    // Drops whatever an earlier test left in the queue.
    QuitPosted();
  }
  void TearDown() override {
    DestroyWindow(window_);
    QuitPosted();
  }
  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return shell_.HandleWindowMessage(window_, message, w, l); }
  // Positions no earlier test used: the last position is kept for the whole process.
  static LPARAM FreshPosition() {
    static int n = 0;
    ++n;
    // x grows by one with each call, so no two positions are equal: call 1 gives (101, 200), call
    // 7 gives (107, 201).
    return MAKELPARAM(100 + n, 200 + n / 7);
  }

  HWND window_ = nullptr;
  CScreensaverShell shell_;
};

struct Ending {
  const char* name;
  UINT message;
  WPARAM wParam;
};

// Full-screen mode must end on each of these; the test and preview modes use the same list to show
// what they ignore.
const Ending kEndings[] = {
    {"key", WM_KEYDOWN, 'A'},
    {"alt", WM_SYSKEYDOWN, VK_MENU},
    {"f10", WM_SYSKEYDOWN, VK_F10},
    {"alt with a letter", WM_SYSKEYDOWN, 'X'},
    {"left button", WM_LBUTTONDOWN, 0},
    {"right button", WM_RBUTTONDOWN, 0},
    {"middle button", WM_MBUTTONDOWN, 0},
    {"deactivation", WM_ACTIVATEAPP, FALSE},
    {"suspend query", WM_POWERBROADCAST, PBT_APMQUERYSUSPEND},
    {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND},
};

TEST_F(WindowMessageTest, FullScreenEndsOnKeysButtonsDeactivationAndSuspend) {
  shell_.mode = kModeFullScreen;
  for (const Ending& e : kEndings) {
    Send(e.message, e.wParam);
    EXPECT_TRUE(QuitPosted()) << e.name;
  }
}

// The same messages with other parameters: gaining activation, resuming and releasing a key must
// not end the saver.
TEST_F(WindowMessageTest, FullScreenIgnoresActivationAndOtherPowerEvents) {
  shell_.mode = kModeFullScreen;
  Send(WM_ACTIVATEAPP, TRUE);
  Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
  Send(WM_KEYUP, 'A');
  EXPECT_FALSE(QuitPosted());
}

TEST_F(WindowMessageTest, SystemCommandsAreSwallowedInFullScreen) {
  shell_.mode = kModeFullScreen;
  for (WPARAM command : {SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE}) {
    // A result of 0 without default handling: DefWindowProc would turn SC_CLOSE into a WM_CLOSE
    // and destroy the window, which the check after the loop rules out.
    EXPECT_EQ(0, Send(WM_SYSCOMMAND, command));
    EXPECT_FALSE(QuitPosted());
  }
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(WindowMessageTest, SixthNewMousePositionEnds) {
  shell_.mode = kModeFullScreen;
  for (int i = 0; i < 5; ++i) {
    const LPARAM at = FreshPosition();
    Send(WM_MOUSEMOVE, 0, at);
    Send(WM_MOUSEMOVE, 0, at);  // the same position again does not count
  }
  // Ten messages but five different positions, so the count is 5; the sixth new position is the
  // one that quits.
  EXPECT_EQ(5u, shell_.mouseMoves);
  EXPECT_FALSE(QuitPosted());
  Send(WM_MOUSEMOVE, 0, FreshPosition());
  EXPECT_TRUE(QuitPosted());
}

TEST_F(WindowMessageTest, RepeatedPositionNeverEnds) {
  shell_.mode = kModeFullScreen;
  const LPARAM at = FreshPosition();
  // The first move differs from the last known position and counts once; the other 49 are equal to
  // it.
  for (int i = 0; i < 50; ++i) Send(WM_MOUSEMOVE, 0, at);
  EXPECT_EQ(1u, shell_.mouseMoves);
  EXPECT_FALSE(QuitPosted());
}

TEST_F(WindowMessageTest, NegativeCoordinatesAreSignExtended) {
  shell_.mode = kModeFullScreen;
  // -1, -1 is the starting "last position": a move there after another point counts.
  Send(WM_MOUSEMOVE, 0, FreshPosition());
  // Each half of the LPARAM is a signed 16-bit number, so 0xFFFF means -1. Screens left of or
  // above the primary one give such coordinates.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  EXPECT_EQ(2u, shell_.mouseMoves);
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-5), 3));
  EXPECT_EQ(3u, shell_.mouseMoves);
}

TEST_F(WindowMessageTest, TestModeIgnoresInputButEndsOnSuspendAndDestroy) {
  shell_.mode = kModeTest;
  for (const Ending& e : kEndings) {
    // Suspending does end test mode, so it is left out here and checked further down.
    if (e.message == WM_POWERBROADCAST) continue;
    Send(e.message, e.wParam);
    EXPECT_FALSE(QuitPosted()) << e.name;
  }
  // Eight new positions are more than the six that end full-screen mode, yet here they are not
  // even counted.
  for (int i = 0; i < 8; ++i) Send(WM_MOUSEMOVE, 0, FreshPosition());
  EXPECT_EQ(0u, shell_.mouseMoves);
  EXPECT_FALSE(QuitPosted());
  Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND);
  EXPECT_TRUE(QuitPosted());
  // The previous check took its WM_QUIT out of the queue, so the next one can come only from this
  // message.
  Send(WM_DESTROY);
  EXPECT_TRUE(QuitPosted());
}

// Unlike test mode, the preview also ignores both suspend messages, so the whole table runs
// without exceptions.
TEST_F(WindowMessageTest, PreviewEndsOnlyWhenDestroyed) {
  shell_.mode = kModePreview;
  for (const Ending& e : kEndings) {
    Send(e.message, e.wParam);
    EXPECT_FALSE(QuitPosted()) << e.name;
  }
  for (int i = 0; i < 8; ++i) Send(WM_MOUSEMOVE, 0, FreshPosition());
  EXPECT_FALSE(QuitPosted());
  Send(WM_DESTROY);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(WindowMessageTest, FullScreenDestroyDoesNotStop) {
  shell_.mode = kModeFullScreen;
  Send(WM_DESTROY);
  EXPECT_FALSE(QuitPosted());
}

// It would accept, so a missing quit in the test below cannot be put down to a refused password.
BOOL WINAPI AcceptingVerify(HWND) { return TRUE; }

TEST_F(WindowMessageTest, SuspendIsIgnoredWithAPasswordEntry) {
  shell_.mode = kModeFullScreen;
  shell_.passwordEntry = AcceptingVerify;
  Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND);
  Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
  EXPECT_FALSE(QuitPosted());
}

TEST_F(WindowMessageTest, CursorHiddenInFullScreenOnly) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const struct {
    LONG mode;
    bool inPrompt;
    bool hidden;
  } cases[] = {{kModeFullScreen, false, true}, {kModeFullScreen, true, false}, {kModeTest, false, false},
               {kModePreview, false, false}};
  for (const auto& c : cases) {
    shell_.mode = c.mode;
    shell_.inPasswordDialog = c.inPrompt;
    // Puts a visible cursor back before each case; a null cursor afterwards is then the work of
    // this one message.
    SetCursor(arrow);
    // A result of 1 tells Windows that the cursor has been dealt with and stops further handling.
    const LRESULT result = Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(c.hidden ? 1 : 0, result) << "mode " << c.mode << (c.inPrompt ? " in the prompt" : "");
    if (c.hidden)
      EXPECT_EQ(nullptr, GetCursor()) << "mode " << c.mode;
    else
      EXPECT_NE(nullptr, GetCursor()) << "mode " << c.mode << (c.inPrompt ? " in the prompt" : "");
  }
  shell_.inPasswordDialog = false;
  SetCursor(arrow);
}

// A window whose class erases with red, erased into a grey bitmap: grey stays where the
// erase was skipped.
class EraseTest : public WindowMessageTest {
 protected:
  void SetUp() override {
    WindowMessageTest::SetUp();
    // Made once per process. When a second test registers the class again the call fails, and the
    // class from the first time, which holds this brush, stays in use.
    static HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = red;
    wc.lpszClassName = L"EraseTestWindow";
    RegisterClassW(&wc);
    unitWindow_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, wc.hInstance, nullptr);
    otherWindow_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, unitWindow_);
    ASSERT_NE(nullptr, otherWindow_);
    shell_.mode = kModeFullScreen;
    shell_.adapters[0] = new AdapterInfo();
    shell_.adapterCount = 1;
    shell_.adapters[0]->window = unitWindow_;
    shell_.unitCount = 1;
    // The shell recognises a unit's window through this chain: the unit's ordinal picks the
    // adapter, and the adapter holds the window. otherWindow_ is in no such chain.
    shell_.units[0].adapterOrdinal = 0;
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 8;
    // A negative height makes the rows run from top to bottom in memory.
    bi.bmiHeader.biHeight = -8;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    ASSERT_NE(nullptr, bitmap_);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    shell_.unitCount = 0;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DestroyWindow(unitWindow_);
    DestroyWindow(otherWindow_);
    WindowMessageTest::TearDown();
  }
  // The colour at the middle after the window's erase into the grey bitmap.
  uint32_t EraseInto(HWND window) {
    RECT all = {0, 0, 8, 8};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc_, &all, grey);
    DeleteObject(grey);
    shell_.HandleWindowMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc_), 0);
    // GDI may hold drawing calls back in a batch; they must be finished before the pixels are read
    // straight from memory.
    GdiFlush();
    // Row 4, column 4 of an 8-pixel-wide bitmap. The mask drops the unused top byte and leaves
    // 0xRRGGBB: untouched grey is 0x808080, erased red is 0xFF0000.
    return static_cast<const uint32_t*>(bits_)[4 * 8 + 4] & 0xFFFFFF;
  }

  HWND unitWindow_ = nullptr, otherWindow_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

TEST_F(EraseTest, SkippedOnRenderUnitWindowsOnly) {
  // The 1 reports the background as erased although nothing was painted.
  EXPECT_EQ(1, shell_.HandleWindowMessage(unitWindow_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc_), 0));
  EXPECT_EQ(0x808080u, EraseInto(unitWindow_)) << "a unit's window was erased";
  EXPECT_EQ(0xFF0000u, EraseInto(otherWindow_)) << "another window was not erased";
}

TEST_F(EraseTest, UnitWindowsAreErasedDuringThePasswordPrompt) {
  shell_.inPasswordDialog = true;
  EXPECT_EQ(0xFF0000u, EraseInto(unitWindow_));
  // The flag is looked at for each message, so erasing is skipped again as soon as the prompt is
  // over.
  shell_.inPasswordDialog = false;
  EXPECT_EQ(0x808080u, EraseInto(unitWindow_));
}

TEST_F(WindowMessageTest, PreviewTimerEndsTheStartUpWait) {
  shell_.mode = kModePreview;
  shell_.previewWait = true;
  Send(WM_USER);
  MSG msg;
  const DWORD start = GetTickCount();
  // The 3-second limit turns a timer that never comes into a failure instead of a hang. The
  // unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  while (shell_.previewWait && GetTickCount() - start < 3000) {
    // PeekMessage returns WM_QUIT whatever the filter says, hence the second look at the message.
    // The timer message is handed to the shell directly, because the STATIC window's own procedure
    // knows nothing of it.
    if (PeekMessageW(&msg, window_, WM_TIMER, WM_TIMER, PM_REMOVE) && msg.message == WM_TIMER)
      Send(WM_TIMER, msg.wParam);
    Sleep(10);
  }
  EXPECT_FALSE(shell_.previewWait);
  // The wait has to last a while: ending it straight away on WM_USER would fail here.
  EXPECT_GE(GetTickCount() - start, 400u);
}

// The old-Windows password path: refused keeps the saver, accepted ends it.
BOOL g_verifyResult = FALSE;
// The callback receives nothing but a window handle, so its results and the shell it looks at are
// passed through globals.
int g_verifyCalls = 0;
bool g_inDialogDuringCall = false;
CScreensaverShell* g_shellUnderTest = nullptr;
BOOL WINAPI FakeVerify(HWND) {
  ++g_verifyCalls;
  // Read during the call, because the flag is already cleared again by the time the handler
  // returns.
  g_inDialogDuringCall = g_shellUnderTest->inPasswordDialog;
  return g_verifyResult;
}

TEST_F(WindowMessageTest, OldWindowsPasswordRefusedThenAccepted) {
  shell_.mode = kModeFullScreen;
  shell_.oldWindows = true;
  shell_.passwordEntry = FakeVerify;
  g_shellUnderTest = &shell_;
  g_verifyCalls = 0;
  g_verifyResult = FALSE;
  // Moves counted before the prompt must not add up with later ones: a refusal sets the count back
  // to 0.
  shell_.mouseMoves = 4;
  Send(WM_KEYDOWN, 'A');
  EXPECT_EQ(1, g_verifyCalls);
  EXPECT_TRUE(g_inDialogDuringCall);
  EXPECT_FALSE(shell_.inPasswordDialog);
  EXPECT_EQ(0u, shell_.mouseMoves);
  EXPECT_FALSE(QuitPosted());
  g_verifyResult = TRUE;
  // A different kind of input asks again: the refusal left the saver running, and this second,
  // accepted call ends it.
  Send(WM_LBUTTONDOWN);
  EXPECT_EQ(2, g_verifyCalls);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(WindowMessageTest, QuitRequestsWaitWhileThePromptIsShown) {
  shell_.mode = kModeFullScreen;
  shell_.inPasswordDialog = true;
  Send(WM_KEYDOWN, 'A');
  EXPECT_FALSE(QuitPosted());
}

TEST_F(WindowMessageTest, StopSaverTwiceIsHarmless) {
  shell_.mode = kModeTest;
  // A real module, so that StopSaver has a handle to free. kernel32 stays loaded in the process
  // regardless, as this adds just one more reference.
  shell_.passwordModule = LoadLibraryW(L"kernel32.dll");
  shell_.StopSaver();
  EXPECT_EQ(nullptr, shell_.passwordModule);
  EXPECT_EQ(nullptr, shell_.passwordEntry);
  // The module and the entry are null by now, so the second call must cope with having nothing to
  // free.
  shell_.StopSaver();
  EXPECT_TRUE(QuitPosted());
}

}  // namespace
