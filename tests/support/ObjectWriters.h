#pragma once
// Stored sections of the description bases, for composing documents with sprite
// descriptions. Portable C++ on top of DocumentWriter.h.
#include <cstdint>
#include <string>
#include <vector>

#include "support/DocumentWriter.h"

namespace lvdoc {

struct StoredConstructorSection {
  std::u16string tag = u"ZQ_ABObj_Constructor";
  int32_t version = 1;
  std::u16string name;
};

struct StoredViewSection {
  std::u16string tag = u"ZQ_ViewObjCtrl";
  int32_t version = 1;
  // Pixel rectangle: left, right, top, bottom, centre x, centre y.
  int32_t left = 0, right = 0, top = 0, bottom = 0, centerX = 0, centerY = 0;
  float areaLeft = 0.0f, areaRight = 1.0f, areaTop = 0.0f, areaBottom = 1.0f;
  bool viewFlag = false;
  StoredConstructorSection base;
};

struct StoredSpriteSection {
  std::u16string tag = u"ZQ_BaseSpriteProp";
  int32_t version = 2;  // 1: picture sources and frame times; anything else: keys
  StoredViewSection view;
  uint32_t count = 1;
  uint32_t speed = 50;
  uint32_t size = 0;
  uint32_t transparency = 0;
  uint32_t blend = 0;
  int32_t color = 0xFFFFFF;
  float fadeSpeed = 0.0f, fadeMin = 0.0f, fadeMax = 1.0f, scaleMin = 1.0f, scaleMax = 1.0f;
  // Version 1.
  std::vector<StoredTextureRef> frameSources;
  StoredTextureRef overlaySource;
  std::vector<float> frameTimes;
  // Other versions.
  std::u16string imageKeyName;
  int64_t imageKeyNumber = 0;
  std::u16string overlayKeyName;
  int64_t overlayKeyNumber = 0;
  uint32_t reservedCount = 1;
  float reservedRate = 0.0f;
  uint32_t stripFrames = 1;
  float stripRate = 0.0f;
  bool stripEnabled = false;
};

void WriteConstructorSection(ByteWriter& out, const StoredConstructorSection& s);
void WriteViewSection(ByteWriter& out, const StoredViewSection& s);
void WriteSpriteSection(ByteWriter& out, const StoredSpriteSection& s);

// A list entry of a sprite kind whose own fields are written by ownFields (may be empty),
// followed by the sprite section.
StoredObject SpriteObject(const std::u16string& className, int32_t version, const StoredSpriteSection& s,
                          std::function<void(ByteWriter&)> ownFields = nullptr);

// ---- 3D-in-2D arrays and the GUID form

// The array's own fields, as the class-name entry and the legacy record store them.
struct StoredArrayFields {
  std::u16string name;
  uint32_t copyCount = 0;
  StoredTextureRef meshSource;
  StoredTextureRef textureSource;
  uint32_t copySize = 0;
  uint32_t speed = 50;
  uint32_t wobbleAmplitude = 0;
  uint32_t wobbleRate = 0;
  uint32_t spinRate = 100;
  uint32_t directionDegrees = 0;
};
void WriteArrayFields(ByteWriter& out, const StoredArrayFields& f);

// A class-name entry "ZQ_3D_in_2D_array_Constructor": the own fields, then the base section
// (whose name, fields.name unless base.name is set, is the one the reader keeps).
StoredObject ArrayObject(const StoredArrayFields& f, int32_t version = 1, StoredConstructorSection base = {});

// The GUIDs that select a GUID-form entry's record.
extern const char16_t kLegacySpritesGuid[];
extern const char16_t kLegacyArrayGuid[];
extern const char16_t kWrappedSpritesGuid[];

// One GUID-form entry: a CountedString GUID, then its record.
struct StoredGuidEntry {
  std::u16string guid;
  std::function<void(ByteWriter&)> record;
};
// The legacy 3D-in-2D record: int32 record version, then the array's own fields.
void WriteLegacyArrayRecord(ByteWriter& out, const StoredArrayFields& f, int32_t recordVersion = 1);
StoredGuidEntry LegacyArrayEntry(const StoredArrayFields& f, int32_t recordVersion = 1);

// uint32 count (the number of entries unless count is given), then the entries.
void WriteGuidObjectList(ByteWriter& out, const std::vector<StoredGuidEntry>& entries, int64_t count = -1);
// For StoredSlide::objectList, with the slide's listKind 2.
std::function<void(ByteWriter&)> GuidObjectList(std::vector<StoredGuidEntry> entries, int64_t count = -1);

// ---- Drifting sprite kinds

struct StoredGodRay {
  uint32_t rayAngle = 80;
  StoredSpriteSection sprite;
};
// "ZQ_GodRayConstructor": rayAngle, then the sprite section.
StoredObject GodRayObject(const StoredGodRay& g, int32_t version = 1);
// "ZQ_SparkleConstructor": the sprite section only.
StoredObject SparkleObject(const StoredSpriteSection& s, int32_t version = 1);

struct StoredFlow {
  uint32_t direction = 0;
  uint32_t wobbleAmplitude = 0;
  uint32_t wobbleRate = 0;
  float flowSpeed = 0.0f;
  uint32_t alignToDirection = 0;  // written only when the flow version is above 1
  StoredSpriteSection sprite;
};
// The flow's own values as a flow section of that version holds them, then the sprite section.
void WriteFlowFields(ByteWriter& out, const StoredFlow& f, int32_t version);
// "ZQ_FlowConstructor" of that version.
StoredObject FlowObject(const StoredFlow& f, int32_t version = 2);
// "ZQ_RainConstructor": its header, then a whole flow section ("ZQ_FlowConstructor" with
// flowVersion), which gates the alignment value.
StoredObject RainObject(const StoredFlow& f, int32_t flowVersion = 2, int32_t version = 1);
// The values a rain description is constructed with: falling straight down at 2000, aligned,
// scale 0.5..1.
StoredFlow RainDefaults();

// ---- Wandering and still sprite kinds

// The two speeds of a fish (and of the kinds built on it) or of a fog, then its sprite section.
struct StoredWanderer {
  float maxSpeedX = 80.0f;
  float maxSpeedY = 50.0f;
  StoredSpriteSection sprite;
};
void WriteWandererFields(ByteWriter& out, const StoredWanderer& w);
// "ZQ_FishConstructor" or "ZQ_FogConstructor": the speeds, then the sprite section.
StoredObject FishObject(const StoredWanderer& w, int32_t version = 1);
StoredObject FogObject(const StoredWanderer& w, int32_t version = 1);
// "ZQ_GhostConstructor" or "ZQ_BirdConstructor": a whole fish section (its header is
// written as given: readers ignore it), nothing of their own.
StoredObject GhostObject(const StoredWanderer& w, int32_t version = 1,
                         const std::u16string& fishTag = u"ZQ_FishConstructor", int32_t fishVersion = 1);
StoredObject BirdObject(const StoredWanderer& w, int32_t version = 1,
                        const std::u16string& fishTag = u"ZQ_FishConstructor", int32_t fishVersion = 1);
// "ZQ_LightingConstructor": the sprite section only.
StoredObject LightingObject(const StoredSpriteSection& s, int32_t version = 1);
// "ZQ_GrassConstructor": float sway, then the sprite section.
StoredObject GrassObject(float sway, const StoredSpriteSection& s, int32_t version = 1);

struct StoredStill {
  // Placement: left, right, top, bottom, centre x, centre y.
  int32_t left = 0, right = 0, top = 0, bottom = 0, centerX = 0, centerY = 0;
  uint32_t rotation = 0;
  uint32_t flipVertical = 0;
  uint32_t flipHorizontal = 0;
  StoredSpriteSection sprite;
};
void WriteStillFields(ByteWriter& out, const StoredStill& s);
// "ZQ_StatObjConstructor": placement, rotation, flips, then the sprite section.
StoredObject StatObjObject(const StoredStill& s, int32_t version = 1);
// "ZQ_FlowerConstructor": float sway, then a whole still-picture section (header as given).
StoredObject FlowerObject(float sway, const StoredStill& s, int32_t version = 1,
                          const std::u16string& stillTag = u"ZQ_StatObjConstructor", int32_t stillVersion = 1);

}  // namespace lvdoc

namespace lvdoc {

// ---- the legacy 2D sprite record of the GUID form

// Every field of the record; WriteLegacySpritesRecord writes those its version stores.
struct StoredLegacySprites {
  uint32_t version = 11;
  std::u16string name;
  int32_t count = 1;
  StoredTextureRef image;  // version 4 and later
  int32_t pictureId = 0;   // before version 4: an id, then a file that is read and dropped
  StoredFile pictureFile;
  float velocity[3] = {0.0f, 0.0f, 0.0f};
  float scaleMin = 0.0f;
  uint32_t sizeMax = 10, sizeMin = 5;  // version 2 and later; before, 4 unused bytes
  float speed = 1.0f;
  int32_t kind = 5;
  float earlyAlpha = 255.0f;  // versions 3 and 4; replaced by alpha from version 5
  int32_t fadeEnabled = 0, reservedInt = 1;
  float fadeSpeed = 0.0f;
  float alpha = 255.0f;  // version 5 and later
  uint32_t color = 0xFFFFFF;
  float wobbleAmplitude = 0.0f, wobbleRate = 0.0f;
  int32_t stripEnabled = 0;  // version 6 and later
  uint32_t stripRows = 0;
  float reservedFloat = 0.0f;
  uint32_t stripFrames = 0;
  float stripRate = 0.0f;
  uint16_t fadeMin = 0, fadeMax = 255;  // version 7 and later
  StoredTextureRef overlay;             // version 8 and later
  int16_t blend = 0;
  std::vector<float> frameTimes;                // version 9 and later
  std::vector<StoredTextureRef> frameSources;   // version 10 and later
  float rotation = 0.0f;                        // version 11 and later
  uint8_t placedFlag = 0;
  float areaLeft = 0.0f, areaRight = 1.0f, areaTop = 0.0f, areaBottom = 1.0f;
  int32_t mirrorX = 1, mirrorY = 1;
};
void WriteLegacySpritesRecord(ByteWriter& out, const StoredLegacySprites& r);
// The record under the first GUID, and under the third behind its wrapper (uint32 version, a
// CountedString that the reader skips).
StoredGuidEntry LegacySpritesEntry(const StoredLegacySprites& r);
StoredGuidEntry WrappedSpritesEntry(const StoredLegacySprites& r, uint32_t wrapperVersion = 1,
                                    const std::u16string& skipped = u"wrapped sprites");

}  // namespace lvdoc
