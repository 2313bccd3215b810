/*
 * Turns the monitors and adapters that Direct3D 9 reports into working devices for the saver, and
 * keeps the per-screen choices in the registry. EnumerateDevices fills adapters[] and ties it to
 * monitors[] in both directions; the settings functions, the adapter choice and BuildRenderUnits
 * depend on those ties, so it has to run before them. BuildRenderUnits then creates full-screen
 * devices monitor by monitor, or a single windowed one, and builds resources for the units that
 * came up. Its failures travel through SetPendingError, not through its return value.
 */
#include <cstdio>
#include <new>

#include "shell/ScreensaverShell.h"
#include "shell/Settings.h"

namespace {

// Names are one-based, so monitor index 0 gives "Screen 1". size must be at least 1, because the
// last element is written unconditionally.
void ScreenSubkeyName(UINT monitorIndex, wchar_t* out, size_t size) {
  _snwprintf(out, size, L"Screen %u", monitorIndex + 1);
  // _snwprintf leaves the buffer unterminated when the text fills it or is cut short.
  out[size - 1] = 0;
}

void ReadBool(HKEY key, const wchar_t* name, bool* value) {
  // Seeding v with the current value means that a read which leaves v alone also leaves the
  // setting alone.
  DWORD v = *value ? 1 : 0;
  ReadKeyDword(key, name, &v);
  *value = v != 0;
}

// "Adapter ID" is 16 bytes of REG_BINARY; anything else counts as missing (zero).
GUID ReadAdapterId(HKEY key) {
  GUID id = {};
  BYTE data[sizeof(GUID)] = {};
  DWORD type = 0, size = sizeof(data);
  // size goes in as the buffer size and comes back as the stored size: a longer value fails the
  // call, while a shorter one succeeds but fails the size test. ReadScreenSettings accepts the
  // resulting zero id as a match for the present adapter.
  if (RegQueryValueExW(key, L"Adapter ID", nullptr, &type, data, &size) == ERROR_SUCCESS && type == REG_BINARY &&
      size == sizeof(GUID))
    memcpy(&id, data, sizeof(id));
  return id;
}

// Opens the subkey, or creates it if absent, so even reading the settings leaves a "Screen n" key
// behind. The caller must close the returned handle; null means failure.
HKEY CreateSubkey(HKEY parent, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

// Walks all kMaxAdapters slots and not just adapterCount, since a later enumeration that finds
// fewer adapters leaves older records above the count. Clearing the pointers makes
// EnumerateDevices allocate afresh.
void CScreensaverShell::DeleteAdapters() {
  for (UINT a = 0; a < kMaxAdapters; ++a) {
    delete adapters[a];
    adapters[a] = nullptr;
  }
  adapterCount = 0;
}

// Takes the first trial format that the adapter supports as a depth surface and that can be paired
// with a render target of the given format. When none passes, or the minimum bits rule out all
// candidates, it returns false and leaves *depthFormat as it was.
bool CScreensaverShell::ChooseDepthStencilFormat(UINT adapterIndex, D3DDEVTYPE type, D3DFORMAT format,
                                                 D3DFORMAT* depthFormat) {
  D3DFORMAT order[6];
  const UINT count = DepthFormatTrialOrder(minDepthBits, minStencilBits, order);
  for (UINT i = 0; i < count; ++i) {
    if (FAILED(d3d->CheckDeviceFormat(adapterIndex, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, order[i])))
      continue;
    if (FAILED(d3d->CheckDepthStencilMatch(adapterIndex, type, format, format, order[i]))) continue;
    *depthFormat = order[i];
    return true;
  }
  return false;
}

HRESULT CScreensaverShell::EnumerateDevices() {
  if (!d3d) return E_FAIL;
  UINT reportedAdapters = d3d->GetAdapterCount();
  if (reportedAdapters > kMaxAdapters) reportedAdapters = kMaxAdapters;
  for (UINT a = 0; a < reportedAdapters; ++a) {
    // Records survive from one run to the next. A new one starts zeroed by the (), and a reused
    // one keeps its saved mode and disableHardware, which are not reset below. leaveBlack is
    // reset, so ReadScreenSettings must run after this function to have an effect on it.
    if (!adapters[a]) {
      adapters[a] = new (std::nothrow) AdapterInfo();
      if (!adapters[a]) return E_OUTOFMEMORY;
    }
    AdapterInfo& A = *adapters[a];
    d3d->GetAdapterIdentifier(a, 0, &A.identifier);
    d3d->GetAdapterDisplayMode(a, &A.desktopMode);
    A.deviceCount = 0;
    A.chosenDevice = 0;
    A.leaveBlack = false;
    A.monitorIndex = -1;

    // Stores the link on both sides, so code can go from monitor to adapter and back. Without a
    // match monitorIndex stays -1.
    if (HMONITOR h = d3d->GetAdapterMonitor(a)) {
      for (UINT m = 0; m < monitorCount; ++m) {
        if (monitors[m].monitor == h) {
          monitors[m].adapterOrdinal = static_cast<LONG>(a);
          A.monitorIndex = static_cast<LONG>(m);
          break;
        }
      }
    }

    // Full-screen modes: X8R8G8B8 only.
    static D3DDISPLAYMODE reported[1024];
    UINT reportedCount = d3d->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
    if (reportedCount > 1024) reportedCount = 1024;
    UINT got = 0;
    // got advances only on success, so the slot of a failed query is reused by the next one and
    // reported[] has no gaps.
    for (UINT k = 0; k < reportedCount; ++k)
      if (SUCCEEDED(d3d->EnumAdapterModes(a, D3DFMT_X8R8G8B8, k, &reported[got]))) ++got;
    D3DDISPLAYMODE modes[kMaxAdapterModes];
    const UINT modeCount = BuildAdapterModeList(reported, got, modes);

    D3DFORMAT formats[kMaxAdapterModes + 1];
    UINT formatCount = 0;
    // The desktop format must stay at index 0, because usable[0] is read as its result further
    // down. With an R5G6B5 desktop the list becomes {R5G6B5, X8R8G8B8}.
    formats[formatCount++] = A.desktopMode.Format;
    for (UINT k = 0; k < modeCount; ++k) {
      bool listed = false;
      for (UINT f = 0; f < formatCount && !listed; ++f) listed = formats[f] == modes[k].Format;
      if (!listed) formats[formatCount++] = modes[k].Format;
    }

    static const D3DDEVTYPE kTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW};
    for (D3DDEVTYPE type : kTypes) {
      // D is the next free slot, and it is claimed only when deviceCount is raised at the end of
      // the loop body. If HAL yields no modes, the software device overwrites it in slot 0.
      DeviceInfo& D = A.devices[A.deviceCount];
      ZeroMemory(&D, sizeof(D));
      D.deviceType = type;
      d3d->GetDeviceCaps(a, type, &D.caps);
      D.modeCount = 0;
      D.chosenMode = 0;
      D.desktopFormatUsable = false;

      // These three arrays run parallel to formats[]: index f holds the verdict, behaviour and
      // depth format for formats[f].
      bool usable[kMaxAdapterModes + 1] = {};
      DWORD behaviorOf[kMaxAdapterModes + 1] = {};
      D3DFORMAT depthOf[kMaxAdapterModes + 1] = {};
      for (UINT f = 0; f < formatCount; ++f) {
        if (FAILED(d3d->CheckDeviceType(a, type, formats[f], formats[f], FALSE))) continue;
        // The "seen" flags need just one format that passes CheckDeviceType. The "usable" flags
        // below also need accepted caps and at least one listed mode.
        if (type == D3DDEVTYPE_HAL)
          A.hardwareSeen = true;
        else
          A.softwareSeen = true;
        DWORD behaviors[4];
        const UINT behaviorCount = BehaviorTrialOrder(D.caps.DevCaps, behaviors);
        bool found = false;
        for (UINT b = 0; b < behaviorCount && !found; ++b) {
          if (SUCCEEDED(AcceptDeviceCaps(D.caps, behaviors[b], formats[f]))) {
            behaviorOf[f] = behaviors[b];
            found = true;
          }
        }
        if (!found) continue;
        if (depthBuffer && !ChooseDepthStencilFormat(a, type, formats[f], &depthOf[f])) continue;
        usable[f] = true;
      }
      // Copies the modes whose format passed, with that format's behaviour and depth format. List
      // order is kept, so D.modes stays sorted by width, which the software rule in
      // ChooseInitialMode counts on.
      for (UINT k = 0; k < modeCount && D.modeCount < kMaxDeviceModes; ++k) {
        for (UINT f = 0; f < formatCount; ++f) {
          if (formats[f] != modes[k].Format || !usable[f]) continue;
          DeviceMode& dm = D.modes[D.modeCount++];
          dm.width = modes[k].Width;
          dm.height = modes[k].Height;
          dm.format = modes[k].Format;
          dm.behavior = behaviorOf[f];
          dm.depthFormat = depthOf[f];
          break;
        }
      }
      D.desktopFormatUsable = usable[0];
      // The desktop format's behaviour and depth format serve the windowed device.
      if (D.modeCount > 0) {
        ++A.deviceCount;
        if (type == D3DDEVTYPE_HAL)
          A.hardwareUsable = true;
        else
          A.softwareUsable = true;
      }
    }
    // Set after each finished adapter, so an out-of-memory return leaves the completed ones within
    // the count.
    adapterCount = a + 1;
  }
  return S_OK;
}

// Searches in monitor order, not adapter order, and prefers hardware on a later monitor to
// software on an earlier one. On false, *adapterIndex is left unchanged.
bool CScreensaverShell::FindBestAdapter(UINT* adapterIndex) {
  for (UINT m = 0; m < monitorCount; ++m) {
    const LONG a = monitors[m].adapterOrdinal;
    if (a < 0 || static_cast<UINT>(a) >= adapterCount || !adapters[a]) continue;
    if (adapters[a]->hardwareUsable) {
      *adapterIndex = static_cast<UINT>(a);
      return true;
    }
  }
  // This pass has no early exit: if monitors 0 and 1 both offer only software, the adapter of
  // monitor 1 is returned.
  bool found = false;
  for (UINT m = 0; m < monitorCount; ++m) {
    const LONG a = monitors[m].adapterOrdinal;
    if (a < 0 || static_cast<UINT>(a) >= adapterCount || !adapters[a]) continue;
    if (adapters[a]->softwareUsable) {
      *adapterIndex = static_cast<UINT>(a);
      found = true;
    }
  }
  return found;
}

HRESULT CScreensaverShell::ChooseWindowedBehavior(UINT adapterIndex, D3DFORMAT desktopFormat,
                                                  D3DFORMAT backBufferFormat, DWORD* behavior,
                                                  D3DFORMAT* depthFormat) {
  // Works on the record that chosenDevice points to, so the caller must have stored a valid index
  // there first.
  AdapterInfo& A = *adapters[adapterIndex];
  DeviceInfo& D = A.devices[A.chosenDevice];
  if (FAILED(d3d->CheckDeviceType(adapterIndex, D.deviceType, desktopFormat, backBufferFormat, TRUE))) return E_FAIL;
  DWORD behaviors[4];
  const UINT behaviorCount = BehaviorTrialOrder(D.caps.DevCaps, behaviors);
  bool found = false;
  for (UINT b = 0; b < behaviorCount && !found; ++b) {
    if (SUCCEEDED(AcceptDeviceCaps(D.caps, behaviors[b], backBufferFormat))) {
      *behavior = behaviors[b];
      found = true;
    }
  }
  if (!found) return E_FAIL;
  if (!ChooseDepthStencilFormat(adapterIndex, D.deviceType, backBufferFormat, depthFormat)) return E_FAIL;
  return S_OK;
}

HRESULT CScreensaverShell::CreateWindowedDevice(RenderUnit& unit) {
  const UINT a = unit.adapterOrdinal;
  if (a >= adapterCount || !adapters[a]) return E_FAIL;
  AdapterInfo& A = *adapters[a];
  // kNoChoice doubles as the loop condition: each search stops at its first hit, and the software
  // search is skipped entirely once a hardware device is found.
  LONG chosen = kNoChoice;
  for (UINT d = 0; d < A.deviceCount && chosen == kNoChoice; ++d)
    if (A.devices[d].deviceType == D3DDEVTYPE_HAL && !A.disableHardware && A.devices[d].desktopFormatUsable)
      chosen = static_cast<LONG>(d);
  for (UINT d = 0; d < A.deviceCount && chosen == kNoChoice; ++d)
    if (A.devices[d].deviceType == D3DDEVTYPE_SW && A.devices[d].desktopFormatUsable) chosen = static_cast<LONG>(d);
  A.chosenDevice = chosen;
  if (chosen == kNoChoice) return kErrNoHardwareDevice;
  DeviceInfo& D = A.devices[chosen];

  // The desktop format comes first, so a back buffer that needs no colour conversion wins if it is
  // usable. The others are fallbacks, tried until one passes the device, caps and depth checks
  // together.
  const D3DFORMAT candidates[] = {A.desktopMode.Format, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5,
                                  D3DFMT_R5G6B5};
  DWORD behavior = 0;
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN, backBufferFormat = D3DFMT_UNKNOWN;
  bool found = false;
  for (D3DFORMAT candidate : candidates) {
    if (SUCCEEDED(ChooseWindowedBehavior(a, A.desktopMode.Format, candidate, &behavior, &depthFormat))) {
      backBufferFormat = candidate;
      found = true;
      break;
    }
  }
  if (!found) return E_FAIL;

  unit.deviceType = D.deviceType;
  unit.monitorIndex = A.monitorIndex;
  unit.behavior = behavior;
  D3DPRESENT_PARAMETERS& pp = unit.presentParams;
  ZeroMemory(&pp, sizeof(pp));
  // For a windowed device, a zero width and height make Direct3D take the size from the client
  // area of hDeviceWindow.
  pp.BackBufferWidth = 0;
  pp.BackBufferHeight = 0;
  pp.BackBufferFormat = backBufferFormat;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = windowedSwapEffect;
  pp.hDeviceWindow = A.window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = depthFormat;
  pp.Flags = 0;
  // Direct3D requires 0 here for windowed devices.
  pp.FullScreen_RefreshRateInHz = 0;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  const HRESULT hr = d3d->CreateDevice(a, unit.deviceType, firstSaverWindow, behavior, &pp, &unit.device);
  if (FAILED(hr)) {
    unit.device = nullptr;
    return hr;
  }
  return S_OK;
}

// Stores only the mode and the adapter id, leaving "Leave Black" and "Disable Hardware" as they
// are in the registry. The id has to go with the mode, because ReadScreenSettings ignores a mode
// stored under another adapter's id. monitorIndex must not be -1 here, as it forms the key name.
void CScreensaverShell::WriteSavedMode(const AdapterInfo& A) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, registryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  wchar_t name[32];
  ScreenSubkeyName(static_cast<UINT>(A.monitorIndex), name, 32);
  if (HKEY screen = CreateSubkey(key, name)) {
    WriteKeyDword(screen, L"Width", A.savedWidth);
    WriteKeyDword(screen, L"Height", A.savedHeight);
    WriteKeyDword(screen, L"Format", A.savedFormat);
    RegSetValueExW(screen, L"Adapter ID", 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(&A.identifier.DeviceIdentifier), sizeof(GUID));
    RegCloseKey(screen);
  }
  RegCloseKey(key);
}

HRESULT CScreensaverShell::CreateFullscreenDevice(RenderUnit& unit) {
  const UINT a = unit.adapterOrdinal;
  if (a >= adapterCount || !adapters[a] || adapters[a]->deviceCount == 0) return E_FAIL;
  AdapterInfo& A = *adapters[a];
  const LONG d = ChooseFullscreenDevice(A);
  if (d < 0) return kErrNoHardwareDevice;
  A.chosenDevice = d;
  DeviceInfo& D = A.devices[d];
  D.chosenMode = kNoChoice;
  D.chosenMode = ChooseInitialMode(A, D);
  // ChooseInitialMode returns 0 even for an empty list, so this test must come before modes[] is
  // indexed.
  if (D.modeCount == 0) return E_FAIL;

  bool retried = false;
  // Each round retries with a mode of strictly smaller area, so the loop ends with a device or
  // with the last error once no smaller mode is left.
  for (;;) {
    const DeviceMode& mode = D.modes[D.chosenMode];
    unit.deviceType = D.deviceType;
    unit.behavior = mode.behavior;
    unit.monitorIndex = A.monitorIndex;
    D3DPRESENT_PARAMETERS& pp = unit.presentParams;
    ZeroMemory(&pp, sizeof(pp));
    pp.BackBufferWidth = mode.width;
    pp.BackBufferHeight = mode.height;
    pp.BackBufferFormat = mode.format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = fullscreenSwapEffect;
    pp.hDeviceWindow = A.window;
    pp.Windowed = FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = mode.depthFormat;
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    IDirect3DDevice9* created = nullptr;
    // The focus window is firstSaverWindow for all units, while hDeviceWindow differs per monitor.
    // Direct3D 9 expects this arrangement for full-screen devices on several monitors.
    HRESULT hr = d3d->CreateDevice(a, unit.deviceType, firstSaverWindow, unit.behavior, &pp, &created);
    if (SUCCEEDED(hr)) {
      // A device that was created can still be turned down. It is released before the next
      // attempt, so that it no longer holds the adapter in full-screen mode.
      hr = AcceptCreatedDevice(created);
      if (FAILED(hr)) {
        created->Release();
        created = nullptr;
      }
    }
    if (SUCCEEDED(hr)) {
      unit.device = created;
      // Only a fallback mode is saved, so the next start goes straight to the mode that worked. A
      // first-try success writes nothing.
      if (retried) {
        A.savedWidth = mode.width;
        A.savedHeight = mode.height;
        A.savedFormat = static_cast<DWORD>(mode.format);
        WriteSavedMode(A);
      }
      return S_OK;
    }
    if (!FindLowerDisplayMode(D)) return hr;
    retried = true;
  }
}

HRESULT CScreensaverShell::BuildRenderUnits() {
  if (mode == kModeFullScreen) {
    windowed = false;
    for (UINT m = 0; m < monitorCount && unitCount < kMaxRenderUnits; ++m) {
      const LONG a = monitors[m].adapterOrdinal;
      if (a < 0 || static_cast<UINT>(a) >= adapterCount || !adapters[a]) continue;
      AdapterInfo& A = *adapters[a];
      // With hardware disabled and no software device, nothing could draw on this screen, so it is
      // treated as one the user left black, without raising an error.
      if (A.disableHardware && !A.softwareUsable) A.leaveBlack = true;
      if (A.leaveBlack || A.deviceCount == 0) continue;
      // Must be set before CreateFullscreenDevice, which copies it into hDeviceWindow.
      A.window = monitors[m].window;
      RenderUnit& unit = units[unitCount];
      ZeroMemory(&unit, sizeof(unit));
      unit.adapterOrdinal = static_cast<UINT>(a);
      ++unitCount;
      if (FAILED(CreateFullscreenDevice(unit))) {
        // Gives the slot back, so units[] stays dense and the next monitor reuses it.
        --unitCount;
        ZeroMemory(&unit, sizeof(unit));
        SetPendingError(kErrDeviceCreation);
      }
    }
  } else {
    windowed = true;
    GetClientRect(firstSaverWindow, &clientRect);
    currentRect = clientRect;
    UINT a = 0;
    if (!FindBestAdapter(&a)) SetPendingError(kErrDeviceCreation);
    if (!errorPending) {
      adapters[a]->window = firstSaverWindow;
      RenderUnit& unit = units[unitCount];
      ZeroMemory(&unit, sizeof(unit));
      unit.adapterOrdinal = a;
      ++unitCount;
      if (FAILED(CreateWindowedDevice(unit))) {
        --unitCount;
        ZeroMemory(&unit, sizeof(unit));
        SetPendingError(mode == kModePreview ? kErrNoPreview : kErrDeviceCreation);
      }
    }
  }

  // Monitor rectangles are read again only now, because creating a full-screen device can change
  // the resolution and shift neighbouring monitors. If the query fails, the earlier rectangle
  // stays in use.
  for (UINT m = 0; m < monitorCount; ++m) {
    MonitorInfo& mon = monitors[m];
    if (!mon.monitor) continue;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(mon.monitor, &info)) mon.rect = info.rcMonitor;
    if (mode == kModeFullScreen && mon.window)
      SetWindowPos(mon.window, HWND_TOPMOST, mon.rect.left, mon.rect.top, mon.rect.right - mon.rect.left,
                   mon.rect.bottom - mon.rect.top, SWP_NOACTIVATE);
  }
  if (mode == kModeFullScreen) {
    for (UINT u = 0; u < unitCount; ++u) {
      const LONG m = units[u].monitorIndex;
      // Grows clientRect to the bounding box of the monitors that have a unit. Two 1920 x 1080
      // screens side by side add up to 3840 x 1080.
      if (m >= 0 && static_cast<UINT>(m) < monitorCount) UnionRect(&clientRect, &clientRect, &monitors[m].rect);
    }
  }
  if (!errorPending) {
    for (UINT u = 0; u < unitCount; ++u) {
      SwitchToRenderUnit(u);
      time = UnitTime(u);
      if (FAILED(CreateDeviceResources())) {
        SetPendingError(kErrDeviceResources);
        continue;
      }
      // Set before the restore step, so a unit whose restore fails is still marked as having
      // created resources. One unit's failure does not stop the remaining units.
      units[u].created = true;
      if (FAILED(RestoreDeviceResources())) {
        SetPendingError(kErrDeviceResources);
        continue;
      }
      units[u].restored = true;
    }
  }
  // Windows can send mouse-move messages when a window moves under a still pointer, so the count
  // restarts after the windows are placed.
  mouseMoves = 0;
  return S_OK;
}

void CScreensaverShell::ReadScreenSettings(HKEY key) {
  ReadKeyDword(key, L"AllScreensSame", &allScreensSame);
  for (UINT i = 0; i < monitorCount; ++i) {
    const LONG a = monitors[i].adapterOrdinal;
    if (a < 0 || static_cast<UINT>(a) >= adapterCount || !adapters[a]) continue;
    AdapterInfo& A = *adapters[a];
    wchar_t name[32];
    ScreenSubkeyName(i, name, 32);
    HKEY screen = CreateSubkey(key, name);
    if (!screen) continue;
    const GUID stored = ReadAdapterId(screen);
    // "Leave Black" belongs to the screen and is read whatever adapter drives it. The hardware
    // switch and the mode belong to the adapter, so they are taken only if the stored id matches
    // or is missing.
    ReadBool(screen, L"Leave Black", &A.leaveBlack);
    const GUID zero = {};
    if (EqualAdapterIds(stored, A.identifier.DeviceIdentifier) || EqualAdapterIds(stored, zero)) {
      ReadBool(screen, L"Disable Hardware", &A.disableHardware);
      ReadKeyDword(screen, L"Width", &A.savedWidth);
      ReadKeyDword(screen, L"Height", &A.savedHeight);
      ReadKeyDword(screen, L"Format", &A.savedFormat);
    }
    RegCloseKey(screen);
  }
}

// Mirrors ReadScreenSettings and stores the present adapter's id, so the values are accepted on
// the next read. Monitors without a valid adapter are skipped, and their stored keys stay
// untouched.
void CScreensaverShell::WriteScreenSettings(HKEY key) {
  WriteKeyDword(key, L"AllScreensSame", allScreensSame);
  for (UINT i = 0; i < monitorCount; ++i) {
    const LONG a = monitors[i].adapterOrdinal;
    if (a < 0 || static_cast<UINT>(a) >= adapterCount || !adapters[a]) continue;
    const AdapterInfo& A = *adapters[a];
    wchar_t name[32];
    ScreenSubkeyName(i, name, 32);
    HKEY screen = CreateSubkey(key, name);
    if (!screen) continue;
    WriteKeyDword(screen, L"Leave Black", A.leaveBlack ? 1 : 0);
    WriteKeyDword(screen, L"Disable Hardware", A.disableHardware ? 1 : 0);
    WriteKeyDword(screen, L"Width", A.savedWidth);
    WriteKeyDword(screen, L"Height", A.savedHeight);
    WriteKeyDword(screen, L"Format", A.savedFormat);
    RegSetValueExW(screen, L"Adapter ID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&A.identifier.DeviceIdentifier),
                   sizeof(GUID));
    RegCloseKey(screen);
  }
}
