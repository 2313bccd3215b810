#include "support/ObjectWriters.h"

#include <utility>

namespace lvdoc {

void WriteConstructorSection(ByteWriter& out, const StoredConstructorSection& s) {
  out.SectionHeader(s.tag, s.version);
  out.ArchiveString(s.name);
}

void WriteViewSection(ByteWriter& out, const StoredViewSection& s) {
  out.SectionHeader(s.tag, s.version);
  out.I32(s.left).I32(s.right).I32(s.top).I32(s.bottom).I32(s.centerX).I32(s.centerY);
  out.F32(s.areaLeft).F32(s.areaRight).F32(s.areaTop).F32(s.areaBottom);
  out.Bool(s.viewFlag);
  WriteConstructorSection(out, s.base);
}

void WriteSpriteSection(ByteWriter& out, const StoredSpriteSection& s) {
  out.SectionHeader(s.tag, s.version);
  WriteViewSection(out, s.view);
  out.U32(s.count).U32(s.speed).U32(s.size).U32(s.transparency).U32(s.blend).I32(s.color);
  out.F32(s.fadeSpeed).F32(s.fadeMin).F32(s.fadeMax).F32(s.scaleMin).F32(s.scaleMax);
  if (s.version == 1) {
    WriteTextureRefList(out, s.frameSources);
    WriteTextureRef(out, s.overlaySource);
  } else {
    WriteResourceKey(out, s.imageKeyName, s.imageKeyNumber);
    WriteResourceKey(out, s.overlayKeyName, s.overlayKeyNumber);
  }
  out.U32(s.reservedCount).F32(s.reservedRate).U32(s.stripFrames).F32(s.stripRate).Bool(s.stripEnabled);
  if (s.version == 1) WriteFloatList(out, s.frameTimes);
}

StoredObject SpriteObject(const std::u16string& className, int32_t version, const StoredSpriteSection& s,
                          std::function<void(ByteWriter&)> ownFields) {
  StoredObject o;
  o.className = className;
  o.version = version;
  o.body = [s, own = std::move(ownFields)](ByteWriter& out) {
    if (own) own(out);
    WriteSpriteSection(out, s);
  };
  return o;
}

// ---- 3D-in-2D arrays and the GUID form

void WriteArrayFields(ByteWriter& out, const StoredArrayFields& f) {
  out.ArchiveString(f.name);
  out.U32(f.copyCount);
  WriteTextureRef(out, f.meshSource);
  WriteTextureRef(out, f.textureSource);
  out.U32(f.copySize).U32(f.speed).U32(f.wobbleAmplitude).U32(f.wobbleRate).U32(f.spinRate);
  out.U32(f.directionDegrees);
}

StoredObject ArrayObject(const StoredArrayFields& f, int32_t version, StoredConstructorSection base) {
  if (base.name.empty()) base.name = f.name;
  StoredObject o;
  o.className = u"ZQ_3D_in_2D_array_Constructor";
  o.version = version;
  o.body = [f, base](ByteWriter& out) {
    WriteArrayFields(out, f);
    WriteConstructorSection(out, base);
  };
  return o;
}

const char16_t kLegacySpritesGuid[] = u"{5509875D-3719-4DBB-A559-FA6C15B68F53}";
const char16_t kLegacyArrayGuid[] = u"{4C101BAB-92CE-412B-8DE2-A9536150F5F8}";
const char16_t kWrappedSpritesGuid[] = u"{4575E08F-68C9-445F-B64B-13B19E5662F0}";

void WriteLegacyArrayRecord(ByteWriter& out, const StoredArrayFields& f, int32_t recordVersion) {
  out.I32(recordVersion);
  WriteArrayFields(out, f);
}

StoredGuidEntry LegacyArrayEntry(const StoredArrayFields& f, int32_t recordVersion) {
  return StoredGuidEntry{kLegacyArrayGuid,
                         [f, recordVersion](ByteWriter& out) { WriteLegacyArrayRecord(out, f, recordVersion); }};
}

void WriteGuidObjectList(ByteWriter& out, const std::vector<StoredGuidEntry>& entries, int64_t count) {
  out.Count(count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count));
  for (const StoredGuidEntry& e : entries) {
    out.CountedString(e.guid);
    if (e.record) e.record(out);
  }
}

std::function<void(ByteWriter&)> GuidObjectList(std::vector<StoredGuidEntry> entries, int64_t count) {
  return [entries = std::move(entries), count](ByteWriter& out) { WriteGuidObjectList(out, entries, count); };
}

}  // namespace lvdoc
