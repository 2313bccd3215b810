/*
 * Runs the settings, sound and display dialogs and turns adapter records into the texts and
 * selections they show. The static dialog procedures find the one application object and pass each
 * message to its handler inside an exception guard. The settings dialog opens the other two as
 * modal children. Display changes go straight into the shared adapter records, with a backup for
 * that dialog's own Cancel, and reach SaveSettings only through OK in the settings dialog. The
 * sound dialog works on its own copy and writes the registry itself on OK.
 */
#include "shell/SettingsDialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "resources/DialogIds.h"
#include "shell/SceneScreensaver.h"
#include "shell/Settings.h"

namespace {

// A dialog procedure's work, with nothing thrown out of it: an exception escaping a
// dialog procedure ends the process.
template <class Handle>
INT_PTR Guarded(HWND dialog, UINT message, Handle handle) {
  try {
    return handle();
  } catch (...) {
    // A dialog that failed while being set up would show half-filled controls, so it is ended at
    // once as if cancelled.
    if (message == WM_INITDIALOG) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    // A failed command or notification is reported as handled; for other messages FALSE leaves the
    // default handling to the dialog manager.
    return message == WM_COMMAND || message == WM_NOTIFY;
  }
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// A control the dialog doesn't have is skipped, which lets the same page code serve both display
// dialogs.
void Enable(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void EnableModeControls(HWND dialog, bool on) {
  for (const int id : {IDC_MODE_LIST, IDC_MODE_LABEL, IDC_MODE_GROUP, IDC_MODE_NOTE}) Enable(dialog, id, on);
}

void LoadText(HINSTANCE instance, UINT id, wchar_t* buffer, int size) {
  // Emptied first, so a string that cannot be loaded gives an empty text and not leftover stack
  // contents.
  buffer[0] = 0;
  LoadStringW(instance, id, buffer, size);
}

void InitDialogControls() {
  // The trackbar and tab classes must be registered before a template using them is opened, or
  // creating the dialog fails.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
}

// A window number from the command line that is no window means no owner.
HWND OwnerWindow(HWND candidate) { return candidate && IsWindow(candidate) ? candidate : nullptr; }

}  // namespace

UINT DisplayDialogId(UINT adapterCount) { return adapterCount > 1 ? IDD_DISPLAY_MULTI : IDD_DISPLAY_SINGLE; }

// Hardware is judged before software, and disableHardware before hardwareUsable. For example,
// hardware seen but not usable and not disabled, with usable software, gives
// IDS_HELP_HARDWARE_NEEDS_SOFTWARE; ticking the disable box on the same record gives
// IDS_HELP_DISABLED_SOFTWARE.
UINT DisplayHelpStringId(const AdapterInfo* adapter, bool hasMonitor) {
  if (!adapter || !hasMonitor) return IDS_HELP_NOTHING;
  const AdapterInfo& a = *adapter;
  if (a.hardwareSeen) {
    if (a.disableHardware) {
      if (!a.softwareSeen) return IDS_HELP_DISABLED_NO_SOFTWARE;
      return a.softwareUsable ? IDS_HELP_DISABLED_SOFTWARE : IDS_HELP_DISABLED_NO_FUNCTIONALITY;
    }
    if (a.hardwareUsable) return IDS_HELP_HARDWARE;
    if (!a.softwareSeen) return IDS_HELP_HARDWARE_NO_SOFTWARE;
    return a.softwareUsable ? IDS_HELP_HARDWARE_NEEDS_SOFTWARE : IDS_HELP_HARDWARE_NO_FUNCTIONALITY;
  }
  if (!a.softwareSeen) return IDS_HELP_NOTHING;
  return a.softwareUsable ? IDS_HELP_SOFTWARE : IDS_HELP_SOFTWARE_NO_FUNCTIONALITY;
}

// Usable hardware wins unless disabled, then usable software. Disabling the hardware of an adapter
// without usable software therefore gives IDS_RENDERING_NONE.
UINT RenderingStringId(const AdapterInfo* adapter) {
  if (!adapter) return IDS_RENDERING_NONE;
  if (adapter->hardwareSeen && adapter->hardwareUsable && !adapter->disableHardware) return IDS_RENDERING_HARDWARE;
  if (adapter->softwareSeen && adapter->softwareUsable) return IDS_RENDERING_SOFTWARE;
  return IDS_RENDERING_NONE;
}

// The figure is for the mode list's label only: R8G8B8 has 24 bits but is shown as 32, and a
// format not listed here, such as R5G6B5, as 16.
UINT ModeBitCount(D3DFORMAT format) {
  return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 32 : 16;
}

const DeviceInfo* ChosenDevice(const AdapterInfo& adapter) {
  // The sign is tested before the cast, since -1 would turn into a huge unsigned index. The bound
  // of 3 holds whatever deviceCount says. The result points into the adapter record and lives no
  // longer than it.
  if (adapter.chosenDevice < 0 || static_cast<UINT>(adapter.chosenDevice) >= adapter.deviceCount ||
      adapter.chosenDevice >= 3)
    return nullptr;
  return &adapter.devices[adapter.chosenDevice];
}

// Item 0 of the list is the automatic entry, so mode m sits at item m + 1: a match at modes[2]
// returns 3. Width, height and format must all agree; a saved mode the device no longer offers
// falls back to 0. This relies on RefreshDisplaySettingsPage adding the modes in array order.
int SelectedModeItem(const AdapterInfo& adapter) {
  const DeviceInfo* device = ChosenDevice(adapter);
  if (!device) return 0;
  const UINT count = std::min(device->modeCount, kMaxDeviceModes);
  for (UINT m = 0; m < count; ++m) {
    const DeviceMode& mode = device->modes[m];
    if (mode.width == adapter.savedWidth && mode.height == adapter.savedHeight &&
        static_cast<DWORD>(mode.format) == adapter.savedFormat)
      return static_cast<int>(m) + 1;
  }
  return 0;
}

// The trackbar runs opposite to the volume: volume 30 is position 70, and 250 is capped to 100 and
// gives 0. Capping before the cast keeps a huge stored value from turning negative.
int VolumeTrackbarPosition(DWORD volume) { return 100 - static_cast<int>(std::min<DWORD>(volume, 100)); }

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded(dialog, message, [&]() -> INT_PTR {
    CSceneScreensaver* app = CSceneScreensaver::Application();
    // With no application object the message counts as not handled, and the dialog manager deals
    // with it.
    return app ? app->HandleSettingsMessage(dialog, message, wParam, lParam) : FALSE;
  });
}

INT_PTR CALLBACK DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded(dialog, message, [&]() -> INT_PTR {
    CScreensaverShell* shell = CScreensaverShell::Instance();
    return shell ? shell->HandleDisplaySettingsMessage(dialog, message, wParam, lParam) : FALSE;
  });
}

INT_PTR CALLBACK AuxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded(dialog, message, [&]() -> INT_PTR {
    CScreensaverShell* shell = CScreensaverShell::Instance();
    return shell ? shell->HandleAuxDialogMessage(dialog, message, wParam, lParam) : FALSE;
  });
}

// ---------------------------------------------------------------- settings dialog

void CSceneScreensaver::ShowSettingsDialog() {
  InitDialogControls();
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), OwnerWindow(parentWindow), SettingsDialogProc, 0);
}

INT_PTR CSceneScreensaver::HandleSettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextW(dialog, title);
      // The per-screen values as loaded are stored before anything changes.
      SaveSettings();
      Check(dialog, IDC_STRETCH, ReadStretchSetting());
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_DISPLAY_SETTINGS:
          // Changes accepted there exist only in the adapter records until OK here saves them or
          // Cancel reloads the settings.
          ShowDisplaySettingsDialog(dialog);
          break;
        case IDC_SOUND_SETTINGS:
          // The sound dialog has already written its values when its own OK closes it, so they
          // don't wait for OK here.
          DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SOUND), dialog, AuxDialogProc, 0);
          break;
        case IDOK:
          // The tick box is read and stored only on OK, so Cancel has no stretch choice to undo.
          StoreStretchSetting(Checked(dialog, IDC_STRETCH));
          SaveSettings();
          EndDialog(dialog, IDOK);
          break;
        case IDCANCEL:
          // Display changes accepted in the nested dialog are discarded with the rest.
          LoadSettings();
          EndDialog(dialog, IDCANCEL);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- sound dialog

BOOL CSceneScreensaver::HandleAuxDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // A value missing from the registry keeps what dialogSound_ held before, which is the
      // default or the result of an earlier visit.
      ReadSoundSettings(&dialogSound_);
      HWND volume = GetDlgItem(dialog, IDC_VOLUME);
      SendMessageW(volume, TBM_SETPAGESIZE, 0, 10);
      // The range is set before the position because the trackbar limits a position to its current
      // range.
      SendMessageW(volume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
      SendMessageW(volume, TBM_SETPOS, TRUE, VolumeTrackbarPosition(dialogSound_.volume));
      Check(dialog, IDC_MUTE, dialogSound_.mute != 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          const LRESULT position = SendDlgItemMessageW(dialog, IDC_VOLUME, TBM_GETPOS, 0, 0);
          // Reverses VolumeTrackbarPosition: position 70 is stored as volume 30. The clamp keeps
          // the result within 0 to 100.
          dialogSound_.volume = static_cast<DWORD>(100 - std::clamp<LRESULT>(position, 0, 100));
          dialogSound_.balance = 0;
          dialogSound_.mute = Checked(dialog, IDC_MUTE) ? 1 : 0;
          WriteSoundVolume(dialogSound_.volume);
          WriteSoundBalance(dialogSound_.balance);
          WriteMuteSound(dialogSound_.mute);
          EndDialog(dialog, IDOK);
          break;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- display dialog

void CScreensaverShell::ShowDisplaySettingsDialog(HWND owner) {
  InitDialogControls();
  DialogBoxParamW(instance, MAKEINTRESOURCEW(DisplayDialogId(adapterCount)), owner, DisplaySettingsDialogProc, 0);
}

// Goes from a monitor to its adapter through adapterOrdinal and checks both indexes, so a page
// with no monitor (-1) gives null. The entry itself may be null too, so callers must test the
// result.
AdapterInfo* CScreensaverShell::MonitorAdapter(LONG monitorIndex) const {
  if (monitorIndex < 0 || static_cast<UINT>(monitorIndex) >= monitorCount) return nullptr;
  const LONG a = monitors[monitorIndex].adapterOrdinal;
  if (a < 0 || static_cast<UINT>(a) >= adapterCount || static_cast<UINT>(a) >= kMaxAdapters) return nullptr;
  return adapters[a];
}

LONG CScreensaverShell::DisplayPageMonitor(HWND dialog) const {
  if (HWND tabs = GetDlgItem(dialog, IDC_MONITOR_TABS)) {
    // Tabs are inserted in monitor order, so the tab index is the monitor index. With no tab in
    // focus the message returns -1, which is passed on as no monitor.
    const LRESULT focused = SendMessageW(tabs, TCM_GETCURFOCUS, 0, 0);
    return focused >= 0 && static_cast<UINT>(focused) < monitorCount ? static_cast<LONG>(focused) : -1;
  }
  // One adapter: the monitor it drives.
  LONG m = adapterCount > 0 && adapters[0] ? adapters[0]->monitorIndex : -1;
  // Without an adapter, or with one tied to no monitor, the first monitor stands in; if
  // monitorCount is 0 the next line still returns -1.
  if (m < 0) m = 0;
  return static_cast<UINT>(m) < monitorCount ? m : -1;
}

// Rebuilds the whole page from the records, so a handler changes the record first and then calls
// this. With no adapter record the choices are disabled or emptied.
void CScreensaverShell::RefreshDisplaySettingsPage(HWND dialog) {
  const LONG m = DisplayPageMonitor(dialog);
  AdapterInfo* A = MonitorAdapter(m);
  SetDlgItemTextW(dialog, IDC_ADAPTER_NAME, m >= 0 ? monitors[m].adapterName : L"");

  wchar_t text[512];
  LoadText(instance, RenderingStringId(A), text, 512);
  SetDlgItemTextW(dialog, IDC_RENDERING, text);

  // The disable box matters only for usable hardware; otherwise it is shown greyed and unticked,
  // while the record's own flag stays as it is.
  const bool hardware = A && A->hardwareSeen && A->hardwareUsable;
  Enable(dialog, IDC_DISABLE_HARDWARE, hardware);
  Check(dialog, IDC_DISABLE_HARDWARE, hardware && A->disableHardware);

  // Some renderer must remain usable. If the hardware is disabled and the software is not usable,
  // "leave black" is shown ticked and the usage buttons are greyed, but leaveBlack is not changed,
  // so enabling the hardware again brings back the user's choice.
  const bool displayable = A && ((A->hardwareUsable && !A->disableHardware) || A->softwareUsable);
  const bool black = !displayable || A->leaveBlack;
  Check(dialog, IDC_LEAVE_BLACK, black);
  Check(dialog, IDC_USE_MONITOR, !black);
  for (const int id : {IDC_USE_MONITOR, IDC_LEAVE_BLACK, IDC_USAGE_GROUP}) Enable(dialog, id, displayable);
  // Without usage buttons (dialog 200) "Display nothing" is never selected: the mode controls stay enabled.
  const bool hasUsage = GetDlgItem(dialog, IDC_LEAVE_BLACK) != nullptr;
  EnableModeControls(dialog, hasUsage ? !Checked(dialog, IDC_LEAVE_BLACK) : true);

  HWND list = GetDlgItem(dialog, IDC_MODE_LIST);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // The list has already been emptied, so no modes of a previously shown monitor remain.
  if (!A) return;
  GetDlgItemTextW(dialog, IDC_AUTOMATIC_TEXT, text, 512);
  // The automatic entry carries -1, which can't be mistaken for a mode index.
  SendMessageW(list, CB_SETITEMDATA, SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)),
               static_cast<LPARAM>(-1));
  wchar_t format[128];
  GetDlgItemTextW(dialog, IDC_MODE_FORMAT, format, 128);
  if (const DeviceInfo* device = ChosenDevice(*A)) {
    const UINT count = std::min(device->modeCount, kMaxDeviceModes);
    for (UINT i = 0; i < count; ++i) {
      const DeviceMode& mode = device->modes[i];
      _snwprintf(text, 512, format, mode.width, mode.height, ModeBitCount(mode.format));
      // _snwprintf writes no terminator when the text fills the buffer, so one is forced.
      text[511] = 0;
      const LRESULT item = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // Each entry carries its index in the device's mode array, which the selection handler reads
      // back.
      SendMessageW(list, CB_SETITEMDATA, item, static_cast<LPARAM>(i));
    }
  }
  SendMessageW(list, CB_SETCURSEL, SelectedModeItem(*A), 0);
}

INT_PTR CScreensaverShell::HandleDisplaySettingsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      GetDlgItemTextW(dialog, IDC_TAB_LABEL_FORMAT, tabLabelFormat, 64);
      if (HWND tabs = GetDlgItem(dialog, IDC_MONITOR_TABS)) {
        for (UINT m = 0; m < monitorCount; ++m) {
          wchar_t label[96];
          _snwprintf(label, 96, tabLabelFormat, m + 1);
          label[95] = 0;
          TCITEMW item = {};
          item.mask = TCIF_TEXT | TCIF_IMAGE;
          item.pszText = label;
          item.iImage = -1;
          SendMessageW(tabs, TCM_INSERTITEMW, m, reinterpret_cast<LPARAM>(&item));
        }
      }
      // Whole records are copied before the user can change anything, so Cancel can undo edits
      // made on several monitors' pages.
      adapterBackups.assign(adapterCount, AdapterInfo{});
      for (UINT a = 0; a < adapterCount; ++a)
        if (adapters[a]) adapterBackups[a] = *adapters[a];
      allScreensSameBackup = allScreensSame;
      RefreshDisplaySettingsPage(dialog);
      Check(dialog, IDC_REVERSE_ORDER, allScreensSame != 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      // The newly chosen tab is already in focus when this arrives, so the refresh shows the new
      // monitor.
      if (header && header->code == TCN_SELCHANGE) RefreshDisplaySettingsPage(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }

  // Commands act on the monitor whose page is showing. Either result can be missing, so the cases
  // below test m or A before using them.
  const LONG m = DisplayPageMonitor(dialog);
  AdapterInfo* A = MonitorAdapter(m);
  switch (LOWORD(wParam)) {
    case IDC_HELP_BUTTON: {
      const bool hasMonitor = m >= 0 && monitors[m].monitor != nullptr;
      wchar_t text[512];
      LoadText(instance, DisplayHelpStringId(A, hasMonitor), text, 512);
      MessageBoxW(dialog, text, m >= 0 ? monitors[m].adapterName : L"", MB_OK | MB_ICONINFORMATION);
      break;
    }
    case IDC_DISABLE_HARDWARE:
      if (A) A->disableHardware = Checked(dialog, IDC_DISABLE_HARDWARE);
      // This flag also decides the rendering text, the usage buttons and the mode controls, so the
      // full page is refreshed.
      RefreshDisplaySettingsPage(dialog);
      break;
    case IDC_USE_MONITOR:
    case IDC_LEAVE_BLACK: {
      // Both buttons arrive here, and the state of one is enough to tell which is selected.
      const bool black = Checked(dialog, IDC_LEAVE_BLACK);
      if (A) A->leaveBlack = black;
      EnableModeControls(dialog, !black);
      break;
    }
    case IDC_MODE_LIST:
      if (HIWORD(wParam) == CBN_SELCHANGE && A) {
        const LRESULT selection = SendDlgItemMessageW(dialog, IDC_MODE_LIST, CB_GETCURSEL, 0, 0);
        if (selection == 0) {
          // Three zeros mean automatic: no listed mode matches them, so SelectedModeItem returns
          // item 0 next time.
          A->savedWidth = A->savedHeight = A->savedFormat = 0;
        } else if (selection != CB_ERR) {
          const LRESULT data = SendDlgItemMessageW(dialog, IDC_MODE_LIST, CB_GETITEMDATA, selection, 0);
          const DeviceInfo* device = ChosenDevice(*A);
          // A selection without a mode of the device behind it leaves the saved mode.
          if (device && data >= 0 && static_cast<UINT>(data) < std::min(device->modeCount, kMaxDeviceModes)) {
            const DeviceMode& mode = device->modes[data];
            A->savedWidth = mode.width;
            A->savedHeight = mode.height;
            A->savedFormat = static_cast<DWORD>(mode.format);
          }
        }
      }
      break;
    case IDC_REVERSE_ORDER:
      // This choice belongs to the whole saver, not to the page's monitor, and so has its own
      // backup for Cancel.
      allScreensSame = Checked(dialog, IDC_REVERSE_ORDER) ? 1 : 0;
      break;
    case IDOK:
      // The edits are already in the adapter records; accepting them only means dropping the
      // backup.
      adapterBackups.clear();
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      // Records are restored by value in place, so pointers to them held elsewhere stay valid. The
      // second bound covers a backup list shorter than adapterCount.
      for (UINT a = 0; a < adapterCount && a < adapterBackups.size(); ++a)
        if (adapters[a]) *adapters[a] = adapterBackups[a];
      allScreensSame = allScreensSameBackup;
      adapterBackups.clear();
      EndDialog(dialog, IDCANCEL);
      break;
    default:
      break;
  }
  return TRUE;
}
