/*
 * Decodes the scene document, held as one byte range in memory, into numbers, strings, embedded
 * files and lists. Reads on the buffer end in Take, which checks the remaining bytes, returns a
 * pointer into the document and moves the cursor, so values must be read in their stored order.
 * The stream class forwards to the same buffer, which lets both styles be mixed. List readers test
 * a stored count against the remaining bytes before looping. Text and file bytes are copied out,
 * and a failed check throws, leaving earlier outputs partly filled.
 */
#include "document/ArchiveStream.h"

#include <cstring>
#include <new>
#include <utility>

// DecodeUnits copies stored two-byte units straight into wstring storage, which is only right when
// wchar_t has that size.
static_assert(sizeof(wchar_t) == 2, "document strings are UTF-16");

namespace lv {

const char* MediaError::what() const noexcept { return "scene document failed to load"; }

void ThrowMediaError() { throw MediaError(kMediaError); }

}  // namespace lv

namespace {

// Bytes are copied exactly once, into storage that is not zeroed first.
std::unique_ptr<uint8_t[]> CopyBytes(const void* bytes, uint32_t count) {
  if (count == 0) return nullptr;
  // With nothrow, a failed allocation gives null and becomes the media error instead of
  // std::bad_alloc.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[count]);
  if (!copy) lv::ThrowMediaError();
  std::memcpy(copy.get(), bytes, count);
  return copy;
}

}  // namespace

// ---- EmbeddedFile ----

EmbeddedFile::EmbeddedFile(const EmbeddedFile& other)
    : fileName(other.fileName), data(CopyBytes(other.data.get(), other.data ? other.size : 0)),
      size(other.data ? other.size : 0) {}

EmbeddedFile::EmbeddedFile(EmbeddedFile&& other) noexcept
    : fileName(std::move(other.fileName)), data(std::move(other.data)), size(other.size) {
  // The moved-from data is already null, so its size must drop to 0 to match.
  other.size = 0;
}

EmbeddedFile& EmbeddedFile::operator=(const EmbeddedFile& other) {
  if (this == &other) return *this;
  // The old bytes go before the new ones are copied, so both are not held at once. If the copy
  // throws, this object is left with the new name and no bytes.
  FreeBytes();
  fileName = other.fileName;
  SetBytes(other.data.get(), other.data ? other.size : 0);
  return *this;
}

EmbeddedFile& EmbeddedFile::operator=(EmbeddedFile&& other) noexcept {
  if (this == &other) return *this;
  fileName = std::move(other.fileName);
  data = std::move(other.data);
  size = other.size;
  other.size = 0;
  return *this;
}

EmbeddedFile::~EmbeddedFile() = default;

void EmbeddedFile::ReplacePath(const std::wstring& path) {
  // The held bytes belong to the old name, so they survive only when the name stays the same.
  if (path == fileName) return;
  FreeBytes();
  fileName = path;
}

void EmbeddedFile::SetBytes(const void* bytes, uint32_t count) {
  // Copying before the old bytes are released means a failed allocation leaves data and size
  // unchanged.
  std::unique_ptr<uint8_t[]> copy = CopyBytes(bytes, count);
  data = std::move(copy);
  size = data ? count : 0;
}

void EmbeddedFile::FreeBytes() {
  data.reset();
  size = 0;
}

TextureRef::TextureRef(int32_t id, std::wstring module) : resId(id), moduleName(std::move(module)) {}

std::wstring GetFileBaseName(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  // "a\b.dds" gives "b.dds", and a path ending in a backslash gives an empty name. Forward slashes
  // do not split.
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// ---- ResourceBuffer ----

ResourceBuffer::ResourceBuffer(const void* bytes, size_t size)
    : data(static_cast<const uint8_t*>(bytes)), cursor(data), end(data + size) {}

void ResourceBuffer::Require(size_t n) const {
  // Comparing with the remaining count avoids forming cursor + n, which could pass the end of the
  // buffer or wrap.
  if (n > Remaining()) lv::ThrowMediaError();
}

void ResourceBuffer::RequireItems(uint32_t count, size_t minItemBytes) const {
  // Division keeps the product from overflowing on a 32-bit build.
  if (minItemBytes != 0 && count > Remaining() / minItemBytes) lv::ThrowMediaError();
}

const uint8_t* ResourceBuffer::Take(size_t n) {
  Require(n);
  const uint8_t* p = cursor;
  cursor += n;
  return p;
}

namespace {
template <class T>
T ReadLittleEndian(ResourceBuffer& buffer) {
  T value;
  // The cursor can stand at any address, so memcpy replaces a typed load that might be misaligned.
  // The bytes are taken in the host's order, which has to be little-endian.
  std::memcpy(&value, buffer.Take(sizeof(T)), sizeof(T));
  return value;
}

// The first n units of p up to a NUL, into out.
void DecodeUnits(const uint8_t* p, uint32_t n, std::wstring& out) {
  // A unit ends the text only when both of its bytes are zero. Stored units 'a', 'b', NUL, 'c'
  // give length 2, while the caller's cursor has already passed all four.
  uint32_t length = 0;
  while (length < n && (p[2 * length] | p[2 * length + 1]) != 0) ++length;
  out.resize(length);
  if (length != 0) std::memcpy(&out[0], p, 2 * static_cast<size_t>(length));
}

const uint8_t* TakeUnits(ResourceBuffer& buffer, uint32_t n) {
  // Halving the remaining bytes avoids doubling n first: where size_t has 32 bits, n = 0x80000000
  // would double to 0 and pass.
  if (n > buffer.Remaining() / 2) lv::ThrowMediaError();
  return buffer.Take(2 * static_cast<size_t>(n));
}
}  // namespace

uint8_t ResourceBuffer::ReadUInt8() { return *Take(1); }
bool ResourceBuffer::ReadBool() { return *Take(1) != 0; }
int16_t ResourceBuffer::ReadInt16() { return ReadLittleEndian<int16_t>(*this); }
uint16_t ResourceBuffer::ReadUInt16() { return ReadLittleEndian<uint16_t>(*this); }
int32_t ResourceBuffer::ReadInt32() { return ReadLittleEndian<int32_t>(*this); }
uint32_t ResourceBuffer::ReadUInt32() { return ReadLittleEndian<uint32_t>(*this); }
int64_t ResourceBuffer::ReadInt64() { return ReadLittleEndian<int64_t>(*this); }
float ResourceBuffer::ReadFloat() { return ReadLittleEndian<float>(*this); }

uint32_t ResourceBuffer::ReadArchiveString(std::wstring& out) {
  Take(3);  // marker bytes, never compared
  uint32_t n = ReadUInt8();
  // 0xFF and 0xFFFF are escapes to the next wider length. Bytes FF 2C 01 mean 300 units, so 600
  // bytes of text follow; a length of exactly 255 needs the two-byte form as well.
  if (n == 0xFF) {
    n = ReadUInt16();
    if (n == 0xFFFF) n = ReadUInt32();
  }
  DecodeUnits(TakeUnits(*this, n), n, out);
  return n;
}

std::wstring ResourceBuffer::ReadArchiveString() {
  std::wstring text;
  ReadArchiveString(text);
  return text;
}

void ResourceBuffer::ReadCountedString(std::wstring& out) {
  uint32_t n = ReadUInt32();
  DecodeUnits(TakeUnits(*this, n), n, out);
}

void ResourceBuffer::SkipCountedString() {
  uint32_t n = ReadUInt32();
  TakeUnits(*this, n);
}

void ResourceBuffer::ReadEmbeddedFile(EmbeddedFile& out) {
  uint32_t size = ReadUInt32();
  // This points into the document, so reading the name afterwards does not disturb it.
  const uint8_t* bytes = Take(size);
  std::wstring name;
  ReadArchiveString(name);
  // Name first: the bytes are copied only once everything of the record is known to fit.
  out.fileName = std::move(name);
  out.SetBytes(bytes, size);
}

void ResourceBuffer::ReadTextureRef(TextureRef& out) {
  out.resId = ReadInt32();
  ReadArchiveString(out.moduleName);
  ReadEmbeddedFile(out);
}

void ResourceBuffer::ReadResourceKey(ResourceKey& out) {
  ReadArchiveString(out.name);
  out.number = ReadInt64();
}

// ---- streams ----

ZQ_IOF_Virtual::~ZQ_IOF_Virtual() = default;

size_t ZQ_IOF_Virtual::BytesLeft() const { return SIZE_MAX; }

void ZQ_IOF_Virtual::RequireItems(uint32_t count, size_t minItemBytes) const {
  // The default BytesLeft of SIZE_MAX makes this check pass for small items on a 64-bit build, so
  // such a stream relies on its own reads to fail.
  if (minItemBytes != 0 && count > BytesLeft() / minItemBytes) lv::ThrowMediaError();
}

void ZQ_IOF_R<ResourceBuffer>::ReadTextureRef(TextureRef& out) { buffer_->ReadTextureRef(out); }
void ZQ_IOF_R<ResourceBuffer>::ReadEmbeddedFile(EmbeddedFile& out) { buffer_->ReadEmbeddedFile(out); }
void ZQ_IOF_R<ResourceBuffer>::ReadString(std::wstring& out) { buffer_->ReadArchiveString(out); }
void ZQ_IOF_R<ResourceBuffer>::ReadInt64(int64_t& out) { out = buffer_->ReadInt64(); }
void ZQ_IOF_R<ResourceBuffer>::ReadFloat(float& out) { out = buffer_->ReadFloat(); }
void ZQ_IOF_R<ResourceBuffer>::ReadInt(int32_t& out) { out = buffer_->ReadInt32(); }
void ZQ_IOF_R<ResourceBuffer>::ReadUInt(uint32_t& out) { out = buffer_->ReadUInt32(); }
void ZQ_IOF_R<ResourceBuffer>::ReadChar(char& out) { out = static_cast<char>(buffer_->ReadUInt8()); }
void ZQ_IOF_R<ResourceBuffer>::ReadBool(bool& out) { out = buffer_->ReadBool(); }
void ZQ_IOF_R<ResourceBuffer>::ReadDword(uint32_t& out) { out = buffer_->ReadUInt32(); }
size_t ZQ_IOF_R<ResourceBuffer>::BytesLeft() const { return buffer_->Remaining(); }

ZQ_IOF_Item::~ZQ_IOF_Item() = default;

// ---- helpers ----

int32_t ReadClassHeader(ResourceBuffer& buffer) {
  // The tag is still bounds-checked, and skipping it puts the cursor on the version.
  buffer.SkipCountedString();
  return buffer.ReadInt32();
}

void ReadSectionHeader(ResourceBuffer& buffer, std::wstring& className, int32_t& version) {
  buffer.ReadArchiveString(className);
  version = buffer.ReadInt32();
}

void ReadSectionHeader(ZQ_IOF_Virtual& stream, std::wstring& className, int32_t& version) {
  stream.ReadString(className);
  stream.ReadInt(version);
}

TextureRef ReadStreamTextureRef(ZQ_IOF_Virtual& stream) {
  TextureRef ref;
  stream.ReadTextureRef(ref);
  return ref;
}

void ReadStreamTextureRefList(ZQ_IOF_Virtual& stream, std::vector<TextureRef>& list) {
  int32_t stored = 0;
  stream.ReadInt(stored);
  // A negative count turns into a huge one, -1 into 4294967295, and so meets the same size check.
  // At 16 bytes per reference, 100 remaining bytes allow at most 6.
  uint32_t count = static_cast<uint32_t>(stored);
  stream.RequireItems(count, kMinTextureRefBytes);
  // No reserve: a reference is several times larger in memory than its smallest stored
  // form, so a damaged count would reserve far more than the document holds.
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadStreamTextureRef(stream));
}

void ReadStreamFloatList(ZQ_IOF_Virtual& stream, std::vector<float>& list) {
  uint32_t count = 0;
  stream.ReadUInt(count);
  stream.RequireItems(count, 4);
  // Reserving is bounded here because a float takes four bytes both stored and in memory, so the
  // checked count cannot ask for more than the document holds.
  list.reserve(list.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    float value = 0;
    stream.ReadFloat(value);
    list.push_back(value);
  }
}

void ReadFloatList(ResourceBuffer& buffer, std::vector<float>& list) {
  uint32_t count = buffer.ReadUInt32();
  buffer.RequireItems(count, 4);
  list.reserve(list.size() + count);
  for (uint32_t i = 0; i < count; ++i) list.push_back(buffer.ReadFloat());
}

void ReadVector3(ResourceBuffer& buffer, float* xyz) {
  xyz[0] = buffer.ReadFloat();
  xyz[1] = buffer.ReadFloat();
  xyz[2] = buffer.ReadFloat();
}

void ReadResourceKey(ZQ_IOF_Virtual& stream, ResourceKey& key) {
  stream.ReadString(key.name);
  stream.ReadInt64(key.number);
}
