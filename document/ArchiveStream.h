#pragma once
// Reading the scene document: the cursor over its bytes, the stream through which stored
// objects read their own fields, and the document's encodings of strings, files and lists.
// The document has no framing, so every read checks its bytes against what remains and a
// failure ends the whole load with the media error.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace lv {

// The shell's code for "media failed to load".
constexpr long kMediaError = static_cast<long>(0x8200000bUL);

// Raised by every failed read of the document; the shell records hr as the pending error.
class MediaError : public std::exception {
 public:
  explicit MediaError(long code = kMediaError) : hr(code) {}
  const char* what() const noexcept override;
  long hr;
};

[[noreturn]] void ThrowMediaError();

}  // namespace lv

struct TextureInfo;  // document/ResourceManager.h

// A file carried inside the document: name, owned bytes (null when size is 0), size.
struct EmbeddedFile {
  std::wstring fileName;
  std::unique_ptr<uint8_t[]> data;
  uint32_t size = 0;

  EmbeddedFile() = default;
  // Copies make a fresh copy of the bytes.
  EmbeddedFile(const EmbeddedFile& other);
  EmbeddedFile(EmbeddedFile&& other) noexcept;
  EmbeddedFile& operator=(const EmbeddedFile& other);
  EmbeddedFile& operator=(EmbeddedFile&& other) noexcept;
  ~EmbeddedFile();

  // A different path frees the bytes and becomes the file name; an equal one changes nothing.
  void ReplacePath(const std::wstring& path);

  // Replaces the bytes with a copy of count bytes (none for 0).
  void SetBytes(const void* bytes, uint32_t count);
  void FreeBytes();

  // Texture for this file through CurrentResourceManager: bytes, else the named file,
  // else (empty name or "[blank]") "DDS" 5 of "tarnvel.dll". Defined with the cache.
  void Resolve(TextureInfo& out) const;
};

// A picture source: embedded bytes and/or a file name, or a resource of a module.
struct TextureRef : EmbeddedFile {
  int32_t resId = 0;
  std::wstring moduleName;

  TextureRef() = default;
  TextureRef(int32_t id, std::wstring module);
};

// Key of the document's texture table. Its ordering lives with the texture table.
struct ResourceKey {
  std::wstring name;
  int64_t number = 0;
};

// Text after the last backslash, or the whole path when it has none.
std::wstring GetFileBaseName(const std::wstring& path);

// Smallest stored size of each compound value, for checking counts before allocating.
constexpr size_t kMinArchiveStringBytes = 4;
constexpr size_t kMinEmbeddedFileBytes = 4 + kMinArchiveStringBytes;
constexpr size_t kMinTextureRefBytes = 4 + kMinArchiveStringBytes + kMinEmbeddedFileBytes;
constexpr size_t kMinResourceKeyBytes = kMinArchiveStringBytes + 8;
constexpr size_t kMinClassHeaderBytes = 4 + 4;
constexpr size_t kMinSectionHeaderBytes = kMinArchiveStringBytes + 4;

// Read position over one document held in memory (not owned).
struct ResourceBuffer {
  const uint8_t* data = nullptr;
  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;

  ResourceBuffer() = default;
  ResourceBuffer(const void* bytes, size_t size);

  size_t Remaining() const { return static_cast<size_t>(end - cursor); }
  size_t Offset() const { return static_cast<size_t>(cursor - data); }

  // Media error unless n bytes remain.
  void Require(size_t n) const;
  // Media error unless count items of at least minItemBytes each can fit in what remains.
  void RequireItems(uint32_t count, size_t minItemBytes) const;
  // The next n bytes (checked); the cursor moves past them.
  const uint8_t* Take(size_t n);

  uint8_t ReadUInt8();
  bool ReadBool();
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  int64_t ReadInt64();
  float ReadFloat();

  // ArchiveString: three ignored marker bytes, a 1, 1+2 or 1+2+4 byte length, the units;
  // the text ends at the first NUL unit, the cursor moves past all of them. Returns the
  // stored unit count.
  uint32_t ReadArchiveString(std::wstring& out);
  std::wstring ReadArchiveString();
  // CountedString: uint32 n, then n units.
  void ReadCountedString(std::wstring& out);
  void SkipCountedString();
  // Fill records that hold no bytes yet.
  void ReadEmbeddedFile(EmbeddedFile& out);
  void ReadTextureRef(TextureRef& out);
  void ReadResourceKey(ResourceKey& out);
};

class ZQ_IOF_Virtual {
 public:
  virtual ~ZQ_IOF_Virtual();

  // The saver only reads: every write operation does nothing.
  virtual void WriteTextureRef(const TextureRef&) {}
  virtual void WriteEmbeddedFile(const EmbeddedFile&) {}
  virtual void WriteString(const std::wstring&) {}
  virtual void WriteInt64(int64_t) {}
  virtual void WriteFloat(float) {}
  virtual void WriteInt(int32_t) {}
  virtual void WriteUInt(uint32_t) {}
  virtual void WriteChar(char) {}
  virtual void WriteBool(bool) {}
  virtual void WriteDword(uint32_t) {}

  virtual void ReadTextureRef(TextureRef& out) = 0;
  virtual void ReadEmbeddedFile(EmbeddedFile& out) = 0;
  virtual void ReadString(std::wstring& out) = 0;
  virtual void ReadInt64(int64_t& out) = 0;
  virtual void ReadFloat(float& out) = 0;
  virtual void ReadInt(int32_t& out) = 0;
  virtual void ReadUInt(uint32_t& out) = 0;
  virtual void ReadChar(char& out) = 0;
  virtual void ReadBool(bool& out) = 0;
  virtual void ReadDword(uint32_t& out) = 0;

  // Bytes left to read, so counts can be checked before allocating; SIZE_MAX when unknown.
  virtual size_t BytesLeft() const;

  // Media error unless count items of at least minItemBytes each can fit in BytesLeft().
  void RequireItems(uint32_t count, size_t minItemBytes) const;
};

template <class Buffer>
class ZQ_IOF_R;

// The stream over a ResourceBuffer; reads and direct buffer reads share its cursor.
template <>
class ZQ_IOF_R<ResourceBuffer> final : public ZQ_IOF_Virtual {
 public:
  explicit ZQ_IOF_R(ResourceBuffer* buffer) : buffer_(buffer) {}

  void ReadTextureRef(TextureRef& out) override;
  void ReadEmbeddedFile(EmbeddedFile& out) override;
  void ReadString(std::wstring& out) override;
  void ReadInt64(int64_t& out) override;
  void ReadFloat(float& out) override;
  void ReadInt(int32_t& out) override;
  void ReadUInt(uint32_t& out) override;
  void ReadChar(char& out) override;
  void ReadBool(bool& out) override;
  void ReadDword(uint32_t& out) override;
  size_t BytesLeft() const override;

  ResourceBuffer* Buffer() const { return buffer_; }

 private:
  ResourceBuffer* buffer_;
};

using ResourceStream = ZQ_IOF_R<ResourceBuffer>;

// Base of every stored object.
class ZQ_IOF_Item {
 public:
  virtual ~ZQ_IOF_Item();
  // Writes the class tag, version and fields in the order the reader reads them.
  virtual void WriteTo(ZQ_IOF_Virtual& stream) = 0;
};

// ClassHeader: the tag's units are skipped unread; returns the version.
int32_t ReadClassHeader(ResourceBuffer& buffer);
// SectionHeader: ArchiveString class name, then int32 version.
void ReadSectionHeader(ResourceBuffer& buffer, std::wstring& className, int32_t& version);
void ReadSectionHeader(ZQ_IOF_Virtual& stream, std::wstring& className, int32_t& version);

TextureRef ReadStreamTextureRef(ZQ_IOF_Virtual& stream);
// uint32 count, then count TextureRefs appended in order.
void ReadStreamTextureRefList(ZQ_IOF_Virtual& stream, std::vector<TextureRef>& list);
// uint32 count, then count floats appended in order; the two read the same bytes.
void ReadStreamFloatList(ZQ_IOF_Virtual& stream, std::vector<float>& list);
void ReadFloatList(ResourceBuffer& buffer, std::vector<float>& list);
// Three floats x, y, z (a D3DXVECTOR3 converts to float*).
void ReadVector3(ResourceBuffer& buffer, float* xyz);
// ArchiveString name, then int64 number.
void ReadResourceKey(ZQ_IOF_Virtual& stream, ResourceKey& key);
