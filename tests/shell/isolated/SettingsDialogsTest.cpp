// The settings, display-settings and sound dialogs, driven as a user would: in this process
// (the application object on the test's thread, a script on another), and in the built saver.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "RegistryTestKey.h"
#include "shell/SceneScreensaver.h"
#include "shell/Settings.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

using shelltest::Click;
using shelltest::ControlText;
using shelltest::DialogScript;
using shelltest::EndWith;
using shelltest::IsChecked;
using shelltest::PostClick;
using shelltest::RegistryTestKey;
using shelltest::WaitForDialog;

// The application with a sound dialog that can be made to fail.
class SettingsApp : public CSceneScreensaver {
 public:
  // The fault is raised before the base class sees WM_INITDIALOG, so the sound dialog fails while
  // it is being created. With the flag off, and for other messages, the call passes straight
  // through to the application's own handler.
  BOOL HandleAuxDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (throwInSoundDialog && message == WM_INITDIALOG) throw std::runtime_error("sound dialog fault");
    return CSceneScreensaver::HandleAuxDialogMessage(dialog, message, wParam, lParam);
  }
  // Set this after Open(), which builds a new SettingsApp and so brings the flag back to false.
  bool throwInSoundDialog = false;
};

// The text comes from the test's own executable, so expectations can name a resource id instead of
// repeating its wording. Text beyond 1023 characters is cut.
std::wstring StringResource(UINT id) {
  wchar_t text[1024] = {};
  LoadStringW(GetModuleHandleW(nullptr), id, text, 1024);
  return text;
}

// Both combo box queries pass no pointers and wait for the answer. A combo box with nothing
// selected reports CB_ERR, which is -1.
LRESULT ItemCount(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0); }
LRESULT Selection(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0); }

std::wstring ItemText(HWND dialog, int id, int item) {
  wchar_t text[256] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is asked for first. A length of 255 still
  // fits with its terminator; 256 would not, and such an item comes back as an empty string. An
  // index outside the list gives CB_ERR, which passes this test, but the second message then fails
  // as well and the text stays empty.
  if (SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, item, 0) < 256)
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
  return text;
}

// What a script read from the three dialogs.
struct Seen {
  bool settingsShown = false;
  std::wstring caption;
  bool stretch = false;
  // The -1 defaults lie outside the slider's expected 0 to 100, so a sound dialog that never
  // opened cannot pass for one that showed position 0.
  LRESULT volumePosition = -1, rangeMin = -1, rangeMax = -1, pageSize = -1;
  bool mute = false;
  bool displayShown = false;
  bool disableHardware = false;
  bool disableHardwareEnabled = false;
  LRESULT modeItem = -1, modeCount = -1;
  bool modeListEnabled = false;
  std::wstring rendering;
  std::vector<std::wstring> modes;
  // Runs parallel to modes: entry i is the item data behind the text in modes[i].
  std::vector<LRESULT> modeData;
};

// The application in the settings mode, as Initialize leaves it, on a private settings key.
class SettingsDialogs : public ::testing::Test {
 protected:
  // The application goes first, while its registry key still exists. The stretch flag is cached
  // for the whole process, so it has to be forgotten here or the next test would read this one's
  // value.
  void TearDown() override {
    app_.reset();
    ForgetStretchSetting();
  }
  // Anything a test wants the application to find must be in key_ before this call, since
  // LoadSettings reads it at the end. A test may call Open again after resetting app_, which
  // simulates a new start on the same stored values.
  void Open() {
    app_ = std::make_unique<SettingsApp>();
    app_->mode = kModeSettings;
    app_->instance = GetModuleHandleW(nullptr);
    // The key path is handed over twice, once to the application object and once to the settings
    // functions that work without it, such as ReadStretchSetting. Both must name the private key
    // before any setting is read or written.
    wcscpy(app_->registryKey, key_->Path().c_str());
    SetSettingsKeyText(key_->Path().c_str());
    ForgetStretchSetting();
    app_->EnumerateMonitors();
    app_->d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, app_->d3d);
    // Needs the Direct3D object from the line before, and fills the adapter records that
    // LoadSettings and the display dialog work on.
    ASSERT_EQ(S_OK, app_->EnumerateDevices());
    ASSERT_GE(app_->adapterCount, 1u);
    app_->LoadSettings();
  }
  // Shows the settings dialog while the script drives it; false when the script timed out.
  bool Show(std::function<void(HWND settings)> script) {
    const DWORD pid = GetCurrentProcessId();
    // The script captures this function's locals by reference, so Finish must be called before
    // they go out of scope. If no settings dialog appears, the script body is skipped and the
    // values it would have filled keep their defaults.
    DialogScript run([&] {
      if (HWND settings = WaitForDialog(pid, nullptr)) script(settings);
    });
    // This blocks the test's thread until the settings dialog closes, which is why the script has
    // to end that dialog itself, normally with EndWith as its last step.
    app_->ShowSettingsDialog();
    return run.Finish();
  }
  // Reads everything the three dialogs show on opening, then cancels them all.
  Seen ReadAll() {
    Seen seen;
    const DWORD pid = GetCurrentProcessId();
    EXPECT_TRUE(Show([&](HWND s) {
      seen.settingsShown = true;
      wchar_t caption[64] = {};
      GetWindowTextW(s, caption, 64);
      seen.caption = caption;
      seen.stretch = IsChecked(s, 1022);
      // The click is posted because its handler opens a modal dialog: a click that waited for the
      // handler would return only after that dialog had closed, and the script could never drive
      // it.
      PostClick(s, 1007);
      if (HWND sound = WaitForDialog(pid, s)) {
        seen.volumePosition = SendDlgItemMessageW(sound, 1021, TBM_GETPOS, 0, 0);
        seen.rangeMin = SendDlgItemMessageW(sound, 1021, TBM_GETRANGEMIN, 0, 0);
        seen.rangeMax = SendDlgItemMessageW(sound, 1021, TBM_GETRANGEMAX, 0, 0);
        seen.pageSize = SendDlgItemMessageW(sound, 1021, TBM_GETPAGESIZE, 0, 0);
        seen.mute = IsChecked(sound, 1022);
        // The sound dialog has to be gone before the next button is pressed, because its owner is
        // disabled while it is open.
        EndWith(sound, IDCANCEL);
      }
      PostClick(s, 1006);
      if (HWND display = WaitForDialog(pid, s)) {
        seen.displayShown = true;
        seen.disableHardware = IsChecked(display, 2005);
        seen.disableHardwareEnabled = shelltest::IsEnabled(display, 2005);
        seen.modeItem = Selection(display, 2011);
        seen.modeCount = ItemCount(display, 2011);
        seen.modeListEnabled = shelltest::IsEnabled(display, 2011);
        seen.rendering = ControlText(display, 2003);
        // The count is signed, so a failed query of -1 simply skips the loop.
        for (LRESULT i = 0; i < seen.modeCount; ++i) {
          seen.modes.push_back(ItemText(display, 2011, static_cast<int>(i)));
          seen.modeData.push_back(SendDlgItemMessageW(display, 2011, CB_GETITEMDATA, i, 0));
        }
        EndWith(display, IDCANCEL);
      }
      EndWith(s, IDCANCEL);
    }));
    return seen;
  }

  // Created with the fixture, so a test can store values before Open. It is declared before app_
  // and is therefore destroyed after it.
  std::unique_ptr<RegistryTestKey> key_ = std::make_unique<RegistryTestKey>();
  std::unique_ptr<SettingsApp> app_;
};

// Wine's virtual desktop at 1280 x 1024: one adapter, so the single-monitor display dialog.
class VirtualDesktopSettingsDialogs : public SettingsDialogs {};

TEST_F(VirtualDesktopSettingsDialogs, InitialValuesFromTheRegistry) {
  // An adapter identifier made up for the last row, where the stored screen settings belong to an
  // adapter that is not this one.
  const GUID foreign = {0xabcdef01, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // One row holds what is put in the registry and what the three dialogs must then show. Each row
  // gets a fresh key, so nothing carries over from the row before.
  struct Case {
    const char* name;
    std::function<void(const RegistryTestKey&)> store;
    bool stretch;
    // The slider runs opposite to the volume: position is 100 minus volume. A stored 70 gives 100
    // - 70 = 30, and position 0 is full volume, which is also the result when nothing is stored
    // and when the stored number is far above 100.
    LRESULT volumePosition;
    bool mute;
    bool disableHardware;
    // Index in the mode list, where 0 is Automatic. 800 by 600 is item 4 in the list that
    // ModeListOffersAutomaticThenTheAdaptersModes checks.
    LRESULT modeItem;
    // Resource id of the rendering text: 2210 while hardware is allowed, 2211 once it is disabled.
    UINT rendering;
  };
  const Case cases[] = {
      {"nothing stored", [](const RegistryTestKey&) {}, true, 0, false, false, 0, 2210},
      {"stretch as text",
       [](const RegistryTestKey& k) { k.SetRaw(L"\"StretchPicture\"", REG_SZ, L"0", 4); }, true, 0, false, false, 0,
       2210},
      {"stretch 0", [](const RegistryTestKey& k) { k.SetDword(L"\"StretchPicture\"", 0); }, false, 0, false, false, 0,
       2210},
      {"stretch 7", [](const RegistryTestKey& k) { k.SetDword(L"\"StretchPicture\"", 7); }, true, 0, false, false, 0,
       2210},
      {"volume 70", [](const RegistryTestKey& k) { k.SetDword(L"\"SoundVolume\"", 70); }, true, 30, false, false, 0,
       2210},
      {"volume 0xFFFFFFFF", [](const RegistryTestKey& k) { k.SetDword(L"\"SoundVolume\"", 0xFFFFFFFFu); }, true, 0,
       false, false, 0, 2210},
      {"mute 5", [](const RegistryTestKey& k) { k.SetDword(L"\"MuteSound\"", 5); }, true, 0, true, false, 0, 2210},
      {"a mode not offered",
       [](const RegistryTestKey& k) {
         // No item in the list is 1000 by 700, so the selection falls back to item 0, Automatic.
         k.SetDword(L"Width", 1000, L"Screen 1");
         k.SetDword(L"Height", 700, L"Screen 1");
         k.SetDword(L"Format", 22, L"Screen 1");
       },
       true, 0, false, false, 0, 2210},
      {"800 x 600",
       [](const RegistryTestKey& k) {
         k.SetDword(L"Width", 800, L"Screen 1");
         k.SetDword(L"Height", 600, L"Screen 1");
         k.SetDword(L"Format", 22, L"Screen 1");
       },
       true, 0, false, false, 4, 2210},
      {"leave black", [](const RegistryTestKey& k) { k.SetDword(L"Leave Black", 1, L"Screen 1"); }, true, 0, false,
       false, 0, 2210},
      {"disable hardware", [](const RegistryTestKey& k) { k.SetDword(L"Disable Hardware", 1, L"Screen 1"); }, true, 0,
       false, true, 0, 2211},
      {"a foreign adapter",
       [&](const RegistryTestKey& k) {
         // The stored identifier decides whether the other values count. The same 800 by 600
         // selects item 4 in the row without an identifier, and Disable Hardware is honoured there
         // too, but under a foreign identifier both are ignored and the defaults appear.
         k.SetRaw(L"Adapter ID", REG_BINARY, &foreign, sizeof(foreign), L"Screen 1");
         k.SetDword(L"Disable Hardware", 1, L"Screen 1");
         k.SetDword(L"Width", 800, L"Screen 1");
         k.SetDword(L"Height", 600, L"Screen 1");
         k.SetDword(L"Format", 22, L"Screen 1");
       },
       true, 0, false, false, 0, 2210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old application is dropped before its key is replaced, and the row's values are stored
    // before Open reads them.
    app_.reset();
    key_ = std::make_unique<RegistryTestKey>();
    c.store(*key_);
    Open();
    const Seen seen = ReadAll();
    ASSERT_TRUE(seen.settingsShown);
    EXPECT_EQ(L"Lumenvale", seen.caption);
    EXPECT_EQ(c.stretch, seen.stretch);
    EXPECT_EQ(c.volumePosition, seen.volumePosition);
    EXPECT_EQ(0, seen.rangeMin);
    EXPECT_EQ(100, seen.rangeMax);
    EXPECT_EQ(10, seen.pageSize);
    EXPECT_EQ(c.mute, seen.mute);
    ASSERT_TRUE(seen.displayShown);
    EXPECT_EQ(c.disableHardware, seen.disableHardware);
    EXPECT_TRUE(seen.disableHardwareEnabled);
    EXPECT_EQ(c.modeItem, seen.modeItem);
    EXPECT_TRUE(seen.modeListEnabled);
    EXPECT_EQ(StringResource(c.rendering), seen.rendering);
  }
  // Leave Black cannot be changed in the single-monitor dialog, and opening keeps it stored.
  DWORD black = 0;
  key_ = std::make_unique<RegistryTestKey>();
  key_->SetDword(L"Leave Black", 1, L"Screen 1");
  app_.reset();
  Open();
  // What was read does not matter here; the call is made for its effect of opening and cancelling
  // all three dialogs.
  ReadAll();
  ASSERT_TRUE(key_->GetDword(L"Leave Black", &black, L"Screen 1"));
  EXPECT_EQ(1u, black);
}

TEST_F(VirtualDesktopSettingsDialogs, ModeListOffersAutomaticThenTheAdaptersModes) {
  Open();
  const Seen seen = ReadAll();
  const std::vector<std::wstring> expected = {
      L"Automatic",
      L"640 by 400, 32 bit color",
      L"640 by 480, 32 bit color",
      L"768 by 576, 32 bit color",
      L"800 by 600, 32 bit color",
      L"1024 by 768, 32 bit color",
      L"1152 by 864, 32 bit color",
      L"1280 by 720, 32 bit color",
      L"1280 by 800, 32 bit color",
      L"1280 by 960, 32 bit color",
      L"1280 by 1024, 32 bit color",
  };
  EXPECT_EQ(expected, seen.modes);
  ASSERT_EQ(11u, seen.modeData.size());
  EXPECT_EQ(-1, seen.modeData[0]);
  // The item data is the mode's index in the adapter's own list, one less than the item's position
  // because Automatic comes first and carries -1. Item 4, 800 by 600, therefore holds 3.
  for (LRESULT i = 1; i < 11; ++i) EXPECT_EQ(i - 1, seen.modeData[i]);
}

TEST_F(VirtualDesktopSettingsDialogs, OkStoresTheStretchFlagAndCachesIt) {
  Open();
  ASSERT_TRUE(Show([](HWND s) {
    Click(s, 1022);  // checked by default: now unchecked
    EndWith(s, IDOK);
  }));
  // Starts at 1, so the 0 expected below can only have come from the registry.
  DWORD stored = 1;
  ASSERT_TRUE(key_->GetDword(L"\"StretchPicture\"", &stored));
  EXPECT_EQ(0u, stored);
  // The process keeps the flag it stored, even when the value goes.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key_->Subkey().c_str(), 0, KEY_ALL_ACCESS, &key));
  RegDeleteValueW(key, L"\"StretchPicture\"");
  RegCloseKey(key);
  // With nothing stored and nothing cached the flag reads as true, as the first row of the table
  // test shows. False here therefore proves that the answer came from the cached flag.
  EXPECT_FALSE(ReadStretchSetting());
}

TEST_F(VirtualDesktopSettingsDialogs, SoundOkSurvivesASettingsCancel) {
  Open();
  const DWORD pid = GetCurrentProcessId();
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1007);
    if (HWND sound = WaitForDialog(pid, s)) {
      // Position 30 stands for volume 100 - 30 = 70, the value checked below.
      SendDlgItemMessageW(sound, 1021, TBM_SETPOS, TRUE, 30);
      Click(sound, 1022);
      EndWith(sound, IDOK);
    }
    EndWith(s, IDCANCEL);
  }));
  // The balance starts at 50 so that the expected 0 must have been written by the dialog, which
  // stores it along with the volume and the mute flag.
  DWORD volume = 0, balance = 50, mute = 0, stretch = 0;
  ASSERT_TRUE(key_->GetDword(L"\"SoundVolume\"", &volume));
  ASSERT_TRUE(key_->GetDword(L"\"SoundBalance\"", &balance));
  ASSERT_TRUE(key_->GetDword(L"\"MuteSound\"", &mute));
  EXPECT_EQ(70u, volume);
  EXPECT_EQ(0u, balance);
  EXPECT_EQ(1u, mute);
  // The sound dialog writes its values on its own OK, while the stretch flag waits for OK in the
  // settings dialog, which was cancelled here.
  EXPECT_FALSE(key_->GetDword(L"\"StretchPicture\"", &stretch));
}

TEST_F(VirtualDesktopSettingsDialogs, ChosenModeIsStoredAndSelectedOnReopening) {
  Open();
  const DWORD pid = GetCurrentProcessId();
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1006);
    if (HWND display = WaitForDialog(pid, s)) {
      shelltest::SelectListItem(display, 2011, 4);
      EndWith(display, IDOK);
    }
    // The chosen mode reaches the registry through this OK; the display dialog's OK alone keeps it
    // in memory, as the next test shows.
    EndWith(s, IDOK);
  }));
  DWORD w = 0, h = 0, f = 0;
  ASSERT_TRUE(key_->GetDword(L"Width", &w, L"Screen 1"));
  ASSERT_TRUE(key_->GetDword(L"Height", &h, L"Screen 1"));
  ASSERT_TRUE(key_->GetDword(L"Format", &f, L"Screen 1"));
  EXPECT_EQ(800u, w);
  EXPECT_EQ(600u, h);
  EXPECT_EQ(22u, f);

  // A new application object on the same key: the selection must be rebuilt from the registry, not
  // from records left in memory.
  app_.reset();
  Open();
  const Seen again = ReadAll();
  EXPECT_EQ(4, again.modeItem);
  EXPECT_EQ(L"800 by 600, 32 bit color", again.modes.at(4));
}

TEST_F(VirtualDesktopSettingsDialogs, CancelAfterChangingEverythingStoresNothingMore) {
  Open();
  const DWORD pid = GetCurrentProcessId();
  struct Snapshot {
    // 7 is a value the test never stores, so a field found to be 0 was really read from the
    // registry.
    DWORD width = 7, height = 7, format = 7, disable = 7, black = 7;
    bool operator==(const Snapshot& o) const {
      return width == o.width && height == o.height && format == o.format && disable == o.disable &&
             black == o.black;
    }
  };
  auto take = [&] {
    Snapshot s;
    key_->GetDword(L"Width", &s.width, L"Screen 1");
    key_->GetDword(L"Height", &s.height, L"Screen 1");
    key_->GetDword(L"Format", &s.format, L"Screen 1");
    key_->GetDword(L"Disable Hardware", &s.disable, L"Screen 1");
    key_->GetDword(L"Leave Black", &s.black, L"Screen 1");
    return s;
  };
  Snapshot opened;
  ASSERT_TRUE(Show([&](HWND s) {
    // The baseline must be taken after the dialog is up and before the first change. A snapshot
    // from before Show could lack the Screen 1 values, and the comparison at the end would then
    // fail without any change by the user.
    opened = take();  // what opening wrote
    Click(s, 1022);
    PostClick(s, 1006);
    if (HWND display = WaitForDialog(pid, s)) {
      Click(display, 2005);
      shelltest::SelectListItem(display, 2011, 4);
      // OK here accepts the changes only as far as the settings dialog. Cancelling that one
      // afterwards must undo them, both in the registry and in the adapter records.
      EndWith(display, IDOK);
    }
    PostClick(s, 1007);
    if (HWND sound = WaitForDialog(pid, s)) {
      SendDlgItemMessageW(sound, 1021, TBM_SETPOS, TRUE, 80);
      Click(sound, 1022);
      EndWith(sound, IDCANCEL);
    }
    EndWith(s, IDCANCEL);
  }));
  EXPECT_EQ(0u, opened.width);
  EXPECT_EQ(0u, opened.disable);
  EXPECT_TRUE(opened == take());
  DWORD any = 0;
  EXPECT_FALSE(key_->GetDword(L"\"StretchPicture\"", &any));
  EXPECT_FALSE(key_->GetDword(L"\"SoundVolume\"", &any));
  EXPECT_FALSE(key_->GetDword(L"\"MuteSound\"", &any));
  // The records in memory are the stored ones again.
  EXPECT_FALSE(app_->adapters[0]->disableHardware);
  // The selected item would have made this 800; 0 is the width that goes with Automatic.
  EXPECT_EQ(0u, app_->adapters[0]->savedWidth);
}

TEST_F(VirtualDesktopSettingsDialogs, DisplayCancelRestoresTheRecords) {
  Open();
  const DWORD pid = GetCurrentProcessId();
  bool hardwareRenderingAfterToggle = false;
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1006);
    if (HWND display = WaitForDialog(pid, s)) {
      Click(display, 2005);
      // The rendering text is read while the dialog is still open, since it has to follow the
      // check box at once and not wait for OK.
      hardwareRenderingAfterToggle = ControlText(display, 2003) == StringResource(2210);
      shelltest::SelectListItem(display, 2011, 2);
      EndWith(display, IDCANCEL);
    }
    // OK in the settings dialog stores the adapter records, so the registry shows whether the
    // display dialog's Cancel had put them back. Cancelling here as well would prove nothing about
    // them.
    EndWith(s, IDOK);
  }));
  EXPECT_FALSE(hardwareRenderingAfterToggle);  // the page showed software rendering
  EXPECT_FALSE(app_->adapters[0]->disableHardware);
  DWORD w = 7, disable = 7;
  ASSERT_TRUE(key_->GetDword(L"Width", &w, L"Screen 1"));
  ASSERT_TRUE(key_->GetDword(L"Disable Hardware", &disable, L"Screen 1"));
  EXPECT_EQ(0u, w);
  EXPECT_EQ(0u, disable);
}

TEST_F(VirtualDesktopSettingsDialogs, NoSelectionLeavesTheSavedMode) {
  key_->SetDword(L"Width", 800, L"Screen 1");
  key_->SetDword(L"Height", 600, L"Screen 1");
  key_->SetDword(L"Format", 22, L"Screen 1");
  Open();
  const DWORD pid = GetCurrentProcessId();
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1006);
    if (HWND display = WaitForDialog(pid, s)) {
      // Clears the selection, so OK finds no item to take a mode from and must leave the stored
      // 800 by 600 alone instead of falling back to Automatic.
      shelltest::SelectListItem(display, 2011, -1);  // CB_ERR
      EndWith(display, IDOK);
    }
    EndWith(s, IDOK);
  }));
  DWORD w = 0, h = 0;
  ASSERT_TRUE(key_->GetDword(L"Width", &w, L"Screen 1"));
  ASSERT_TRUE(key_->GetDword(L"Height", &h, L"Screen 1"));
  EXPECT_EQ(800u, w);
  EXPECT_EQ(600u, h);
}

TEST_F(VirtualDesktopSettingsDialogs, AThrowingSoundDialogEndsAsCancelAndTheProcessLives) {
  Open();
  // Has to follow Open, which replaces the application object.
  app_->throwInSoundDialog = true;

  bool settingsStillOpen = false;
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1007);
    // The sound dialog ends at once; the settings dialog is usable again.
    const bool enabledAgain = lvtest::WaitUntil([&] { return IsWindowEnabled(s) != FALSE; }, 3000);
    // The settings dialog might be enabled for a moment and then be torn down by the same fault,
    // so it is looked at again after a pause.
    Sleep(300);
    settingsStillOpen = enabledAgain && IsWindow(s) && IsWindowEnabled(s);
    EndWith(s, IDCANCEL);
  }));
  EXPECT_TRUE(settingsStillOpen);
  DWORD volume = 0;
  EXPECT_FALSE(key_->GetDword(L"\"SoundVolume\"", &volume));
}

// Two Xinerama screens: two monitor records, two adapters; the second monitor has no mode.
class TwoMonitorsSettingsDialogs : public SettingsDialogs {};

TEST_F(TwoMonitorsSettingsDialogs, ATabPerMonitorAndTheAdapterlessPage) {
  Open();
  ASSERT_EQ(2u, app_->monitorCount);
  const DWORD pid = GetCurrentProcessId();
  LRESULT tabs = -1, secondCount = -1;
  size_t firstColours = 0;
  std::wstring firstName, secondRendering, help, helpCaption;
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1006);
    HWND display = WaitForDialog(pid, s);
    if (!display) return;
    HWND tabControl = GetDlgItem(display, 2000);
    tabs = SendMessageW(tabControl, TCM_GETITEMCOUNT, 0, 0);
    firstName = ControlText(display, 2002);
    firstColours = shelltest::SaveReviewPicture(display, L"display-monitors");
    // TCM_SETCURFOCUS makes an ordinary tab control select the tab and notify its parent, which is
    // what switches the page. TCM_SETCURSEL would move the tab without that notification.
    SendMessageW(tabControl, TCM_SETCURFOCUS, 1, 0);
    secondRendering = ControlText(display, 2003);
    secondCount = ItemCount(display, 2011);
    PostClick(display, 2004);
    // The help box is owned by the display dialog, not by the settings dialog, so it is looked for
    // under that owner.
    if (HWND box = WaitForDialog(pid, display)) {
      help = ControlText(box, 65535);
      wchar_t caption[256] = {};
      GetWindowTextW(box, caption, 256);
      helpCaption = caption;
      EndWith(box, IDOK);
    }
    EndWith(display, IDCANCEL);
    EndWith(s, IDCANCEL);
  }));
  EXPECT_EQ(2, tabs);
  // The first tab's page is shown on opening.
  EXPECT_EQ(std::wstring(app_->monitors[0].adapterName), firstName);
  EXPECT_GE(firstColours, 10u);
  EXPECT_EQ(StringResource(2212), secondRendering);
  // The monitor without an adapter offers no modes at all, not even Automatic.
  EXPECT_EQ(0, secondCount);
  EXPECT_EQ(StringResource(2206), help);
  EXPECT_EQ(std::wstring(app_->monitors[1].adapterName), helpCaption);
}

TEST_F(TwoMonitorsSettingsDialogs, UsageAndReverseOrderAreStoredOnOk) {
  Open();
  const DWORD pid = GetCurrentProcessId();
  bool modesEnabledBefore = false, modesDisabledWhenBlack = false, modesEnabledAgain = false;
  ASSERT_TRUE(Show([&](HWND s) {
    PostClick(s, 1006);
    HWND display = WaitForDialog(pid, s);
    if (!display) return;
    modesEnabledBefore = shelltest::IsEnabled(display, 2011);
    // Choosing 2008 leaves the screen black and greys out the mode controls; 2007 brings them
    // back. The script goes there and back to check both directions.
    Click(display, 2008);
    modesDisabledWhenBlack = !shelltest::IsEnabled(display, 2011) && !shelltest::IsEnabled(display, 2010) &&
                             !shelltest::IsEnabled(display, 2009) && !shelltest::IsEnabled(display, 2013);
    Click(display, 2007);
    modesEnabledAgain = shelltest::IsEnabled(display, 2011);
    // Chosen a second time so that the dialog closes with the black screen selected. Left on 2007,
    // it would have no Leave Black value of 1 to store.
    Click(display, 2008);
    Click(display, 2015);
    EndWith(display, IDOK);
    EndWith(s, IDOK);
  }));
  EXPECT_TRUE(modesEnabledBefore);
  EXPECT_TRUE(modesDisabledWhenBlack);
  EXPECT_TRUE(modesEnabledAgain);
  DWORD black = 0, same = 0;
  ASSERT_TRUE(key_->GetDword(L"Leave Black", &black, L"Screen 1"));
  ASSERT_TRUE(key_->GetDword(L"AllScreensSame", &same));
  EXPECT_EQ(1u, black);
  EXPECT_EQ(1u, same);
}

// ---------------------------------------------------------------- the built saver

const wchar_t kSaverKey[] = L"Software\\Quillmere\\Lumenvale Maker\\Screensaver";

// reg.exe's answer for a value of the saver's key: its exit code and what it printed.
int RegQuery(const wchar_t* valueName, std::string* output) {
  // The handles are made inheritable so that reg.exe can write into the pipe. The read end is
  // taken out of inheritance again just below, as only this process uses it.
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // The saver's value names contain quotation marks of their own, so these are escaped inside the
  // quoted argument: StretchPicture becomes "\"StretchPicture\"" on the command line.
  std::wstring command = L"reg.exe query \"HKCU\\" + std::wstring(kSaverKey) + L"\" /v \"\\\"" + valueName + L"\\\"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may modify the command line, hence the writable buffer instead of a constant
  // string.
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
  // This process must give up its copy of the write end. While any write handle is open the pipe
  // has no end, and the read loop below would wait forever after reg.exe had exited.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return -1;
  }
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) output->append(buffer, got);
  CloseHandle(readEnd);
  // Waiting comes after the output has been read to its end. The other way round, reg.exe could
  // block on a full pipe and never exit.
  WaitForSingleObject(pi.hProcess, 10000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

class VirtualDesktopSettingsProcess : public ::testing::Test {
 protected:
  // The built saver uses its real key and not a private one, so the key is cleared before each
  // test as well as after it. Values left by an earlier run would otherwise change the defaults
  // the tests count on. If the key does not exist, the call just returns an error that is ignored.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kSaverKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kSaverKey); }
  lvtest::SaverProcess saver_;
};

TEST_F(VirtualDesktopSettingsProcess, OkStoresTheSettingsAndEveryDialogIsDrawn) {
  ASSERT_TRUE(saver_.Start(L"/c"));
  const DWORD pid = saver_.Id();
  // A longer wait than for the later dialogs, because the saver's process first has to start.
  HWND s = WaitForDialog(pid, nullptr, 15000);
  ASSERT_NE(nullptr, s);
  EXPECT_GE(shelltest::SaveReviewPicture(s, L"settings"), 10u);
  Click(s, 1022);
  PostClick(s, 1007);
  HWND sound = WaitForDialog(pid, s);
  ASSERT_NE(nullptr, sound);
  // A modal dialog disables its owner, which shows that the sound dialog really belongs to the
  // settings dialog.
  EXPECT_FALSE(IsWindowEnabled(s));
  EXPECT_GE(shelltest::SaveReviewPicture(sound, L"sound"), 10u);
  EndWith(sound, IDCANCEL);
  PostClick(s, 1006);
  HWND display = WaitForDialog(pid, s);
  ASSERT_NE(nullptr, display);
  EXPECT_GE(shelltest::SaveReviewPicture(display, L"display"), 10u);
  PostClick(display, 2004);
  if (HWND help = WaitForDialog(pid, display)) {
    EXPECT_GE(shelltest::SaveReviewPicture(help, L"display-help"), 10u);
    EndWith(help, IDOK);
  } else {
    ADD_FAILURE() << "no help box";
  }
  EndWith(display, IDCANCEL);
  EndWith(s, IDOK);
  DWORD code = 1;
  ASSERT_TRUE(saver_.WaitForExit(10000, &code));
  std::string out;
  EXPECT_EQ(0, RegQuery(L"StretchPicture", &out)) << out;
  // The cleared key makes the box start checked, so the one click above leaves it unchecked and
  // the stored flag is 0. The text searched for is the type and value as reg.exe prints them.
  EXPECT_NE(std::string::npos, out.find("REG_DWORD    0x0")) << out;
}

TEST_F(VirtualDesktopSettingsProcess, CancelStoresNoStretchFlag) {
  ASSERT_TRUE(saver_.Start(L"/c"));
  HWND s = WaitForDialog(saver_.Id(), nullptr, 15000);
  ASSERT_NE(nullptr, s);
  Click(s, 1022);
  EndWith(s, IDCANCEL);
  ASSERT_TRUE(saver_.WaitForExit(10000));
  std::string out;
  // reg.exe exits with 1 when it cannot find the value. RegQuery's own failures give -1, so they
  // cannot be mistaken for a missing value.
  EXPECT_EQ(1, RegQuery(L"StretchPicture", &out)) << out;
}

// A window of the test that owns the dialog.
class OwnerWindow {
 public:
  OwnerWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LumenvaleTestDialogOwner";
    RegisterClassW(&wc);
    window = CreateWindowW(wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                           nullptr, wc.hInstance, nullptr);
  }
  ~OwnerWindow() {
    if (window) DestroyWindow(window);
  }
  HWND window = nullptr;
};

TEST_F(VirtualDesktopSettingsProcess, TheCommandLineWindowOwnsTheDialog) {
  OwnerWindow owner;
  ASSERT_NE(nullptr, owner.window);
  // The handle is passed as a decimal number. Window handles carry only 32 significant bits, so
  // the narrowing loses nothing in a 64-bit process.
  const auto number = static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(owner.window));
  ASSERT_TRUE(saver_.Start(L"/c:" + std::to_wstring(number)));
  // Asking for this owner is the actual check: a dialog opened without it would not be found and
  // the wait would run out.
  HWND s = WaitForDialog(saver_.Id(), owner.window, 15000);
  ASSERT_NE(nullptr, s);
  EndWith(s, IDCANCEL);
  EXPECT_TRUE(lvtest::WaitUntil([&] { return !saver_.Running(); }, 10000));
}

TEST_F(VirtualDesktopSettingsProcess, ANumberThatIsNoWindowMeansNoOwner) {
  ASSERT_TRUE(saver_.Start(L"/c:12345"));
  // The dialog must still open when the number names no window, and it is then looked for as one
  // without an owner.
  HWND s = WaitForDialog(saver_.Id(), nullptr, 15000);
  ASSERT_NE(nullptr, s);
  EndWith(s, IDCANCEL);
  EXPECT_TRUE(saver_.WaitForExit(10000));
}

}  // namespace
