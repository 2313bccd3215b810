/*
 * Gives the shell its four error operations, chosen at compile time. When both error screen files
 * are found, they forward to the free functions declared there; otherwise the fallbacks supply no
 * text and paint the window black.
 */
#include "shell/ScreensaverShell.h"

// The error texts and the error screen.
#if __has_include("shell/ErrorScreen.h") && __has_include("shell/ErrorScreen.cpp")
#include "shell/ErrorScreen.h"
#define LV_SHELL_HAS_ERROR_SCREEN 1
#endif

#ifdef LV_SHELL_HAS_ERROR_SCREEN
bool CScreensaverShell::GetErrorText(HRESULT code, wchar_t* buffer, UINT size) {
  return LoadErrorText(instance ? instance : GetModuleHandleW(nullptr), code, buffer, size);
}
HRESULT CScreensaverShell::ShowErrorMessage(HRESULT code) { return ShowErrorMessageBox(*this, code); }
void CScreensaverShell::AnimateErrorBox() { AnimateErrorBoxStep(*this); }
void CScreensaverShell::PaintErrorMessage(HWND window, HDC dc) { PaintErrorBox(*this, window, dc); }
#else
bool CScreensaverShell::GetErrorText(HRESULT, wchar_t* buffer, UINT size) {
  // The buffer becomes an empty terminated string, so a caller that ignores the result still reads
  // valid text.
  if (buffer && size) buffer[0] = 0;
  return false;
}
HRESULT CScreensaverShell::ShowErrorMessage(HRESULT code) { return code; }
void CScreensaverShell::AnimateErrorBox() {
  // Releasing sets unitCount to 0, so later idle passes do nothing here.
  if (errorPending && unitCount > 0) ReleaseRenderUnits();
}
void CScreensaverShell::PaintErrorMessage(HWND window, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
#endif
