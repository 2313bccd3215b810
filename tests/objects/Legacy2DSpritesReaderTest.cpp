// The legacy 2D sprite record read version by version.
#include <gtest/gtest.h>

#include <cmath>

#include "document/ArchiveStream.h"
#include "document/ClassRegistry.h"
#include "document/SceneDocument.h"
#include "objects/Legacy2DSprites.h"
#include "objects/LegacyObjectList.h"
#include "render/ReferenceView.h"
#include "support/ObjectWriters.h"

namespace {

// Written behind a record or list. A reader that takes a byte too few or too many no longer finds
// it, so a wrong field width shows up even if the values look right.
constexpr uint32_t kSentinel = 0x5E17E1u;

// Every field set to a value that differs from its default.
lvdoc::StoredLegacySprites FullRecord(uint32_t version) {
  // Where two versions store the same thing in different places, both places are filled with
  // different values, such as 111 and 222 for alpha, so a reader that uses the wrong one is
  // caught.
  lvdoc::StoredLegacySprites r;
  r.version = version;
  r.name = u"swarm";
  r.count = 7;
  r.image.resId = 0;
  r.image.file.fileName = u"dot.png";
  r.image.file.bytes = {1, 2, 3};
  r.pictureId = 42;
  r.pictureFile.fileName = u"ignored.png";
  r.pictureFile.bytes = {9, 9};
  r.velocity[0] = 0.0f, r.velocity[1] = 10.0f, r.velocity[2] = 2.5f;
  r.scaleMin = 0.25f;
  r.sizeMax = 40, r.sizeMin = 20, r.speed = 1.5f;
  r.kind = 9;
  r.earlyAlpha = 111.0f;
  r.fadeEnabled = 1, r.reservedInt = 3, r.fadeSpeed = 0.75f;
  r.alpha = 222.0f;
  r.color = 0x00112233;
  r.wobbleAmplitude = 4.0f, r.wobbleRate = 5.0f;
  r.stripEnabled = 1, r.stripRows = 2, r.reservedFloat = 6.5f, r.stripFrames = 4, r.stripRate = 8.0f;
  r.fadeMin = 30, r.fadeMax = 200;
  r.overlay.resId = 12;
  r.overlay.moduleName = u"over.dll";
  r.blend = 1;
  r.frameTimes = {0.5f, 1.5f};
  r.frameSources.resize(2);
  r.frameSources[0].resId = 3;
  r.frameSources[0].moduleName = u"a.dll";
  r.frameSources[1].resId = 4;
  r.frameSources[1].moduleName = u"b.dll";
  r.rotation = 0.5f;
  r.placedFlag = 1;
  r.areaLeft = 0.1f, r.areaRight = 0.9f, r.areaTop = 0.2f, r.areaBottom = 0.8f;
  r.mirrorX = -1, r.mirrorY = -1;
  return r;
}

lvdoc::Bytes RecordBytes(const lvdoc::StoredLegacySprites& r) {
  lvdoc::ByteWriter out;
  lvdoc::WriteLegacySpritesRecord(out, r);
  // Adds four bytes after the record, which anyone cutting the result short must allow for.
  out.U32(kSentinel);
  return out.Data();
}

// Reads the record and checks that exactly its bytes were taken.
std::unique_ptr<ZQ_2D_Sprites_Constructor> Read(const lvdoc::StoredLegacySprites& r) {
  const lvdoc::Bytes bytes = RecordBytes(r);
  ResourceBuffer buffer(bytes.data(), bytes.size());
  std::unique_ptr<ZQ_2D_Sprites_Constructor> d = ReadLegacy2DSprites(buffer);
  // An EXPECT, so a misread still returns the description and the field checks that follow can
  // show where it went wrong.
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel) << "version " << r.version;
  EXPECT_EQ(buffer.Remaining(), 0u);
  return d;
}

// Walks through versions 0 to 11 with the same full record. A field must hold the stored value
// from the version that introduced it and its default before that. A new version needs a higher
// loop limit and its own since checks.
TEST(Legacy2DSpritesReader, EveryVersionStoresItsFields) {
  const LegacySpriteParams defaults;
  for (uint32_t v = 0; v <= 11; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    const lvdoc::StoredLegacySprites r = FullRecord(v);
    const std::unique_ptr<ZQ_2D_Sprites_Constructor> d = Read(r);
    const LegacySpriteParams& p = d->parameters;
    auto since = [v](uint32_t first) { return v >= first; };
    EXPECT_EQ(d->name, L"swarm");
    EXPECT_EQ(p.count, 7);
    // Up to version 3 the picture is a library id, and the stored file must be read past without
    // being used.
    if (since(4)) {
      EXPECT_EQ(d->imageSource.resId, 0);
      EXPECT_EQ(d->imageSource.fileName, L"dot.png");
      EXPECT_EQ(d->imageSource.size, 3u);
    } else {
      EXPECT_EQ(d->imageSource.resId, 42);
      EXPECT_EQ(d->imageSource.moduleName, L"tarnvel.dll");
      EXPECT_TRUE(d->imageSource.fileName.empty());
      EXPECT_EQ(d->imageSource.size, 0u);
    }
    EXPECT_EQ(p.kind, 9);
    EXPECT_EQ(p.scaleMin, 0.25f);
    // Not placed before version 11: (0, 10) turned onto 270 degrees keeps its length.
    if (since(11)) {
      EXPECT_EQ(p.velocity.x, 0.0f);
      EXPECT_EQ(p.velocity.y, 10.0f);
    } else {
      EXPECT_NEAR(p.velocity.x, 0.0f, 1e-4f);
      EXPECT_NEAR(p.velocity.y, 10.0f, 1e-4f);
    }
    EXPECT_EQ(p.velocity.z, 2.5f);
    if (since(2)) {
      EXPECT_EQ(p.sizeMax, 40u);
      EXPECT_EQ(p.sizeMin, 20u);
      EXPECT_EQ(p.speed, 1.5f);
    } else {
      EXPECT_EQ(p.sizeMax, 12u);  // count 7, picture 42
      EXPECT_EQ(p.sizeMin, 6u);
      EXPECT_EQ(p.speed, 1.0f);
    }
    // Three stages: the default up to version 2, the early alpha in 3 and 4, and the later field
    // from 5 on.
    EXPECT_EQ(p.alpha, since(5) ? 222.0f : since(3) ? 111.0f : defaults.alpha);
    EXPECT_EQ(p.fadeEnabled, since(3) ? 1 : defaults.fadeEnabled);
    EXPECT_EQ(p.reservedInt, since(3) ? 3 : defaults.reservedInt);
    EXPECT_EQ(p.fadeSpeed, since(3) ? 0.75f : defaults.fadeSpeed);
    EXPECT_EQ(p.color, since(5) ? 0x00112233u : defaults.color);
    EXPECT_EQ(p.wobbleAmplitude, since(5) ? 4.0f : defaults.wobbleAmplitude);
    EXPECT_EQ(p.wobbleRate, since(5) ? 5.0f : defaults.wobbleRate);
    EXPECT_EQ(p.stripEnabled, since(6) ? 1 : defaults.stripEnabled);
    EXPECT_EQ(p.stripRows, since(6) ? 2u : defaults.stripRows);
    EXPECT_EQ(p.reservedFloat, since(6) ? 6.5f : defaults.reservedFloat);
    EXPECT_EQ(p.stripFrames, since(6) ? 4u : defaults.stripFrames);
    EXPECT_EQ(p.stripRate, since(6) ? 8.0f : defaults.stripRate);
    EXPECT_EQ(p.fadeMin, since(7) ? 30 : defaults.fadeMin);
    EXPECT_EQ(p.fadeMax, since(7) ? 200 : defaults.fadeMax);
    EXPECT_EQ(d->overlaySource.resId, since(8) ? 12 : 0);
    EXPECT_EQ(d->overlaySource.moduleName, since(8) ? L"over.dll" : L"");
    EXPECT_EQ(p.blend, since(8) ? 1 : defaults.blend);
    // Times come one version before the sources, so a version 9 record has two times and no
    // frames.
    EXPECT_EQ(p.frameTimes, since(9) ? std::vector<float>({0.5f, 1.5f}) : std::vector<float>());
    ASSERT_EQ(d->frameSources.size(), since(10) ? 2u : 0u);
    if (since(10)) {
      EXPECT_EQ(d->frameSources[0].moduleName, L"a.dll");
      EXPECT_EQ(d->frameSources[1].resId, 4);
    }
    EXPECT_EQ(p.rotation, since(11) ? 0.5f : defaults.rotation);
    EXPECT_EQ(p.placedFlag, since(11) ? 1 : 0);
    // Older records cover the whole layout, from 0 to 1 both ways.
    EXPECT_EQ(p.areaLeft, since(11) ? 0.1f : 0.0f);
    EXPECT_EQ(p.areaRight, since(11) ? 0.9f : 1.0f);
    EXPECT_EQ(p.areaTop, since(11) ? 0.2f : 0.0f);
    EXPECT_EQ(p.areaBottom, since(11) ? 0.8f : 1.0f);
    EXPECT_EQ(p.mirrorX, since(11) ? -1 : 1);
    EXPECT_EQ(p.mirrorY, since(11) ? -1 : 1);
  }
}

// Version 0 stores no sizes, so the reader derives them. A single sprite gets 160 for both limits
// whatever its picture; several get 120 with picture 17 and otherwise 12, with half of that as the
// minimum. A count of 0 goes with the several.
TEST(Legacy2DSpritesReader, VersionZeroSizesFollowCountAndPicture) {
  struct Case {
    int32_t count;
    int32_t pictureId;
    uint32_t sizeMax, sizeMin;
  };
  const Case cases[] = {{1, 17, 160, 160}, {1, 3, 160, 160}, {2, 17, 120, 60}, {2, 3, 12, 6}, {0, 5, 12, 6}};
  for (const Case& c : cases) {
    lvdoc::StoredLegacySprites r;
    r.version = 0;
    r.count = c.count;
    r.pictureId = c.pictureId;
    // A file is stored, yet the picture comes from the shared library by id.
    r.pictureFile.fileName = u"stored.png";
    r.pictureFile.bytes = {1, 2, 3, 4};
    const std::unique_ptr<ZQ_2D_Sprites_Constructor> d = Read(r);
    EXPECT_EQ(d->parameters.sizeMax, c.sizeMax) << c.count << " " << c.pictureId;
    EXPECT_EQ(d->parameters.sizeMin, c.sizeMin);
    EXPECT_EQ(d->parameters.speed, 1.0f);
    EXPECT_EQ(d->imageSource.resId, c.pictureId);
    EXPECT_EQ(d->imageSource.moduleName, L"tarnvel.dll");
    EXPECT_EQ(d->imageSource.size, 0u);
    EXPECT_TRUE(d->imageSource.fileName.empty());
  }
}

TEST(Legacy2DSpritesReader, VersionTwelveAndCutRecordsAreTheMediaError) {
  // The record is complete, so it is the version number alone that is refused.
  lvdoc::Bytes bytes = RecordBytes(FullRecord(12));
  ResourceBuffer twelve(bytes.data(), bytes.size());
  EXPECT_THROW(ReadLegacy2DSprites(twelve), lv::MediaError);
  bytes = RecordBytes(FullRecord(11));
  // The sentinel is the last four bytes, so size - 5 leaves the record just one byte short: even
  // the end of the last field must be checked.
  for (size_t cut : {size_t(0), size_t(3), size_t(20), bytes.size() - 5}) {
    ResourceBuffer part(bytes.data(), cut);
    EXPECT_THROW(ReadLegacy2DSprites(part), lv::MediaError) << cut;
  }
}

// The direction of (3, 4) is 306.87 degrees; reading turns it onto 306 and keeps the length 5, and
// the matrix holds the same angle. A placed record must keep its numbers, since still pictures
// take their centre from the velocity, and turning it would shift them.
TEST(Legacy2DSpritesReader, DirectionIsSnappedUnlessPlaced) {
  lvdoc::StoredLegacySprites r;
  r.velocity[0] = 3.0f, r.velocity[1] = 4.0f;
  std::unique_ptr<ZQ_2D_Sprites_Constructor> d = Read(r);
  EXPECT_EQ(d->GetDirectionDegrees(), 306u);
  EXPECT_NEAR(d->parameters.velocity.x, 2.94f, 0.01f);
  EXPECT_NEAR(d->parameters.velocity.y, 4.05f, 0.01f);
  EXPECT_NEAR(std::hypot(d->parameters.velocity.x, d->parameters.velocity.y), 5.0f, 1e-5f);
  EXPECT_NEAR(d->parameters.directionMatrix._11, std::cos(306.0 * 3.14159265 / 180.0), 1e-5);
  r.placedFlag = 1;
  d = Read(r);
  EXPECT_EQ(d->parameters.velocity.x, 3.0f);
  EXPECT_EQ(d->parameters.velocity.y, 4.0f);
  const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  // With no turn made, the matrix must be the identity rather than one for the old direction.
  EXPECT_TRUE(d->parameters.directionMatrix == identity);
}

// The same record goes in once plainly and twice wrapped. The last wrapper has a text of 300
// characters, more than a one-byte length can count. Each must give the same description, and the
// sentinel shows that the wrappers were read to their end.
TEST(Legacy2DSpritesReader, TheThirdGuidReadsLikeTheFirst) {
  lvdoc::ByteWriter w;
  lvdoc::WriteGuidObjectList(w, {lvdoc::LegacySpritesEntry(FullRecord(11)), lvdoc::WrappedSpritesEntry(FullRecord(11)),
                                 lvdoc::WrappedSpritesEntry(FullRecord(11), 0, std::u16string(300, u'z'))});
  w.U32(kSentinel);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  Slide slide;
  ReadGuidObjectList(buffer, slide);
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel);
  ASSERT_EQ(slide.objects.size(), 3u);
  const auto* first = dynamic_cast<ZQ_2D_Sprites_Constructor*>(slide.objects[0].get());
  ASSERT_NE(first, nullptr);
  for (size_t i = 1; i < 3; ++i) {
    const auto* d = dynamic_cast<ZQ_2D_Sprites_Constructor*>(slide.objects[i].get());
    ASSERT_NE(d, nullptr) << i;
    EXPECT_EQ(d->name, first->name);
    EXPECT_EQ(d->imageSource.fileName, first->imageSource.fileName);
    EXPECT_EQ(d->frameSources.size(), first->frameSources.size());
    EXPECT_EQ(d->parameters.kind, first->parameters.kind);
    EXPECT_EQ(d->parameters.mirrorY, first->parameters.mirrorY);
    EXPECT_EQ(d->parameters.frameTimes, first->parameters.frameTimes);
  }
}

// This description is known by guid only. The record itself is a valid version 11 one, so the
// failure comes from the class name, and the list must be left empty.
TEST(Legacy2DSpritesReader, NoClassNameEntryOfThatName) {
  EXPECT_EQ(ClassRegistry::Instance().Find(L"ZQ_2D_Sprites_Constructor"), nullptr);
  lvdoc::ByteWriter w;
  lvdoc::WriteObjectList(w, {lvdoc::RawObject(u"ZQ_2D_Sprites_Constructor", 11, RecordBytes(FullRecord(11)))});
  ResourceBuffer buffer(w.Data().data(), w.Size());
  ResourceStream stream(&buffer);
  DescriptionList list;
  EXPECT_THROW(ReadObjectList(stream, list), lv::MediaError);
  EXPECT_TRUE(list.empty());
}

}  // namespace
