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

}  // namespace lvdoc
