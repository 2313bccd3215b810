#pragma once
// Drives modal dialogs of this process or another one, the way a user would: finds them by
// their owner, reads their controls and clicks. In-process, a DialogScript runs on its own
// thread while the test's thread sits in the dialog's modal loop.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace shelltest {

// The first visible dialog ("#32770") of process pid owned by owner, polled for up to
// timeoutMs; null when none came.
HWND WaitForDialog(DWORD pid, HWND owner, DWORD timeoutMs = 5000);
// Polls until the window is gone.
bool WaitForClose(HWND window, DWORD timeoutMs = 5000);

bool IsChecked(HWND dialog, int id);
std::wstring ControlText(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
// A sent BM_CLICK: returns once the click is handled.
void Click(HWND dialog, int id);
// A posted BM_CLICK, for buttons that open a nested modal dialog.
void PostClick(HWND dialog, int id);
// Ends a dialog as its OK or Cancel button would, and waits until it is gone.
bool EndWith(HWND dialog, int id);
// Selects a list item and notifies the dialog, as a user's choice does.
void SelectListItem(HWND dialog, int id, int item);
// Every dialog of the process gets IDCANCEL, innermost (last found) first.
void CancelAllDialogs(DWORD pid);
// Saves the window's picture as build\tests\review\<name>.png; returns its colour count.
size_t SaveReviewPicture(HWND window, const std::wstring& name);

// Runs the script on a thread of its own; the script records what it reads, and the test
// asserts after the dialog has returned and Finish. Dialogs the script leaves open, or all
// of them when it does not finish in time, are cancelled so that the modal loop ends.
class DialogScript {
 public:
  explicit DialogScript(std::function<void()> script, DWORD timeoutMs = 30000);
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;
  // Waits for the script; false when it timed out.
  bool Finish();

 private:
  HANDLE done_ = nullptr;
  std::thread worker_;
  std::thread watchdog_;
  bool timedOut_ = false;
};

}  // namespace shelltest
