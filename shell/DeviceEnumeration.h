#pragma once
// Direct3D adapter, device and display-mode records, and the pure rules over them
// (mode list, sort order, depth-format trial order, the automatic mode choice and the
// retry order).
#include <windows.h>
#include <d3d9.h>

constexpr UINT kMaxAdapters = 9;
constexpr UINT kMaxRenderUnits = 9;
constexpr UINT kMaxAdapterModes = 100;
constexpr UINT kMaxDeviceModes = 150;
constexpr LONG kNoChoice = 0xFFFF;

struct DeviceMode {
  UINT width;
  UINT height;
  D3DFORMAT format;
  DWORD behavior;
  D3DFORMAT depthFormat;
};

struct DeviceInfo {
  D3DDEVTYPE deviceType;
  D3DCAPS9 caps;
  bool desktopFormatUsable;
  UINT modeCount;
  DeviceMode modes[kMaxDeviceModes];
  LONG chosenMode;
};

struct AdapterInfo {
  LONG monitorIndex;
  D3DADAPTER_IDENTIFIER9 identifier;
  D3DDISPLAYMODE desktopMode;
  UINT deviceCount;
  DeviceInfo devices[3];
  bool hardwareSeen;
  bool hardwareUsable;
  bool softwareSeen;
  bool softwareUsable;
  DWORD savedWidth;
  DWORD savedHeight;
  DWORD savedFormat;
  bool leaveBlack;
  bool disableHardware;
  LONG chosenDevice;
  HWND window;
};

struct RenderUnit {
  UINT adapterOrdinal;
  LONG monitorIndex;
  D3DDEVTYPE deviceType;
  DWORD behavior;
  IDirect3DDevice9* device;
  D3DPRESENT_PARAMETERS presentParams;
  bool created;
  bool restored;
  // Frame-clock seconds at which this unit's time 0 lies.
  double clockOrigin;
};

// qsort order of display modes: width ascending, height ascending, format descending
// (as signed numbers).
int CompareDisplayModes(const void* a, const void* b);

// The adapter's full-screen mode list from what the adapter reports: modes of at least
// 640 x 400, one per width, height and format (refresh rate stored as 0), at most 100,
// sorted with CompareDisplayModes. Returns the count written to out.
UINT BuildAdapterModeList(const D3DDISPLAYMODE* reported, UINT reportedCount, D3DDISPLAYMODE* out);

// Depth-stencil formats in the order they are tried for the given minimum depth and
// stencil bits. Returns the count (at most 6).
UINT DepthFormatTrialOrder(UINT minDepthBits, UINT minStencilBits, D3DFORMAT* out);

// Vertex-processing behaviours in the order they are offered to AcceptDeviceCaps.
UINT BehaviorTrialOrder(DWORD devCaps, DWORD* out);

// The index of the device record full-screen creation uses: the hardware device unless
// disabled, else the software device; -1 when none.
LONG ChooseFullscreenDevice(const AdapterInfo& adapter);

// The mode full-screen creation tries first: the saved mode when it is offered, else
// the automatic rule (hardware: the desktop size, preferring X8R8G8B8 / A8R8G8B8;
// software: the widest mode of least height other than 400). 0 when nothing matches.
LONG ChooseInitialMode(const AdapterInfo& adapter, const DeviceInfo& device);

// The mode to try after a failure in the chosen one: the mode of largest area below
// it, the first in list order among equal areas. False when none is smaller.
bool FindLowerDisplayMode(DeviceInfo& device);

// Byte-wise equality of two 16-byte adapter identities.
bool EqualAdapterIds(const GUID& a, const GUID& b);
