/*
 * Checks the error screen from code to pixels. An HRESULT is mapped to a string id, and its text
 * is loaded from the built saver's resources. StartErrorBox places a box and gives it a speed,
 * MoveErrorBox advances it by elapsed seconds and turns it at the edges, and AnimateErrorBoxStep
 * does this for a shell's windows; PaintErrorBox draws the box with the text. The geometry tests
 * use plain MonitorInfo records, while the step and paint tests need real windows, and the string
 * tests need the saver file to be built beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/ErrorScreen.h"

#include <mmsystem.h>
#include "support/DeviceFixture.h"

namespace {

// Each row serves two tests: string is compared with the id from ErrorStringId, text with what the
// saver's string table gives for the code. Id 2100 belongs to E_FAIL and is also the fallback for
// codes without a text.
struct TextCase {
  HRESULT code;
  UINT string;
  const wchar_t* text;
};

const TextCase kTexts[] = {
    {E_FAIL, 2100, L"There was an unspecified problem with this screen saver."},
    {static_cast<HRESULT>(0x82000001L), 2101,
     L"Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
    {static_cast<HRESULT>(0x82000007L), 2102, L"Could not initialize the screen saver."},
    {static_cast<HRESULT>(0x8200000eL), 2103, L"Could not create the Direct3D device."},
    {static_cast<HRESULT>(0x82000003L), 2104, L"Could not find any compatible Direct3D devices."},
    {static_cast<HRESULT>(0x82000005L), 2105, L"No hardware-accelerated Direct3D devices were found."},
    {static_cast<HRESULT>(0x82000006L), 2106,
     L"This screen saver requires functionality that is not available on your Direct3D hardware accelerator."},
    {static_cast<HRESULT>(0x82000009L), 2107,
     L"This screen saver requires functionality that is not available on your Direct3D hardware accelerator "
     L"with the current desktop display settings."},
    {static_cast<HRESULT>(0x8200000bL), 2108, L"Could not load required media."},
    {static_cast<HRESULT>(0x8200000cL), 2109, L"Could not reset the Direct3D device."},
    {E_OUTOFMEMORY, 2110, L"Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, 2111, L"Not enough video memory."},
    {static_cast<HRESULT>(0x8200000fL), 2112, L"No preview available"},
    // Codes without a text of their own.
    {static_cast<HRESULT>(0x8200000dL), 2100, L"There was an unspecified problem with this screen saver."},
    {S_OK, 2100, L"There was an unspecified problem with this screen saver."},
    {static_cast<HRESULT>(0x82000002L), 2100, L"There was an unspecified problem with this screen saver."},
    {E_INVALIDARG, 2100, L"There was an unspecified problem with this screen saver."},
};

TEST(ErrorTextTest, EveryCodeMapsToItsString) {
  for (const TextCase& c : kTexts) EXPECT_EQ(c.string, ErrorStringId(c.code)) << std::hex << c.code;
}

// The texts come from the built saver's own string table.
class SaverStringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mapped for its resources only, so none of the saver's code runs. The path starts at the test
    // program's folder, so the saver must lie one folder above it.
    module_ = LoadLibraryExW((lvtest::ExecutableFolder() + L"..\\Lumenvale.scr").c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module_) << "build Lumenvale.scr first";
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there is no module to
    // free.
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(SaverStringsTest, LoadsTheTextOfEveryCode) {
  for (const TextCase& c : kTexts) {
    wchar_t buffer[400];
    const bool own = LoadErrorText(module_, c.code, buffer, 400);
    // The result tells whether the code has a text of its own. With false the buffer still holds
    // the general text of 2100, so the next check applies to both outcomes.
    EXPECT_EQ(c.string != 2100, own) << std::hex << c.code;
    EXPECT_EQ(std::wstring(c.text), buffer) << std::hex << c.code;
  }
}

TEST_F(SaverStringsTest, TitleAndShortBuffers) {
  wchar_t title[200] = {};
  ASSERT_GT(LoadStringW(module_, 1000, title, 200), 0);
  EXPECT_EQ(std::wstring(L"Lumenvale"), title);
  // A short buffer gets a cut, terminated text; a zero size writes nothing.
  wchar_t shortBuffer[8];
  LoadErrorText(module_, static_cast<HRESULT>(0x8200000bL), shortBuffer, 8);
  // Seven characters and the terminator fill the eight places.
  EXPECT_EQ(std::wstring(L"Could n"), shortBuffer);
  wchar_t untouched[4] = {L'x', L'y', 0, 0};
  // The result is still true because the code has its own text, even though none of it could be
  // stored.
  EXPECT_TRUE(LoadErrorText(module_, static_cast<HRESULT>(0x8200000bL), untouched, 0));
  EXPECT_EQ(std::wstring(L"xy"), untouched);
}

MonitorInfo Box(float x, float y, float w, float h, float sx, float sy) {
  MonitorInfo m = {};
  m.errorBoxX = x;
  m.errorBoxY = y;
  m.errorBoxWidth = w;
  m.errorBoxHeight = h;
  m.errorSpeedX = sx;
  m.errorSpeedY = sy;
  return m;
}

TEST(ErrorBoxTest, StartsCentredWithSpeedsFromTheArea) {
  // The box is 300 x 150 and centred: (1920 - 300) / 2 = 810 and (1080 - 150) / 2 = 465. Its speed
  // per second is a tenth of the area's width and a twentieth of its height, here 192 and 54. The
  // area's origin counts too: -1024 + (1024 - 300) / 2 = -662.
  struct Case {
    RECT area;
    bool preview;
    float x, y, w, h, sx, sy;
  } cases[] = {
      {{0, 0, 1920, 1080}, false, 810, 465, 300, 150, 192, 54},
      {{0, 0, 600, 400}, false, 150, 125, 300, 150, 60, 20},
      // A secondary monitor left of the window's origin.
      {{-1024, 0, 0, 768}, false, -662, 309, 300, 150, 102.4f, 38.4f},
      // An odd size leaves half pixels.
      {{0, 0, 1279, 1023}, false, 489.5f, 436.5f, 300, 150, 127.9f, 51.15f},
      // Preview: the whole area, still.
      {{0, 0, 152, 112}, true, 0, 0, 152, 112, 0, 0},
  };
  for (const Case& c : cases) {
    MonitorInfo m = {};
    StartErrorBox(m, c.area, c.preview);
    EXPECT_FLOAT_EQ(c.x, m.errorBoxX);
    EXPECT_FLOAT_EQ(c.y, m.errorBoxY);
    EXPECT_FLOAT_EQ(c.w, m.errorBoxWidth);
    EXPECT_FLOAT_EQ(c.h, m.errorBoxHeight);
    EXPECT_FLOAT_EQ(c.sx, m.errorSpeedX);
    EXPECT_FLOAT_EQ(c.sy, m.errorSpeedY);
  }
}

TEST(ErrorBoxTest, MovesAndBouncesOffTheEdges) {
  const RECT screen = {0, 0, 1920, 1080};
  // A step that would cross an edge reverses that speed first and then moves the box the new way.
  // From x = 1610 the right side would reach 1610 + 24 + 300 = 1934, past 1920, so the speed
  // becomes -192 and x 1586. Reaching 1920 exactly does not count as crossing. A box already
  // outside but heading back keeps its direction; reversing it again would trap it there.
  struct Case {
    const char* what;
    MonitorInfo before;
    float dt;
    float x, y, sx, sy;
    bool moved;
  } cases[] = {
      {"one second from the centre", Box(810, 465, 300, 150, 192, 54), 1.0f, 1002, 519, 192, 54, true},
      {"no time", Box(810, 465, 300, 150, 192, 54), 0.0f, 810, 465, 192, 54, false},
      {"less than a pixel", Box(810.2f, 465.2f, 300, 150, 192, 54), 0.003f, 810.776f, 465.362f, 192, 54, false},
      // Steps of 1/8 s: 24 pixels across, 6.75 down.
      {"right edge reached: reverses before moving", Box(1610, 465, 300, 150, 192, 54), 0.125f, 1586, 471.75f, -192,
       54, true},
      {"landing exactly on the right edge: no bounce yet", Box(1596, 465, 300, 150, 192, 54), 0.125f, 1620, 471.75f,
       192, 54, true},
      {"beyond the right edge, moving away", Box(1700, 465, 300, 150, -192, 54), 0.125f, 1676, 471.75f, -192, 54,
       true},
      {"left edge", Box(10, 465, 300, 150, -192, 54), 0.125f, 34, 471.75f, 192, 54, true},
      {"bottom edge", Box(810, 925, 300, 150, 192, 54), 0.125f, 834, 918.25f, 192, -54, true},
      {"top edge", Box(810, 2, 300, 150, 192, -54), 0.125f, 834, 8.75f, 192, 54, true},
      {"corner: both reverse", Box(1615, 928, 300, 150, 192, 54), 0.125f, 1591, 921.25f, -192, -54, true},
      {"vertical move only", Box(810.5f, 465, 300, 150, 0, 54), 0.125f, 810.5f, 471.75f, 0, 54, true},
  };
  for (const Case& c : cases) {
    MonitorInfo m = c.before;
    RECT oldRect = {}, newRect = {};
    // The result says whether the whole-pixel rectangle changed, not the position: from 810.2 to
    // 810.776 both truncate to 810, so that row expects false while x must still have advanced.
    // Without keeping such fractions, short steps would never add up to a move.
    EXPECT_EQ(c.moved, MoveErrorBox(m, screen, c.dt, &oldRect, &newRect)) << c.what;
    EXPECT_NEAR(c.x, m.errorBoxX, 1e-3) << c.what;
    EXPECT_NEAR(c.y, m.errorBoxY, 1e-3) << c.what;
    EXPECT_FLOAT_EQ(c.sx, m.errorSpeedX) << c.what;
    EXPECT_FLOAT_EQ(c.sy, m.errorSpeedY) << c.what;
    const RECT expectOld = ErrorBoxRect(c.before), expectNew = ErrorBoxRect(m);
    // Both rectangles are filled in even when the call returns false; they are then equal.
    EXPECT_TRUE(EqualRect(&expectOld, &oldRect)) << c.what;
    EXPECT_TRUE(EqualRect(&expectNew, &newRect)) << c.what;
  }
}

TEST(ErrorBoxTest, StaysInsideOverManySteps) {
  MonitorInfo m = {};
  const RECT area = {0, 0, 600, 400};
  StartErrorBox(m, area, false);
  bool reversedX = false, reversedY = false;
  // 2000 steps of 0.03 s make 60 seconds. At 60 and 20 pixels per second the box meets the right
  // edge after about 2.5 s and the bottom after about 6.25 s, so both speeds turn within the run.
  // Null may be passed for the rectangles. The 0.01 margins below allow for float rounding.
  for (int i = 0; i < 2000; ++i) {
    MoveErrorBox(m, area, 0.03f, nullptr, nullptr);
    reversedX |= m.errorSpeedX < 0;
    reversedY |= m.errorSpeedY < 0;
    ASSERT_GE(m.errorBoxX, -0.01f);
    ASSERT_LE(m.errorBoxX + m.errorBoxWidth, 600.01f);
    ASSERT_GE(m.errorBoxY, -0.01f);
    ASSERT_LE(m.errorBoxY + m.errorBoxHeight, 400.01f);
  }
  EXPECT_TRUE(reversedX);
  EXPECT_TRUE(reversedY);
}

TEST(ErrorBoxTest, RectangleTruncatesTowardZero) {
  const RECT r = ErrorBoxRect(Box(-10.7f, 465.9f, 300, 150, 0, 0));
  EXPECT_EQ(-10, r.left);
  EXPECT_EQ(465, r.top);
  // The right side is truncated on its own: -10.7 + 300 = 289.3 gives 289. Adding the width to the
  // truncated left side would give 290.
  EXPECT_EQ(289, r.right);
  EXPECT_EQ(615, r.bottom);
}

TEST(ErrorBoxTest, RecordFoundByWindowBeforeMonitor) {
  MonitorInfo records[3] = {};
  // Invented handle values: the lookup has to work by comparing them, as no such window or monitor
  // need exist.
  const HWND a = reinterpret_cast<HWND>(0x100), b = reinterpret_cast<HWND>(0x200);
  const HMONITOR m1 = reinterpret_cast<HMONITOR>(0x11), m2 = reinterpret_cast<HMONITOR>(0x22);
  records[0].monitor = m1;
  records[0].window = a;  // the test window, which the user moved to the second monitor
  records[1].monitor = m2;
  // Monitor m2 would lead to records[1], but the window match in records[0] takes precedence.
  EXPECT_EQ(&records[0], FindErrorBoxRecord(records, 3, a, m2));
  // A window of no record paints the record of its monitor.
  EXPECT_EQ(&records[1], FindErrorBoxRecord(records, 3, b, m2));
  EXPECT_EQ(nullptr, FindErrorBoxRecord(records, 3, b, reinterpret_cast<HMONITOR>(0x33)));
  // records[2] has a null monitor, so this also shows that a null monitor is not taken as a match.
  EXPECT_EQ(nullptr, FindErrorBoxRecord(records, 3, b, nullptr));
  // A record without a window is not matched by a null window.
  EXPECT_EQ(nullptr, FindErrorBoxRecord(records + 1, 2, nullptr, nullptr));
}

// Paints a real window's error screen into a bitmap and looks at it.
TEST(ErrorPaintTest, BoxWithCentredTextOnBlack) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ErrorPaintTestWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 20, 30, 600, 400, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(nullptr, window);

  // The shell is not started; the state needed for painting is filled in by hand, and the box is
  // placed from the window's client area of 600 x 400.
  CScreensaverShell shell;
  shell.mode = kModeTest;
  shell.monitorCount = 1;
  shell.monitors[0].window = window;
  shell.monitors[0].monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  shell.monitors[0].rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  wcscpy(shell.errorText, L"Could not load required media.");
  RECT client;
  GetClientRect(window, &client);
  StartErrorBox(shell.monitors[0], client, false);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 600;
  // A negative height makes the bitmap top-down, so row y begins at y * 600, as the lookup below
  // assumes.
  bi.bmiHeader.biHeight = -400;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(nullptr, bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Grey first, so the painting must cover everything.
  RECT all = {0, 0, 600, 400};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  PaintErrorBox(shell, window, dc);
  // GDI may hold drawing calls back in a batch; the pixels must not be read directly before they
  // are flushed.
  GdiFlush();
  // The mask drops the high byte, which carries no colour in a 32-bit RGB bitmap.
  auto at = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 600 + x] & 0xFFFFFF; };
  const COLORREF w = GetSysColor(COLOR_WINDOW);
  // A COLORREF keeps red in its lowest byte, the bitmap keeps blue there, so the parts are
  // reordered before comparing.
  const uint32_t windowColour = (GetRValue(w) << 16) | (GetGValue(w) << 8) | GetBValue(w);

  // Box 150..450 x 125..275: frame black, inside the window colour, black outside.
  EXPECT_EQ(0u, at(0, 0));
  EXPECT_EQ(0u, at(599, 399));
  EXPECT_EQ(0u, at(149, 200));
  EXPECT_EQ(0u, at(150, 200));  // frame
  EXPECT_EQ(0u, at(300, 125));
  EXPECT_EQ(0u, at(449, 200));
  EXPECT_EQ(0u, at(300, 274));
  EXPECT_EQ(0u, at(450, 200));
  // Frame and background are both black and cannot be told apart by colour; these two points, just
  // inside opposite corners, show that the frame has ended by then.
  EXPECT_EQ(windowColour, at(152, 127));
  EXPECT_EQ(windowColour, at(447, 272));
  // Text: dark pixels only in rows around the middle, spread evenly about the centre.
  int top = 400, bottom = -1, left = 600, right = -1;
  for (int y = 127; y < 273; ++y)
    for (int x = 152; x < 448; ++x)
      if (at(x, y) != windowColour) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0) << "no text drawn";
  // The 4 pixel tolerance leaves room for the shapes of the letters, whose dark pixels need not be
  // symmetric about the centre.
  EXPECT_NEAR(200, (top + bottom) / 2.0, 4);
  EXPECT_NEAR(300, (left + right) / 2.0, 4);
  EXPECT_LT(bottom - top, 40);  // one line

  // A bitmap cannot be deleted while it is selected into a device context, so the former one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyWindow(window);
}

// Creates a hidden popup whose client area is w x h, for the caller to destroy. Later calls
// register the same class again; that registration fails, but the class from the first call is
// still there, so the result is not checked.
HWND MakeWindow(int w, int h) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ErrorStepTestWindow";
  RegisterClassW(&wc);
  RECT r = {0, 0, w, h};
  AdjustWindowRect(&r, WS_POPUP, FALSE);
  return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 40, 40, r.right - r.left, r.bottom - r.top, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

// Steps of the real animation: the first centres the box, later ones move it by the time passed.
TEST(ErrorStepTest, FirstStepCentresLaterStepsMoveByElapsedTime) {
  HWND window = MakeWindow(600, 400);
  ASSERT_NE(nullptr, window);
  CScreensaverShell shell;
  shell.mode = kModeTest;
  shell.errorPending = true;
  shell.errorCode = static_cast<HRESULT>(0x8200000bL);
  shell.monitorCount = 2;
  shell.monitors[0].window = window;
  // A record without a window is left alone.
  shell.monitors[1].rect = {0, 0, 800, 600};

  AnimateErrorBoxStep(shell);
  // The same numbers as the 600 x 400 row of the StartErrorBox test: the first step only places
  // the box and does not move it yet.
  EXPECT_FLOAT_EQ(150, shell.monitors[0].errorBoxX);
  EXPECT_FLOAT_EQ(125, shell.monitors[0].errorBoxY);
  EXPECT_FLOAT_EQ(60, shell.monitors[0].errorSpeedX);
  EXPECT_FLOAT_EQ(20, shell.monitors[0].errorSpeedY);
  // A width still at zero shows that no box was set up for the record without a window, although
  // its rect is filled in.
  EXPECT_EQ(0, shell.monitors[1].errorBoxWidth);

  const DWORD before = timeGetTime();
  Sleep(200);
  AnimateErrorBoxStep(shell);
  const DWORD after = timeGetTime();
  // 60 pixels per second across, 20 down, for the time between the two steps.
  const float lo = 0.2f - 0.02f;  // the sleep, less the timer's granularity
  // The shell took its own time during the first step, slightly before the reading in before, so
  // the box may have moved for a little longer than this difference. The extra 0.05 s covers that.
  const float hi = static_cast<float>(after - before) / 1000.0f + 0.05f;
  EXPECT_GE(shell.monitors[0].errorBoxX, 150 + 60 * lo);
  EXPECT_LE(shell.monitors[0].errorBoxX, 150 + 60 * hi);
  EXPECT_GE(shell.monitors[0].errorBoxY, 125 + 20 * lo);
  EXPECT_LE(shell.monitors[0].errorBoxY, 125 + 20 * hi);
  DestroyWindow(window);
}

TEST(ErrorStepTest, PreviewBoxIsTheWholeWindowAndStaysStill) {
  HWND window = MakeWindow(152, 112);
  ASSERT_NE(nullptr, window);
  CScreensaverShell shell;
  shell.mode = kModePreview;
  shell.errorPending = true;
  shell.errorCode = static_cast<HRESULT>(0x8200000fL);
  shell.monitorCount = 1;
  shell.monitors[0].window = window;
  AnimateErrorBoxStep(shell);
  // Time passes before the second step, so it is the zero speed that keeps the box still, not a
  // zero time step.
  Sleep(50);
  AnimateErrorBoxStep(shell);
  const RECT box = ErrorBoxRect(shell.monitors[0]);
  const RECT whole = {0, 0, 152, 112};
  EXPECT_TRUE(EqualRect(&whole, &box));
  EXPECT_EQ(0, shell.monitors[0].errorSpeedX);
  EXPECT_EQ(0, shell.monitors[0].errorSpeedY);
  DestroyWindow(window);
}

TEST(ErrorPaintTest, NoRecordPaintsNothing) {
  HWND window = MakeWindow(64, 48);
  ASSERT_NE(nullptr, window);
  CScreensaverShell shell;
  wcscpy(shell.errorText, L"Could not load required media.");
  // One record of another window: none is found for this one.
  shell.monitorCount = 1;
  // The monitor of this record stays null, so neither the window nor the monitor can lead to it.
  shell.monitors[0].window = reinterpret_cast<HWND>(0x4321);
  shell.monitors[0].rect = {5000, 5000, 5100, 5100};
  // The record still gets a complete box, so choosing it by mistake would have something to paint.
  StartErrorBox(shell.monitors[0], RECT{0, 0, 100, 100}, false);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biHeight = -48;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(nullptr, bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 64, 48};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  PaintErrorBox(shell, window, dc);
  GdiFlush();
  int changed = 0;
  // Adds one for each pixel that is no longer the grey filled in before, again ignoring the high
  // byte.
  for (int i = 0; i < 64 * 48; ++i) changed += (static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF) != 0x808080u;
  EXPECT_EQ(0, changed) << "pixels painted without a record";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyWindow(window);
}

}  // namespace
