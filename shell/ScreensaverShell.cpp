/*
 * Starts the saver: reads the mode from the command line, lists the monitors, makes the windows
 * and prepares Direct3D, then runs what the mode asks for. Initialize must come before Execute; it
 * stores failures as a pending error and still returns S_OK, so that Execute can show them. Window
 * messages reach the shell through one process-wide pointer, and input that should end the saver
 * goes to RequestQuit. In preview, a short message wait comes before the slow Direct3D work.
 */
#include "shell/ScreensaverShell.h"

#include <cwchar>
#include <cwctype>

#include "audio/AudioPlayer.h"

namespace {

// Set by the constructor, so it is ready before the first window is created and sends its
// messages.
CScreensaverShell* g_shell = nullptr;

// The system's display devices.
class SystemDisplayDevices final : public DisplayDeviceSource {
 public:
  bool Device(DWORD index, DISPLAY_DEVICEW* device) override {
    ZeroMemory(device, sizeof(*device));
    // Windows requires the structure's size to be filled in before the call.
    device->cb = sizeof(*device);
    return EnumDisplayDevicesW(nullptr, index, device, 0) != FALSE;
  }
  bool FirstMonitor(const wchar_t* deviceName, DISPLAY_DEVICEW* monitor) override {
    ZeroMemory(monitor, sizeof(*monitor));
    monitor->cb = sizeof(*monitor);
    return EnumDisplayDevicesW(deviceName, 0, monitor, 0) != FALSE;
  }
  bool CurrentMode(const wchar_t* deviceName, DEVMODEW* mode) override {
    ZeroMemory(mode, sizeof(*mode));
    mode->dmSize = sizeof(*mode);
    return EnumDisplaySettingsW(deviceName, ENUM_CURRENT_SETTINGS, mode) != FALSE;
  }
  // A rectangle that touches no monitor gives null, and CreateSaverWindows then makes no window
  // for it.
  HMONITOR MonitorAt(const RECT& rect) override { return MonitorFromRect(&rect, MONITOR_DEFAULTTONULL); }
};

// Direct3DCreate9 on a thread of its own, so that the windows are made meanwhile.
class Direct3DAhead {
 public:
  Direct3DAhead() = default;
  Direct3DAhead(const Direct3DAhead&) = delete;
  Direct3DAhead& operator=(const Direct3DAhead&) = delete;
  ~Direct3DAhead() {
    // Take waits for the thread, which writes into this object and must be finished before the
    // object goes away.
    if (IDirect3D9* left = Take()) left->Release();
  }
  void Start() { thread_ = CreateThread(nullptr, 0, &Make, this, 0, nullptr); }
  // The made object (null when Direct3D is missing), made here when no thread was started;
  // once taken, null.
  IDirect3D9* Take() {
    // Ownership passes to the first caller, so neither a second call nor the destructor can
    // release the object again.
    if (taken_) return nullptr;
    taken_ = true;
    // Also covers a CreateThread that failed: the object is then made here, only later.
    if (!thread_) return Direct3DCreate9(D3D_SDK_VERSION);
    // made_ may be read only after the thread has ended.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    return made_;
  }

 private:
  static DWORD WINAPI Make(void* self) {
    static_cast<Direct3DAhead*>(self)->made_ = Direct3DCreate9(D3D_SDK_VERSION);
    return 0;
  }
  HANDLE thread_ = nullptr;
  IDirect3D9* made_ = nullptr;
  bool taken_ = false;
};

// Cuts the text to fit and always terminates it; size must be at least 1. With size 4, "Screen"
// becomes "Scr".
void CopyText(wchar_t* to, size_t size, const wchar_t* from) {
  size_t i = 0;
  for (; i + 1 < size && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

}  // namespace

bool IsPreviewHost(HWND window) {
  // Message-only windows, the desktop and handles that no longer exist can't hold a preview.
  return window && window != HWND_MESSAGE && window != GetDesktopWindow() && IsWindow(window);
}

// Finds the first switch after the program name and, for c, p and a, the window number behind it.
// "saver.scr /p 1234" gives preview with window 1234, "/c:5678" gives settings with 5678, and no
// switch at all gives settings with 0.
LONG ParseSaverCommandLine(const wchar_t* text, DWORD* parentWindow) {
  *parentWindow = 0;
  if (!text) return kModeSettings;
  const wchar_t* p = text;
  // Skip the program name.
  if (*p == L'"') {
    // A quoted program path may hold spaces, slashes or hyphens, so it is skipped up to the
    // closing quote.
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ') ++p;
    if (*p) ++p;
  }
  while (*p && *p != L'/' && *p != L'-') ++p;
  if (!*p) return kModeSettings;
  ++p;
  LONG mode = kModeFullScreen;
  bool takesWindow = false;
  switch (*p) {
    case L'c': case L'C': mode = kModeSettings; takesWindow = true; break;
    case L'p': case L'P': mode = kModePreview; takesWindow = true; break;
    case L's': case L'S': mode = kModeFullScreen; break;
    case L't': case L'T': mode = kModeTest; break;
    case L'a': case L'A': mode = kModePassword; takesWindow = true; break;
    case L'r': case L'R': mode = kModeNothingR; break;
    case L'n': case L'N': mode = kModeNothingN; break;
    default: mode = kModeFullScreen; break;
  }
  if (takesWindow) {
    // Whatever stands between the letter and the first digit is skipped, so a space and a colon
    // both work as separators.
    ++p;
    while (*p && !(*p >= L'0' && *p <= L'9')) ++p;
    // A window handle is an unsigned 32-bit number.
    if (*p) *parentWindow = static_cast<DWORD>(std::wcstoul(p, nullptr, 10));
  }
  return mode;
}

UINT EnumerateMonitorRecords(DisplayDeviceSource& source, MonitorInfo* records) {
  UINT count = 0;
  DISPLAY_DEVICEW device;
  // index counts the system's devices and count the records filled. They drift apart when a
  // mirroring driver is skipped, so the records have no gaps.
  for (DWORD index = 0; count < kMaxMonitors && source.Device(index, &device); ++index) {
    if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    MonitorInfo& m = records[count];
    ZeroMemory(&m, sizeof(m));
    CopyText(m.adapterName, 128, device.DeviceString);
    DISPLAY_DEVICEW monitor;
    if (source.FirstMonitor(device.DeviceName, &monitor)) CopyText(m.monitorName, 128, monitor.DeviceString);
    m.adapterOrdinal = -1;
    // A device that isn't part of the desktop still gets a record with its names, but its monitor
    // stays null and so it gets no window.
    if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      DEVMODEW mode;
      if (source.CurrentMode(device.DeviceName, &mode) && mode.dmPelsWidth != 0 && mode.dmPelsHeight != 0) {
        RECT r;
        // The primary monitor is the origin of the desktop's coordinates. A second one at position
        // 1920, 0 with a mode of 1280 by 1024 gets {1920, 0, 3200, 1024}.
        if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) {
          r.left = 0;
          r.top = 0;
        } else {
          r.left = mode.dmPosition.x;
          r.top = mode.dmPosition.y;
        }
        r.right = r.left + static_cast<LONG>(mode.dmPelsWidth);
        r.bottom = r.top + static_cast<LONG>(mode.dmPelsHeight);
        m.rect = r;
        m.monitor = source.MonitorAt(r);
      }
      // A mode of 0 by 0 would map to the primary monitor and cover it: no window.
    }
    ++count;
  }
  return count;
}

// Looks in the program's own folder first, then in the system directory, each time with a full
// path. Returns null when neither has the module; otherwise the caller must free it.
HMODULE LoadTrustedModule(const wchar_t* name) {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut off, so this folder is skipped.
  if (length > 0 && length < MAX_PATH) {
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash && wcslen(name) + (slash - path) + 2 < MAX_PATH * 2) {
      wcscpy(slash + 1, name);
      if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        if (HMODULE module = LoadLibraryW(path)) return module;
    }
  }
  const UINT systemLength = GetSystemDirectoryW(path, MAX_PATH);
  // Leaves room for the backslash and the terminator that the two wcscat calls add.
  if (systemLength == 0 || systemLength >= MAX_PATH || wcslen(name) + systemLength + 2 >= MAX_PATH * 2) return nullptr;
  wcscat(path, L"\\");
  wcscat(path, name);
  return LoadLibraryW(path);
}

CScreensaverShell::CScreensaverShell() {
  CopyText(title, 200, L"Screen Saver");
  g_shell = this;
}

CScreensaverShell::~CScreensaverShell() {
  DeleteAdapters();
  if (d3d) {
    d3d->Release();
    d3d = nullptr;
  }
  if (g_shell == this) g_shell = nullptr;
}

CScreensaverShell* CScreensaverShell::Instance() { return g_shell; }

LONG CScreensaverShell::ParseCommandLine(const wchar_t* text) {
  DWORD parent = 0;
  const LONG parsed = ParseSaverCommandLine(text, &parent);
  // The 32-bit number is widened without sign, so a handle with its top bit set isn't
  // sign-extended in a 64-bit process.
  parentWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(parent));
  return parsed;
}

void CScreensaverShell::EnumerateMonitors() {
  SystemDisplayDevices source;
  monitorCount = EnumerateMonitorRecords(source, monitors);
}

HRESULT CScreensaverShell::Initialize(HINSTANCE instanceHandle) {
  // Everything else that wants the processor goes before the saver.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  instance = instanceHandle;
  mode = ParseCommandLine(GetCommandLineW());
  const bool showsScene = mode == kModePreview || mode == kModeFullScreen || mode == kModeTest;
  Direct3DAhead direct3D;
  // Started before the windows are made, so both run at once; Take below collects the result.
  if (showsScene) direct3D.Start();
  EnumerateMonitors();
  if (showsScene) {
    const HRESULT hr = CreateSaverWindows();
    // Startup goes on after a window failure, and the pending error is left for later.
    if (FAILED(hr)) SetPendingError(hr);
  }
  if (mode == kModePreview && firstSaverWindow) {
    previewWait = true;
    // WM_USER makes the window procedure set a 500 ms timer, whose WM_TIMER clears previewWait.
    // For that half second the preview only handles messages and paints.
    PostMessageW(firstSaverWindow, WM_USER, 0, 0);
    while (previewWait) {
      MSG msg;
      const BOOL got = GetMessageW(&msg, firstSaverWindow, 0, 0);
      if (got == 0) {
        // GetMessageW has taken WM_QUIT out of the queue, so it is posted again for RunSaverLoop
        // to find.
        PostQuitMessage(0);
        break;
      }
      if (got == -1) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  d3d = direct3D.Take();
  if (!d3d) {
    SetPendingError(kErrNoDirect3D);
    return S_OK;
  }
  HRESULT hr = PrepareEnumeration();
  if (FAILED(hr)) {
    SetPendingError(hr);
    return S_OK;
  }
  hr = EnumerateDevices();
  if (FAILED(hr)) {
    SetPendingError(hr);
    return S_OK;
  }
  bool usable = false;
  // One adapter with a usable hardware or software device is enough.
  for (UINT a = 0; a < adapterCount; ++a)
    if (adapters[a] && (adapters[a]->hardwareUsable || adapters[a]->softwareUsable)) usable = true;
  if (!usable) {
    SetPendingError(kErrNoUsableDevice);
    return S_OK;
  }
  LoadSettings();
  // StepFrame clears this and calls StartSound once a frame shows.
  soundAwaitsFirstFrame = mode == kModeFullScreen || mode == kModeTest;
  return S_OK;
}

void CScreensaverShell::StartSound() {
  if (mode == kModeFullScreen || mode == kModeTest) AudioInit(firstSaverWindow);
}

HRESULT CScreensaverShell::CreateSaverWindows() {
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SaverWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kSaverWindowClass;
  RegisterClassW(&wc);

  if (mode == kModePreview || mode == kModeTest) {
    HWND window = nullptr;
    if (mode == kModePreview) {
      // A parent that is no real host window counts as no window number: no window, so
      // the process ends at once instead of covering the screen or running unseen.
      if (!IsPreviewHost(parentWindow)) return E_FAIL;
      RECT r = {};
      GetClientRect(parentWindow, &r);
      const DWORD style = WS_CHILD | WS_VISIBLE;
      AdjustWindowRect(&r, style, FALSE);
      window = CreateWindowExW(0, kSaverWindowClass, title, style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parentWindow, nullptr, instance, this);
    } else {
      RECT r = {50, 50, 650, 450};
      const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      // The rectangle is the wanted client area of 600 by 400; this grows it by the frame and
      // caption.
      AdjustWindowRect(&r, style, FALSE);
      window = CreateWindowExW(0, kSaverWindowClass, title, style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, instance, this);
    }
    if (window) {
      firstSaverWindow = window;
      // Preview and test have a single window, which belongs to record 0 whatever monitor it is
      // on.
      monitors[0].window = window;
      GetClientRect(window, &clientRect);
      currentRect = clientRect;
    }
  } else if (mode == kModeFullScreen) {
    firstSaverWindow = nullptr;
    for (UINT i = 0; i < monitorCount; ++i) {
      MonitorInfo& m = monitors[i];
      if (!m.monitor) continue;
      // The first window has no owner and becomes the owner of all later ones, so destroying it
      // destroys them too.
      HWND window = CreateWindowExW(WS_EX_TOPMOST, kSaverWindowClass, title, WS_POPUP | WS_VISIBLE, m.rect.left,
                                    m.rect.top, m.rect.right - m.rect.left, m.rect.bottom - m.rect.top,
                                    firstSaverWindow, nullptr, instance, this);
      if (!window) return E_FAIL;
      m.window = window;
      if (!firstSaverWindow) firstSaverWindow = window;
    }
  }
  return firstSaverWindow ? S_OK : E_FAIL;
}

DWORD CScreensaverShell::Execute() {
  switch (mode) {
    case kModeSettings:
      if (errorPending)
        ShowErrorMessage(errorCode);
      else
        ShowSettingsDialog();
      break;
    case kModePreview:
    case kModeFullScreen:
    case kModeTest: {
      const HRESULT hr = RunSaverLoop();
      if (FAILED(hr)) ShowErrorMessage(hr);
      break;
    }
    case kModePassword:
      ChangePassword();
      break;
    default:
      break;
  }
  DeleteAdapters();
  // StopSaver has already released this after a normal run. It is still set after settings mode,
  // or when the loop returned before it began.
  if (d3d) {
    d3d->Release();
    d3d = nullptr;
  }
  return 0;
}

void CScreensaverShell::ChangePassword() {
  HMODULE mpr = LoadTrustedModule(L"MPR.DLL");
  if (!mpr) return;
  using PwdChangePasswordProc = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  auto change = reinterpret_cast<PwdChangePasswordProc>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  if (change) change("SCRSAVE", parentWindow, 0, nullptr);
  FreeLibrary(mpr);
}


// Tells whether a listed unit draws to this window; false once the units have been released.
bool CScreensaverShell::IsRenderUnitWindow(HWND window) const {
  for (UINT u = 0; u < unitCount; ++u) {
    const UINT a = units[u].adapterOrdinal;
    if (a < adapterCount && adapters[a] && adapters[a]->window == window) return true;
  }
  return false;
}

// Cases that return have fully handled their message; those that break still pass it on to the
// default procedure.
LRESULT CScreensaverShell::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The last mouse position is kept for the whole process.
  static LONG lastX = -1, lastY = -1;
  switch (message) {
    case WM_DESTROY:
      // The preview's host ends it by destroying the window, so the loop is stopped from here.
      // StopSaver can run again without harm because it clears what it releases.
      if (mode == kModePreview || mode == kModeTest) StopSaver();
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint must run in every case: they validate the window, and without them
      // WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &ps);
      if (mode == kModePreview && !errorPending) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        PaintErrorMessage(window, dc);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background is already erased, which avoids a black flash between frames. During
      // the password dialog the devices are gone, so normal erasing applies.
      if (!inPasswordDialog && IsRenderUnitWindow(window)) return 1;
      break;
    case WM_ACTIVATEAPP:
      // wParam is 0 when another application becomes active.
      if (!wParam && mode != kModeTest) RequestQuit();
      break;
    case WM_SETCURSOR:
      if (mode == kModeFullScreen && !inPasswordDialog) {
        // Returning 1 keeps the default procedure from setting the arrow again.
        SetCursor(nullptr);
        return 1;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:  // Alt, F10 and Alt with a letter
      if (mode != kModeTest) RequestQuit();
      break;
    case WM_SYSCOMMAND:
      if (mode == kModeFullScreen &&
          (wParam == SC_CLOSE || wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_SCREENSAVE))
        return 0;
      break;
    case WM_TIMER:
      previewWait = false;
      // The timer would repeat every 500 ms; one tick is enough to end the preview wait.
      KillTimer(window, 1);
      break;
    case WM_MOUSEMOVE:
      if (mode != kModeTest) {
        // Positions are signed 16-bit values, since they can lie left of or above the window:
        // 0xFFF6 is -10, not 65526.
        const LONG x = static_cast<short>(LOWORD(lParam));
        const LONG y = static_cast<short>(HIWORD(lParam));
        // Windows also sends this message when the mouse hasn't moved, so repeated positions don't
        // count. The sixth counted change asks to quit, which lets small jolts pass.
        if (x != lastX || y != lastY) {
          ++mouseMoves;
          lastX = x;
          lastY = y;
          if (mouseMoves > 5) RequestQuit();
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (mode != kModeTest) RequestQuit();
      break;
    case WM_POWERBROADCAST:
      // The query (0) is what older systems send before suspending; newer ones send only
      // the suspend notice itself (4). Either ends the saver.
      if ((wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMSUSPEND) && !passwordEntry) RequestQuit();
      break;
    case WM_USER:
      SetTimer(window, 1, 500, nullptr);
      break;
    case WM_APP:
      // The audio code's notification: the event is fetched here and handed to the application,
      // where CSceneScreensaver passes it to the current runner.
      HandleMediaEvent(FetchAudioEvent());
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Entry point for all saver windows. Without a shell, messages get default handling.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CScreensaverShell* shell = CScreensaverShell::Instance();
  if (!shell) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return shell->HandleWindowMessage(window, message, wParam, lParam);
  } catch (...) {
    // An exception must not pass through the system code that called this procedure, so it ends
    // here.
    return 1;
  }
}
