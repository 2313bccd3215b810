// Sound tracks read from the document and written out into the temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/AudioFile.h"
#include "support/DocumentWriter.h"

namespace {

// Checks how a track is read from a byte stream and how ExtractToTemp swaps embedded bytes for a
// file on disk whose path becomes the track's file name. The extraction tests build a track in
// memory, extract it under a number, then compare the file name, the byte buffer and the content
// on disk. They use real files in the temporary and working folders, so several tests delete the
// target first; a leftover from an earlier run could otherwise decide the result.
std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // On success n leaves out the terminating null. When the call fails n is 0 and the path stays
  // empty, which is why back() is guarded by the empty() check.
  std::wstring path(buffer, n);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// Gives a marker text for a file that can't be opened, so a missing file and an empty one compare
// differently. Inside this namespace the name hides the Win32 function.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream closes on return, so the bytes can be read back right
// after the call.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The fixed name "track" matters to the fallback rows below, which expect it in the name of the
// written file.
ZQ_AudioFile Track(const std::wstring& storedName, const std::string& bytes) {
  ZQ_AudioFile track;
  track.name = L"track";
  track.file.fileName = storedName;
  track.file.SetBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return track;
}

TEST(AudioFileRead, NameThenEmbeddedFile) {
  lvdoc::ByteWriter w;
  lvdoc::StoredTrack stored;
  stored.className = u"anything";
  stored.version = 9;
  stored.name = u"theme";
  stored.file = lvdoc::StoredFile{u"C:\\music\\theme.mp3", {1, 2, 3}};
  lvdoc::WriteTrack(w, stored);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  ResourceStream stream(&buffer);
  std::unique_ptr<ZQ_AudioFile> track = ZQ_AudioFile::Read(stream);
  EXPECT_EQ(track->name, L"theme");
  EXPECT_EQ(track->file.fileName, L"C:\\music\\theme.mp3");
  EXPECT_EQ(track->file.size, 3u);
  // Nothing may be left over: tracks stored one after another can only be read if each read stops
  // exactly at its own end.
  EXPECT_EQ(buffer.Remaining(), 0u);
}

TEST(AudioFileExtract, ExistingLocalPathPlaysInPlace) {
  const std::wstring folder = TempFolder() + L"lv_source\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring source = folder + L"lv_inplace.mp3";
  WriteFile(source, "original");
  DeleteFileW((TempFolder() + L"lv_inplace.mp3").c_str());

  // The embedded bytes differ from those on disk, so overwriting the source would show in the
  // final read.
  ZQ_AudioFile track = Track(source, "embedded");
  track.ExtractToTemp(1);
  EXPECT_EQ(track.file.fileName, source);
  // The embedded copy is dropped even though nothing was written, since the path on disk now
  // serves for playback.
  EXPECT_EQ(track.file.data, nullptr);
  EXPECT_EQ(track.file.size, 0u);
  EXPECT_EQ(ReadFile(source), "original");
  EXPECT_FALSE(Exists(TempFolder() + L"lv_inplace.mp3"));
}

TEST(AudioFileExtract, NamesLandInsideTheTempFolder) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* written;  // null: the track's own safe name
  } cases[] = {
      {L"C:\\nowhere\\dir/lv_a1.mp3", L"lv_a1.mp3"},
      {L"C:\\nowhere\\lv_b1.mp3", L"lv_b1.mp3"},
      {L"rel/dir/lv_c1.mp3", L"lv_c1.mp3"},
      {L"../../lv_x1.mp3", L"lv_x1.mp3"},
      {L"..\\..\\lv_x2.mp3", L"lv_x2.mp3"},
      {L"C:lv_evil1.mp3", L"lv_evil1.mp3"},
      {L"a:lv_stream1", L"lv_stream1"},
      {L"\\\\server\\share\\lv_unc1.mp3", L"lv_unc1.mp3"},
      {L"\\\\?\\C:\\nowhere\\lv_dev1.mp3", L"lv_dev1.mp3"},
      {L"lv_plain1.mp3", L"lv_plain1.mp3"},
      {L"COM10.mp3", L"COM10.mp3"},
      {L"NUL", nullptr},
      {L"con.mp3", nullptr},
      {L"C:\\x\\COM1.txt", nullptr},
      {L"LPT9", nullptr},
      {L"dir\\AUX .mp3", nullptr},
      {L"CONOUT$", nullptr},
      {L"", nullptr},
      {L".", nullptr},
      {L"..", nullptr},
      {L"dir\\..", nullptr},
      {L"C:\\x\\", nullptr},
      {L"bad?.mp3", nullptr},
      {L"bad*.mp3", nullptr},
      {L"a<b.mp3", nullptr},
      {L"a>b.mp3", nullptr},
      {L"a|b.mp3", nullptr},
      {L"a\"b.mp3", nullptr},
      {L"ctl\x01.mp3", nullptr},
      {L"trail.", nullptr},
      {L"trail ", nullptr},
  };
  const std::wstring temp = TempFolder();
  uint32_t number = 100;
  for (const Case& c : cases) {
    // The number counts rows, not fallbacks. The first eleven rows keep their own base name under
    // 100 to 110, so "NUL" is row twelve and is expected as track111.mp3.
    const std::wstring expected = temp + (c.written ? std::wstring(c.written) : L"track" + std::to_wstring(number) + L".mp3");
    DeleteFileW(expected.c_str());
    // Each row has its own bytes, so a file left by another row can't satisfy the comparison.
    const std::string bytes = "bytes of track " + std::to_string(number);
    ZQ_AudioFile track = Track(c.stored, bytes);
    track.ExtractToTemp(number);
    EXPECT_EQ(track.file.fileName, expected) << std::string(c.stored, c.stored + wcslen(c.stored));
    EXPECT_EQ(track.file.data, nullptr);
    EXPECT_EQ(ReadFile(expected), bytes);
    // The search starts behind the folder prefix, which itself holds separators and a drive colon.
    // A colon in the rest would name a drive or an alternate data stream.
    EXPECT_EQ(track.file.fileName.find_first_of(L"\\/:", temp.size()), std::wstring::npos);
    ++number;
  }
}

TEST(AudioFileExtract, RelativeOrDevicePathsOfExistingFilesAreWrittenOut) {
  const std::wstring source = TempFolder() + L"lv_source_dev.mp3";
  WriteFile(source, "original");
  DeleteFileW((TempFolder() + L"lv_rel_exists.mp3").c_str());
  WriteFile(L"lv_rel_exists.mp3", "relative original");

  ZQ_AudioFile device = Track(L"\\\\?\\" + source, "through a device path");
  device.ExtractToTemp(1);
  EXPECT_EQ(device.file.fileName, source);  // written to temp\<base name>, which is source itself
  EXPECT_EQ(ReadFile(source), "through a device path");

  ZQ_AudioFile relative = Track(L"lv_rel_exists.mp3", "embedded");
  // A file of this name exists in the working folder, yet the track must end up with a full path
  // in the temporary folder and its own embedded bytes.
  relative.ExtractToTemp(2);
  EXPECT_EQ(relative.file.fileName, TempFolder() + L"lv_rel_exists.mp3");
  EXPECT_EQ(ReadFile(TempFolder() + L"lv_rel_exists.mp3"), "embedded");
  DeleteFileW(L"lv_rel_exists.mp3");
}

TEST(AudioFileExtract, SameBaseNameLaterWriteWins) {
  // Both paths shrink to the same base name. The numbers 1 and 2 don't keep them apart, because a
  // number only enters the fallback name.
  ZQ_AudioFile first = Track(L"C:\\one\\lv_same.mp3", "first");
  ZQ_AudioFile second = Track(L"D:\\two\\lv_same.mp3", "second");
  first.ExtractToTemp(1);
  second.ExtractToTemp(2);
  EXPECT_EQ(first.file.fileName, TempFolder() + L"lv_same.mp3");
  EXPECT_EQ(second.file.fileName, first.file.fileName);
  EXPECT_EQ(ReadFile(first.file.fileName), "second");
}

TEST(AudioFileExtract, NoBytesNothingHappens) {
  ZQ_AudioFile track;
  track.file.fileName = L"C:\\music\\lv_none.mp3";
  track.ExtractToTemp(1);
  EXPECT_EQ(track.file.fileName, L"C:\\music\\lv_none.mp3");
  EXPECT_FALSE(Exists(TempFolder() + L"lv_none.mp3"));
}

TEST(AudioFileExtract, UnknownTempFolderSkipsTheExtraction) {
  wchar_t tmp[32768], temp[32768];
  // A result of 0 means the variable was not set; the restore below then passes null, which
  // removes it again.
  DWORD hadTmp = GetEnvironmentVariableW(L"TMP", tmp, 32768);
  DWORD hadTemp = GetEnvironmentVariableW(L"TEMP", temp, 32768);
  // 303 characters, more than MAX_PATH (260), so the folder can't fit the usual buffer.
  const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
  SetEnvironmentVariableW(L"TMP", tooLong.c_str());
  SetEnvironmentVariableW(L"TEMP", tooLong.c_str());
  wchar_t probe[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, probe);
  ZQ_AudioFile track = Track(L"lv_skipped.mp3", "bytes");
  track.ExtractToTemp(1);
  SetEnvironmentVariableW(L"TMP", hadTmp ? tmp : nullptr);
  SetEnvironmentVariableW(L"TEMP", hadTemp ? temp : nullptr);
  // The skip leaves the test at once, so it has to come after both variables are restored. The
  // probe ran while they were still changed; a length from 1 to MAX_PATH means the call succeeded.
  if (n != 0 && n <= MAX_PATH) GTEST_SKIP() << "GetTempPathW does not fail here";
  EXPECT_EQ(track.file.fileName, L"lv_skipped.mp3");
  EXPECT_EQ(track.file.size, 5u);
}

}  // namespace
