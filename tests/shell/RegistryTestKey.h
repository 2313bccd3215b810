#pragma once
// A private settings key for one test: HKCU\Software\Quillmere\Lumenvale Tests\<pid>-<n>\,
// made the process-wide key text while the test runs and deleted afterwards, so tests
// running side by side never see each other's values.
#include <windows.h>

#include <string>

#include "shell/Settings.h"

namespace shelltest {

class RegistryTestKey {
 public:
  RegistryTestKey() {
    static int counter = 0;
    path_ = L"Software\\Quillmere\\Lumenvale Tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"\\";
    previous_ = SettingsKeyText();
    RegDeleteTreeW(HKEY_CURRENT_USER, Subkey().c_str());
    SetSettingsKeyText(path_.c_str());
  }
  ~RegistryTestKey() {
    SetSettingsKeyText(previous_.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Subkey().c_str());
  }
  RegistryTestKey(const RegistryTestKey&) = delete;
  RegistryTestKey& operator=(const RegistryTestKey&) = delete;

  // With the final backslash, as the shell keeps it.
  const std::wstring& Path() const { return path_; }
  std::wstring Subkey() const { return path_.substr(0, path_.size() - 1); }

  bool Exists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Subkey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Raw store of any type under the key (or a subkey of it).
  void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size, const std::wstring& sub = L"") const {
    HKEY key = nullptr;
    const std::wstring where = sub.empty() ? Subkey() : path_ + sub;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, where.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  void SetDword(const wchar_t* name, DWORD value, const std::wstring& sub = L"") const {
    SetRaw(name, REG_DWORD, &value, sizeof(value), sub);
  }
  // Type and bytes of a stored value; false when missing.
  bool GetRaw(const wchar_t* name, DWORD* type, std::string* bytes, const std::wstring& sub = L"") const {
    HKEY key = nullptr;
    const std::wstring where = sub.empty() ? Subkey() : path_ + sub;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, where.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE data[256];
    DWORD size = sizeof(data);
    const LONG r = RegQueryValueExW(key, name, nullptr, type, data, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return false;
    bytes->assign(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool GetDword(const wchar_t* name, DWORD* value, const std::wstring& sub = L"") const {
    DWORD type = 0;
    std::string bytes;
    if (!GetRaw(name, &type, &bytes, sub) || type != REG_DWORD || bytes.size() != 4) return false;
    memcpy(value, bytes.data(), 4);
    return true;
  }

 private:
  std::wstring path_;
  std::wstring previous_;
};

}  // namespace shelltest
