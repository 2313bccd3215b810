#pragma once
// The user's settings: REG_DWORD values under HKEY_CURRENT_USER\<settings key>.
// Every routine opens the key with RegCreateKeyExW (KEY_ALL_ACCESS), so the first
// write creates it, and closes it again. Registry failures are silent.
#include <windows.h>

// "Software\Quillmere\Lumenvale Maker\Screensaver\" (with the final backslash).
extern const wchar_t kSettingsKey[];

// The stored value names carry a double quote at each end.
extern const wchar_t kSoundVolumeName[];     // "\"SoundVolume\""
extern const wchar_t kSoundBalanceName[];    // "\"SoundBalance\""
extern const wchar_t kMuteSoundName[];       // "\"MuteSound\""
extern const wchar_t kStretchPictureName[];  // "\"StretchPicture\""

// The process-wide key text that the single-value routines below use. It starts as
// kSettingsKey; the application object copies its key here at construction (tests
// point it at a private key).
void SetSettingsKeyText(const wchar_t* key);
const wchar_t* SettingsKeyText();

// Opens (creating) HKCU\SettingsKeyText() with KEY_ALL_ACCESS; null on failure.
HKEY OpenSettingsKey();

// Reads a REG_DWORD of exactly 4 bytes into *value. A missing value, a value of another
// type or size, or a key that cannot be opened leaves *value as it was.
void ReadSettingDword(DWORD* value, const wchar_t* name);
// The same on an open key (the per-screen values use it on their subkeys).
void ReadKeyDword(HKEY key, const wchar_t* name, DWORD* value);
// REG_DWORD store on an open key; failures are ignored.
void WriteKeyDword(HKEY key, const wchar_t* name, DWORD value);

void WriteSoundVolume(DWORD value);
void WriteSoundBalance(DWORD value);
void WriteMuteSound(DWORD value);
void WriteStretchPicture(DWORD value);

// Cached "StretchPicture" (default 1); read from the registry on the first
// ReadStretchSetting of the process only.
extern DWORD StretchSetting;
// StretchSetting != 0; the first call in the process reads the registry value.
bool ReadStretchSetting();
// StretchSetting = flag, then WriteStretchPicture.
void StoreStretchSetting(bool flag);
// Tests only: the next ReadStretchSetting reads the registry again.
void ForgetStretchSetting();

// Sound values: the runner's process-wide copy (read before each track) and, apart
// from it, the sound dialog's own copy. Defaults 100, 50, 0.
struct SoundSettings {
  DWORD volume = 100;
  DWORD balance = 50;
  DWORD mute = 0;
};
extern SoundSettings RunnerSoundSettings;
// Reads "SoundVolume", "SoundBalance" and "MuteSound" into *settings (missing values
// keep what is there).
void ReadSoundSettings(SoundSettings* settings);
