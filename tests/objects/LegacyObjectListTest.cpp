// Reading the 3D-in-2D array in both list forms: its class-name entry and the GUID form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/ClassRegistry.h"
#include "document/SceneDocument.h"
#include "objects/Array3DIn2D.h"
#include "objects/LegacyObjectList.h"
#include "support/DocumentWriter.h"
#include "support/ObjectWriters.h"

namespace {

// Written directly behind a list and read back afterwards: if it comes back intact, the list
// reader consumed exactly the list's bytes, neither more nor fewer.
constexpr uint32_t kSentinel = 0x7E57AB1Eu;

// Builds the stored side of one array. ExpectFields repeats these numbers, so the two must change
// together. The values differ from one field to the next, so two reads in the wrong order would
// show up. The mesh has embedded bytes and the texture only a module name, which covers a source
// with data and one without.
lvdoc::StoredArrayFields Fields(const std::u16string& name, uint32_t copies) {
  lvdoc::StoredArrayFields f;
  f.name = name;
  f.copyCount = copies;
  f.meshSource.resId = 9;
  f.meshSource.file = lvdoc::StoredFile{u"leaf.x", {1, 2, 3}};
  f.textureSource.resId = 4;
  f.textureSource.moduleName = u"tarnvel.dll";
  f.copySize = 64;
  f.speed = 60;
  f.wobbleAmplitude = 5;
  f.wobbleRate = 6;
  f.spinRate = 70;
  f.directionDegrees = 270;
  return f;
}

void ExpectFields(const ZQ_3D_in_2D_array_Constructor& d, const std::wstring& name, uint32_t copies) {
  EXPECT_EQ(d.name, name);
  EXPECT_EQ(d.copyCount, copies);
  EXPECT_EQ(d.meshSource.resId, 9);
  EXPECT_EQ(d.meshSource.fileName, L"leaf.x");
  // This assertion leaves only this helper, not the calling test. It keeps data[2] from being read
  // when fewer than three bytes arrived.
  ASSERT_EQ(d.meshSource.size, 3u);
  EXPECT_EQ(d.meshSource.data[2], 3);
  EXPECT_EQ(d.textureSource.resId, 4);
  EXPECT_EQ(d.textureSource.moduleName, L"tarnvel.dll");
  EXPECT_EQ(d.textureSource.size, 0u);
  EXPECT_EQ(d.motion.copySize, 64u);
  EXPECT_EQ(d.motion.speed, 60u);
  EXPECT_EQ(d.motion.wobbleAmplitude, 5u);
  EXPECT_EQ(d.motion.wobbleRate, 6u);
  EXPECT_EQ(d.motion.spinRate, 70u);
  EXPECT_EQ(d.motion.directionDegrees, 270u);
  // Through SetDirection: falling.
  EXPECT_NEAR(d.motion.direction.y, 1.0f, 1e-6f);
  EXPECT_NEAR(d.motion.side.x, 1.0f, 1e-6f);
  EXPECT_EQ(d.liveObject, nullptr);
}

// The first object stores two names, "first" among its own fields and "second" in its base
// section, and the one read last must remain. The odd tag and version 99 show that neither stops
// the load. The other object gives no base section of its own and keeps "other".
TEST(ArrayEntryTest, ClassNameEntryReadsItsFieldsAndTheSecondNameWins) {
  lvdoc::ByteWriter w;
  lvdoc::StoredConstructorSection base;
  base.tag = u"AnyTagAtAll";
  base.version = 99;
  base.name = u"second";
  lvdoc::WriteObjectList(w, {lvdoc::ArrayObject(Fields(u"first", 12), 7, base),
                             lvdoc::ArrayObject(Fields(u"other", 3))});
  w.U32(kSentinel);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  ResourceStream stream(&buffer);
  DescriptionList list;
  ReadObjectList(stream, list);
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel);
  ASSERT_EQ(list.size(), 2u);
  auto* first = dynamic_cast<ZQ_3D_in_2D_array_Constructor*>(list[0].get());
  auto* second = dynamic_cast<ZQ_3D_in_2D_array_Constructor*>(list[1].get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ExpectFields(*first, L"second", 12);
  ExpectFields(*second, L"other", 3);
}

// Fields added to the description need a line here, since a copy that forgets one would otherwise
// go unnoticed.
TEST(ArrayEntryTest, CopiesCarryEveryField) {
  ZQ_3D_in_2D_array_Constructor d;
  d.name = L"n";
  d.copyCount = 5;
  d.meshSource.SetBytes("abc", 3);
  d.textureSource.resId = 8;
  d.motion.copySize = 40;
  d.motion.SetDirection(90);
  ZQ_3D_in_2D_array_Constructor copy(d);
  EXPECT_EQ(copy.name, L"n");
  EXPECT_EQ(copy.copyCount, 5u);
  ASSERT_EQ(copy.meshSource.size, 3u);
  // Equal size but a different address: the copy has its own mesh bytes, so either description can
  // go first without leaving the other with a dangling pointer.
  EXPECT_NE(copy.meshSource.data.get(), d.meshSource.data.get());
  EXPECT_EQ(copy.textureSource.resId, 8);
  EXPECT_EQ(copy.motion.copySize, 40u);
  EXPECT_EQ(copy.motion.directionDegrees, 90u);
  EXPECT_EQ(copy.motion.direction.y, d.motion.direction.y);
}

// The versions 1, -1 and 7 are read with the same record layout. The names and the copy counts 1
// to 3 also show that the entries keep their stored order.
TEST(GuidListTest, LegacyArrayRecordsWithAnyVersion) {
  lvdoc::ByteWriter w;
  lvdoc::WriteGuidObjectList(w, {lvdoc::LegacyArrayEntry(Fields(u"a", 1), 1), lvdoc::LegacyArrayEntry(Fields(u"b", 2), -1),
                                 lvdoc::LegacyArrayEntry(Fields(u"c", 3), 7)});
  w.U32(kSentinel);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  Slide slide;
  ReadGuidObjectList(buffer, slide);
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel);
  EXPECT_EQ(slide.legacyObjectCount, 3u);
  ASSERT_EQ(slide.objects.size(), 3u);
  const wchar_t* names[] = {L"a", L"b", L"c"};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* d = dynamic_cast<ZQ_3D_in_2D_array_Constructor*>(slide.objects[i].get());
    ASSERT_NE(d, nullptr);
    ExpectFields(*d, names[i], i + 1);
  }
}

TEST(GuidListTest, TheDocumentReaderUsesTheInstalledReader) {
  lvdoc::StoredDocument doc;
  lvdoc::StoredSlide slide;
  // Selects the GUID form of the object list; the bytes that follow must be written in that form.
  slide.listKind = 2;
  slide.objectList = lvdoc::GuidObjectList({lvdoc::LegacyArrayEntry(Fields(u"leaves", 40))});
  doc.slides.push_back(slide);
  const lvdoc::Bytes bytes = lvdoc::WriteDocument(doc);
  SceneDocument read;
  LoadSceneDocumentFrom(bytes.data(), bytes.size(), read);
  ASSERT_EQ(read.slides.size(), 1u);
  EXPECT_EQ(read.slides[0].legacyObjectCount, 1u);
  ASSERT_EQ(read.slides[0].objects.size(), 1u);
  auto* d = dynamic_cast<ZQ_3D_in_2D_array_Constructor*>(read.slides[0].objects[0].get());
  ASSERT_NE(d, nullptr);
  ExpectFields(*d, L"leaves", 40);
}

lvdoc::StoredGuidEntry Entry(const std::u16string& guid, std::function<void(lvdoc::ByteWriter&)> record = nullptr) {
  return lvdoc::StoredGuidEntry{guid, std::move(record)};
}

lvdoc::StoredLegacySprites Version12() {
  lvdoc::StoredLegacySprites r;
  r.version = 12;
  return r;
}

// Each case starts with one good array, so there is already an object to account for when the load
// fails. The case then adds a faulty entry or claims a count that the bytes cannot hold. The same
// list is tried twice, alone and inside a whole document.
TEST(GuidListTest, UnknownEntriesFailTheLoadAndWhatWasReadIsFreed) {
  const lvdoc::StoredArrayFields f = Fields(u"good", 2);
  std::u16string lower = lvdoc::kLegacyArrayGuid;
  // Only the letters A to F change, so letter case is the sole difference from the known GUID.
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  std::u16string withNul = lvdoc::kLegacyArrayGuid;
  // The extra unit is a NUL, so a comparison that stops at a terminator would wrongly take this
  // string for the known GUID.
  withNul.push_back(u'\0');
  auto arrayRecord = [f](lvdoc::ByteWriter& out) { lvdoc::WriteLegacyArrayRecord(out, f); };
  struct Case {
    const char* what;
    std::vector<lvdoc::StoredGuidEntry> after;  // entries after one good array
    // A value of 0 or more replaces the stored count, while -1 leaves the true number of entries.
    // The 64-bit type keeps that -1 apart from the case 0xFFFFFFFF.
    int64_t count;
  };
  const Case cases[] = {
      {"lower-case GUID", {Entry(lower, arrayRecord)}, -1},
      {"unknown GUID", {Entry(u"{00000000-0000-0000-0000-000000000000}", arrayRecord)}, -1},
      {"GUID with one more unit", {Entry(withNul, arrayRecord)}, -1},
      {"GUID cut short", {Entry(std::u16string(lvdoc::kLegacyArrayGuid).substr(0, 37), arrayRecord)}, -1},
      {"wrapper version 2",
       {Entry(lvdoc::kWrappedSpritesGuid, [](lvdoc::ByteWriter& out) { out.U32(2).CountedString(u"x"); })},
       -1},
      {"2D sprite record of version 12", {lvdoc::LegacySpritesEntry(Version12())}, -1},
      {"wrapped 2D sprite record of version 12", {lvdoc::WrappedSpritesEntry(Version12())}, -1},
      {"2D sprite record cut short", {Entry(lvdoc::kLegacySpritesGuid, [](lvdoc::ByteWriter& out) { out.U32(1); })}, -1},
      {"count beyond the bytes", {}, 1000000},
      {"count of 2^32 - 1", {}, 0xFFFFFFFF},
      {"record cut short", {Entry(lvdoc::kLegacyArrayGuid, [](lvdoc::ByteWriter& out) { out.U32(1).U32(0); })}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<lvdoc::StoredGuidEntry> entries = {lvdoc::LegacyArrayEntry(f)};
    entries.insert(entries.end(), c.after.begin(), c.after.end());
    lvdoc::ByteWriter w;
    lvdoc::WriteGuidObjectList(w, entries, c.count);
    ResourceBuffer buffer(w.Data().data(), w.Size());
    // True for the two cases with a forced count, 1000000 and 0xFFFFFFFF. They must be refused
    // before the good first entry is read.
    const bool bigCount = c.count > 1000;
    {
      // Declared outside the try block, so the objects read before the exception are still there
      // to be counted.
      Slide slide;
      try {
        ReadGuidObjectList(buffer, slide);
        ADD_FAILURE() << "no media error";
      } catch (const lv::MediaError& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.hr), 0x8200000bu);
      }
      // What was read belongs to the slide, which frees it; a count that cannot fit reads nothing.
      EXPECT_EQ(slide.objects.size(), bigCount ? 0u : 1u);
    }
    // A whole document with that list fails and is left empty.
    lvdoc::StoredDocument doc;
    lvdoc::StoredSlide slide;
    slide.listKind = 2;
    // Copies the finished list bytes, wrong count included, into the document. The lambda refers
    // to w, which therefore has to live until WriteDocument has run.
    slide.objectList = [&w](lvdoc::ByteWriter& out) { out.Raw(w.Data()); };
    doc.slides.push_back(slide);
    const lvdoc::Bytes bytes = lvdoc::WriteDocument(doc);
    SceneDocument read;
    EXPECT_THROW(LoadSceneDocumentFrom(bytes.data(), bytes.size(), read), lv::MediaError);
    EXPECT_EQ(read.slideCount, 0u);
    EXPECT_TRUE(read.slides.empty());
  }
}

}  // namespace
