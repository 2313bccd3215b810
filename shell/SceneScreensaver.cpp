#include "shell/SceneScreensaver.h"

#include <commctrl.h>

#include "render/Device.h"
#include "shell/Settings.h"
#include "shell/ShellLinks.h"

#if __has_include("effects/ScreenRunner.cpp") && __has_include("effects/MutableLight.cpp")
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#define LV_APP_HAS_RUNNER 1
#endif

namespace {
CSceneScreensaver* g_application = nullptr;
}

struct CSceneScreensaver::UnitView {
  bool saved = false;
};

CSceneScreensaver::CSceneScreensaver() {
#ifdef LV_APP_HAS_RUNNER
  runners_ = new ScreenRunner[kRunnerCount];
#endif
  views_ = new UnitView[kRunnerCount];
  g_application = this;
  InitCommonControls();
  const size_t keyLength = wcslen(kSettingsKey);
  if (keyLength < sizeof(registryKey) / sizeof(registryKey[0])) wcscpy(registryKey, kSettingsKey);
  SetSettingsKeyText(registryKey);
  wchar_t loaded[200] = {};
  if (LoadStringW(GetModuleHandleW(nullptr), 1000, loaded, 200) > 0) wcscpy(title, loaded);
  depthBuffer = true;
}

CSceneScreensaver::~CSceneScreensaver() {
#ifdef LV_APP_HAS_RUNNER
  delete[] runners_;
#endif
  delete[] views_;
  if (g_application == this) g_application = nullptr;
}

CSceneScreensaver* CSceneScreensaver::Application() { return g_application; }

#ifdef LV_APP_HAS_RUNNER
ScreenRunner& CSceneScreensaver::Runner(UINT index) { return runners_[index < kRunnerCount ? index : 0]; }
#endif

void CSceneScreensaver::LoadSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, registryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  ReadScreenSettings(key);
  RegCloseKey(key);
}

void CSceneScreensaver::SaveSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, registryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  WriteScreenSettings(key);
  RegCloseKey(key);
}

void CSceneScreensaver::SaveUnitView(UINT) {}
void CSceneScreensaver::LoadUnitView(UINT) {}

void CSceneScreensaver::SelectRenderUnit(UINT index) {
  if (index >= kRunnerCount) return;
  if (currentIndex_ >= 0 && static_cast<UINT>(currentIndex_) != index) SaveUnitView(static_cast<UINT>(currentIndex_));
#ifdef LV_APP_HAS_RUNNER
  currentRunner_ = &runners_[index];
#endif
  currentIndex_ = static_cast<LONG>(index);
  CurrentDevice = device;
  LoadUnitView(index);
}

HRESULT CSceneScreensaver::AcceptDeviceCaps(const D3DCAPS9& caps, DWORD, D3DFORMAT format) {
  if (!(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)) return E_FAIL;
  if (!d3d) return E_FAIL;
  if (FAILED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, format, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8)))
    return E_FAIL;
  return S_OK;
}

HRESULT CSceneScreensaver::RestoreDeviceResources() {
  if (mode == kModeFullScreen || mode == kModeTest) ShellAudioRecreate(firstSaverWindow);
#ifdef LV_APP_HAS_RUNNER
  if (currentRunner_) {
    try {
      currentRunner_->Start(time);
    } catch (...) {
      SetPendingError(kErrMediaNotLoaded);
    }
  }
#endif
  return S_OK;
}

HRESULT CSceneScreensaver::DrawFrame() {
#ifdef LV_APP_HAS_RUNNER
  if (!currentRunner_ || !currentRunner_->Effect()) return S_OK;
  currentRunner_->Update(time);
  MutableLight* effect = currentRunner_->Effect();
  if (!effect || !CurrentDevice) return S_OK;
  if (FAILED(CurrentDevice->BeginScene())) return S_OK;
  effect->DrawBackground();
  effect->DrawObjects();
  effect->DrawBorders();
  effect->DrawFadeQuad(currentRunner_->FadeQuad());
  CurrentDevice->EndScene();
#endif
  return S_OK;
}

HRESULT CSceneScreensaver::ReleaseDeviceResources() {
  ShellAudioStopAndRelease();
#ifdef LV_APP_HAS_RUNNER
  if (currentRunner_ && currentRunner_->Effect()) currentRunner_->Effect()->ReleaseDeviceResources();
#endif
  return S_OK;
}

HRESULT CSceneScreensaver::DestroyDeviceResources() {
  // Managed textures of the effect, document and cache would keep the released device
  // (and a changed display mode) alive.
#ifdef LV_APP_HAS_RUNNER
  if (currentRunner_) currentRunner_->ReleaseAll();
#endif
  return S_OK;
}

void CSceneScreensaver::HandleMediaEvent(LONG code) {
#ifdef LV_APP_HAS_RUNNER
  if (currentRunner_) currentRunner_->OnMediaEvent(static_cast<int32_t>(code));
#else
  (void)code;
#endif
}
