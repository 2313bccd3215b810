/*
 * Turns a bare module name into a full path beside the running executable and maps that file as
 * data. The name check comes first and the folder lookup second; a failure in either returns null
 * before the probe counter moves, so the counter tells how often a load was really tried.
 */
#include "document/DataModule.h"

#include <vector>

namespace lv {

bool IsBareModuleName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

namespace {
std::wstring ExecutableFolder() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::wstring();
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }
    // A result that fills the buffer was cut short, so the size doubles from 260, and the last try
    // is made with 33280 characters.
    if (buf.size() >= 32768) return std::wstring();
    buf.resize(buf.size() * 2);
  }
}
}  // namespace

namespace {
unsigned g_probes = 0;
}  // namespace

unsigned DataModuleProbeCount() { return g_probes; }

HMODULE LoadDataModule(const std::wstring& name) {
  if (!IsBareModuleName(name)) return nullptr;
  const std::wstring folder = ExecutableFolder();
  if (folder.empty()) return nullptr;
  ++g_probes;
  const std::wstring path = folder + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

}  // namespace lv
