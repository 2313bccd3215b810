/*
 * Runs the full-screen saver under Wine's Windows 98 setting and checks when it asks for a
 * password. The fixture writes the registry values and names a log file in the environment before
 * a saver starts; the tests then post input and count the log's lines, one for each password
 * check. The first check is expected to be refused and the second accepted, so one line goes with
 * a running saver and two with an ended one. The derived fixture adds a stored display mode, to
 * show which mode the desktop has during the check.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

using lvtest::SaverProcess;
using lvtest::ScreensaverRunningFlag;
using lvtest::WaitUntil;

constexpr wchar_t kClass[] = L"SceneSaverWndClass";
constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\Lumenvale.scr";

void SetString(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The size is in bytes and includes the terminating null: "win98" takes 6 characters, 12 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// A file that cannot be opened gives no lines rather than an error. The tests need this, because
// the log is deleted in SetUp and a count of 0 must also hold while nobody has written it.
std::vector<std::string> Lines(const std::wstring& path) {
  std::ifstream in(lvtest::Narrow(path));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int CountLines(const std::wstring& path) { return static_cast<int>(Lines(path).size()); }

// Wine reports the Windows 98 platform to Lumenvale.scr, and screen saver passwords are
// on, while the test runs.
class OldWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    SetString(HKEY_CURRENT_USER, kAppDefaults, L"Version", L"win98");
    SetDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"ScreenSaveUsePassword", 1);
    folder_ = lvtest::TestFilePath(L"password\\");
    log_ = lvtest::TestFilePath(L"password-calls.log");
    DeleteFileW(log_.c_str());
    // Set in this process before the saver starts, because a child process gets its environment
    // when it is created.
    SetEnvironmentVariableW(L"LV_TEST_PASSWORD_LOG", log_.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder_ + L"PASSWORD.CPL").c_str()));
  }
  void TearDown() override {
    // The saver goes first, so it is not running while its settings are taken away.
    saver_.Kill();
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults);
    SetDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"ScreenSaveUsePassword", 0);
    SetEnvironmentVariableW(L"LV_TEST_PASSWORD_LOG", nullptr);
  }
  // Returns null when the saver does not start or does not show exactly one window. The pause lets
  // start-up settle before a test posts input.
  HWND StartFullScreen(const std::wstring& exe, const std::wstring& workingFolder) {
    if (!saver_.Start(L"/s", exe, workingFolder)) return nullptr;
    const std::vector<HWND> windows = saver_.WaitForTopWindows(kClass, 1, 15000);
    if (windows.size() != 1) return nullptr;
    Sleep(300);
    return windows[0];
  }

  std::wstring folder_, log_;
  SaverProcess saver_;
};

TEST_F(OldWindows, RefusedPasswordKeepsTheSaverAcceptedEndsIt) {
  // The saver beside the test's PASSWORD.CPL.
  const std::wstring exe = folder_ + L"Lumenvale.scr";
  ASSERT_TRUE(CopyFileW(lvtest::SaverPath().c_str(), exe.c_str(), FALSE));
  HWND window = StartFullScreen(exe, L"");
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitUntil(ScreensaverRunningFlag, 5000));

  // A suspend query is ignored while a password module is loaded.
  PostMessageW(window, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
  EXPECT_FALSE(saver_.WaitForExit(800));
  EXPECT_EQ(0, CountLines(log_));

  PostMessageW(window, WM_KEYDOWN, 'Q', 0);
  // The line proves that the key led to a password check; only then does it mean something that
  // the saver is still running a second later.
  ASSERT_TRUE(WaitUntil([&] { return CountLines(log_) == 1; }, 5000));
  EXPECT_FALSE(saver_.WaitForExit(1000)) << "a refused password ended the saver";
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(ScreensaverRunningFlag());

  // The second check is the accepted one, so a mouse button now ends the saver with code 0 and
  // leaves two lines in the log.
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  DWORD code = 1234;
  ASSERT_TRUE(saver_.WaitForExit(5000, &code));
  EXPECT_EQ(0u, code);
  EXPECT_EQ(2, CountLines(log_));
  EXPECT_TRUE(WaitUntil([] { return !ScreensaverRunningFlag(); }, 2000));
}

TEST_F(OldWindows, PasswordModuleInTheWorkingFolderIsNotLoaded) {
  // The saver in the build folder (no PASSWORD.CPL there), started in the folder that
  // holds one.
  HWND window = StartFullScreen(lvtest::SaverPath(), folder_);
  ASSERT_NE(nullptr, window);
  PostMessageW(window, WM_KEYDOWN, 'Q', 0);
  // The same key that only brings up a check in the other test ends the saver directly here, and
  // the empty log shows that the module in the working folder was not called.
  EXPECT_TRUE(saver_.WaitForExit(5000));
  EXPECT_EQ(0, CountLines(log_));
}

// On Wine's virtual desktop a full-screen device in a stored 800 x 600 mode changes the
// desktop's mode; the password prompt comes after every device was released, which
// gives the desktop its own mode back.
class VirtualDesktopPassword : public OldWindows {
 protected:
  void SetUp() override {
    OldWindows::SetUp();
    SetDword(HKEY_CURRENT_USER, kScreen1, L"Width", 800);
    SetDword(HKEY_CURRENT_USER, kScreen1, L"Height", 600);
    SetDword(HKEY_CURRENT_USER, kScreen1, L"Format", 22);
  }
  void TearDown() override {
    // The base class kills the saver before the stored mode is deleted.
    OldWindows::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, kScreen1);
  }
  static constexpr wchar_t kScreen1[] = L"Software\\Quillmere\\Lumenvale Maker\\Screensaver\\Screen 1";
};

DWORD CurrentWidth() {
  // EnumDisplaySettingsW needs dmSize filled in before the call. If the call fails, the width
  // stays 0, which matches none of the widths waited for.
  DEVMODEW mode = {};
  mode.dmSize = sizeof(mode);
  EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return mode.dmPelsWidth;
}

TEST_F(VirtualDesktopPassword, ReleasedDevicesGiveTheDesktopModeBack) {
  const std::wstring exe = folder_ + L"Lumenvale.scr";
  ASSERT_TRUE(CopyFileW(lvtest::SaverPath().c_str(), exe.c_str(), FALSE));
  HWND window = StartFullScreen(exe, L"");
  ASSERT_NE(nullptr, window);
  // Without this the later check would prove nothing: a desktop that never left its own mode would
  // also be logged at its own size.
  ASSERT_TRUE(WaitUntil([] { return CurrentWidth() == 800; }, 10000)) << "the stored mode was not set";
  Sleep(1500);  // the scene is up: its textures are on the device
  PostMessageW(window, WM_KEYDOWN, 'Q', 0);
  ASSERT_TRUE(WaitUntil([&] { return CountLines(log_) == 1; }, 10000));
  // The logged size is the desktop's own, not the stored 800 x 600, so the mode was already back
  // when the check ran.
  EXPECT_EQ("verify 1280x1024", Lines(log_)[0]);
  // Refused: the devices come back in the stored mode.
  EXPECT_TRUE(WaitUntil([] { return CurrentWidth() == 800; }, 10000));
  EXPECT_TRUE(saver_.Running());
  PostMessageW(window, WM_KEYDOWN, 'Q', 0);
  ASSERT_TRUE(saver_.WaitForExit(10000));
  ASSERT_EQ(2, CountLines(log_));
  // The second check must see the desktop's own mode too, although the devices had taken the
  // stored mode again in between.
  EXPECT_EQ("verify 1280x1024", Lines(log_)[1]);
}

}  // namespace
