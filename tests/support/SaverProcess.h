#pragma once
// Test support: the built Lumenvale.scr as a child process of a test, with a bounded
// wait, a look at its windows and a kill that always happens.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/DeviceFixture.h"

namespace lvtest {

// What the screen shows in the window's client area (read from the screen, so covered
// parts show what covers them).
Pixels CaptureClientArea(HWND window);
// The whole window (frame and caption included), after it has painted.
Pixels CaptureWindow(HWND window);
// How many different colours a frame has.
size_t DistinctColours(const Pixels& frame);

// The scene is on the screen: many colours (the error screen and a black window have a
// few), sampled on a grid.
bool LooksDrawn(const Pixels& frame);

// <build>\Lumenvale.scr, beside the folder of the test executables.
std::wstring SaverPath();

// The scene document ("DDS" 107) a built saver carries; empty when it has none or cannot be read.
std::vector<uint8_t> SceneDocumentOf(const std::wstring& exe = SaverPath());

// The text of the class name of a window.
std::wstring WindowClassName(HWND window);

class SaverProcess {
 public:
  SaverProcess() = default;
  // Kills the process when it is still running.
  ~SaverProcess();
  SaverProcess(const SaverProcess&) = delete;
  SaverProcess& operator=(const SaverProcess&) = delete;

  // Starts "<exe>" <arguments> (exe defaults to SaverPath()) in workingFolder (empty:
  // the test's own). False when the process cannot be created.
  bool Start(const std::wstring& arguments, const std::wstring& exe = L"", const std::wstring& workingFolder = L"");
  // True when it ended within the time; its exit code then goes to *exitCode.
  bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
  bool Running() const;
  void Kill();
  DWORD Id() const { return pi_.dwProcessId; }

  // Visible top-level windows of the process (of the class, when given).
  std::vector<HWND> TopWindows(const wchar_t* className = nullptr) const;
  // Child windows of parent that belong to the process.
  std::vector<HWND> ChildWindows(HWND parent, const wchar_t* className = nullptr) const;
  // Polls until at least count top-level windows of the class exist; empty on timeout.
  std::vector<HWND> WaitForTopWindows(const wchar_t* className, size_t count, DWORD timeoutMs) const;
  std::vector<HWND> WaitForChildWindows(HWND parent, const wchar_t* className, size_t count, DWORD timeoutMs) const;

 private:
  PROCESS_INFORMATION pi_ = {};
};

// The system's screensaver-running flag, read by lv_test_saver_flag.exe (beside the
// test executables) in a process of its own: Wine keeps a process's first reading.
bool ScreensaverRunningFlag();
// Clears the flag (a killed saver leaves it set).
void ClearScreensaverRunningFlag();

// Waits up to timeoutMs for condition to hold, pumping this thread's messages.
template <class Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
}

}  // namespace lvtest
