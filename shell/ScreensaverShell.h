#pragma once
// The screensaver framework: command-line modes, monitors and their windows, Direct3D
// adapters and devices, the saver loop and the rules that end it. The application
// class derives from it and overrides the virtual operations it needs.
#include <windows.h>
#include <d3d9.h>

#include <vector>

#include "shell/DeviceEnumeration.h"

// Saver modes chosen by the command line.
enum SaverMode : LONG {
  kModeSettings = 0,
  kModePreview = 1,
  kModeFullScreen = 2,
  kModeTest = 3,
  kModePassword = 4,
  kModeNothingR = 5,
  kModeNothingN = 6,
};

// The shell's own error codes.
constexpr HRESULT kErrNoDirect3D = static_cast<HRESULT>(0x82000001L);
constexpr HRESULT kErrNoUsableDevice = static_cast<HRESULT>(0x82000003L);
constexpr HRESULT kErrNoHardwareDevice = static_cast<HRESULT>(0x82000005L);
constexpr HRESULT kErrMediaNotLoaded = static_cast<HRESULT>(0x8200000bL);
constexpr HRESULT kErrDeviceResources = static_cast<HRESULT>(0x8200000dL);
constexpr HRESULT kErrDeviceCreation = static_cast<HRESULT>(0x8200000eL);
constexpr HRESULT kErrNoPreview = static_cast<HRESULT>(0x8200000fL);

constexpr UINT kMaxMonitors = 9;
constexpr wchar_t kSaverWindowClass[] = L"SceneSaverWndClass";

struct MonitorInfo {
  wchar_t adapterName[128];
  wchar_t monitorName[128];
  HMONITOR monitor;
  RECT rect;
  LONG adapterOrdinal;
  HWND window;
  float errorBoxX, errorBoxY, errorBoxWidth, errorBoxHeight, errorSpeedX, errorSpeedY;
};

// Where the monitor records come from: the system's display devices, or a list a test
// supplies.
class DisplayDeviceSource {
 public:
  virtual bool Device(DWORD index, DISPLAY_DEVICEW* device) = 0;
  virtual bool FirstMonitor(const wchar_t* deviceName, DISPLAY_DEVICEW* monitor) = 0;
  virtual bool CurrentMode(const wchar_t* deviceName, DEVMODEW* mode) = 0;
  virtual HMONITOR MonitorAt(const RECT& rect) = 0;

 protected:
  ~DisplayDeviceSource() = default;
};

// Fills up to kMaxMonitors records from the source (mirroring drivers skipped). A device
// attached to the desktop whose current mode reads 0 by 0 keeps no monitor handle.
UINT EnumerateMonitorRecords(DisplayDeviceSource& source, MonitorInfo* records);

// The saver mode of a command line, and the window number after "a", "c" or "p" (an
// unsigned 32-bit number; 0 when absent).
LONG ParseSaverCommandLine(const wchar_t* text, DWORD* parentWindow);

// True for a window that can hold the preview: an existing window that is neither the
// desktop nor the message-only parent.
bool IsPreviewHost(HWND window);

// Loads a system module by its bare name from the executable's folder, else from the
// system folder, always by full path: never from the working folder or the PATH.
HMODULE LoadTrustedModule(const wchar_t* name);

using VerifyScreenSavePwdProc = BOOL(WINAPI*)(HWND);

// Seconds from a millisecond timer that wraps every 2^32 ms (49.7 days): readings are added
// up by their unsigned differences, so the seconds keep growing across a wrap.
class MillisecondClock {
 public:
  double Read(DWORD milliseconds) {
    if (started_) seconds_ += static_cast<double>(static_cast<DWORD>(milliseconds - last_)) * 0.001;
    started_ = true;
    last_ = milliseconds;
    return seconds_;
  }

 private:
  bool started_ = false;
  DWORD last_ = 0;
  double seconds_ = 0;
};

class CScreensaverShell {
 public:
  CScreensaverShell();
  ~CScreensaverShell();
  CScreensaverShell(const CScreensaverShell&) = delete;
  CScreensaverShell& operator=(const CScreensaverShell&) = delete;

  // The one object the window procedure reaches (set by the constructor).
  static CScreensaverShell* Instance();

  // Virtual operations, in slot order.
  virtual HRESULT Initialize(HINSTANCE instanceHandle);
  virtual DWORD Execute();
  virtual void ShowSettingsDialog() {}
  virtual void LoadSettings() {}
  virtual void PaintErrorMessage(HWND window, HDC dc);
  virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL HandleAuxDialogMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
  virtual bool GetErrorText(HRESULT code, wchar_t* buffer, UINT size);
  virtual void SelectRenderUnit(UINT) {}
  virtual HRESULT PrepareEnumeration() { return S_OK; }
  virtual HRESULT AcceptDeviceCaps(const D3DCAPS9&, DWORD, D3DFORMAT) { return S_OK; }
  virtual HRESULT AcceptCreatedDevice(IDirect3DDevice9*) { return S_OK; }
  virtual HRESULT InitializeScene() { return S_OK; }
  virtual HRESULT CreateDeviceResources() { return S_OK; }
  virtual HRESULT RestoreDeviceResources() { return S_OK; }
  virtual HRESULT UpdateFrame() { return S_OK; }
  virtual HRESULT DrawFrame() { return S_OK; }
  virtual HRESULT ReleaseDeviceResources() { return S_OK; }
  virtual HRESULT DestroyDeviceResources() { return S_OK; }
  virtual HRESULT ShutdownScene() { return S_OK; }
  virtual void HandleMediaEvent(LONG) {}
  // After the first presented frame that shows anything: the sound graph of the full-screen
  // and test modes is made only then, so building it never delays the first picture.
  virtual void StartSound();
  // Whether the frames presented show anything yet; the sound graph waits for that, so a
  // scene fading in from black shows its first light before the graph is built.
  virtual bool PresentedFrameShows() const { return true; }

  // Start-up and modes.
  LONG ParseCommandLine(const wchar_t* text);
  void EnumerateMonitors();
  HRESULT CreateSaverWindows();
  void ChangePassword();
  HRESULT ShowErrorMessage(HRESULT code);

  // The display-settings dialog: 201 (a tab per monitor) with more than one adapter record,
  // else 200. It changes the adapter records in memory only.
  void ShowDisplaySettingsDialog(HWND owner);
  INT_PTR HandleDisplaySettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void RefreshDisplaySettingsPage(HWND dialog);

  // Adapters and devices.
  HRESULT EnumerateDevices();
  HRESULT BuildRenderUnits();
  bool FindBestAdapter(UINT* adapterIndex);
  HRESULT CreateWindowedDevice(RenderUnit& unit);
  HRESULT CreateFullscreenDevice(RenderUnit& unit);
  HRESULT ChooseWindowedBehavior(UINT adapterIndex, D3DFORMAT desktopFormat, D3DFORMAT backBufferFormat,
                                 DWORD* behavior, D3DFORMAT* depthFormat);
  bool ChooseDepthStencilFormat(UINT adapterIndex, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT* depthFormat);
  void ReadScreenSettings(HKEY key);
  void WriteScreenSettings(HKEY key);
  void DeleteAdapters();

  // The saver loop.
  HRESULT RunSaverLoop();
  HRESULT StepFrame();
  void SwitchToRenderUnit(UINT index);
  void RequestQuit();
  void StopSaver();
  void ReleaseRenderUnits();
  void ReleaseUnitDevices();
  void AnimateErrorBox();
  // Starts the frame clock at startSeconds (0 but in tests) / reads it into clockSeconds,
  // the current unit's time and timeStep.
  void StartClock(double startSeconds = 0);
  void ReadClock();
  // Tests script the clock: seconds from the source replace the counter (null: the counter).
  using ClockSource = double (*)();
  static void SetClockSource(ClockSource seconds);
  // A unit's time: the clock since the unit's origin, so that its float value stays small.
  float UnitTime(UINT index) const;
  // The current unit's time restarts at 0 from here on; returns by how much it moved, by
  // which every time the unit remembers must move back.
  float MoveClockOrigin();

  // A failure recorded for the error screen (code kept when only the flag is set).
  void SetPendingError(HRESULT code) {
    errorPending = true;
    errorCode = code;
  }
  void SetPendingErrorFlag() { errorPending = true; }

  // Fields.
  LONG mode = kModeSettings;
  DWORD allScreensSame = 0;
  HWND firstSaverWindow = nullptr;
  HWND parentWindow = nullptr;
  HINSTANCE instance = nullptr;
  bool previewWait = false;
  DWORD mouseMoves = 0;
  bool oldWindows = false;
  HMODULE passwordModule = nullptr;
  VerifyScreenSavePwdProc passwordEntry = nullptr;
  bool inPasswordDialog = false;
  bool windowed = false;
  bool errorPending = false;
  HRESULT errorCode = S_OK;
  wchar_t errorText[400] = {};
  MonitorInfo monitors[kMaxMonitors] = {};
  UINT monitorCount = 0;
  RenderUnit units[kMaxRenderUnits] = {};
  UINT unitCount = 0;
  AdapterInfo* adapters[kMaxAdapters] = {};
  UINT adapterCount = 0;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  RECT clientRect = {};
  RECT currentRect = {};
  D3DSURFACE_DESC backBufferDesc = {};
  wchar_t title[200] = {};
  bool depthBuffer = false;
  wchar_t registryKey[260] = {};
  UINT minDepthBits = 16;
  UINT minStencilBits = 0;
  D3DSWAPEFFECT fullscreenSwapEffect = D3DSWAPEFFECT_DISCARD;
  D3DSWAPEFFECT windowedSwapEffect = D3DSWAPEFFECT_COPY;
  // The frame clock in double; time is the current unit's share of it in float.
  double clockSeconds = 0;
  float time = 0;
  float timeStep = 0;
  // The clock starts again at the first frame, so loading never shortens the first fade-in.
  bool clockAwaitsFirstFrame = false;
  // Set by Initialize in the full-screen and test modes until the first frame is presented.
  bool soundAwaitsFirstFrame = false;
  // What the display-settings dialog's Cancel restores.
  std::vector<AdapterInfo> adapterBackups;
  DWORD allScreensSameBackup = 0;
  wchar_t tabLabelFormat[64] = {};

 private:
  UINT currentUnit_ = 0;
  // The monitor record the display page shows (-1: none) and its adapter record (null: none).
  LONG DisplayPageMonitor(HWND dialog) const;
  AdapterInfo* MonitorAdapter(LONG monitorIndex) const;
  void WriteSavedMode(const AdapterInfo& adapter);
  HRESULT RecreateDevicesAfterRefusal();
  bool IsRenderUnitWindow(HWND window) const;
};

// The registered window procedure of every saver window.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
