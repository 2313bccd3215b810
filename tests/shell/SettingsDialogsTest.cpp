// The rules behind the display page, and the dialog templates and texts the built saver
// carries.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "resources/DialogIds.h"
#include "shell/SettingsDialogs.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

// Takes the flags in the same order as the table rows below. Everything else in the record stays
// zero.
AdapterInfo Adapter(bool hwSeen, bool disable, bool hwUsable, bool swSeen, bool swUsable) {
  AdapterInfo a = {};
  a.hardwareSeen = hwSeen;
  a.disableHardware = disable;
  a.hardwareUsable = hwUsable;
  a.softwareSeen = swSeen;
  a.softwareUsable = swUsable;
  return a;
}

TEST(DisplayPageRules, HelpTextFollowsTheAdapterFlags) {
  struct Row {
    bool hwSeen, disable, hwUsable, swSeen, swUsable;
    UINT text;
  };
  // Each text from 2200 to 2209 appears once. Some rows set flags that must not count: without
  // hardwareSeen the disable flag has no effect (2204), and without softwareSeen a true
  // softwareUsable still means that there is no software renderer (2203, 2206, 2209).
  const Row rows[] = {
      {true, true, false, true, true, 2207},   {true, true, true, true, false, 2208},
      {true, true, true, false, true, 2209},   {true, false, true, false, false, 2200},
      {true, false, false, true, true, 2201},  {true, false, false, true, false, 2202},
      {true, false, false, false, true, 2203}, {false, true, true, true, true, 2204},
      {false, false, false, true, false, 2205}, {false, false, true, false, true, 2206},
  };
  for (const Row& r : rows) {
    const AdapterInfo a = Adapter(r.hwSeen, r.disable, r.hwUsable, r.swSeen, r.swUsable);
    EXPECT_EQ(r.text, DisplayHelpStringId(&a, true))
        << r.hwSeen << r.disable << r.hwUsable << r.swSeen << r.swUsable;
    // A monitor without a monitor handle gets the last text whatever its adapter says.
    EXPECT_EQ(2206u, DisplayHelpStringId(&a, false));
  }
  // No adapter record gives the same text as no monitor handle, so the function has to test the
  // pointer before reading flags.
  EXPECT_EQ(2206u, DisplayHelpStringId(nullptr, true));
}

TEST(DisplayPageRules, RenderingText) {
  const AdapterInfo hardware = Adapter(true, false, true, true, true);
  const AdapterInfo disabled = Adapter(true, true, true, true, true);
  const AdapterInfo softwareOnly = Adapter(false, false, false, true, true);
  // Usable hardware does not help once it is disabled, and the software renderer is present but
  // not usable, so neither way of rendering is left.
  const AdapterInfo nothing = Adapter(true, true, true, true, false);
  EXPECT_EQ(2210u, RenderingStringId(&hardware));
  EXPECT_EQ(2211u, RenderingStringId(&disabled));
  EXPECT_EQ(2211u, RenderingStringId(&softwareOnly));
  EXPECT_EQ(2212u, RenderingStringId(&nothing));
  EXPECT_EQ(2212u, RenderingStringId(nullptr));
}

TEST(DisplayPageRules, DialogForTheAdapterCount) {
  // Zero adapters share the single-adapter dialog. The one with tabs starts at two.
  EXPECT_EQ(200u, DisplayDialogId(0));
  EXPECT_EQ(200u, DisplayDialogId(1));
  EXPECT_EQ(201u, DisplayDialogId(2));
}

TEST(DisplayPageRules, BitCountsAndTrackbarPositions) {
  // The 24-bit format counts as 32 and X1R5G5B5, with 15 color bits, as 16, so the list shows just
  // two depths.
  EXPECT_EQ(32u, ModeBitCount(D3DFMT_R8G8B8));
  EXPECT_EQ(32u, ModeBitCount(D3DFMT_A8R8G8B8));
  EXPECT_EQ(32u, ModeBitCount(D3DFMT_X8R8G8B8));
  EXPECT_EQ(16u, ModeBitCount(D3DFMT_R5G6B5));
  EXPECT_EQ(16u, ModeBitCount(D3DFMT_X1R5G5B5));
  // The position is 100 minus the volume, so 70 becomes 30. A vertical trackbar has its minimum at
  // the top, which puts full volume there.
  EXPECT_EQ(30, VolumeTrackbarPosition(70));
  EXPECT_EQ(100, VolumeTrackbarPosition(0));
  EXPECT_EQ(0, VolumeTrackbarPosition(100));
  // Playback clamps a larger stored volume to 100, and so does the dialog.
  EXPECT_EQ(0, VolumeTrackbarPosition(101));
  // Unsigned subtraction without the clamp would wrap round to 101 here, just past the end of the
  // range.
  EXPECT_EQ(0, VolumeTrackbarPosition(0xFFFFFFFFu));
}

TEST(DisplayPageRules, SelectedModeItem) {
  AdapterInfo a = {};
  a.deviceCount = 1;
  a.chosenDevice = 0;
  // The list item is the mode index plus one, because item 0 stands for the automatic mode. A
  // saved 800 by 600 in R5G6B5 matches index 2 and so gives item 3.
  a.devices[0].modeCount = 3;
  a.devices[0].modes[0] = {640, 480, D3DFMT_X8R8G8B8, 0, D3DFMT_D16};
  a.devices[0].modes[1] = {800, 600, D3DFMT_X8R8G8B8, 0, D3DFMT_D16};
  // Same size as the mode before it, so only a comparison that includes the format can tell the
  // two apart.
  a.devices[0].modes[2] = {800, 600, D3DFMT_R5G6B5, 0, D3DFMT_D16};
  struct Row {
    DWORD w, h, format;
    int item;
  };
  const Row rows[] = {
      {0, 0, 0, 0},                                  // automatic
      {640, 480, D3DFMT_X8R8G8B8, 1},
      {800, 600, D3DFMT_X8R8G8B8, 2},
      {800, 600, D3DFMT_R5G6B5, 3},
      {800, 600, D3DFMT_A8R8G8B8, 0},                // format 21 is not offered
      {1024, 768, D3DFMT_X8R8G8B8, 0},               // a mode the adapter dropped
  };
  for (const Row& r : rows) {
    a.savedWidth = r.w;
    a.savedHeight = r.h;
    a.savedFormat = r.format;
    EXPECT_EQ(r.item, SelectedModeItem(a)) << r.w << "x" << r.h << " format " << r.format;
  }
  // This mode gave item 1 in the table above, so the zeros below can only be due to chosenDevice.
  a.savedWidth = 640;
  a.savedHeight = 480;
  a.savedFormat = D3DFMT_X8R8G8B8;
  // A negative index means that no device was chosen and must be caught before the device array is
  // read.
  a.chosenDevice = -1;
  EXPECT_EQ(0, SelectedModeItem(a));
  // With deviceCount at 1, index 1 is the first one out of range.
  a.chosenDevice = 1;  // beyond the device records
  EXPECT_EQ(0, SelectedModeItem(a));
}

// ---------------------------------------------------------------- resources

INT_PTR CALLBACK InertDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Loads the built saver for its resources only and creates real dialogs from its templates, with a
// dialog procedure that handles nothing. What the tests read is therefore the state the template
// gives.
class SaverDialogResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the trackbar and tab classes. A dialog whose template names an unregistered class
    // normally fails to be created.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    // Mapped as a data file, so none of the saver's code runs, yet the handle still serves the
    // dialog and string functions.
    module_ = LoadLibraryExW(lvtest::SaverPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module_) << "build Lumenvale.scr first";
  }
  void TearDown() override {
    // Both checks matter because TearDown also runs after a failed assertion in SetUp, when there
    // is no module or dialog.
    if (dialog_) DestroyWindow(dialog_);
    if (module_) FreeLibrary(module_);
  }
  // Remembers only the latest dialog. A test that creates several has to destroy each one itself
  // before the next.
  HWND Create(int id) {
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(id), nullptr, InertDialogProc, 0);
    return dialog_;
  }
  std::wstring String(UINT id) {
    // Zeroed first, so an id that is not in the string table yields an empty string.
    wchar_t text[1024] = {};
    LoadStringW(module_, id, text, 1024);
    return text;
  }
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

std::wstring Text(HWND window) {
  // Holds up to 511 characters and cuts off longer text, which leaves ample room for the long note
  // in the display dialogs.
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

struct ControlRow {
  int id;
  const wchar_t* className;
  const wchar_t* text;  // null: not compared
  bool visible;
};

// A missing control ends this function through the assertion, so the rows after it go unchecked,
// but the calling test carries on.
void ExpectControls(HWND dialog, const std::vector<ControlRow>& rows) {
  for (const ControlRow& r : rows) {
    HWND control = GetDlgItem(dialog, r.id);
    ASSERT_NE(nullptr, control) << "control " << r.id;
    // Window class names are not case sensitive, hence the comparison that ignores case.
    EXPECT_EQ(0, _wcsicmp(r.className, lvtest::WindowClassName(control).c_str()))
        << "control " << r.id << " is a " << lvtest::Narrow(lvtest::WindowClassName(control));
    if (r.text) {
      EXPECT_EQ(std::wstring(r.text), Text(control)) << "control " << r.id;
    }
    // Reads the style bit because IsWindowVisible also depends on the parent, and would report
    // false for every control of a hidden dialog.
    EXPECT_EQ(r.visible, (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0) << "control " << r.id;
  }
}

// The texts of the controls without an id of their own (group boxes and labels).
BOOL CALLBACK CollectUnnamedText(HWND control, LPARAM param) {
  // An id of -1 comes back as 0xFFFF from the older template format, which stores 16 bits, and as
  // -1 from the extended one.
  if (GetDlgCtrlID(control) == 0xFFFF || GetDlgCtrlID(control) == -1)
    reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(Text(control));
  return TRUE;
}

// Checks only that each expected text occurs somewhere. Additional labels, their order and
// repeated texts do not matter.
void ExpectUnnamedTexts(HWND dialog, const std::vector<std::wstring>& expected) {
  std::vector<std::wstring> texts;
  // The enumeration finishes before this call returns, so handing it the address of a local vector
  // is valid.
  EnumChildWindows(dialog, CollectUnnamedText, reinterpret_cast<LPARAM>(&texts));
  for (const std::wstring& t : expected) {
    bool found = false;
    for (const std::wstring& have : texts) found = found || have == t;
    EXPECT_TRUE(found) << "no control reads \"" << lvtest::Narrow(t) << "\"";
  }
}

TEST_F(SaverDialogResources, GroupsAndLabels) {
  struct Row {
    int dialog;
    std::vector<std::wstring> texts;
  };
  // Dialogs 200 and 201 spell the adapter label with a different capital, and the comparison is
  // case sensitive, so the two rows cannot share one text.
  const Row rows[] = {
      {106, {L"Image Settings", L"Display Settings", L"Sound Settings", L"Information"}},
      {2214, {L"Volume"}},
      {200, {L"Video Adapter", L"Name:", L"Rendering:"}},
      {201, {L"Video adapter", L"Name:", L"Rendering:"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dialog);
    HWND d = Create(r.dialog);
    ASSERT_NE(nullptr, d);
    ExpectUnnamedTexts(d, r.texts);
    DestroyWindow(d);
    // Cleared so that TearDown does not destroy the same window a second time.
    dialog_ = nullptr;
  }
}

TEST_F(SaverDialogResources, SettingsDialog) {
  HWND d = Create(106);
  ASSERT_NE(nullptr, d);
  // The template leaves out the visible style, so the dialog stays hidden until code shows it.
  EXPECT_FALSE(IsWindowVisible(d));
  ExpectControls(d, {{1022, L"Button", L"Stretch background image", true},
                     {1006, L"Button", L"&Display Settings...", true},
                     {1007, L"Button", L"&Sound Settings...", true},
                     {IDOK, L"Button", L"OK", true},
                     {IDCANCEL, L"Button", L"Cancel", true}});
  // The low four bits of a button style hold one type number and not separate flags, so they are
  // masked and compared as a whole.
  EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongW(GetDlgItem(d, IDOK), GWL_STYLE) & 0x0F);
  EXPECT_EQ(BS_AUTOCHECKBOX, GetWindowLongW(GetDlgItem(d, 1022), GWL_STYLE) & 0x0F);
}

TEST_F(SaverDialogResources, SoundDialog) {
  HWND d = Create(2214);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(L"Sound Settings", Text(d));
  // Id 1022 is the mute box here and the stretch box in dialog 106. Control ids need to be unique
  // only within one dialog.
  ExpectControls(d, {{1021, L"msctls_trackbar32", nullptr, true},
                     {1022, L"Button", L"Mute", true},
                     {IDOK, L"Button", L"OK", true},
                     {IDCANCEL, L"Button", L"Cancel", true}});
  // The vertical style goes with the inverted scale of VolumeTrackbarPosition, where 0 is full
  // volume.
  EXPECT_NE(0, GetWindowLongW(GetDlgItem(d, 1021), GWL_STYLE) & TBS_VERT);
}

// Both display dialogs must carry exactly this text.
const wchar_t kNote[] =
    L"Note: The Automatic display mode finds a mode that works well with your current screen saver settings and "
    L"video adapter.";

TEST_F(SaverDialogResources, DisplayDialogForSeveralMonitors) {
  HWND d = Create(201);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(L"Display Settings", Text(d));
  // Controls 2001, 2012 and 2016 are hidden and hold text only. Two of them contain %d
  // placeholders, which are compared as they stand, since nothing fills them in here.
  ExpectControls(d, {{2000, L"SysTabControl32", nullptr, true},
                     {2001, L"Static", L"Monitor %d", false},
                     {2002, L"Static", nullptr, true},
                     {2003, L"Static", nullptr, true},
                     {2004, L"Button", L"&Help", true},
                     {2005, L"Button", L"&Disable hardware 3D rendering on this monitor", true},
                     {2006, L"Button", L"Monitor usage", true},
                     {2007, L"Button", L"Display &screen saver on this monitor", true},
                     {2008, L"Button", L"Display &nothing on this monitor", true},
                     {2009, L"Button", L"Display mode", true},
                     {2010, L"Static", L"Display &mode for this video adapter:", true},
                     {2011, L"ComboBox", nullptr, true},
                     {2012, L"Static", L"Automatic", false},
                     {2013, L"Static", kNote, true},
                     {2014, L"Button", L"Dual Monitor Settings", true},
                     {2015, L"Button", L"Show &images in reverse order", true},
                     {2016, L"Static", L"%d by %d, %d bit color", false},
                     {IDOK, L"Button", L"OK", true},
                     {IDCANCEL, L"Button", L"Cancel", true}});
  // The list style has both low bits set, so the mask also tells it from the simple and the
  // editable kind.
  EXPECT_EQ(CBS_DROPDOWNLIST, GetWindowLongW(GetDlgItem(d, 2011), GWL_STYLE) & 0x03);
  EXPECT_EQ(BS_AUTORADIOBUTTON, GetWindowLongW(GetDlgItem(d, 2007), GWL_STYLE) & 0x0F);
  EXPECT_EQ(BS_GROUPBOX, GetWindowLongW(GetDlgItem(d, 2006), GWL_STYLE) & 0x0F);
}

TEST_F(SaverDialogResources, DisplayDialogForOneAdapter) {
  HWND d = Create(200);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(L"Display Settings", Text(d));
  // Some shared ids read differently from dialog 201: 2005 does not mention a monitor, and 2009
  // has a capital M in "Mode".
  ExpectControls(d, {{2002, L"Static", nullptr, true},
                     {2003, L"Static", nullptr, true},
                     {2004, L"Button", L"&Help", true},
                     {2005, L"Button", L"&Disable hardware 3D rendering", true},
                     {2009, L"Button", L"Display Mode", true},
                     {2010, L"Static", L"Display &mode for this video adapter:", true},
                     {2011, L"ComboBox", nullptr, true},
                     {2012, L"Static", L"Automatic", false},
                     {2013, L"Static", kNote, true},
                     {2016, L"Static", L"%d by %d, %d bit color", false},
                     {IDOK, L"Button", L"OK", true},
                     {IDCANCEL, L"Button", L"Cancel", true}});
  // The tab control and the controls for monitor usage and dual monitors exist only in dialog 201,
  // so looking them up here gives null.
  for (const int absent : {2000, 2001, 2006, 2007, 2008, 2014, 2015})
    EXPECT_EQ(nullptr, GetDlgItem(d, absent)) << absent;
}

TEST_F(SaverDialogResources, HelpAndRenderingTexts) {
  // The order is the id order, with entry i belonging to string 2200 + i. Entry 7 is thus the text
  // for disabled hardware with a working software renderer, as in the help table above, and the
  // last three are the rendering texts 2210 to 2212.
  const wchar_t* texts[] = {
      L"This video adapter supports hardware 3D rendering.  This screen saver can be displayed on this monitor.",
      L"This video adapter supports hardware 3D rendering, but this screensaver requires functionality not available "
      L"in hardware.  A software renderer will be used instead.  This screen saver can be displayed on this monitor.",
      L"This video adapter supports hardware 3D rendering, but this screensaver requires functionality not available "
      L"in hardware or software.  This screen saver cannot be displayed on this monitor.",
      L"This video adapter supports hardware 3D rendering, but this screensaver requires functionality not available "
      L"in hardware.  No software renderer is available.  This screen saver cannot be displayed on this monitor.",
      L"This video adapter does not support hardware 3D rendering.  A software renderer will be used instead.  This "
      L"screen saver can be displayed on this monitor.",
      L"This video adapter does not support hardware 3D rendering.  This screensaver requires functionality not "
      L"available in the software renderer.  This screen saver cannot be displayed on this monitor.",
      L"This video adapter does not support hardware 3D rendering.  No software renderer is available.  This screen "
      L"saver cannot be displayed on this monitor.",
      L"The video adapter supports hardware 3D rendering, but it has been disabled.  A software renderer will be used "
      L"instead.  This screen saver can be displayed on this monitor.",
      L"This video adapter supports hardware 3D rendering, but it has been disabled.  This screensaver requires "
      L"functionality not available in the software renderer.  This screen saver cannot be displayed on this "
      L"monitor.",
      L"This video adapter supports hardware 3D rendering, but it has been disabled.  No software renderer is "
      L"available.  This screen saver cannot be displayed on this monitor.",
      L"The screen saver can use hardware 3D rendering on this monitor.",
      L"The screen saver can use software 3D rendering on this monitor.",
      L"The screen saver cannot be displayed on this monitor.",
  };
  // The bound equals the number of entries above and has to change with them.
  for (UINT i = 0; i < 13; ++i) EXPECT_EQ(std::wstring(texts[i]), String(2200 + i)) << 2200 + i;
}

}  // namespace
