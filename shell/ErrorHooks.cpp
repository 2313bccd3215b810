#include "shell/ErrorScreen.h"
#include "shell/ScreensaverShell.h"

// The framework's error operations; the texts and the error screen are in ErrorScreen.

bool CScreensaverShell::GetErrorText(HRESULT code, wchar_t* buffer, UINT size) {
  return LoadErrorText(instance ? instance : GetModuleHandleW(nullptr), code, buffer, size);
}

HRESULT CScreensaverShell::ShowErrorMessage(HRESULT code) { return ShowErrorMessageBox(*this, code); }

void CScreensaverShell::AnimateErrorBox() { AnimateErrorBoxStep(*this); }

void CScreensaverShell::PaintErrorMessage(HWND window, HDC dc) { PaintErrorBox(*this, window, dc); }
