#pragma once
// The settings, display-settings and sound dialogs: their window procedures and the pure
// rules behind what the display page shows.
#include <windows.h>

#include "shell/DeviceEnumeration.h"

// Dialog procedures; each hands every message to the application object and lets no
// exception out (one in WM_INITDIALOG ends the dialog as Cancel).
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AuxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The display dialog for a count of adapter records: 201 with more than one, else 200.
UINT DisplayDialogId(UINT adapterCount);

// The Help text (2200-2209) for the adapter's flags; 2206 without an adapter record or a
// monitor handle.
UINT DisplayHelpStringId(const AdapterInfo* adapter, bool hasMonitor);

// The rendering text: 2210 hardware, 2211 software, 2212 neither (also without a record).
UINT RenderingStringId(const AdapterInfo* adapter);

// The bit count a mode is listed with: 32 for R8G8B8, A8R8G8B8 and X8R8G8B8, else 16.
UINT ModeBitCount(D3DFORMAT format);

// The device whose modes the list shows (null when the adapter has no chosen device).
const DeviceInfo* ChosenDevice(const AdapterInfo& adapter);

// The list item of the adapter's saved mode: 1 + the index of the chosen device's mode of
// that width, height and format; 0 ("Automatic") when none matches.
int SelectedModeItem(const AdapterInfo& adapter);

// The trackbar position for a stored volume (top is loud); above 100 counts as 100.
int VolumeTrackbarPosition(DWORD volume);
