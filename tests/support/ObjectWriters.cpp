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

}  // namespace lvdoc
