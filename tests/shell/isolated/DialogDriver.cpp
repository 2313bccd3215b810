/*
 * Finds dialogs by enumerating top-level windows and drives them with window messages. The polling
 * waits go on handling the calling thread's own messages, so a dialog owned by one of its windows
 * is not blocked. A DialogScript shares one event between two threads: the worker sets it after
 * the script and the clean-up, and the watchdog cancels the open dialogs if it is not set in time.
 * Finish joins both threads before it closes the event and reads the result.
 */
#include "DialogDriver.h"

#include <vector>

#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace shelltest {

namespace {

struct DialogQuery {
  DWORD pid;
  HWND owner;
  bool anyOwner;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
  auto* q = reinterpret_cast<DialogQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // TRUE keeps the enumeration going after a mismatch as well as after a hit, so the result holds
  // all matches in the order EnumWindows gave them.
  if (pid != q->pid || !IsWindowVisible(window) || lvtest::WindowClassName(window) != L"#32770") return TRUE;
  if (q->anyOwner || GetWindow(window, GW_OWNER) == q->owner) q->found.push_back(window);
  return TRUE;
}

std::vector<HWND> Dialogs(DWORD pid, HWND owner, bool anyOwner) {
  DialogQuery q = {pid, owner, anyOwner, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Sleeps a little while handling this thread's messages: a dialog of another process whose
// owner is a window of this thread waits for it to answer.
void PumpAndSleep() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Sleep(20);
}

}  // namespace

HWND WaitForDialog(DWORD pid, HWND owner, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    const std::vector<HWND> found = Dialogs(pid, owner, false);
    if (!found.empty()) return found.front();
    // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 32 ms. The search runs before this test, so a timeout of 0 still
    // looks once.
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    PumpAndSleep();
  }
}

bool WaitForClose(HWND window, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    PumpAndSleep();
  }
  return true;
}

bool IsChecked(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

void Click(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0); }

void PostClick(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

bool EndWith(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  return WaitForClose(dialog);
}

void SelectListItem(HWND dialog, int id, int item) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageW(list, CB_SETCURSEL, item, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void CancelAllDialogs(DWORD pid) {
  // The bound stops a dialog that ignores IDCANCEL from holding the caller forever: ten rounds of
  // about 2 seconds each. The list is built anew each round, because closing one dialog can close
  // or open others.
  for (int round = 0; round < 10; ++round) {
    const std::vector<HWND> open = Dialogs(pid, nullptr, true);
    if (open.empty()) return;
    // EnumWindows lists the topmost first: the innermost dialog.
    PostMessageW(open.front(), WM_COMMAND, IDCANCEL, 0);
    WaitForClose(open.front(), 2000);
  }
}

size_t SaveReviewPicture(HWND window, const std::wstring& name) {
  const lvtest::Pixels picture = lvtest::CaptureWindow(window);
  const std::wstring folder = lvtest::ExecutableFolder() + L"review\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  picture.SavePng(folder + name + L".png");
  return lvtest::DistinctColours(picture);
}

DialogScript::DialogScript(std::function<void()> script, DWORD timeoutMs) {
  // Manual reset: the event stays set, so a watchdog that starts waiting after the script has
  // ended still sees it. It must exist before either thread starts, as both use it.
  done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  worker_ = std::thread([this, script] {
    script();
    // Whatever the script left open is cancelled, so the modal loop always ends.
    CancelAllDialogs(GetCurrentProcessId());
    SetEvent(done_);
  });
  watchdog_ = std::thread([this, timeoutMs] {
    if (WaitForSingleObject(done_, timeoutMs) == WAIT_TIMEOUT) {
      timedOut_ = true;
      CancelAllDialogs(GetCurrentProcessId());
    }
  });
}

DialogScript::~DialogScript() { Finish(); }

bool DialogScript::Finish() {
  // Joining first makes it sound to read timedOut_ without a lock and to close the event. A second
  // call, such as the destructor's, finds nothing to join and returns the same result.
  if (watchdog_.joinable()) watchdog_.join();
  if (worker_.joinable()) worker_.join();
  if (done_) {
    CloseHandle(done_);
    done_ = nullptr;
  }
  return !timedOut_;
}

}  // namespace shelltest
