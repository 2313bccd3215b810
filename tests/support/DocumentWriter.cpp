/*
 * Turns the Stored structures into one flat byte vector, front to back, with no seeking and no
 * patching of earlier bytes. WriteDocument walks the slides, then the tracks, then the texture
 * table, and the smaller writers nest the same way down to ByteWriter. The order of calls is the
 * format: fields carry no names, so a moved or missing call shifts everything after it. Version
 * and kind values are stored as given and also select which fields follow. Count and
 * ArchiveStringHeader record where their length fields landed.
 */
#include "support/DocumentWriter.h"

#include <cstring>

namespace lvdoc {

// The braces belong to the tag, so ClassHeader stores each GUID as 38 units. Namespace-scope
// constants are local to their file by default; the extern declarations in the included header
// make these visible elsewhere.
const char16_t kDocumentTag[] = u"{06545D1B-597B-4B32-8617-611AD97401D9}";
const char16_t kSlideTag[] = u"{A5BFFE60-97AA-4859-AFC7-6507CDBEE0AC}";
const char16_t kParamsTag[] = u"{101835D9-E996-4450-9D4A-D17387E726DE}";
const char16_t kListTag[] = u"{EBD7AA0F-85F6-4082-BAA5-E1FC6D2FA4BB}";
const char16_t kVersionTag[] = u"KVT v 3.0.0";

ByteWriter& ByteWriter::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

ByteWriter& ByteWriter::Bool(bool v) { return U8(v ? 1 : 0); }

// Splitting by shifts instead of copying memory keeps the order independent of the host: 0x1234
// gives 34 12.
ByteWriter& ByteWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v & 0xFF));
  return U8(static_cast<uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }

ByteWriter& ByteWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  return *this;
}

ByteWriter& ByteWriter::I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }

ByteWriter& ByteWriter::I64(int64_t v) {
  // The shifts work on an unsigned copy because right-shifting a negative value is
  // implementation-defined before C++20. -1 gives eight FF bytes.
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
  return *this;
}

ByteWriter& ByteWriter::F32(float v) {
  static_assert(sizeof(float) == 4, "IEEE single precision");
  uint32_t bits = 0;
  // Copying the bit pattern avoids an aliasing violation, and U32 then applies the common byte
  // order: 1.0f is 0x3F800000, stored as 00 00 80 3F.
  std::memcpy(&bits, &v, 4);
  return U32(bits);
}

ByteWriter& ByteWriter::Raw(const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // No length is written here; a caller whose reader needs one writes it first. The source must
  // not lie inside this writer's own buffer, since the insert may reallocate it.
  bytes_.insert(bytes_.end(), p, p + n);
  return *this;
}

ByteWriter& ByteWriter::Raw(const Bytes& bytes) { return Raw(bytes.data(), bytes.size()); }

// Takes the current end as the field's offset, so it must run just before the field is appended,
// after any bytes that precede it.
void ByteWriter::Mark(size_t size) { marks_.push_back(FieldMark{bytes_.size(), size}); }

ByteWriter& ByteWriter::Count(uint32_t n) {
  Mark(4);
  return U32(n);
}

ByteWriter& ByteWriter::ArchiveStringHeader(uint32_t n, LengthForm form) {
  U8(0xFF).U8(0xFE).U8(0xFF);
  // The limits are strict because FF and FFFF announce a longer form. After the three marker
  // bytes, 254 is stored as FE, 255 as FF FF 00, and 65535 as FF FF FF FF FF 00 00.
  if (form == LengthForm::Shortest) form = n < 0xFF ? LengthForm::Byte : n < 0xFFFF ? LengthForm::Word : LengthForm::Dword;
  switch (form) {
    case LengthForm::Byte:
      Mark(1);
      // A forced form keeps the low bits only: 300 is stored as 2C, while ArchiveString still
      // writes all 300 units after it.
      return U8(static_cast<uint8_t>(n));
    case LengthForm::Word:
      // The escape byte goes out before Mark so the mark covers the length alone. At the start of
      // a buffer the word form is marked at offset 4.
      U8(0xFF);
      Mark(2);
      return U16(static_cast<uint16_t>(n));
    default:
      U8(0xFF).U16(0xFFFF);
      Mark(4);
      return U32(n);
  }
}

ByteWriter& ByteWriter::Units(const std::u16string& text) {
  // Units are copied without a terminator. A surrogate pair counts as two, which matches the
  // text.size() that the callers store as the length.
  for (char16_t c : text) U16(static_cast<uint16_t>(c));
  return *this;
}

ByteWriter& ByteWriter::ArchiveString(const std::u16string& text, LengthForm form) {
  ArchiveStringHeader(static_cast<uint32_t>(text.size()), form);
  return Units(text);
}

ByteWriter& ByteWriter::CountedString(const std::u16string& text) {
  Count(static_cast<uint32_t>(text.size()));
  return Units(text);
}

ByteWriter& ByteWriter::ClassHeader(const std::u16string& tag, int32_t version) {
  CountedString(tag);
  return I32(version);
}

ByteWriter& ByteWriter::SectionHeader(const std::u16string& className, int32_t version) {
  ArchiveString(className);
  return I32(version);
}

void WriteEmbeddedFile(ByteWriter& out, const StoredFile& file) {
  // The size precedes the bytes but the name follows them. An empty file still takes 8 bytes: a
  // zero size and the 4-byte header of an empty name.
  out.Count(static_cast<uint32_t>(file.bytes.size()));
  out.Raw(file.bytes);
  out.ArchiveString(file.fileName);
}

void WriteTextureRef(ByteWriter& out, const StoredTextureRef& ref) {
  out.I32(ref.resId);
  out.ArchiveString(ref.moduleName);
  WriteEmbeddedFile(out, ref.file);
}

void WriteTextureRefList(ByteWriter& out, const std::vector<StoredTextureRef>& refs) {
  out.Count(static_cast<uint32_t>(refs.size()));
  for (const StoredTextureRef& ref : refs) WriteTextureRef(out, ref);
}

void WriteFloatList(ByteWriter& out, const std::vector<float>& values) {
  out.Count(static_cast<uint32_t>(values.size()));
  for (float v : values) out.F32(v);
}

void WriteResourceKey(ByteWriter& out, const std::u16string& name, int64_t number) {
  out.ArchiveString(name);
  out.I64(number);
}

void WriteVector3(ByteWriter& out, float x, float y, float z) { out.F32(x).F32(y).F32(z); }

StoredObject RawObject(const std::u16string& className, int32_t version, const Bytes& body) {
  StoredObject object;
  object.className = className;
  object.version = version;
  // The closure owns a copy of the bytes, so the object may outlive the caller's vector.
  object.body = [body](ByteWriter& out) { out.Raw(body); };
  return object;
}

void WriteObject(ByteWriter& out, const StoredObject& object) {
  out.SectionHeader(object.className, object.version);
  // Calling an empty std::function throws, so an object without a body is stored as its header
  // alone.
  if (object.body) object.body(out);
}

void WriteObjectList(ByteWriter& out, const std::vector<StoredObject>& objects) {
  out.Count(static_cast<uint32_t>(objects.size()));
  for (const StoredObject& object : objects) WriteObject(out, object);
}

void WriteEffectParams(ByteWriter& out, int32_t effectKind, int32_t paramVersion, const EffectParams& p) {
  // The kinds share the slots of EffectParams but not an order: Lake stores paramA then speed,
  // Fire stores paramB, paramA, speed.
  switch (effectKind) {
    case 1:  // Aqua
      out.I32(p.speed);
      // This is an equality, not a minimum: with any other version the record ends after the
      // speed, even if aquaFiles is filled.
      if (paramVersion == 1) {
        out.Count(static_cast<uint32_t>(p.aquaFiles.size()));
        for (const StoredFile& file : p.aquaFiles) {
          out.ClassHeader(p.aquaFileTag, p.aquaFileVersion);
          WriteEmbeddedFile(out, file);
        }
      }
      break;
    case 2:  // Lake
      out.I32(p.paramA).I32(p.speed);
      // Version 1 stops after 8 bytes; from version 2 the colour, six values and a mode add 32,
      // making 40.
      if (paramVersion >= 2) {
        out.U32(p.colors[0]);
        for (int i = 0; i < 6; ++i) out.I32(p.params[i]);
        out.I32(p.modeParams[0]);
      }
      break;
    case 3:  // Fire
      out.I32(p.paramB).I32(p.paramA).I32(p.speed);
      break;
    case 4:  // Rings
      for (int i = 0; i < 9; ++i) out.I32(p.params[i]);
      break;
    case 5:  // Matrix
      WriteTextureRef(out, p.textureRefs[0]);
      for (int i = 0; i < 4; ++i) out.I32(p.params[i]);
      out.I32(p.paramB).U32(p.colors[0]).U32(p.colors[1]).I32(p.modeParams[0]).I32(p.modeParams[1]);
      break;
    case 6:  // GlassBall
      // No count is stored before the three references, because the kind alone fixes their number.
      for (int i = 0; i < 3; ++i) WriteTextureRef(out, p.textureRefs[i]);
      for (int i = 0; i < 3; ++i) out.I32(p.params[i]);
      for (int i = 0; i < 3; ++i) out.I32(p.extraFlags[i]);
      out.U32(p.colors[0]).U32(p.colors[1]).I32(p.modeParams[0]).I32(p.modeParams[1]);
      WriteEmbeddedFile(out, p.file);
      out.I32(p.extraParams[0]).I32(p.extraParams[1]);
      break;
    default:  // None, and kinds that store nothing
      break;
  }
}

void WriteSlide(ByteWriter& out, const StoredSlide& slide) {
  out.ClassHeader(slide.headerTag, slide.headerVersion);
  out.I32(slide.effectKind);
  out.ArchiveString(slide.name);
  WriteEmbeddedFile(out, slide.background);
  // The parameter version is stored here, but the fields it governs come last in the slide, after
  // the object list.
  out.ClassHeader(slide.paramsTag, slide.paramVersion);
  out.ClassHeader(slide.listTag, slide.listKind);
  out.ArchiveString(slide.fadeIn);
  out.ArchiveString(slide.fadeOut);
  out.ArchiveString(slide.display);
  // A custom writer wins over both objects and listKind, and listKind is already stored by now, so
  // the caller must set it to match. Without a writer, a kind other than 2 or 3 stores nothing
  // here, not even a count.
  if (slide.objectList) {
    slide.objectList(out);
  } else if (slide.listKind == 3) {
    WriteObjectList(out, slide.objects);
  } else if (slide.listKind == 2) {
    out.Count(0);  // a GUID-form list always stores its count
  }
  WriteEffectParams(out, slide.effectKind, slide.paramVersion, slide.effect);
}

void WriteTrack(ByteWriter& out, const StoredTrack& track) {
  out.SectionHeader(track.className, track.version);
  out.ArchiveString(track.name);
  WriteEmbeddedFile(out, track.file);
}

void WriteAudioList(ByteWriter& out, const std::vector<StoredTrack>& tracks) {
  out.Count(static_cast<uint32_t>(tracks.size()));
  for (const StoredTrack& track : tracks) WriteTrack(out, track);
}

void WriteTextureTable(ByteWriter& out, const std::vector<StoredTextureSet>& sets,
                       const std::vector<StoredFrameTimes>& frameTimes) {
  out.Count(static_cast<uint32_t>(sets.size()));
  for (const StoredTextureSet& set : sets) {
    WriteResourceKey(out, set.keyName, set.keyNumber);
    WriteTextureRefList(out, set.refs);
  }
  // The second count is stored even when there are no lists, so an empty table is 8 zero bytes.
  out.Count(static_cast<uint32_t>(frameTimes.size()));
  for (const StoredFrameTimes& list : frameTimes) {
    WriteResourceKey(out, list.keyName, list.keyNumber);
    WriteFloatList(out, list.times);
  }
}

void WriteDocument(ByteWriter& out, const StoredDocument& document) {
  out.ArchiveString(document.versionTag);
  out.ClassHeader(document.headerTag, document.version);
  out.Count(static_cast<uint32_t>(document.slides.size()));
  for (const StoredSlide& slide : document.slides) WriteSlide(out, slide);
  // The unsigned copy makes a negative version compare as a large one: -1 stores both tracks and
  // table, while 0 and 1 end after the slides.
  const uint32_t version = static_cast<uint32_t>(document.version);
  if (version > 1) WriteAudioList(out, document.tracks);
  if (version > 2) {
    out.SectionHeader(document.tableClassName, document.tableVersion);
    WriteTextureTable(out, document.textureSets, document.frameTimes);
  }
  out.Raw(document.trailing);
}

Bytes WriteDocument(const StoredDocument& document) {
  ByteWriter out;
  WriteDocument(out, document);
  // Data() refers to a member of the local writer; returning by value copies the bytes before the
  // writer is destroyed.
  return out.Data();
}

std::u16string Utf16(const std::string& text) {
  std::u16string result;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    size_t extra = 0;
    // The largest lead byte is tested first because 0xF0 would also pass the lower limits. A byte
    // below 0xC0 matches no branch and becomes one unit of the same value.
    if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    }
    ++i;
    // Each following byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC. The size check
    // ends a sequence cut off by the end of the text.
    for (size_t k = 0; k < extra && i < text.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    // Code points past 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, which splits into
    // D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(cp));
    }
  }
  return result;
}

}  // namespace lvdoc
