/*
 * Checks the shell's settings functions against the real registry, from a missing key through
 * round trips to values of the wrong type. Each test that touches the registry holds a
 * RegistryTestKey while it seeds values through the key or the Write functions and reads them back
 * the other way. The stretch setting is also cached for the whole process, so tests that call
 * ReadStretchSetting forget it first and again at the end; without that, one test's value would
 * reach the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "RegistryTestKey.h"
#include "shell/Settings.h"
#include "support/DeviceFixture.h"

namespace {

using shelltest::RegistryTestKey;

// Runs reg.exe inside Wine and returns what it printed.
std::string RunReg(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return "";
  // Taken out of inheritance so that the child gets just the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line, so it needs a modifiable buffer and not a
  // literal.
  std::wstring command = L"reg.exe " + arguments;
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
  // The child now has its own copy. While this one stayed open, ReadFile would never report the
  // broken pipe and the loop below would hang after reg.exe ended.
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) output.append(buffer, got);
    // Waiting comes after the reading: a child blocked on a full pipe could not exit.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(readEnd);
  return output;
}

TEST(Settings, KeyAndValueNames) {
  EXPECT_STREQ(L"Software\\Quillmere\\Lumenvale Maker\\Screensaver\\", kSettingsKey);
  EXPECT_STREQ(L"\"SoundVolume\"", kSoundVolumeName);
  EXPECT_STREQ(L"\"SoundBalance\"", kSoundBalanceName);
  EXPECT_STREQ(L"\"MuteSound\"", kMuteSoundName);
  EXPECT_STREQ(L"\"StretchPicture\"", kStretchPictureName);
}

TEST(Settings, MissingValuesKeepTheDefaults) {
  RegistryTestKey key;
  SoundSettings sound;
  ReadSoundSettings(&sound);
  EXPECT_EQ(100u, sound.volume);
  EXPECT_EQ(50u, sound.balance);
  EXPECT_EQ(0u, sound.mute);
  ForgetStretchSetting();
  EXPECT_TRUE(ReadStretchSetting());
  EXPECT_EQ(1u, StretchSetting);
  ForgetStretchSetting();
}

TEST(Settings, FirstWriteCreatesTheKey) {
  RegistryTestKey key;
  EXPECT_FALSE(key.Exists());
  WriteMuteSound(1);
  ASSERT_TRUE(key.Exists());
  DWORD value = 0;
  ASSERT_TRUE(key.GetDword(L"\"MuteSound\"", &value));
  EXPECT_EQ(1u, value);
  // The name is stored with its quotes, not without.
  EXPECT_FALSE(key.GetDword(L"MuteSound", &value));
}

TEST(Settings, WritesAreReadBack) {
  RegistryTestKey key;
  WriteSoundVolume(35);
  WriteSoundBalance(0);
  WriteMuteSound(1);
  SoundSettings sound;
  ReadSoundSettings(&sound);
  EXPECT_EQ(35u, sound.volume);
  EXPECT_EQ(0u, sound.balance);
  EXPECT_EQ(1u, sound.mute);
  // Starts at 7 so that the 0 expected below can only come from the stored value.
  DWORD stretch = 7;
  WriteStretchPicture(0);
  ReadSettingDword(&stretch, kStretchPictureName);
  EXPECT_EQ(0u, stretch);
}

TEST(Settings, RoundTripThroughRegQuery) {
  RegistryTestKey key;
  WriteSoundVolume(70);
  // The quotes belong to the value's name, so they are escaped inside the quoted argument. reg.exe
  // prints numbers in hex: 70 is 4 * 16 + 6, or 0x46.
  const std::string out = RunReg(L"query \"HKCU\\" + key.Subkey() + L"\" /v \"\\\"SoundVolume\\\"\"");
  EXPECT_NE(std::string::npos, out.find("\"SoundVolume\"")) << out;
  EXPECT_NE(std::string::npos, out.find("REG_DWORD")) << out;
  EXPECT_NE(std::string::npos, out.find("0x46")) << out;
}

TEST(Settings, ValuesOfAnotherTypeOrSizeCountAsMissing) {
  RegistryTestKey key;
  const DWORD two = 0x00020002;
  const unsigned long long eight = 0x0000000900000009ull;
  // With its terminator this is 4 bytes, as long as a DWORD, so only the type tells it apart.
  const wchar_t text[] = L"9";
  struct Stored {
    DWORD type;
    const void* data;
    DWORD size;
  };
  const Stored cases[] = {
      {REG_BINARY, &two, 4}, {REG_DWORD, &two, 2}, {REG_QWORD, &eight, 8},
      {REG_BINARY, &eight, 8}, {REG_SZ, text, sizeof(text)}, {REG_DWORD_BIG_ENDIAN, &two, 4},
  };
  for (const Stored& c : cases) {
    key.SetRaw(L"\"SoundVolume\"", c.type, c.data, c.size);
    DWORD value = 100;
    ReadSettingDword(&value, kSoundVolumeName);
    EXPECT_EQ(100u, value) << "type " << c.type << " size " << c.size;
  }
  // A genuine zero is a value, not a missing one: it replaces the default of 100.
  key.SetDword(L"\"SoundVolume\"", 0);
  DWORD value = 100;
  ReadSettingDword(&value, kSoundVolumeName);
  EXPECT_EQ(0u, value);
}

TEST(Settings, StretchIsReadOncePerProcess) {
  RegistryTestKey key;
  ForgetStretchSetting();
  key.SetDword(L"\"StretchPicture\"", 0);
  EXPECT_FALSE(ReadStretchSetting());
  key.SetDword(L"\"StretchPicture\"", 1);
  EXPECT_FALSE(ReadStretchSetting());  // cached
  StoreStretchSetting(true);
  EXPECT_TRUE(ReadStretchSetting());
  StoreStretchSetting(false);
  EXPECT_FALSE(ReadStretchSetting());
  // The last store must have reached the registry as well as the cache.
  DWORD stored = 5;
  ASSERT_TRUE(key.GetDword(L"\"StretchPicture\"", &stored));
  EXPECT_EQ(0u, stored);
  ForgetStretchSetting();
}

TEST(Settings, StretchValueOtherThanOneCountsAsOn) {
  RegistryTestKey key;
  ForgetStretchSetting();
  key.SetDword(L"\"StretchPicture\"", 7);
  EXPECT_TRUE(ReadStretchSetting());
  // The raw number is kept; only the returned answer is reduced to on or off.
  EXPECT_EQ(7u, StretchSetting);
  ForgetStretchSetting();
}

}  // namespace
