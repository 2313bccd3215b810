/*
 * Runs a program as a child process, finds its windows and reads back what the screen shows of
 * them. One process is held at a time: starting another or destroying the object ends the current
 * one. The window searches share one enumeration callback that filters by process, visibility and
 * class, and the waiting versions repeat them until enough windows exist, the process ends or time
 * runs out. Captures come from the screen as opaque top-down pixels.
 */
#include "support/SaverProcess.h"

#include <algorithm>

namespace lvtest {

bool LooksDrawn(const Pixels& frame) {
  if (frame.empty()) return false;
  std::vector<uint32_t> seen;
  // Sampling every 7th pixel keeps the search short, but 64 colours need at least 64 samples: a 50
  // x 50 frame gives 8 x 8 of them, while a 49 x 49 frame gives 49 and is always reported as not
  // drawn.
  for (unsigned y = 0; y < frame.height; y += 7)
    for (unsigned x = 0; x < frame.width; x += 7) {
      const uint32_t c = frame.At(x, y);
      bool known = false;
      for (uint32_t s : seen) known = known || s == c;
      if (!known) seen.push_back(c);
      if (seen.size() >= 64) return true;
    }
  return false;
}

namespace {

// A rectangle of the screen as pixels, opaque.
Pixels CaptureScreenRect(int x, int y, int width, int height) {
  Pixels frame;
  if (width <= 0 || height <= 0) return frame;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run top down, the order in which Pixels are read.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
    // GDI may batch the copy, so it must be flushed before the bits are read directly.
    GdiFlush();
    frame.width = static_cast<unsigned>(width);
    frame.height = static_cast<unsigned>(height);
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    frame.argb.assign(p, p + size_t(frame.width) * frame.height);
    for (uint32_t& px : frame.argb) px |= 0xFF000000u;
    // The bitmap has to be out of the device context before it can be deleted.
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return frame;
}

}  // namespace

Pixels CaptureClientArea(HWND window) {
  RECT r;
  if (!GetClientRect(window, &r)) return {};
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  return CaptureScreenRect(origin.x, origin.y, r.right, r.bottom);
}

Pixels CaptureWindow(HWND window) {
  // Painted first, and a message round trip so that the painting has reached the screen.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  RECT r;
  if (!GetWindowRect(window, &r)) return {};
  return CaptureScreenRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

size_t DistinctColours(const Pixels& frame) {
  std::vector<uint32_t> colours(frame.argb);
  // unique drops only neighbouring repeats, hence the sort: 3, 1, 3 becomes 1, 3, 3 and counts as
  // 2.
  std::sort(colours.begin(), colours.end());
  return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

std::wstring SaverPath() {
  std::wstring folder = ExecutableFolder();  // <build>\tests\ (trailing backslash)
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  const size_t slash = folder.find_last_of(L'\\');
  return (slash == std::wstring::npos ? folder : folder.substr(0, slash)) + L"\\Lumenvale.scr";
}

std::vector<uint8_t> SceneDocumentOf(const std::wstring& exe) {
  std::vector<uint8_t> bytes;
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return bytes;
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(107), L"DDS")) {
    const DWORD size = SizeofResource(module, res);
    if (HGLOBAL data = LoadResource(module, res)) {
      const uint8_t* p = static_cast<const uint8_t*>(LockResource(data));
      // Copied while the module is loaded, because the resource pointer refers to its mapping.
      if (p) bytes.assign(p, p + size);
    }
  }
  FreeLibrary(module);
  return bytes;
}

std::wstring WindowClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// The reader reports through its exit code, 1 meaning set. False also covers a reader that did not
// start or did not end within 10 seconds, so it does not prove that the flag is clear.
bool ScreensaverRunningFlag() {
  SaverProcess reader;
  if (!reader.Start(L"", TestFilePath(L"lv_test_saver_flag.exe"))) return false;
  DWORD code = 0;
  if (!reader.WaitForExit(10000, &code)) return false;
  return code == 1;
}

void ClearScreensaverRunningFlag() { SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0); }

SaverProcess::~SaverProcess() { Kill(); }

bool SaverProcess::Start(const std::wstring& arguments, const std::wstring& exe, const std::wstring& workingFolder) {
  Kill();
  const std::wstring path = exe.empty() ? SaverPath() : exe;
  // The quotes keep a path with spaces as one argument. CreateProcessW may write to the command
  // line, so it is given this modifiable string.
  std::wstring command = L"\"" + path + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi))
    return false;
  pi_ = pi;
  return true;
}

bool SaverProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
  // With no process held this counts as ended, and *exitCode is left untouched.
  if (!pi_.hProcess) return true;
  if (WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(pi_.hProcess, exitCode);
  return true;
}

bool SaverProcess::Running() const {
  // Polling the handle avoids taking a real exit code of 259 (STILL_ACTIVE) for a running process.
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

void SaverProcess::Kill() {
  if (!pi_.hProcess) return;
  if (Running()) {
    TerminateProcess(pi_.hProcess, 99);
    // TerminateProcess returns before the process is gone, so its end is awaited for up to 5
    // seconds.
    WaitForSingleObject(pi_.hProcess, 5000);
  }
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
  // Clearing the handles makes a second Kill do nothing.
  pi_ = {};
}

namespace {

// Filter and result of one enumeration, passed to Collect by address. A null className accepts
// every class.
struct Search {
  DWORD process;
  const wchar_t* className;
  bool visibleOnly;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  Search& s = *reinterpret_cast<Search*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning TRUE means skip this window and go on; FALSE would stop the enumeration.
  if (owner != s.process) return TRUE;
  if (s.visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (s.className && WindowClassName(window) != s.className) return TRUE;
  s.found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> SaverProcess::TopWindows(const wchar_t* className) const {
  Search s{pi_.dwProcessId, className, true, {}};
  if (pi_.hProcess) EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::vector<HWND> SaverProcess::ChildWindows(HWND parent, const wchar_t* className) const {
  Search s{pi_.dwProcessId, className, false, {}};
  // A null parent would make EnumChildWindows list top-level windows, so it is excluded. The
  // enumeration also reaches children of children.
  if (pi_.hProcess && parent) EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::vector<HWND> SaverProcess::WaitForTopWindows(const wchar_t* className, size_t count, DWORD timeoutMs) const {
  std::vector<HWND> found;
  WaitUntil([&] {
    found = TopWindows(className);
    return found.size() >= count || !Running();
  }, timeoutMs);
  // The wait also ends when the process does, so the count is checked again: one window found out
  // of two wanted gives an empty result. More than count may be returned.
  return found.size() >= count ? found : std::vector<HWND>();
}

std::vector<HWND> SaverProcess::WaitForChildWindows(HWND parent, const wchar_t* className, size_t count,
                                                    DWORD timeoutMs) const {
  std::vector<HWND> found;
  WaitUntil([&] {
    found = ChildWindows(parent, className);
    // The search runs before the time check in WaitUntil, so even a timeout of 0 looks once.
    return found.size() >= count || !Running();
  }, timeoutMs);
  return found.size() >= count ? found : std::vector<HWND>();
}

}  // namespace lvtest
