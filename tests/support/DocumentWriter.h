#pragma once
// Builds scene documents byte by byte from the stored encodings: test fixtures and the
// embedded default scene. Plain C++17 with no platform headers, so a host tool can use it.
// All values are written little-endian whatever the host.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lvdoc {

using Bytes = std::vector<uint8_t>;

// Class tags the stored document carries.
extern const char16_t kDocumentTag[];   // document header
extern const char16_t kSlideTag[];      // slide header
extern const char16_t kParamsTag[];     // slide header whose version is the parameter version
extern const char16_t kListTag[];       // slide header whose version is the list kind
extern const char16_t kVersionTag[];    // "KVT v 3.0.0"

// Header form of an ArchiveString: Shortest picks 4, 6 or 10 bytes by length; the others
// force a form (a length the form cannot hold is written truncated, for damaged data).
enum class LengthForm { Shortest, Byte, Word, Dword };

// A length or count field that was written, for tests that damage them.
struct FieldMark {
  size_t offset;
  size_t size;  // 1, 2 or 4
};

class ByteWriter {
 public:
  ByteWriter& U8(uint8_t v);
  ByteWriter& Bool(bool v);
  ByteWriter& I16(int16_t v);
  ByteWriter& U16(uint16_t v);
  ByteWriter& I32(int32_t v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& I64(int64_t v);
  ByteWriter& F32(float v);
  ByteWriter& Raw(const void* bytes, size_t n);
  ByteWriter& Raw(const Bytes& bytes);

  // A uint32 count or length (marked).
  ByteWriter& Count(uint32_t n);
  // ArchiveString: FF FE FF, the length, the UTF-16 units.
  ByteWriter& ArchiveString(const std::u16string& text, LengthForm form = LengthForm::Shortest);
  // Only the header of an ArchiveString of n units (the units are the caller's).
  ByteWriter& ArchiveStringHeader(uint32_t n, LengthForm form = LengthForm::Shortest);
  // CountedString: uint32 n, then n units.
  ByteWriter& CountedString(const std::u16string& text);
  // ClassHeader: CountedString tag, int32 version.
  ByteWriter& ClassHeader(const std::u16string& tag, int32_t version);
  // SectionHeader: ArchiveString class name, int32 version.
  ByteWriter& SectionHeader(const std::u16string& className, int32_t version);
  ByteWriter& Units(const std::u16string& text);

  const Bytes& Data() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  const std::vector<FieldMark>& Marks() const { return marks_; }

 private:
  void Mark(size_t size);
  Bytes bytes_;
  std::vector<FieldMark> marks_;
};

// A file carried in the document.
struct StoredFile {
  std::u16string fileName;
  Bytes bytes;
};

// A picture source: resource id and module, then the embedded file.
struct StoredTextureRef {
  int32_t resId = 0;
  std::u16string moduleName;
  StoredFile file;
};

// EmbeddedFile: uint32 size, the bytes, ArchiveString file name.
void WriteEmbeddedFile(ByteWriter& out, const StoredFile& file);
// TextureRef: int32 resId, ArchiveString module, then the EmbeddedFile.
void WriteTextureRef(ByteWriter& out, const StoredTextureRef& ref);
void WriteTextureRefList(ByteWriter& out, const std::vector<StoredTextureRef>& refs);
void WriteFloatList(ByteWriter& out, const std::vector<float>& values);
void WriteResourceKey(ByteWriter& out, const std::u16string& name, int64_t number);
void WriteVector3(ByteWriter& out, float x, float y, float z);

// One entry of a class-name object list: SectionHeader (className, version), then the
// class's fields, written by body (description writers live beside their classes' tests).
struct StoredObject {
  std::u16string className;
  int32_t version = 1;
  std::function<void(ByteWriter&)> body;
};
StoredObject RawObject(const std::u16string& className, int32_t version, const Bytes& body);

void WriteObject(ByteWriter& out, const StoredObject& object);
// uint32 count, then the entries.
void WriteObjectList(ByteWriter& out, const std::vector<StoredObject>& objects);

// Every effect parameter slot a stored slide can carry; which ones are written depends on
// the effect kind (and, for Aqua and Lake, on the parameter version).
struct EffectParams {
  int32_t speed = 50;  // Aqua, Lake, Fire
  int32_t paramA = 0;  // Lake, Fire
  int32_t paramB = 0;  // Fire, Matrix
  int32_t params[9] = {};
  uint32_t colors[2] = {};
  int32_t modeParams[2] = {};
  int32_t extraFlags[3] = {};
  int32_t extraParams[2] = {};
  StoredTextureRef textureRefs[3];  // Matrix: 0; GlassBall: 0-2
  StoredFile file;                  // GlassBall
  std::vector<StoredFile> aquaFiles;  // Aqua with parameter version 1, each after a ClassHeader
  std::u16string aquaFileTag = u"";
  int32_t aquaFileVersion = 1;
};
// The stored parameters of an effect kind; nothing for None and for kinds outside 0-6.
void WriteEffectParams(ByteWriter& out, int32_t effectKind, int32_t paramVersion, const EffectParams& params);

struct StoredSlide {
  std::u16string headerTag = kSlideTag;
  int32_t headerVersion = 1;
  int32_t effectKind = 0;
  std::u16string name = u"slide";
  StoredFile background;
  std::u16string paramsTag = kParamsTag;
  int32_t paramVersion = 2;
  std::u16string listTag = kListTag;
  int32_t listKind = 3;  // 3: class-name form from objects; 2: GUID form from objectList (empty without one)
  std::u16string fadeIn = u"2";
  std::u16string fadeOut = u"2";
  std::u16string display = u"10";
  std::vector<StoredObject> objects;
  // When set, written in place of the class-name list (the GUID form, or damaged lists).
  std::function<void(ByteWriter&)> objectList;
  EffectParams effect;
};
void WriteSlide(ByteWriter& out, const StoredSlide& slide);

struct StoredTrack {
  std::u16string className = u"ZQ_AudioFile";
  int32_t version = 1;
  std::u16string name;
  StoredFile file;
};
void WriteTrack(ByteWriter& out, const StoredTrack& track);
// uint32 count, then the tracks.
void WriteAudioList(ByteWriter& out, const std::vector<StoredTrack>& tracks);

struct StoredTextureSet {
  std::u16string keyName;
  int64_t keyNumber = 0;
  std::vector<StoredTextureRef> refs;
};
struct StoredFrameTimes {
  std::u16string keyName;
  int64_t keyNumber = 0;
  std::vector<float> times;
};
// The texture table after its SectionHeader: the sets, then the frame-time lists.
void WriteTextureTable(ByteWriter& out, const std::vector<StoredTextureSet>& sets,
                       const std::vector<StoredFrameTimes>& frameTimes);

struct StoredDocument {
  std::u16string versionTag = kVersionTag;
  std::u16string headerTag = kDocumentTag;
  int32_t version = 3;
  std::vector<StoredSlide> slides;
  // Written when version > 1.
  std::vector<StoredTrack> tracks;
  // Written when version > 2.
  std::u16string tableClassName = u"ZQ_DocResManager";
  int32_t tableVersion = 1;
  std::vector<StoredTextureSet> textureSets;
  std::vector<StoredFrameTimes> frameTimes;
  // Bytes after the last item (a reader ignores them).
  Bytes trailing;
};
void WriteDocument(ByteWriter& out, const StoredDocument& document);
Bytes WriteDocument(const StoredDocument& document);

// UTF-16 from ASCII or UTF-8 text (tests and tools write names this way).
std::u16string Utf16(const std::string& text);

}  // namespace lvdoc
