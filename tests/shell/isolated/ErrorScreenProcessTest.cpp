// The built saver's error screen and error message box, seen from outside the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/ErrorScreen.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"
#include "support/SaverProcess.h"

namespace {

// A copy of the built saver under its own name, so per-program settings apply to it alone.
std::wstring CopySaver(const std::wstring& name) {
  const std::wstring copy = lvtest::ExecutableFolder() + name;
  if (!CopyFileW(lvtest::SaverPath().c_str(), copy.c_str(), FALSE)) return L"";
  return copy;
}

// Wine's per-program switch that leaves Direct3D without 3D support: no device passes the
// saver's capability test.
bool DisableDirect3DFor(const std::wstring& exeName) {
  const std::wstring key = L"Software\\Wine\\AppDefaults\\" + exeName + L"\\Direct3D";
  const wchar_t value[] = L"no3d";
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"renderer", REG_SZ, value, sizeof(value)) == ERROR_SUCCESS;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// 32-bit pixels of a screen rectangle, or of a drawing made by paint.
struct Capture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * w + x] & 0xFFFFFF; }
};

template <class Paint>
Capture Draw(int w, int h, Paint paint) {
  Capture c;
  c.w = w;
  c.h = h;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  paint(dc, screen);
  GdiFlush();
  c.px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * h);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return c;
}

Capture CaptureClient(HWND window) {
  const lvtest::Pixels shot = lvtest::CaptureClientArea(window);
  Capture c;
  c.w = static_cast<int>(shot.width);
  c.h = static_cast<int>(shot.height);
  c.px = shot.argb;
  return c;
}

uint32_t WindowColour() {
  const COLORREF c = GetSysColor(COLOR_WINDOW);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The error box as the saver paints it, at the origin of a box-sized picture.
Capture ExpectedBox(const wchar_t* text) {
  return Draw(300, 150, [&](HDC dc, HDC) {
    MonitorInfo record = {};
    record.errorBoxWidth = 300;
    record.errorBoxHeight = 150;
    const RECT box = ErrorBoxRect(record);
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT measured = box;
    DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    RECT r = box;
    r.top = (box.top + box.bottom - (measured.bottom - measured.top)) / 2;
    DrawTextW(dc, text, -1, &r, DT_WORDBREAK | DT_CENTER);
  });
}

struct FoundBox {
  bool found = false;
  int x = 0, y = 0;  // top-left of the frame
};

// The window-coloured region, framed in black, in a black window.
FoundBox LocateBox(const Capture& c) {
  const uint32_t wc = WindowColour();
  int left = c.w, top = c.h, right = -1, bottom = -1;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (c.At(x, y) == wc) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  FoundBox b;
  if (right < 0 || right - left != 297 || bottom - top != 147) return b;
  b.found = true;
  b.x = left - 1;
  b.y = top - 1;
  return b;
}

// Dark (ink and frame) against light, so differences in the text's smoothing do not count.
bool Dark(uint32_t rgb) { return ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255) < 3 * 128; }

int CountDifferences(const Capture& screen, const FoundBox& at, const Capture& expected) {
  int differences = 0;
  for (int y = 0; y < expected.h; ++y)
    for (int x = 0; x < expected.w; ++x) {
      const int sx = at.x + x, sy = at.y + y;
      if (sx < 0 || sy < 0 || sx >= screen.w || sy >= screen.h || Dark(screen.At(sx, sy)) != Dark(expected.At(x, y)))
        ++differences;
    }
  return differences;
}

// Glyph edges may fall either side of the threshold: the window's text can be a little bolder
// than the same text drawn into a memory bitmap.
constexpr int kAllowedDifferences = 400;

BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  *reinterpret_cast<WORD*>(param) = language;
  return FALSE;
}

// The scene document resource of a saver file, replaced by the given bytes.
bool ReplaceSceneDocument(const std::wstring& exe, const std::vector<uint8_t>& bytes) {
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return false;
  WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  EnumResourceLanguagesW(module, L"DDS", MAKEINTRESOURCEW(107), FirstLanguage, reinterpret_cast<LONG_PTR>(&language));
  FreeLibrary(module);
  HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
  if (!update) return false;
  if (!UpdateResourceW(update, L"DDS", MAKEINTRESOURCEW(107), language, const_cast<uint8_t*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()))) {
    EndUpdateResourceW(update, TRUE);
    return false;
  }
  return EndUpdateResourceW(update, FALSE) != 0;
}

// Runs the saver's test window and reads its screen: a box with exactly this text, moving.
void ExpectMovingBox(const std::wstring& exe, const wchar_t* text) {
  lvtest::SaverProcess saver;
  ASSERT_TRUE(saver.Start(L"/t", exe));
  const std::vector<HWND> windows = saver.WaitForTopWindows(kSaverWindowClass, 1, 10000);
  ASSERT_FALSE(windows.empty()) << "no test window";
  HWND window = windows[0];
  // Other tests' windows on the same display must not hide it.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The box as it would look with each of the saver's texts: the shown one must be by far the
  // closest (the window's text smoothing may differ from a memory bitmap's by a few pixels).
  const Capture expected = ExpectedBox(text);
  std::vector<Capture> others;
  for (UINT id = 2100; id <= 2112; ++id) {
    wchar_t other[400] = {};
    HMODULE saverModule = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    LoadStringW(saverModule, id, other, 400);
    FreeLibrary(saverModule);
    if (wcscmp(other, text) != 0) others.push_back(ExpectedBox(other));
  }
  ASSERT_EQ(12u, others.size());
  std::vector<FoundBox> seen;
  int bestDifferences = 300 * 150;
  for (int attempt = 0; attempt < 100 && seen.size() < 2; ++attempt) {
    Sleep(100);
    const Capture shot = CaptureClient(window);
    const FoundBox b = LocateBox(shot);
    if (!b.found) continue;
    const int differences = CountDifferences(shot, b, expected);
    int closestOther = 300 * 150;
    for (const Capture& o : others) closestOther = std::min(closestOther, CountDifferences(shot, b, o));
    if (differences > kAllowedDifferences && differences < bestDifferences) {
      lvtest::WriteRgbPng(lvtest::FailurePicturePath("error-box"), shot.w, shot.h, shot.px);
      lvtest::WriteRgbPng(lvtest::FailurePicturePath("error-box-expected"), expected.w, expected.h, expected.px);
    }
    bestDifferences = std::min(bestDifferences, differences);
    if (differences > kAllowedDifferences || closestOther < 3 * differences + 200) continue;
    // Black around the box.
    EXPECT_EQ(0u, shot.At(0, 0));
    EXPECT_EQ(0u, shot.At(shot.w - 1, shot.h - 1));
    if (seen.empty() || seen.back().x != b.x || seen.back().y != b.y) seen.push_back(b);
  }
  ASSERT_EQ(2u, seen.size()) << "box with the text not seen moving; fewest differing pixels " << bestDifferences;
  // Inside the 600 by 400 window wherever it has drifted to (it may have bounced already).
  for (const FoundBox& b : seen) {
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.x + 300, 600);
    EXPECT_GE(b.y, 0);
    EXPECT_LE(b.y + 150, 400);
  }

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(saver.WaitForExit(5000)) << "the test window did not end on close";
}

TEST(ErrorScreenProcessTest, SettingsModeWithoutUsableDeviceShowsTheMessageBox) {
  const std::wstring exe = CopySaver(L"LvNoDevice.scr");
  ASSERT_FALSE(exe.empty()) << "build Lumenvale.scr first";
  ASSERT_TRUE(DisableDirect3DFor(L"LvNoDevice.scr"));
  lvtest::SaverProcess saver;
  ASSERT_TRUE(saver.Start(L"/c", exe));
  const std::vector<HWND> boxes = saver.WaitForTopWindows(L"#32770", 1, 10000);
  ASSERT_FALSE(boxes.empty()) << "no message box";
  HWND box = boxes[0];
  EXPECT_EQ(L"Lumenvale", WindowText(box));
  EXPECT_EQ(L"Could not find any compatible Direct3D devices.", WindowText(GetDlgItem(box, 0xFFFF)));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(saver.WaitForExit(5000)) << "the settings mode did not end after the message box";
}

TEST(ErrorScreenProcessTest, DamagedDocumentShowsTheMediaErrorInAMovingBox) {
  const std::vector<uint8_t> scene = lvtest::SceneDocumentOf(lvtest::SaverPath());
  ASSERT_GT(scene.size(), 1000u) << "the built saver carries no scene document";
  const std::wstring exe = CopySaver(L"LvDamaged.scr");
  ASSERT_FALSE(exe.empty());
  // Cut off in the middle of the first background picture.
  const std::vector<uint8_t> damaged(scene.begin(), scene.begin() + 4000);
  ASSERT_TRUE(ReplaceSceneDocument(exe, damaged));
  ASSERT_EQ(damaged.size(), lvtest::SceneDocumentOf(exe).size());

  ExpectMovingBox(exe, L"Could not load required media.");
}

TEST(ErrorScreenProcessTest, NoUsableDeviceShowsItsTextInTheTestWindow) {
  const std::wstring exe = CopySaver(L"LvNoDeviceWindow.scr");
  ASSERT_FALSE(exe.empty()) << "build Lumenvale.scr first";
  ASSERT_TRUE(DisableDirect3DFor(L"LvNoDeviceWindow.scr"));
  ExpectMovingBox(exe, L"Could not find any compatible Direct3D devices.");
}

}  // namespace
