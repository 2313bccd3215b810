/*
 * Connects the shell's loop to the scene. The shell calls SelectRenderUnit before a unit is drawn,
 * restored or released, and the other overrides then work on the runner chosen there.
 */
#pragma once
// The application: every render unit plays the scene through its own runner.
#include "shell/ScreensaverShell.h"
#include "shell/Settings.h"

class ScreenRunner;
class ResourceManager;
class ZQ_DocResManager;

class CSceneScreensaver : public CScreensaverShell {
 public:
  CSceneScreensaver();
  ~CSceneScreensaver();

  // Null before the object is constructed and after it is destroyed.
  static CSceneScreensaver* Application();

  void ShowSettingsDialog() override;
  void LoadSettings() override;
  BOOL HandleAuxDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  void SelectRenderUnit(UINT index) override;
  HRESULT AcceptDeviceCaps(const D3DCAPS9& caps, DWORD behavior, D3DFORMAT format) override;
  HRESULT RestoreDeviceResources() override;
  HRESULT DrawFrame() override;
  HRESULT ReleaseDeviceResources() override;
  HRESULT DestroyDeviceResources() override;
  void HandleMediaEvent(LONG code) override;
  void StartSound() override;
  bool PresentedFrameShows() const override;

  void SaveSettings();
  INT_PTR HandleSettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // An index outside the array gives runner 0.
  ScreenRunner& Runner(UINT index);
  ScreenRunner* CurrentRunner() const { return currentRunner_; }

  // SelectRenderUnit ignores indexes from 10 up and leaves the earlier runner current.
  static constexpr UINT kRunnerCount = 10;

 private:
  struct UnitView;
  void SaveUnitView(UINT index);
  void LoadUnitView(UINT index);

  // The sound dialog's own copy of the sound values, apart from the runner's.
  SoundSettings dialogSound_;
  // Owned: allocated in the constructor and deleted in the destructor, like views_.
  ScreenRunner* runners_ = nullptr;
  // Points into runners_ and is not owned; null until a unit is selected.
  ScreenRunner* currentRunner_ = nullptr;
  UnitView* views_ = nullptr;
  // -1 until the first selection, which therefore has no earlier view to save.
  LONG currentIndex_ = -1;
};
