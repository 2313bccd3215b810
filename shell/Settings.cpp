/*
 * Stores the user's choices as registry DWORDs and reads them back. The single-value routines meet
 * in OpenSettingsKey, which takes its path from one process-wide text, so changing that text
 * redirects later calls; the routines that take an open key serve callers with a key of their own.
 * The stretch choice is also cached in StretchSetting, guarded by a flag that says whether the
 * registry has been consulted, while sound values are read anew on each call.
 */
#include "shell/Settings.h"

#include <string>

const wchar_t kSettingsKey[] = L"Software\\Quillmere\\Lumenvale Maker\\Screensaver\\";
const wchar_t kSoundVolumeName[] = L"\"SoundVolume\"";
const wchar_t kSoundBalanceName[] = L"\"SoundBalance\"";
const wchar_t kMuteSoundName[] = L"\"MuteSound\"";
const wchar_t kStretchPictureName[] = L"\"StretchPicture\"";

DWORD StretchSetting = 1;
SoundSettings RunnerSoundSettings;

namespace {

// Being local to the function, the text is built on first use, so a global object constructed
// earlier in another file can already set or read it.
std::wstring& KeyText() {
  static std::wstring text = kSettingsKey;
  return text;
}

bool g_stretchRead = false;

void WriteSettingDword(const wchar_t* name, DWORD value) {
  HKEY key = OpenSettingsKey();
  if (!key) return;
  WriteKeyDword(key, name, value);
  RegCloseKey(key);
}

}  // namespace

void SetSettingsKeyText(const wchar_t* key) { KeyText() = key ? key : L""; }

// The pointer is good only until the next SetSettingsKeyText, which may reallocate the text.
const wchar_t* SettingsKeyText() { return KeyText().c_str(); }

HKEY OpenSettingsKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKeyText(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

void ReadKeyDword(HKEY key, const wchar_t* name, DWORD* value) {
  if (!key || !value) return;
  DWORD type = 0, data = 0, size = sizeof(data);
  // Only a whole REG_DWORD counts; anything else is treated as missing.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) return;
  // Data longer than 4 bytes has already failed above with ERROR_MORE_DATA; the size test catches
  // a REG_DWORD stored with fewer.
  if (type != REG_DWORD || size != sizeof(data)) return;
  *value = data;
}

void WriteKeyDword(HKEY key, const wchar_t* name, DWORD value) {
  if (!key) return;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void ReadSettingDword(DWORD* value, const wchar_t* name) {
  HKEY key = OpenSettingsKey();
  if (!key) return;
  ReadKeyDword(key, name, value);
  RegCloseKey(key);
}

void WriteSoundVolume(DWORD value) { WriteSettingDword(kSoundVolumeName, value); }
void WriteSoundBalance(DWORD value) { WriteSettingDword(kSoundBalanceName, value); }
void WriteMuteSound(DWORD value) { WriteSettingDword(kMuteSoundName, value); }
void WriteStretchPicture(DWORD value) { WriteSettingDword(kStretchPictureName, value); }

bool ReadStretchSetting() {
  if (!g_stretchRead) {
    // Set before the read, so a missing value or a failed open also counts as read: the default 1
    // then stays and the registry is not tried again.
    g_stretchRead = true;
    DWORD value = 1;
    ReadSettingDword(&value, kStretchPictureName);
    StretchSetting = value;
  }
  return StretchSetting != 0;
}

void StoreStretchSetting(bool flag) {
  // Marks the cache as read, so a later ReadStretchSetting returns this choice even if the
  // registry write fails.
  g_stretchRead = true;
  StretchSetting = flag ? 1 : 0;
  WriteStretchPicture(StretchSetting);
}

void ForgetStretchSetting() {
  g_stretchRead = false;
  StretchSetting = 1;
}

void ReadSoundSettings(SoundSettings* settings) {
  if (!settings) return;
  ReadSettingDword(&settings->volume, kSoundVolumeName);
  ReadSettingDword(&settings->balance, kSoundBalanceName);
  ReadSettingDword(&settings->mute, kMuteSoundName);
}
