/*
 * Turns the bytes of a stored scene document into a filled SceneDocument. LoadSceneDocument finds
 * the bytes among the program's resources and hands them to LoadSceneDocumentFrom, which turns
 * every failure into one kind of error and an empty document. Below it, ReadSceneDocument takes
 * the tag, slides, audio list and texture table in stored order, and ReadSlide picks a parameter
 * reader by effect kind. The readers share one buffer whose position moves with each read, so the
 * order of the calls is the file format.
 */
#include "document/SceneDocument.h"

#include <windows.h>

#include <iterator>
#include <new>
#include <utility>

#include "document/DocResManager.h"

namespace {

constexpr wchar_t kVersionTag[] = L"KVT v 3.0.0";
constexpr int kDocumentResourceId = 107;

// Smallest stored slide: three class headers, kind, name, background, three timing texts.
constexpr size_t kMinSlideBytes =
    3 * kMinClassHeaderBytes + 4 + kMinArchiveStringBytes + kMinEmbeddedFileBytes + 3 * kMinArchiveStringBytes;
// A lower bound for one entry: it must not exceed what the smallest valid track takes up, since
// stored counts are checked against it.
constexpr size_t kMinTrackBytes = kMinSectionHeaderBytes + kMinArchiveStringBytes + kMinEmbeddedFileBytes;
constexpr size_t kMinAquaFileBytes = kMinClassHeaderBytes + kMinEmbeddedFileBytes;

}  // namespace

Slide::Slide() = default;
// Being noexcept lets std::vector move the slides already read when it grows.
Slide::Slide(Slide&&) noexcept = default;
Slide& Slide::operator=(Slide&&) noexcept = default;
Slide::~Slide() = default;

SceneDocument::SceneDocument() = default;

SceneDocument::~SceneDocument() { Release(); }

// Can be called repeatedly, also on an empty document; the loaders call it before reading and
// again on failure. clear() alone would keep the vectors' capacity, hence shrink_to_fit.
void SceneDocument::Release() {
  slides.clear();
  slides.shrink_to_fit();
  slideCount = 0;
  audioFiles.clear();
  audioFiles.shrink_to_fit();
  textureTable.reset();
}

namespace lv {

// Takes the leading whole number and ignores the rest: " 12.7" gives 12, "-3s" gives -3, and empty
// text or text without leading digits gives 0.
int32_t ParseDecimalSeconds(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  // The negative side reaches one further than the positive. Because value is capped after each
  // digit, the 64-bit product cannot overflow.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > limit) value = limit;  // saturates; the remaining digits keep it there
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace lv

// Only parameter version 1 carries the file list; for others just the speed is read. The count is
// stored after the last file has been read.
void ReadAquaParams(ResourceBuffer& buffer, Slide& slide, int32_t paramVersion) {
  slide.speed = buffer.ReadInt32();
  if (paramVersion != 1) return;
  uint32_t count = buffer.ReadUInt32();
  buffer.RequireItems(count, kMinAquaFileBytes);
  for (uint32_t i = 0; i < count; ++i) {
    ReadClassHeader(buffer);
    slide.aquaFiles.emplace_back();
    buffer.ReadEmbeddedFile(slide.aquaFiles.back());
  }
  slide.aquaFileCount = count;
}

// Versions below 2 store two numbers only; the fields they lack get fixed defaults, so both forms
// fill the same members.
void ReadLakeParams(ResourceBuffer& buffer, Slide& slide, int32_t paramVersion) {
  slide.paramA = buffer.ReadInt32();
  slide.speed = buffer.ReadInt32();
  if (paramVersion >= 2) {
    slide.colors[0] = buffer.ReadUInt32();
    for (int i = 0; i < 6; ++i) slide.params[i] = buffer.ReadInt32();
    slide.modeParams[0] = buffer.ReadInt32();
    return;
  }
  static const int32_t kDefaults[6] = {31, 7, 58, 25, 100, 100};
  slide.colors[0] = 0x408000;
  for (int i = 0; i < 6; ++i) slide.params[i] = kDefaults[i];
  slide.modeParams[0] = 1;
}

// paramB is stored ahead of paramA; swapping the reads would swap the values.
void ReadFireParams(ResourceBuffer& buffer, Slide& slide) {
  slide.paramB = buffer.ReadInt32();
  slide.paramA = buffer.ReadInt32();
  slide.speed = buffer.ReadInt32();
}

// This kind stores no speed, so a fixed one is set.
void ReadRingsParams(ResourceBuffer& buffer, Slide& slide) {
  for (int i = 0; i < 9; ++i) slide.params[i] = buffer.ReadInt32();
  slide.speed = 50;
}

void ReadMatrixParams(ResourceBuffer& buffer, Slide& slide) {
  buffer.ReadTextureRef(slide.textureRefs[0]);
  for (int i = 0; i < 4; ++i) slide.params[i] = buffer.ReadInt32();
  slide.paramB = buffer.ReadInt32();
  slide.colors[0] = buffer.ReadUInt32();
  slide.colors[1] = buffer.ReadUInt32();
  slide.modeParams[0] = buffer.ReadInt32();
  slide.modeParams[1] = buffer.ReadInt32();
}

void ReadGlassBallParams(ResourceBuffer& buffer, Slide& slide) {
  for (int i = 0; i < 3; ++i) buffer.ReadTextureRef(slide.textureRefs[i]);
  for (int i = 0; i < 3; ++i) slide.params[i] = buffer.ReadInt32();
  for (int i = 0; i < 3; ++i) slide.extraFlags[i] = buffer.ReadInt32();
  slide.colors[0] = buffer.ReadUInt32();
  slide.colors[1] = buffer.ReadUInt32();
  slide.modeParams[0] = buffer.ReadInt32();
  slide.modeParams[1] = buffer.ReadInt32();
  buffer.ReadEmbeddedFile(slide.files[0]);
  slide.extraParams[0] = buffer.ReadInt32();
  slide.extraParams[1] = buffer.ReadInt32();
  slide.speed = 50;
}

// Of the three class headers, the first one's version is dropped, the second's selects the
// parameter layout and the third's selects the form of the object list. Returns false for an
// unknown effect kind and leaves the slide partly filled.
bool ReadSlide(ResourceBuffer& buffer, Slide& slide) {
  ReadClassHeader(buffer);
  slide.effectKind = buffer.ReadInt32();
  std::wstring text;
  buffer.ReadArchiveString(text);  // the slide name is not kept
  buffer.ReadEmbeddedFile(slide.background);
  const int32_t paramVersion = ReadClassHeader(buffer);
  const int32_t listKind = ReadClassHeader(buffer);
  buffer.ReadArchiveString(text);
  slide.fadeInSeconds = lv::ParseDecimalSeconds(text);
  buffer.ReadArchiveString(text);
  slide.fadeOutSeconds = lv::ParseDecimalSeconds(text);
  buffer.ReadArchiveString(text);
  slide.displaySeconds = lv::ParseDecimalSeconds(text);

  // Any other value means that no objects are read here, and the effect parameters follow
  // directly.
  if (listKind == 2) {
    ReadGuidObjectListForm(buffer, slide);
  } else if (listKind == 3) {
    ResourceStream stream(&buffer);
    ReadObjectList(stream, slide.objects);
  }

  // Kind 0 has no parameters. An unknown kind ends the read, because the start of the next slide
  // could not be found without knowing its layout.
  switch (slide.effectKind) {
    case 0: break;
    case 1: ReadAquaParams(buffer, slide, paramVersion); break;
    case 2: ReadLakeParams(buffer, slide, paramVersion); break;
    case 3: ReadFireParams(buffer, slide); break;
    case 4: ReadRingsParams(buffer, slide); break;
    case 5: ReadMatrixParams(buffer, slide); break;
    case 6: ReadGlassBallParams(buffer, slide); break;
    default: return false;
  }
  return true;
}

void ReadAudioList(ZQ_IOF_Virtual& stream, std::vector<std::unique_ptr<ZQ_AudioFile>>& list) {
  int32_t stored = 0;
  stream.ReadInt(stored);
  // A negative count turns into a huge one, -1 into 4294967295, and so meets the size check below
  // instead of passing as an empty list.
  uint32_t count = static_cast<uint32_t>(stored);
  stream.RequireItems(count, kMinTrackBytes);
  for (uint32_t i = 0; i < count; ++i) list.push_back(ZQ_AudioFile::Read(stream));
}

// On false or an exception the document keeps what was read so far; the caller has to release it.
bool ReadSceneDocument(ResourceBuffer& buffer, SceneDocument& document) {
  std::wstring tag;
  // Compared unit for unit: decoding stops at a NUL, so the stored count must match too.
  const uint32_t tagUnits = buffer.ReadArchiveString(tag);
  // The array size includes the terminating NUL, so the tag must be 11 units long.
  if (tagUnits != std::size(kVersionTag) - 1 || tag != kVersionTag) return false;
  const uint32_t version = static_cast<uint32_t>(ReadClassHeader(buffer));

  const uint32_t count = buffer.ReadUInt32();
  buffer.RequireItems(count, kMinSlideBytes);
  // Grown slide by slide, so memory follows the bytes actually read.
  for (uint32_t i = 0; i < count; ++i) {
    document.slides.emplace_back();
    // Updated before the slide is read, so the count matches the vector even when the read stops
    // midway.
    document.slideCount = static_cast<uint32_t>(document.slides.size());
    if (!ReadSlide(buffer, document.slides.back())) return false;
  }

  ResourceStream stream(&buffer);
  if (version > 1) {
    ReadAudioList(stream, document.audioFiles);
    // Runs once the whole list has been read, so a list that breaks off extracts nothing. Tracks
    // are numbered from 1.
    for (size_t i = 0; i < document.audioFiles.size(); ++i)
      document.audioFiles[i]->ExtractToTemp(static_cast<uint32_t>(i + 1));
  }

  // Made for every version, so a loaded document has a table even when none was stored.
  std::unique_ptr<ZQ_DocResManager> table(new ZQ_DocResManager());
  if (version > 2) {
    std::wstring className;
    int32_t sectionVersion = 0;
    // Read only to move past the header; neither value is used.
    ReadSectionHeader(stream, className, sectionVersion);
    table->Read(stream);
  }
  document.textureTable = std::move(table);
  // A borrowed pointer, set as the last step: the document owns the table.
  CurrentDocResManager = document.textureTable.get();
  return true;
}

// Drops the old content first, so a failed load leaves the document empty, not as it was before.
void LoadSceneDocumentFrom(const void* bytes, size_t size, SceneDocument& document) {
  document.Release();
  try {
    if (!bytes || size == 0) lv::ThrowMediaError();
    ResourceBuffer buffer(bytes, size);
    if (!ReadSceneDocument(buffer, document)) lv::ThrowMediaError();
  } catch (const lv::MediaError&) {
    document.Release();
    // Passes on the original error object unchanged.
    throw;
  } catch (...) {
    // Allocation failures and anything else a reader raises end the load the same way.
    document.Release();
    lv::ThrowMediaError();
  }
}

void LoadSceneDocument(SceneDocument& document) {
  document.Release();
  // A null name gives the module of the process's executable, even if this code runs inside a DLL.
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(self, MAKEINTRESOURCEW(kDocumentResourceId), L"DDS");
  if (!info) lv::ThrowMediaError();
  DWORD size = SizeofResource(self, info);
  if (size == 0) lv::ThrowMediaError();
  HGLOBAL loaded = LoadResource(self, info);
  if (!loaded) lv::ThrowMediaError();
  // The bytes belong to the loaded module and need no freeing.
  const void* bytes = LockResource(loaded);
  if (!bytes) lv::ThrowMediaError();
  LoadSceneDocumentFrom(bytes, size, document);
}
