#include <windows.h>

#include "shell/SceneScreensaver.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // Modules loaded by bare name ("MPR.DLL", "PASSWORD.CPL") must not come from the
  // working folder.
  SetDllDirectoryW(L"");
  CSceneScreensaver saver;
  const HRESULT hr = saver.Initialize(instance);
  if (FAILED(hr)) {
    saver.ShowErrorMessage(hr);
    return 0;
  }
  return static_cast<int>(saver.Execute());
}
