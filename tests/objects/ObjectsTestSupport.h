#pragma once
// Helpers of the objects tests: the reference view set by hand, a stream that records what
// a description writes in the document's encodings, and one list entry read through the
// class registry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "document/ArchiveStream.h"
#include "support/DocumentWriter.h"
#include "support/GoldenBytes.h"

namespace lvobj {

// Sets the reference picture size and its stage on the back buffer (left, top, right, bottom).
void SetReference(int w, int h, float sl = 0, float st = 0, float sr = 0, float sb = 0);

// Writes every value as the document stores it; reading from it is the media error.
class RecordingStream : public ZQ_IOF_Virtual {
 public:
  void WriteTextureRef(const TextureRef& ref) override;
  void WriteEmbeddedFile(const EmbeddedFile& file) override;
  void WriteString(const std::wstring& text) override;
  void WriteInt64(int64_t v) override { out_.I64(v); }
  void WriteFloat(float v) override { out_.F32(v); }
  void WriteInt(int32_t v) override { out_.I32(v); }
  void WriteUInt(uint32_t v) override { out_.U32(v); }
  void WriteChar(char v) override { out_.U8(static_cast<uint8_t>(v)); }
  void WriteBool(bool v) override { out_.Bool(v); }
  void WriteDword(uint32_t v) override { out_.U32(v); }

  void ReadTextureRef(TextureRef&) override { lv::ThrowMediaError(); }
  void ReadEmbeddedFile(EmbeddedFile&) override { lv::ThrowMediaError(); }
  void ReadString(std::wstring&) override { lv::ThrowMediaError(); }
  void ReadInt64(int64_t&) override { lv::ThrowMediaError(); }
  void ReadFloat(float&) override { lv::ThrowMediaError(); }
  void ReadInt(int32_t&) override { lv::ThrowMediaError(); }
  void ReadUInt(uint32_t&) override { lv::ThrowMediaError(); }
  void ReadChar(char&) override { lv::ThrowMediaError(); }
  void ReadBool(bool&) override { lv::ThrowMediaError(); }
  void ReadDword(uint32_t&) override { lv::ThrowMediaError(); }

  const lvdoc::Bytes& Data() const { return out_.Data(); }

 private:
  lvdoc::ByteWriter out_;
};

// What item.WriteTo writes.
lvdoc::Bytes WrittenBytes(ZQ_IOF_Item& item);
// The bytes of one list entry as the writer stores it.
lvdoc::Bytes EntryBytes(const lvdoc::StoredObject& object);

// One list entry (header, then the class's read chain) read through the class registry;
// *left gets the bytes that remain after it.
std::unique_ptr<ZQ_IOF_Item> ReadEntry(const lvdoc::Bytes& bytes, size_t* left = nullptr);

using lvtest::Golden;

}  // namespace lvobj
