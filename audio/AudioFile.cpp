/*
 * Stores and loads a sound track, then makes its embedded bytes playable from a path. Read takes
 * the fields in the order WriteTo puts them. ExtractToTemp works on a loaded track: the path
 * checks decide whether the stored path is used in place, and otherwise whether its base name may
 * name the file written to the temporary folder.
 */
#include "audio/AudioFile.h"

#include <windows.h>

#include <cwctype>

ZQ_AudioFile::ZQ_AudioFile() = default;
ZQ_AudioFile::~ZQ_AudioFile() = default;

void ZQ_AudioFile::WriteTo(ZQ_IOF_Virtual& stream) {
  stream.WriteString(L"ZQ_AudioFile");
  stream.WriteInt(1);
  stream.WriteString(name);
  stream.WriteEmbeddedFile(file);
}

std::unique_ptr<ZQ_AudioFile> ZQ_AudioFile::Read(ZQ_IOF_Virtual& stream) {
  std::wstring classTag;
  int32_t version = 0;
  ReadSectionHeader(stream, classTag, version);
  std::unique_ptr<ZQ_AudioFile> track(new ZQ_AudioFile());
  stream.ReadString(track->name);
  stream.ReadEmbeddedFile(track->file);
  return track;
}

namespace lv {

std::wstring TrackBaseName(const std::wstring& path) {
  // "C:song.mp3" gives "song.mp3", and a path ending in a separator gives an empty string, which
  // IsSafeTrackFileName refuses.
  size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

namespace {
bool IsDeviceName(const std::wstring& name) {
  // The device part is the text before the first dot, with trailing blanks dropped.
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const wchar_t* device : kDevices) {
    if (stem == device) return true;
  }
  // "com1.mp3" is caught with the stem COM1, while COM10 has five characters and passes.
  if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0)) {
    wchar_t d = stem[3];
    return (d >= L'0' && d <= L'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
  }
  return false;
}
}  // namespace

bool IsSafeTrackFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::wstring(L"<>:\"|?*\\/").find(c) != std::wstring::npos) return false;
  }
  // Windows drops trailing dots and spaces, so the file created would not have the name checked
  // here.
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsDeviceName(name);
}

bool IsLocalExistingFile(const std::wstring& path) {
  if (path.size() < 4) return false;
  wchar_t drive = path[0];
  bool letter = (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
  if (!letter || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return false;
  // This comes before the file system is asked, so a name like C:\music\nul.mp3 never reaches
  // GetFileAttributesW.
  if (IsDeviceName(TrackBaseName(path))) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace lv

void ZQ_AudioFile::ExtractToTemp(uint32_t trackNumber) {
  if (!file.data || file.size == 0) return;
  if (lv::IsLocalExistingFile(file.fileName)) {
    file.FreeBytes();
    return;
  }
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small; the
  // bytes stay in memory in both cases.
  if (length == 0 || length > MAX_PATH) return;

  std::wstring baseName = lv::TrackBaseName(file.fileName);
  // With trackNumber 3, a stored D:\music\a?.mp3 becomes track3.mp3.
  if (!lv::IsSafeTrackFileName(baseName)) baseName = L"track" + std::to_wstring(trackNumber) + L".mp3";
  std::wstring path = std::wstring(folder, length);
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += baseName;

  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    const uint8_t* bytes = file.data.get();
    uint32_t left = file.size;
    while (left != 0) {
      DWORD written = 0;
      // WriteFile may take fewer bytes than asked, so the loop moves on by what was written;
      // stopping at zero keeps it from spinning forever.
      if (!WriteFile(out, bytes, left, &written, nullptr) || written == 0) break;
      bytes += written;
      left -= written;
    }
    CloseHandle(out);
  }
  // Also after a failed write: the track then plays nothing, silently.
  file.ReplacePath(path);
}
