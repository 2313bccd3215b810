/*
 * Writes the object descriptions for a slide's list, both as class-name entries and as GUID
 * entries. Sections nest: an entry's own fields come first, then usually a sprite section, which
 * contains a view section, which ends in a constructor section. The functions that return a
 * StoredObject or StoredGuidEntry write nothing themselves; they capture copies of their arguments
 * in a closure that runs when the list is written, so later changes to the arguments have no
 * effect. Each nested section carries its own version, independent of the version of the entry
 * around it.
 */
#include "support/ObjectWriters.h"

#include <utility>

namespace lvdoc {

void WriteConstructorSection(ByteWriter& out, const StoredConstructorSection& s) {
  out.SectionHeader(s.tag, s.version);
  out.ArchiveString(s.name);
}

void WriteViewSection(ByteWriter& out, const StoredViewSection& s) {
  out.SectionHeader(s.tag, s.version);
  // The rectangle is stored as left, right, top, bottom, so both horizontal edges come before the
  // vertical ones; the area floats follow the same order.
  out.I32(s.left).I32(s.right).I32(s.top).I32(s.bottom).I32(s.centerX).I32(s.centerY);
  out.F32(s.areaLeft).F32(s.areaRight).F32(s.areaTop).F32(s.areaBottom);
  out.Bool(s.viewFlag);
  WriteConstructorSection(out, s.base);
}

void WriteSpriteSection(ByteWriter& out, const StoredSpriteSection& s) {
  out.SectionHeader(s.tag, s.version);
  // The nested view comes straight after the header, ahead of the sprite's own fields, whereas
  // WriteViewSection puts its nested section last.
  WriteViewSection(out, s.view);
  out.U32(s.count).U32(s.speed).U32(s.size).U32(s.transparency).U32(s.blend).I32(s.color);
  out.F32(s.fadeSpeed).F32(s.fadeMin).F32(s.fadeMax).F32(s.scaleMin).F32(s.scaleMax);
  // Version 1 carries the pictures themselves; other versions carry two keys in the encoding
  // WriteTextureTable uses for its sets. Two keys with empty names take 24 bytes, 12 each.
  if (s.version == 1) {
    WriteTextureRefList(out, s.frameSources);
    WriteTextureRef(out, s.overlaySource);
  } else {
    WriteResourceKey(out, s.imageKeyName, s.imageKeyNumber);
    WriteResourceKey(out, s.overlayKeyName, s.overlayKeyNumber);
  }
  out.U32(s.reservedCount).F32(s.reservedRate).U32(s.stripFrames).F32(s.stripRate).Bool(s.stripEnabled);
  // The times are stored apart from the frame pictures and with a count of their own; nothing here
  // makes the two counts agree.
  if (s.version == 1) WriteFloatList(out, s.frameTimes);
}

// The version passed here goes into the entry's header only; the layout of the sprite section
// follows s.version.
StoredObject SpriteObject(const std::u16string& className, int32_t version, const StoredSpriteSection& s,
                          std::function<void(ByteWriter&)> ownFields) {
  StoredObject o;
  o.className = className;
  o.version = version;
  o.body = [s, own = std::move(ownFields)](ByteWriter& out) {
    // Kinds without fields of their own pass no function, and calling an empty one would throw.
    if (own) own(out);
    WriteSpriteSection(out, s);
  };
  return o;
}

// ---- 3D-in-2D arrays and the GUID form

void WriteArrayFields(ByteWriter& out, const StoredArrayFields& f) {
  // These fields have no header or version of their own, so the class-name entry and the legacy
  // record can share them, each writing its own lead-in first.
  out.ArchiveString(f.name);
  out.U32(f.copyCount);
  WriteTextureRef(out, f.meshSource);
  WriteTextureRef(out, f.textureSource);
  out.U32(f.copySize).U32(f.speed).U32(f.wobbleAmplitude).U32(f.wobbleRate).U32(f.spinRate);
  out.U32(f.directionDegrees);
}

StoredObject ArrayObject(const StoredArrayFields& f, int32_t version, StoredConstructorSection base) {
  // The name is stored twice in this entry, in the own fields and in the base section. This must
  // happen before the closure below copies base. An empty base name can be stored only when f.name
  // is empty too.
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

// WriteGuidObjectList stores these character for character, braces and letter case included.
const char16_t kLegacySpritesGuid[] = u"{5509875D-3719-4DBB-A559-FA6C15B68F53}";
const char16_t kLegacyArrayGuid[] = u"{4C101BAB-92CE-412B-8DE2-A9536150F5F8}";
const char16_t kWrappedSpritesGuid[] = u"{4575E08F-68C9-445F-B64B-13B19E5662F0}";

void WriteLegacyArrayRecord(ByteWriter& out, const StoredArrayFields& f, int32_t recordVersion) {
  // The version sits inside the record because a GUID entry has no version in its header. It
  // selects nothing here: the same fields follow whatever its value.
  out.I32(recordVersion);
  WriteArrayFields(out, f);
}

StoredGuidEntry LegacyArrayEntry(const StoredArrayFields& f, int32_t recordVersion) {
  return StoredGuidEntry{kLegacyArrayGuid,
                         [f, recordVersion](ByteWriter& out) { WriteLegacyArrayRecord(out, f, recordVersion); }};
}

void WriteGuidObjectList(ByteWriter& out, const std::vector<StoredGuidEntry>& entries, int64_t count) {
  // The 64-bit parameter leaves room for every uint32 count beside the negative default. With two
  // entries, -1 stores 2 and 5 stores 5; a count of 0 is stored as 0, and both entries are still
  // written after it.
  out.Count(count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count));
  for (const StoredGuidEntry& e : entries) {
    out.CountedString(e.guid);
    // An entry without a record is stored as its GUID alone.
    if (e.record) e.record(out);
  }
}

std::function<void(ByteWriter&)> GuidObjectList(std::vector<StoredGuidEntry> entries, int64_t count) {
  // The list moves into the closure, which can then be kept in a slide after the caller's list is
  // gone.
  return [entries = std::move(entries), count](ByteWriter& out) { WriteGuidObjectList(out, entries, count); };
}

// ---- Drifting sprite kinds

StoredObject GodRayObject(const StoredGodRay& g, int32_t version) {
  // Copying the angle out keeps the closure from holding a second copy of the whole sprite, which
  // SpriteObject already captures.
  const uint32_t angle = g.rayAngle;
  return SpriteObject(u"ZQ_GodRayConstructor", version, g.sprite, [angle](ByteWriter& out) { out.U32(angle); });
}

StoredObject SparkleObject(const StoredSpriteSection& s, int32_t version) {
  return SpriteObject(u"ZQ_SparkleConstructor", version, s);
}

void WriteFlowFields(ByteWriter& out, const StoredFlow& f, int32_t version) {
  out.U32(f.direction).U32(f.wobbleAmplitude).U32(f.wobbleRate).F32(f.flowSpeed);
  // A flow of version 1 has 16 bytes of own values and one of version 2 has 20, so this version
  // must equal the one in the flow's header.
  if (version > 1) out.U32(f.alignToDirection);
  WriteSpriteSection(out, f.sprite);
}

StoredObject FlowObject(const StoredFlow& f, int32_t version) {
  StoredObject o;
  o.className = u"ZQ_FlowConstructor";
  o.version = version;
  // The same number goes into the entry's header and into the closure, which keeps the stored
  // version and the fields in step.
  o.body = [f, version](ByteWriter& out) { WriteFlowFields(out, f, version); };
  return o;
}

StoredObject RainObject(const StoredFlow& f, int32_t flowVersion, int32_t version) {
  StoredObject o;
  o.className = u"ZQ_RainConstructor";
  o.version = version;
  o.body = [f, flowVersion](ByteWriter& out) {
    // The inner header's flowVersion decides whether the alignment value follows; the rain's own
    // version changes no field.
    out.SectionHeader(u"ZQ_FlowConstructor", flowVersion);
    WriteFlowFields(out, f, flowVersion);
  };
  return o;
}

StoredFlow RainDefaults() {
  // Starts from the StoredFlow defaults, so the wobble stays 0 and the sprite count 1. The
  // alignment set below reaches the bytes only with a flow version above 1, which is RainObject's
  // default.
  StoredFlow f;
  f.direction = 270;
  f.flowSpeed = 2000.0f;
  f.alignToDirection = 1;
  f.sprite.scaleMin = 0.5f;
  f.sprite.scaleMax = 1.0f;
  return f;
}

// ---- Wandering and still sprite kinds

void WriteWandererFields(ByteWriter& out, const StoredWanderer& w) {
  // No header is written here. For fish and fog the entry's own header serves; for ghosts and
  // birds FishSectionObject writes a fish header first.
  out.F32(w.maxSpeedX).F32(w.maxSpeedY);
  WriteSpriteSection(out, w.sprite);
}

namespace {
StoredObject Entry(const std::u16string& className, int32_t version, std::function<void(ByteWriter&)> body) {
  StoredObject o;
  o.className = className;
  o.version = version;
  o.body = std::move(body);
  return o;
}

StoredObject FishSectionObject(const std::u16string& className, const StoredWanderer& w, int32_t version,
                               const std::u16string& fishTag, int32_t fishVersion) {
  // The fish tag and version are only stored, and the same fields follow whatever they are.
  return Entry(className, version, [w, fishTag, fishVersion](ByteWriter& out) {
    out.SectionHeader(fishTag, fishVersion);
    WriteWandererFields(out, w);
  });
}
}  // namespace

StoredObject FishObject(const StoredWanderer& w, int32_t version) {
  return Entry(u"ZQ_FishConstructor", version, [w](ByteWriter& out) { WriteWandererFields(out, w); });
}

StoredObject FogObject(const StoredWanderer& w, int32_t version) {
  return Entry(u"ZQ_FogConstructor", version, [w](ByteWriter& out) { WriteWandererFields(out, w); });
}

StoredObject GhostObject(const StoredWanderer& w, int32_t version, const std::u16string& fishTag, int32_t fishVersion) {
  return FishSectionObject(u"ZQ_GhostConstructor", w, version, fishTag, fishVersion);
}

StoredObject BirdObject(const StoredWanderer& w, int32_t version, const std::u16string& fishTag, int32_t fishVersion) {
  return FishSectionObject(u"ZQ_BirdConstructor", w, version, fishTag, fishVersion);
}

StoredObject LightingObject(const StoredSpriteSection& s, int32_t version) {
  return SpriteObject(u"ZQ_LightingConstructor", version, s);
}

StoredObject GrassObject(float sway, const StoredSpriteSection& s, int32_t version) {
  return SpriteObject(u"ZQ_GrassConstructor", version, s, [sway](ByteWriter& out) { out.F32(sway); });
}

void WriteStillFields(ByteWriter& out, const StoredStill& s) {
  // This rectangle is separate from the one in the sprite's view section; both are stored and
  // neither is derived from the other.
  out.I32(s.left).I32(s.right).I32(s.top).I32(s.bottom).I32(s.centerX).I32(s.centerY);
  out.U32(s.rotation).U32(s.flipVertical).U32(s.flipHorizontal);
  WriteSpriteSection(out, s.sprite);
}

StoredObject StatObjObject(const StoredStill& s, int32_t version) {
  return Entry(u"ZQ_StatObjConstructor", version, [s](ByteWriter& out) { WriteStillFields(out, s); });
}

StoredObject FlowerObject(float sway, const StoredStill& s, int32_t version, const std::u16string& stillTag,
                          int32_t stillVersion) {
  return Entry(u"ZQ_FlowerConstructor", version, [sway, s, stillTag, stillVersion](ByteWriter& out) {
    // The sway belongs to the flower and so precedes the header of the nested still section.
    out.F32(sway);
    out.SectionHeader(stillTag, stillVersion);
    WriteStillFields(out, s);
  });
}

}  // namespace lvdoc

namespace lvdoc {

// ---- the legacy 2D sprite record of the GUID form

void WriteLegacySpritesRecord(ByteWriter& out, const StoredLegacySprites& r) {
  // The version tests below add up: version 5 stores the blocks for 2, 3, 4 and 5. Version 0 has
  // the same fields as 1, and anything above 11 the same as 11.
  const uint32_t v = r.version;
  out.U32(v);
  out.ArchiveString(r.name);
  out.I32(r.count);
  // One form replaces the other here. With empty names and files the reference takes 16 bytes, and
  // the older id and file take 12, having no module name.
  if (v >= 4) {
    WriteTextureRef(out, r.image);
  } else {
    out.I32(r.pictureId);
    WriteEmbeddedFile(out, r.pictureFile);
  }
  WriteVector3(out, r.velocity[0], r.velocity[1], r.velocity[2]);
  out.F32(r.scaleMin);
  if (v >= 2) {
    out.U32(r.sizeMax).U32(r.sizeMin).F32(r.speed);
  } else {
    // The four filler bytes keep the fields after them in place; from version 2 on, 12 bytes of
    // real values stand here instead.
    out.U32(0xDEADBEEF);
  }
  out.I32(r.kind);
  // The early alpha keeps its slot in every version from 3 up, so a version 5 record holds both it
  // and the alpha of the next line.
  if (v >= 3) out.F32(r.earlyAlpha).I32(r.fadeEnabled).I32(r.reservedInt).F32(r.fadeSpeed);
  if (v >= 5) out.F32(r.alpha).U32(r.color).F32(r.wobbleAmplitude).F32(r.wobbleRate);
  if (v >= 6) out.I32(r.stripEnabled).U32(r.stripRows).F32(r.reservedFloat).U32(r.stripFrames).F32(r.stripRate);
  // These limits take two bytes each, as does the blend value below, unlike the four-byte values
  // around them.
  if (v >= 7) out.U16(r.fadeMin).U16(r.fadeMax);
  if (v >= 8) {
    WriteTextureRef(out, r.overlay);
    out.I16(r.blend);
  }
  // Times come before pictures here, the reverse of a version 1 sprite section, and each list has
  // its own count.
  if (v >= 9) WriteFloatList(out, r.frameTimes);
  if (v >= 10) WriteTextureRefList(out, r.frameSources);
  if (v >= 11) {
    // The flag is a single byte, so the floats after it do not start on a four-byte boundary
    // relative to the rotation.
    out.F32(r.rotation).U8(r.placedFlag);
    out.F32(r.areaLeft).F32(r.areaRight).F32(r.areaTop).F32(r.areaBottom);
    out.I32(r.mirrorX).I32(r.mirrorY);
  }
}

StoredGuidEntry LegacySpritesEntry(const StoredLegacySprites& r) {
  return StoredGuidEntry{kLegacySpritesGuid, [r](ByteWriter& out) { WriteLegacySpritesRecord(out, r); }};
}

StoredGuidEntry WrappedSpritesEntry(const StoredLegacySprites& r, uint32_t wrapperVersion,
                                    const std::u16string& skipped) {
  return StoredGuidEntry{kWrappedSpritesGuid, [r, wrapperVersion, skipped](ByteWriter& out) {
                           // The wrapper version selects nothing. The text carries its length,
                           // which lets a reader step over it to the record, whose own version
                           // comes next.
                           out.U32(wrapperVersion).CountedString(skipped);
                           WriteLegacySpritesRecord(out, r);
                         }};
}

}  // namespace lvdoc
