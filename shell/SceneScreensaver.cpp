#include "shell/SceneScreensaver.h"

#include <commctrl.h>

#include "render/Device.h"
#include "shell/Settings.h"
#include "audio/AudioPlayer.h"

#include "document/DocResManager.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "render/ReferenceView.h"

namespace {
CSceneScreensaver* g_application = nullptr;
}

// The layout a unit's effect made last: the process has one ReferenceView and one
// OrthoCamera, and every layout overwrites them.
struct CSceneScreensaver::UnitView {
  bool saved = false;
  ReferenceView view;
  OrthoCamera camera;
};

CSceneScreensaver::CSceneScreensaver() {
  runners_ = new ScreenRunner[kRunnerCount];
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
  delete[] runners_;
  delete[] views_;
  if (g_application == this) g_application = nullptr;
}

CSceneScreensaver* CSceneScreensaver::Application() { return g_application; }

ScreenRunner& CSceneScreensaver::Runner(UINT index) { return runners_[index < kRunnerCount ? index : 0]; }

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

void CSceneScreensaver::SaveUnitView(UINT index) {
  UnitView& v = views_[index];
  v.view = ReferenceView::Instance();
  v.camera = OrthoCamera::Instance();
  v.saved = true;
}

void CSceneScreensaver::LoadUnitView(UINT index) {
  const UnitView& v = views_[index];
  if (!v.saved) return;
  ReferenceView::Instance() = v.view;
  OrthoCamera::Instance() = v.camera;
}

void CSceneScreensaver::SelectRenderUnit(UINT index) {
  if (index >= kRunnerCount) return;
  // Several screens: each unit draws with its own layout and its own document's
  // textures, never with those another unit made last.
  const bool switching = currentIndex_ >= 0 && static_cast<UINT>(currentIndex_) != index;
  if (switching) SaveUnitView(static_cast<UINT>(currentIndex_));
  currentRunner_ = &runners_[index];
  currentIndex_ = static_cast<LONG>(index);
  CurrentDevice = device;
  if (ResourceManager* resources = currentRunner_->Resources()) CurrentResourceManager = resources;
  if (switching) {
    CurrentDocResManager = currentRunner_->Document().textureTable.get();
    LoadUnitView(index);
  }
}

HRESULT CSceneScreensaver::AcceptDeviceCaps(const D3DCAPS9& caps, DWORD, D3DFORMAT format) {
  if (!(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)) return E_FAIL;
  if (!d3d) return E_FAIL;
  if (FAILED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, format, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8)))
    return E_FAIL;
  return S_OK;
}

HRESULT CSceneScreensaver::RestoreDeviceResources() {
  if ((mode == kModeFullScreen || mode == kModeTest) && !AudioGraphExists() && !soundAwaitsFirstFrame)
    AudioInit(firstSaverWindow);
  if (currentRunner_) {
    try {
      // The show starts again: so does the unit's time, which stays small and fine.
      MoveClockOrigin();
      currentRunner_->Start(time);
    } catch (...) {
      SetPendingError(kErrMediaNotLoaded);
    }
  }
  return S_OK;
}

HRESULT CSceneScreensaver::DrawFrame() {
  if (!currentRunner_ || !currentRunner_->Effect()) return S_OK;
  // A slide whose mode cannot be built throws out of Update: that is the media error.
  try {
    // Each slide change restarts the unit's time near 0, so that after days of running a
    // frame's step still reaches the slide, its effect and its objects to the millisecond.
    // Nothing else of the unit remembers a time then: the new slide's effect and objects are
    // made in this Update.
    if (currentRunner_->SlideEndsBy(time)) currentRunner_->MoveClockOrigin(MoveClockOrigin());
    currentRunner_->Update(time);
    MutableLight* effect = currentRunner_->Effect();
    if (!effect || !CurrentDevice) return S_OK;
    if (FAILED(CurrentDevice->BeginScene())) return S_OK;
    try {
      effect->DrawBackground();
      effect->DrawObjects();
      effect->DrawBorders();
      effect->DrawFadeQuad(currentRunner_->FadeQuad());
    } catch (...) {
      CurrentDevice->EndScene();
      throw;
    }
    CurrentDevice->EndScene();
  } catch (...) {
    SetPendingError(kErrMediaNotLoaded);
  }
  return S_OK;
}

HRESULT CSceneScreensaver::ReleaseDeviceResources() {
  if (AudioGraphExists()) AudioStop();
  AudioRelease();
  try {
    if (currentRunner_ && currentRunner_->Effect()) currentRunner_->Effect()->ReleaseDeviceResources();
  } catch (...) {
    SetPendingError(kErrMediaNotLoaded);
  }
  return S_OK;
}

HRESULT CSceneScreensaver::DestroyDeviceResources() {
  // Managed textures of the effect, document and cache would keep the released device
  // (and a changed display mode) alive.
  try {
    if (currentRunner_) currentRunner_->ReleaseAll();
  } catch (...) {
    SetPendingError(kErrMediaNotLoaded);
  }
  return S_OK;
}

bool CSceneScreensaver::PresentedFrameShows() const {
  return !currentRunner_ || !currentRunner_->Effect() || currentRunner_->FadeAlpha() < 255;
}

void CSceneScreensaver::StartSound() {
  CScreensaverShell::StartSound();
  // The runners started without a graph; the track the last of them started plays now.
  try {
    if (currentRunner_ && AudioGraphExists()) currentRunner_->PlayStartedTrack();
  } catch (...) {
  }
}

void CSceneScreensaver::HandleMediaEvent(LONG code) {
  // Sound failures are silent.
  try {
    if (currentRunner_) currentRunner_->OnMediaEvent(static_cast<int32_t>(code));
  } catch (...) {
  }
}
