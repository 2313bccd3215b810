#pragma once
// One sound track of the scene document: its name and the sound file carried inside the
// document; once written out to disk it keeps only the path it plays from.
#include "document/ArchiveStream.h"

#include <cstdint>
#include <memory>
#include <string>

class ZQ_AudioFile : public ZQ_IOF_Item {
 public:
  ZQ_AudioFile();
  ~ZQ_AudioFile() override;

  void WriteTo(ZQ_IOF_Virtual& stream) override;

  // One stored track: SectionHeader (ignored), name, embedded file.
  static std::unique_ptr<ZQ_AudioFile> Read(ZQ_IOF_Virtual& stream);

  // Makes the track playable from a path: a stored local absolute path to an existing
  // regular file is used in place; otherwise the bytes are written into the temporary
  // folder under the stored base name, or under "track<trackNumber>.mp3" when that name
  // is not a safe plain file name. The bytes are freed either way (kept only when the
  // temporary folder is unknown).
  void ExtractToTemp(uint32_t trackNumber = 0);

  std::wstring name;
  EmbeddedFile file;
};

namespace lv {

// The text after the last '\\', '/' or ':'.
std::wstring TrackBaseName(const std::wstring& path);
// True for a name that is a plain file in a folder: not empty, ".", "..", a device name
// (CON, NUL, COM1, ... with any extension), no control characters or <>:"|?*\/, and not
// ending in a dot or a space.
bool IsSafeTrackFileName(const std::wstring& name);
// A drive-letter path ("C:\..." or "C:/...") that names an existing regular file.
bool IsLocalExistingFile(const std::wstring& path);

}  // namespace lv
