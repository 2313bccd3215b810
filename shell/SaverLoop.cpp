/*
 * Runs the saver from the first clock reading to the quit message. The loop handles waiting
 * messages first and, when there are none, draws a frame or takes an error screen step. A frame
 * reads the shared clock, draws every unit that has a device and then presents them, each unit
 * seeing time relative to its own origin. Input ends in RequestQuit, which may ask for the
 * password, and StopSaver releases everything and posts the WM_QUIT that ends the loop.
 */
#include <windows.h>
#include <mmsystem.h>

#include "shell/ScreensaverShell.h"

namespace {

// The frame clock, shared by the process.
struct FrameClock {
  bool probed = false;
  bool hasCounter = false;
  LONGLONG frequency = 0;
  LONGLONG start = 0;
  LONGLONG previous = 0;
  double startSeconds = 0;
  double previousSeconds = 0;
  // The reading at the start of the loop (0 but in tests).
  double offset = 0;
  // When set, it replaces both the counter and the timer. It must be set before StartClock,
  // because start and later readings have to come from the same source.
  CScreensaverShell::ClockSource script = nullptr;
};
FrameClock g_clock;

void ProbeClock() {
  if (g_clock.probed) return;
  g_clock.probed = true;
  LARGE_INTEGER f;
  // If this fails, hasCounter stays false and the millisecond timer is used for the whole run.
  if (QueryPerformanceFrequency(&f) && f.QuadPart != 0) {
    g_clock.hasCounter = true;
    g_clock.frequency = f.QuadPart;
  }
}

// Without a performance counter: the millisecond timer, kept growing across its wrap.
double MillisecondSeconds() {
  static MillisecondClock clock;
  return clock.Read(timeGetTime());
}

// Seconds of the scripted clock, or of the millisecond timer.
double SecondsSource() { return g_clock.script ? g_clock.script() : MillisecondSeconds(); }

}  // namespace

void CScreensaverShell::SetClockSource(ClockSource seconds) { g_clock.script = seconds; }

void CScreensaverShell::StartClock(double startSeconds) {
  ProbeClock();
  if (g_clock.hasCounter && !g_clock.script) {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    g_clock.start = g_clock.previous = c.QuadPart;
  } else {
    g_clock.startSeconds = g_clock.previousSeconds = SecondsSource();
  }
  g_clock.offset = startSeconds;
  clockSeconds = startSeconds;
  // With all origins at 0, every unit's time equals startSeconds until its origin is moved.
  for (RenderUnit& unit : units) unit.clockOrigin = 0;
  time = static_cast<float>(clockSeconds);
  timeStep = 0;
}

void CScreensaverShell::ReadClock() {
  ProbeClock();
  double sinceStart = 0, step = 0;
  if (g_clock.hasCounter && !g_clock.script) {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const double f = static_cast<double>(g_clock.frequency);
    // Measured from the start rather than summed from steps, so rounding doesn't build up. With a
    // frequency of 10,000,000, start 5,000,000, previous 24,700,000 and a reading of 25,000,000,
    // sinceStart is 2.0 and step is 0.03.
    sinceStart = static_cast<double>(c.QuadPart - g_clock.start) / f;
    step = static_cast<double>(c.QuadPart - g_clock.previous) / f;
    g_clock.previous = c.QuadPart;
  } else {
    const double now = SecondsSource();
    sinceStart = now - g_clock.startSeconds;
    step = now - g_clock.previousSeconds;
    g_clock.previousSeconds = now;
  }
  clockSeconds = g_clock.offset + sinceStart;
  time = UnitTime(currentUnit_);
  timeStep = static_cast<float>(step);
}

float CScreensaverShell::UnitTime(UINT index) const {
  const double origin = index < kMaxRenderUnits ? units[index].clockOrigin : 0.0;
  // The subtraction is done in double before narrowing. At 100000 seconds a float only moves in
  // steps of about 0.008, but 100000.25 - 100000 gives exactly 0.25.
  return static_cast<float>(clockSeconds - origin);
}

// Makes the current unit's time 0 from now on and returns the time it had, so that a caller can
// shift times it has stored by the same amount.
float CScreensaverShell::MoveClockOrigin() {
  // The origin is the clock's reading itself, not the float time added to the old one,
  // whose rounding would carry into every later step.
  const float by = time;
  if (currentUnit_ < kMaxRenderUnits) units[currentUnit_].clockOrigin = clockSeconds;
  time = 0;
  return by;
}

HRESULT CScreensaverShell::RunSaverLoop() {
  // Without a saver window nothing could ever end the loop.
  if (!firstSaverWindow) return S_OK;

  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // True on the Windows 95 family only, where the saver itself has to ask for the password.
  oldWindows = GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;

  if (mode == kModeFullScreen && oldWindows) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD value = 0, size = sizeof(value), type = 0;
      // Only a nonzero value of DWORD size turns the password on.
      if (RegQueryValueExW(key, L"ScreenSaveUsePassword", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS &&
          size == sizeof(value) && value != 0) {
        // Stays loaded until StopSaver, because passwordEntry points into it.
        passwordModule = LoadTrustedModule(L"PASSWORD.CPL");
        if (passwordModule)
          passwordEntry = reinterpret_cast<VerifyScreenSavePwdProc>(
              reinterpret_cast<void*>(GetProcAddress(passwordModule, "VerifyScreenSavePwd")));
      }
      RegCloseKey(key);
    }
  }

  StartClock();
  if (!errorPending) {
    const HRESULT hr = InitializeScene();
    if (FAILED(hr)) return hr;
    BuildRenderUnits();
    // Makes StepFrame restart the clock, so the time spent loading the scene doesn't count in the
    // first frame.
    clockAwaitsFirstFrame = true;
  }
  // Tells the system that a saver is running; StopSaver takes it back.
  if (mode == kModeFullScreen) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);

  MSG msg = {};
  msg.message = WM_NULL;
  while (msg.message != WM_QUIT) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      // Limits the loop to about 33 passes a second (1000 / 30) and leaves the processor to others
      // in between.
      Sleep(30);
      if (errorPending)
        AnimateErrorBox();
      else
        StepFrame();
    }
  }
  return S_OK;
}

HRESULT CScreensaverShell::StepFrame() {
  if (clockAwaitsFirstFrame) {
    // The runners started at time 0; their first frame is drawn at time 0 too.
    clockAwaitsFirstFrame = false;
    StartClock(g_clock.offset);
    // An origin equal to the clock makes UnitTime return 0 for every unit.
    for (RenderUnit& unit : units) unit.clockOrigin = clockSeconds;
  } else {
    ReadClock();
  }
  UpdateFrame();
  // All units are drawn before the first is presented, so the screens change close together.
  for (UINT i = 0; i < unitCount; ++i) {
    SwitchToRenderUnit(i);
    time = UnitTime(i);
    RenderUnit& unit = units[i];
    if (!unit.device) continue;
    const HRESULT r = unit.device->TestCooperativeLevel();
    // A lost device can't be reset yet. The whole frame is dropped, with no unit presented, and
    // the next pass asks again.
    if (r == D3DERR_DEVICELOST) return S_OK;
    if (r == D3DERR_DEVICENOTRESET) {
      // A windowed device depends on the desktop's display mode, which may be what changed, so the
      // stored mode is read anew.
      if (windowed && unit.adapterOrdinal < adapterCount && adapters[unit.adapterOrdinal] && d3d)
        d3d->GetAdapterDisplayMode(unit.adapterOrdinal, &adapters[unit.adapterOrdinal]->desktopMode);
      if (unit.restored) {
        // Reset fails while resources in the default pool still exist, so they go first. The flag
        // keeps them from being released twice if Reset then fails.
        ReleaseDeviceResources();
        unit.restored = false;
      }
      if (FAILED(unit.device->Reset(&unit.presentParams))) {
        SetPendingErrorFlag();
      } else if (FAILED(RestoreDeviceResources())) {
        SetPendingErrorFlag();
      } else {
        unit.restored = true;
      }
    }
    DrawFrame();
  }
  for (UINT i = 0; i < unitCount; ++i) {
    SwitchToRenderUnit(i);
    if (units[i].device) units[i].device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Sound waits for a presented frame that shows something, so it doesn't start over a black
  // screen.
  if (soundAwaitsFirstFrame && PresentedFrameShows()) {
    soundAwaitsFirstFrame = false;
    StartSound();
  }
  return S_OK;
}

// Makes one unit current. The device member must be set before SelectRenderUnit, whose override in
// CSceneScreensaver copies it for the drawing code.
void CScreensaverShell::SwitchToRenderUnit(UINT index) {
  if (index >= unitCount) return;
  RenderUnit& unit = units[index];
  currentUnit_ = index;
  device = unit.device;
  if (!windowed && unit.monitorIndex >= 0 && static_cast<UINT>(unit.monitorIndex) < monitorCount)
    currentRect = monitors[unit.monitorIndex].rect;
  if (unit.device) {
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(unit.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
      backBuffer->GetDesc(&backBufferDesc);
      // GetBackBuffer adds a reference; keeping it would make a later Reset fail.
      backBuffer->Release();
    }
  }
  SelectRenderUnit(index);
}

// Undoes ReleaseUnitDevices after a refused password, using the parameters kept in the units,
// which are still listed. A unit that fails sets a pending error and the others are still tried.
HRESULT CScreensaverShell::RecreateDevicesAfterRefusal() {
  SetCursor(nullptr);
  // Mouse moves made before or during the password dialog must not count towards the next quit.
  mouseMoves = 0;
  for (UINT u = 0; u < unitCount; ++u) {
    RenderUnit& unit = units[u];
    if (FAILED(d3d->CreateDevice(unit.adapterOrdinal, unit.deviceType, firstSaverWindow, unit.behavior,
                                 &unit.presentParams, &unit.device))) {
      unit.device = nullptr;
      SetPendingError(kErrDeviceCreation);
      continue;
    }
    SwitchToRenderUnit(u);
    time = UnitTime(u);
    if (FAILED(CreateDeviceResources())) {
      SetPendingError(kErrDeviceResources);
      continue;
    }
    unit.created = true;
    if (FAILED(RestoreDeviceResources())) {
      SetPendingError(kErrDeviceResources);
      continue;
    }
    unit.restored = true;
  }
  return S_OK;
}

void CScreensaverShell::RequestQuit() {
  // Preview and the modes without a scene ignore the request; a preview ends when its window is
  // destroyed.
  if (!(mode == kModeTest || (mode == kModeFullScreen && !inPasswordDialog))) return;
  if (oldWindows && mode == kModeFullScreen && passwordEntry) {
    // Frees the screen for the password dialog but keeps the units listed for
    // RecreateDevicesAfterRefusal.
    ReleaseUnitDevices();
    for (UINT a = 0; a < adapterCount; ++a) {
      if (!adapters[a]) continue;
      ShowWindow(adapters[a]->window, SW_RESTORE);
      ShowWindow(adapters[a]->window, SW_SHOWMAXIMIZED);
    }
    // While this is set, messages reaching the saver windows can't start a second quit, and the
    // cursor is no longer hidden.
    inPasswordDialog = true;
    const BOOL ok = passwordEntry(firstSaverWindow);
    inPasswordDialog = false;
    if (!ok) {
      RecreateDevicesAfterRefusal();
      return;
    }
    unitCount = 0;
  }
  StopSaver();
}

void CScreensaverShell::StopSaver() {
  // The modes that run the loop outside full screen never announced a running saver, so there is
  // nothing to take back.
  if (mode == kModeFullScreen) SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
  ReleaseRenderUnits();
  ShutdownScene();
  if (passwordModule) {
    FreeLibrary(passwordModule);
    passwordModule = nullptr;
    // Cleared along with the module, since the pointer leads into unloaded code from here on.
    passwordEntry = nullptr;
  }
  PostQuitMessage(0);
}

// Every unit's resources and device go; the units themselves stay listed.
void CScreensaverShell::ReleaseUnitDevices() {
  for (UINT u = 0; u < unitCount; ++u) {
    // The release calls below act on the current unit, so each must be made current first.
    SwitchToRenderUnit(u);
    RenderUnit& unit = units[u];
    // Released in the reverse order of creation: restored resources, created resources, then the
    // device. The flags skip stages that were never reached or are already undone.
    if (unit.restored) {
      ReleaseDeviceResources();
      unit.restored = false;
    }
    if (unit.created) {
      DestroyDeviceResources();
      unit.created = false;
    }
    if (unit.device) {
      unit.device->Release();
      unit.device = nullptr;
    }
  }
  device = nullptr;
}

// Can be called again without effect: unitCount is then 0 and d3d null. The devices go before the
// Direct3D object that made them.
void CScreensaverShell::ReleaseRenderUnits() {
  ReleaseUnitDevices();
  unitCount = 0;
  if (d3d) {
    d3d->Release();
    d3d = nullptr;
  }
}
