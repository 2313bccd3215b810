#pragma once
// Error texts (string resources 2100-2112), the error message box, and the error screen:
// a small box with the text that drifts across each saver window and bounces off its edges,
// painted with plain window painting.
#include <windows.h>

#include "shell/ScreensaverShell.h"

constexpr UINT kGenericErrorString = 2100;
constexpr float kErrorBoxWidth = 300.0f;
constexpr float kErrorBoxHeight = 150.0f;

// The string resource of a code's text; kGenericErrorString for a code without a text of its own.
UINT ErrorStringId(HRESULT code);

// Loads the code's text from the executable; false when the generic text was chosen.
bool LoadErrorText(HINSTANCE exe, HRESULT code, wchar_t* buffer, UINT size);

// The code's text in a message box (owner: the first saver window, if any) with the title as
// caption and an error icon; returns the code.
HRESULT ShowErrorMessageBox(CScreensaverShell& shell, HRESULT code);

// The box of a record on the first step: in preview the whole area, still; otherwise 300 by 150
// centred in the area, moving a tenth of the area's width and a twentieth of its height per second.
void StartErrorBox(MonitorInfo& record, const RECT& area, bool preview);

// The box's pixel rectangle (coordinates truncated toward zero).
RECT ErrorBoxRect(const MonitorInfo& record);

// One later step of dt seconds: bounce off the area's edges, then move. True when the box's
// pixel rectangle moved at its left or top; old and new rectangles are then given.
bool MoveErrorBox(MonitorInfo& record, const RECT& area, float dt, RECT* oldRect, RECT* newRect);

// The record a saver window paints: the one that owns the window, else the one on the
// window's monitor; null when neither exists.
MonitorInfo* FindErrorBoxRecord(MonitorInfo* records, UINT count, HWND window, HMONITOR windowMonitor);

// One error-screen step, run on every idle pass while an error is pending.
void AnimateErrorBoxStep(CScreensaverShell& shell);

// Paints a saver window: the box with the error text, black around it.
void PaintErrorBox(CScreensaverShell& shell, HWND window, HDC dc);
