/*
 * Holds the selection rules for adapters, devices and modes, working on plain records without
 * calling Direct3D. The list builders write into arrays that the caller must size for the largest
 * result. BuildAdapterModeList supplies the sorted order that the later choices lean on, and
 * ChooseInitialMode and FindLowerDisplayMode together give the sequence of full-screen attempts.
 */
#include "shell/DeviceEnumeration.h"

#include <cstdlib>
#include <cstring>

int CompareDisplayModes(const void* a, const void* b) {
  const D3DDISPLAYMODE& x = *static_cast<const D3DDISPLAYMODE*>(a);
  const D3DDISPLAYMODE& y = *static_cast<const D3DDISPLAYMODE*>(b);
  // Compares instead of subtracting, since a difference of unsigned sizes would wrap around.
  if (x.Width != y.Width) return x.Width < y.Width ? -1 : 1;
  if (x.Height != y.Height) return x.Height < y.Height ? -1 : 1;
  const LONG fx = static_cast<LONG>(x.Format), fy = static_cast<LONG>(y.Format);
  if (fx != fy) return fx > fy ? -1 : 1;
  return 0;
}

// The limit of 100 applies in report order, before sorting, so later distinct modes are dropped
// whatever their size. out needs room for kMaxAdapterModes entries.
UINT BuildAdapterModeList(const D3DDISPLAYMODE* reported, UINT reportedCount, D3DDISPLAYMODE* out) {
  UINT count = 0;
  for (UINT i = 0; i < reportedCount && count < kMaxAdapterModes; ++i) {
    const D3DDISPLAYMODE& m = reported[i];
    if (m.Width < 640 || m.Height < 400) continue;
    bool listed = false;
    for (UINT k = 0; k < count && !listed; ++k)
      listed = out[k].Width == m.Width && out[k].Height == m.Height && out[k].Format == m.Format;
    if (listed) continue;
    out[count] = m;
    // Modes that differ only in refresh rate fold into one entry: 1024 x 768 at 60 and 75 Hz is
    // listed once.
    out[count].RefreshRate = 0;
    ++count;
  }
  std::qsort(out, count, sizeof(D3DDISPLAYMODE), CompareDisplayModes);
  return count;
}

UINT DepthFormatTrialOrder(UINT minDepthBits, UINT minStencilBits, D3DFORMAT* out) {
  struct Candidate {
    D3DFORMAT format;
    UINT depth, stencil;
  };
  static const Candidate kCandidates[] = {
      {D3DFMT_D16, 16, 0},    {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
      {D3DFMT_D24S8, 24, 8},  {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
  };
  UINT count = 0;
  for (const Candidate& c : kCandidates) {
    // A minimum of 24 depth and 8 stencil bits leaves only D24S8; 16 and 0 drop just D15S1. With 0
    // and 0 all six are written, so out must hold six.
    if (minDepthBits > c.depth || minStencilBits > c.stencil) continue;
    out[count++] = c.format;
  }
  return count;
}

// Goes from the fastest kind to the most widely supported. Software processing is added
// unconditionally, so the count is at least 1, and at most 4 when both caps bits are set.
UINT BehaviorTrialOrder(DWORD devCaps, DWORD* out) {
  UINT count = 0;
  if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    if (devCaps & D3DDEVCAPS_PUREDEVICE) out[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    out[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    out[count++] = D3DCREATE_MIXED_VERTEXPROCESSING;
  }
  out[count++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  return count;
}

LONG ChooseFullscreenDevice(const AdapterInfo& adapter) {
  const UINT count = adapter.deviceCount < 3 ? adapter.deviceCount : 3;
  for (UINT d = 0; d < count; ++d)
    if (adapter.devices[d].deviceType == D3DDEVTYPE_HAL && !adapter.disableHardware) return static_cast<LONG>(d);
  for (UINT d = 0; d < count; ++d)
    if (adapter.devices[d].deviceType == D3DDEVTYPE_SW) return static_cast<LONG>(d);
  return -1;
}

LONG ChooseInitialMode(const AdapterInfo& adapter, const DeviceInfo& device) {
  const UINT count = device.modeCount < kMaxDeviceModes ? device.modeCount : kMaxDeviceModes;
  // A saved width of 0 means that no mode was saved. A saved mode no longer offered falls through
  // to the automatic rule.
  if (adapter.savedWidth != 0) {
    for (UINT m = 0; m < count; ++m) {
      const DeviceMode& mode = device.modes[m];
      if (mode.width == adapter.savedWidth && mode.height == adapter.savedHeight &&
          static_cast<DWORD>(mode.format) == adapter.savedFormat)
        return static_cast<LONG>(m);
    }
  }
  LONG chosen = 0;
  if (device.deviceType == D3DDEVTYPE_SW) {
    UINT leastHeight = 0;
    bool found = false;
    for (UINT m = 0; m < count; ++m) {
      const DeviceMode& mode = device.modes[m];
      // From 640 x 400, 640 x 480, 720 x 480 and 800 x 600 this picks 720 x 480: the first is
      // skipped, the third ties with the second, and the last is taller.
      if (mode.height == 400) continue;
      // Among equal heights the later (wider) mode wins.
      if (found && mode.height > leastHeight) continue;
      chosen = static_cast<LONG>(m);
      leastHeight = mode.height;
      found = true;
    }
  } else {
    bool found = false;
    for (UINT m = 0; m < count; ++m) {
      const DeviceMode& mode = device.modes[m];
      if (mode.width != adapter.desktopMode.Width || mode.height != adapter.desktopMode.Height) continue;
      // Keeps the first desktop-sized mode as a fallback while the search goes on for a preferred
      // format.
      if (!found) {
        chosen = static_cast<LONG>(m);
        found = true;
      }
      if (mode.format == D3DFMT_X8R8G8B8 || mode.format == D3DFMT_A8R8G8B8) {
        chosen = static_cast<LONG>(m);
        break;
      }
    }
  }
  return chosen;
}

bool FindLowerDisplayMode(DeviceInfo& device) {
  const UINT count = device.modeCount < kMaxDeviceModes ? device.modeCount : kMaxDeviceModes;
  // Also turns away kNoChoice, which lies far above the mode limit.
  if (device.chosenMode < 0 || static_cast<UINT>(device.chosenMode) >= count) return false;
  const DeviceMode& tried = device.modes[device.chosenMode];
  const unsigned long long triedArea = static_cast<unsigned long long>(tried.width) * tried.height;
  LONG best = -1;
  unsigned long long bestArea = 0;
  for (UINT m = 0; m < count; ++m) {
    const unsigned long long area = static_cast<unsigned long long>(device.modes[m].width) * device.modes[m].height;
    // Equal areas are skipped too, which guarantees that repeated calls come to an end. After 1280
    // x 1024 fails, 1280 x 960 (1228800 pixels) is chosen over 1152 x 864 (995328).
    if (area >= triedArea) continue;
    if (best < 0 || area > bestArea) {
      best = static_cast<LONG>(m);
      bestArea = area;
    }
  }
  if (best < 0) return false;
  device.chosenMode = best;
  return true;
}

// Comparing raw bytes works because a GUID has no padding between its fields.
bool EqualAdapterIds(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
