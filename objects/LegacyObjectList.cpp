/*
 * Walks a slide's object list in which a GUID in front of every record chooses how that record is
 * decoded. ReadEntryGuid maps the GUID to an EntryKind, and ReadGuidObjectList passes the same
 * buffer on to the matching record reader. Entries carry no length of their own, so a reader has
 * to stop exactly at the end of its record or the next GUID is read from the wrong place. The
 * reader is registered from a static initialiser.
 */
#include "objects/LegacyObjectList.h"

#include <cstring>

#include "document/ClassRegistry.h"
#include "document/SceneDocument.h"
#include "objects/Array3DIn2D.h"
#include "objects/Legacy2DSprites.h"

namespace {

constexpr uint32_t kGuidUnits = 38;
const char kSpritesGuid[] = "{5509875D-3719-4DBB-A559-FA6C15B68F53}";
const char kArrayGuid[] = "{4C101BAB-92CE-412B-8DE2-A9536150F5F8}";
const char kWrappedSpritesGuid[] = "{4575E08F-68C9-445F-B64B-13B19E5662F0}";
static_assert(sizeof(kSpritesGuid) == kGuidUnits + 1 && sizeof(kArrayGuid) == kGuidUnits + 1 &&
                  sizeof(kWrappedSpritesGuid) == kGuidUnits + 1,
              "every GUID is 38 units");

// The smallest entry: the GUID's count and units.
constexpr size_t kMinGuidEntryBytes = 4 + 2 * kGuidUnits;

enum class EntryKind { Sprites, Array, WrappedSprites };

// Each unit is two bytes, low byte first, so '{' must be stored as 7B 00. The comparison is exact:
// hex digits in lower case do not match.
bool SameUnits(const uint8_t* units, const char* guid) {
  for (uint32_t i = 0; i < kGuidUnits; ++i)
    if (units[2 * i] != static_cast<uint8_t>(guid[i]) || units[2 * i + 1] != 0) return false;
  return true;
}

// The stored CountedString, compared unit by unit: same length, same units, nothing else.
EntryKind ReadEntryGuid(ResourceBuffer& buffer) {
  const uint32_t n = buffer.ReadUInt32();
  if (n != kGuidUnits) lv::ThrowMediaError();
  const uint8_t* units = buffer.Take(2 * kGuidUnits);
  if (SameUnits(units, kArrayGuid)) return EntryKind::Array;
  if (SameUnits(units, kSpritesGuid)) return EntryKind::Sprites;
  if (SameUnits(units, kWrappedSpritesGuid)) return EntryKind::WrappedSprites;
  lv::ThrowMediaError();
}

// The comma expression makes the call and yields true; the variable exists so that the call runs
// during static initialisation.
const bool installed = (InstallGuidObjectListReader(&ReadGuidObjectList), true);

}  // namespace

std::unique_ptr<ZQ_3D_in_2D_array_Constructor> ReadLegacy3DArray(ResourceBuffer& buffer) {
  buffer.ReadInt32();  // the record version is never compared
  std::unique_ptr<ZQ_3D_in_2D_array_Constructor> description(new ZQ_3D_in_2D_array_Constructor());
  ResourceStream stream(&buffer);
  description->ReadFields(stream);
  return description;
}

void ReadGuidObjectList(ResourceBuffer& buffer, Slide& slide) {
  // Stored before any entry is read, so the slide keeps the count even if a later entry throws.
  slide.legacyObjectCount = buffer.ReadUInt32();
  const uint32_t count = slide.legacyObjectCount;
  // Every entry takes at least 4 + 2 x 38 = 80 bytes, so the count is held against the buffer
  // before the loop starts.
  buffer.RequireItems(count, kMinGuidEntryBytes);
  for (uint32_t i = 0; i < count; ++i) {
    switch (ReadEntryGuid(buffer)) {
      case EntryKind::Array:
        slide.objects.push_back(ReadLegacy3DArray(buffer));
        break;
      case EntryKind::Sprites:
        slide.objects.push_back(ReadLegacy2DSprites(buffer));
        break;
      case EntryKind::WrappedSprites:
        // The wrapped form puts a number, 0 or 1, and a string nobody uses before the same record
        // as the plain sprites entry.
        if (buffer.ReadUInt32() > 1) lv::ThrowMediaError();
        buffer.SkipCountedString();
        slide.objects.push_back(ReadLegacy2DSprites(buffer));
        break;
    }
  }
}
