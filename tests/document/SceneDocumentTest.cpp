// Reading whole documents and single slides.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>

#include "document/ClassRegistry.h"
#include "document/DocResManager.h"
#include "document/SceneDocument.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::TestThing;
using doctest::TestThingObject;
using doctest::U;
using doctest::W;
using lvdoc::Bytes;
using lvdoc::ByteWriter;

namespace {

// Builds stored documents and slides in memory with the lvdoc writers, reads them back through
// LoadSceneDocumentFrom or ReadSlide, and compares the result with what was stored. Whole
// documents go through Load, which turns a MediaError into a number, and single slides go through
// ReadOneSlide, which also checks where the reading stopped. Failure tests expect kMedia and a
// document left empty. Several tests also watch state outside the document: CurrentDocResManager,
// the count of living TestThing objects and the allocation counter, so objects from one step must
// be gone before the next step takes its baseline.
constexpr long kMedia = static_cast<long>(0x8200000bUL);
constexpr uint32_t kSentinel = 0xC0FFEE11u;

// Returns 0 for a finished load and the hr of a MediaError for a failed one, so both outcomes can
// be compared in one expectation. An exception of another type is not caught here and fails the
// test that called it.
long Load(const Bytes& bytes, SceneDocument& doc) {
  try {
    LoadSceneDocumentFrom(bytes.data(), bytes.size(), doc);
    return 0;
  } catch (const lv::MediaError& e) {
    return e.hr;
  }
}

// The slide count is a field apart from the slides vector, so both must be back to zero. A load
// that fails halfway must leave neither tracks nor a texture table behind.
bool IsEmpty(const SceneDocument& doc) {
  return doc.slideCount == 0 && doc.slides.empty() && doc.audioFiles.empty() && !doc.textureTable;
}

// Fills the slide, track, texture set and frame time sections with exactly one item each. Tests
// can therefore drop or damage one section and still see from the counts whether the others were
// read.
lvdoc::StoredDocument OneSlideDocument() {
  lvdoc::StoredDocument doc;
  lvdoc::StoredSlide slide;
  slide.objects.push_back(TestThingObject("fish", 5));
  doc.slides.push_back(slide);
  lvdoc::StoredTrack track;
  track.name = u"quiet";
  track.file.fileName = u"none.mp3";  // no bytes: nothing is written out
  doc.tracks.push_back(track);
  lvdoc::StoredTextureSet set;
  set.keyName = u"one.png";
  set.keyNumber = 1;
  set.refs.resize(1);
  set.refs[0].file.bytes = {1, 2, 3};  // loads nothing without a device
  doc.textureSets.push_back(set);
  // Uses the same name and number as the key of the texture set above.
  doc.frameTimes.push_back(lvdoc::StoredFrameTimes{u"one.png", 1, {0.5f}});
  return doc;
}

TEST(SceneDocumentLoad, VersionTagMustMatchExactly) {
  struct Case {
    std::string tag;
    bool ok;
  } cases[] = {{"KVT v 3.0.0", true},
               {"KVT v 3.0.0x", false},
               {"KVT v 3.0.1", false},
               {"KVT v 3.0.", false},
               {"kvt v 3.0.0", false},
               {"", false},
               {" KVT v 3.0.0", false},
               // The right text with a NUL after it: 12 and 16 stored units.
               {std::string("KVT v 3.0.0\0", 12), false},
               {std::string("KVT v 3.0.0\0abcd", 16), false}};
  for (const Case& c : cases) {
    lvdoc::StoredDocument stored = OneSlideDocument();
    // The tag is converted as a std::string, not as a C string, because two cases carry a NUL
    // inside. The assertion on the next line proves that the conversion kept it: 11 characters and
    // the NUL make 12 units, and with "abcd" behind them 16.
    stored.versionTag = U(c.tag);
    ASSERT_EQ(stored.versionTag.size(), c.tag.size());
    SceneDocument doc;
    EXPECT_EQ(Load(lvdoc::WriteDocument(stored), doc), c.ok ? 0 : kMedia) << c.tag.size() << " units: " << c.tag;
    // A rejected tag must also leave the slide count at 0, although the stored document holds one
    // slide.
    EXPECT_EQ(doc.slideCount, c.ok ? 1u : 0u) << c.tag;
  }
}

// Versions 0 and 1 give neither tracks nor frame times, version 2 adds the tracks and version 3
// the frame times. The texture table itself exists in all five cases. Version -1 must count as
// newer than 3, which a signed comparison would get wrong.
TEST(SceneDocumentLoad, DocumentVersionsDecideTheSoundListAndTextureTable) {
  struct Case {
    int32_t version;
    size_t tracks;
    size_t frameTimeLists;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {-1, 1, 1}};  // -1 is a large unsigned version
  for (const Case& c : cases) {
    lvdoc::StoredDocument stored = OneSlideDocument();
    stored.version = c.version;
    stored.trailing = {0xDE, 0xAD};  // ignored after the last item
    SceneDocument doc;
    ASSERT_EQ(Load(lvdoc::WriteDocument(stored), doc), 0) << c.version;
    EXPECT_EQ(doc.slideCount, 1u);
    ASSERT_EQ(doc.slides.size(), 1u);
    EXPECT_EQ(doc.slides[0].objects.size(), 1u);
    EXPECT_EQ(doc.audioFiles.size(), c.tracks) << c.version;
    ASSERT_NE(doc.textureTable, nullptr);
    // The global must point at the table this document owns, not at a separate one.
    EXPECT_EQ(CurrentDocResManager, doc.textureTable.get());
    EXPECT_EQ(doc.textureTable->StoredFrameTimes().size(), c.frameTimeLists) << c.version;
    if (c.tracks) {
      EXPECT_EQ(doc.audioFiles[0]->name, L"quiet");
    }
  }
}

// A slide count of zero must not end the read early: the track and the frame times stored behind
// it still have to arrive.
TEST(SceneDocumentLoad, NoSlidesStillReadsTracksAndTable) {
  lvdoc::StoredDocument stored = OneSlideDocument();
  stored.slides.clear();
  SceneDocument doc;
  ASSERT_EQ(Load(lvdoc::WriteDocument(stored), doc), 0);
  EXPECT_EQ(doc.slideCount, 0u);
  EXPECT_TRUE(doc.slides.empty());
  EXPECT_EQ(doc.audioFiles.size(), 1u);
  EXPECT_EQ(doc.textureTable->StoredFrameTimes().size(), 1u);
}

TEST(SceneDocumentLoad, HugeCountsFailAtOnceWithoutAllocating) {
  // Slide count, track count, object count: each overwritten with a huge value.
  for (int field = 0; field < 3; ++field) {
    // The values cover different ways a size check can go wrong: 0x80000000 is negative as a
    // signed 32-bit number, and 0x10000000 items of 16 bytes are 2^32 bytes, which wraps to 0 in
    // 32 bits.
    for (uint32_t huge : {0xFFFFFFFFu, 0x80000000u, 0x10000000u}) {
      lvdoc::StoredDocument stored = OneSlideDocument();
      ByteWriter w;
      lvdoc::WriteDocument(w, stored);
      Bytes bytes = w.Data();
      size_t offset = 110;  // slide count
      if (field == 2) {
        // The object list count follows the three timing texts of the slide.
        ByteWriter head;
        // The slide is written again without objects, so that the count of its object list forms
        // its last four bytes. The slide itself starts at 114, right behind the four-byte slide
        // count at 110, hence 114 plus the size minus 4.
        lvdoc::StoredSlide slide = stored.slides[0];
        slide.objects.clear();
        lvdoc::WriteSlide(head, slide);
        offset = 114 + head.Size() - 4;
      }
      if (field == 1) {
        // The track count is the first thing in the audio list, so its offset is found from the
        // end: everything from the audio list onward is written again, and its size is subtracted
        // from the whole. This holds only while nothing is stored behind the texture table.
        ByteWriter tail;
        lvdoc::WriteAudioList(tail, stored.tracks);
        tail.SectionHeader(u"ZQ_DocResManager", 1);
        lvdoc::WriteTextureTable(tail, stored.textureSets, stored.frameTimes);
        offset = bytes.size() - tail.Size();
      }
      uint32_t original;
      // Copied with memcpy because the offset need not be a multiple of four. The value found here
      // is 1 for all three fields; a changed layout would most likely trip the assertion below
      // instead of damaging some other field unnoticed.
      std::memcpy(&original, &bytes[offset], 4);
      ASSERT_LT(original, 2u) << field;  // the field found is a small count
      std::memcpy(&bytes[offset], &huge, 4);
      SceneDocument doc;
      // Taken after the document is constructed, so the comparison below sees only what the failed
      // load left allocated.
      int64_t before = doctest::LiveAllocations();
      EXPECT_EQ(Load(bytes, doc), kMedia) << field << " " << huge;
      EXPECT_EQ(doctest::LiveAllocations(), before);
      EXPECT_TRUE(IsEmpty(doc));
    }
  }
}

// ---- slides ----

// Reads one slide written by the writer, then checks that the sentinel follows.
bool ReadOneSlide(const lvdoc::StoredSlide& stored, Slide& slide) {
  ByteWriter w;
  lvdoc::WriteSlide(w, stored);
  w.U32(kSentinel);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  // The result is kept and the sentinel is read in either case, so a slide that fails still shows
  // how far the cursor got. Reading four bytes too few or too many makes the sentinel come out
  // wrong.
  bool ok = ReadSlide(buffer, slide);
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel) << "cursor did not land after the slide";
  return ok;
}

// Gives the numeric fields values that do not repeat, so a parameter read into the wrong field or
// in the wrong order shows up as a wrong number. What a kind leaves out is recognised by the
// slide's own default or by a value the reader sets itself.
lvdoc::EffectParams DistinctParams() {
  lvdoc::EffectParams e;
  e.speed = 41;
  e.paramA = 42;
  e.paramB = 43;
  for (int i = 0; i < 9; ++i) e.params[i] = 100 + i;
  e.colors[0] = 0x112233;
  e.colors[1] = 0x445566;
  e.modeParams[0] = 7;
  e.modeParams[1] = 8;
  for (int i = 0; i < 3; ++i) e.extraFlags[i] = 21 + i;
  e.extraParams[0] = 31;
  e.extraParams[1] = 32;
  for (int i = 0; i < 3; ++i) {
    e.textureRefs[i].resId = 51 + i;
    e.textureRefs[i].moduleName = U("m" + std::to_string(i));
  }
  e.textureRefs[1].file = lvdoc::StoredFile{u"lens.png", {1, 2, 3, 4}};
  e.file = lvdoc::StoredFile{u"glass.bmp", {9, 8}};
  e.aquaFiles.push_back(lvdoc::StoredFile{u"a.jpg", {5, 5, 5}});
  e.aquaFiles.push_back(lvdoc::StoredFile{u"b.jpg", {}});
  return e;
}

// Checks all ten params, not just the expected ones. With first 0 and count 6, params[0] to
// params[5] must be 100 to 105 and params[6] to params[9] must still be 0.
void ExpectParamsFrom(const Slide& s, int first, int count) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.params[i], i >= first && i < first + count ? 100 + i : 0) << i;
}

// One stored effect kind and parameter version, with the check that runs on the slide read from
// it. The stored parameters are the same in every case, so differences in the result come from the
// kind and version alone.
struct KindCase {
  const char* what;
  int32_t kind;
  int32_t paramVersion;
  std::function<void(const Slide&)> check;
};

// Each case is followed by the sentinel of ReadOneSlide, so a kind must consume exactly the bytes
// stored for it, also where it fills fields with fixed values.
TEST(SlideReader, EveryEffectKindReadsExactlyItsParameters) {
  const KindCase cases[] = {
      {"None", 0, 2,
       [](const Slide& s) {
         // This is the default speed; the stored 41 does not reach a slide without an effect.
         EXPECT_EQ(s.speed, 1);
         ExpectParamsFrom(s, 0, 0);
         EXPECT_EQ(s.paramA, 0);
       }},
      {"AquaV2", 1, 2,
       [](const Slide& s) {
         EXPECT_EQ(s.speed, 41);
         // Parameter version 2 of this kind keeps the speed but has no file list, whereas version
         // 1 below delivers both files.
         EXPECT_EQ(s.aquaFileCount, 0u);
         EXPECT_TRUE(s.aquaFiles.empty());
       }},
      {"AquaV1", 1, 1,
       [](const Slide& s) {
         EXPECT_EQ(s.speed, 41);
         ASSERT_EQ(s.aquaFileCount, 2u);
         ASSERT_EQ(s.aquaFiles.size(), 2u);
         EXPECT_EQ(s.aquaFiles[0].fileName, L"a.jpg");
         EXPECT_EQ(s.aquaFiles[0].size, 3u);
         // A file stored without bytes keeps its place in the list but has a null data pointer.
         EXPECT_EQ(s.aquaFiles[1].data, nullptr);
       }},
      {"LakeV2", 2, 2,
       [](const Slide& s) {
         EXPECT_EQ(s.paramA, 42);
         EXPECT_EQ(s.speed, 41);
         EXPECT_EQ(s.colors[0], 0x112233u);
         ExpectParamsFrom(s, 0, 6);
         EXPECT_EQ(s.modeParams[0], 7);
         // Only the first mode parameter belongs to this kind; the stored 8 must not appear here.
         EXPECT_EQ(s.modeParams[1], 0);
       }},
      {"LakeV1Defaults", 2, 1,
       [](const Slide& s) {
         EXPECT_EQ(s.paramA, 42);
         EXPECT_EQ(s.speed, 41);
         // The stored colour is 0x112233, so this value shows that the reader set the colour
         // itself. The same goes for the seven params and the mode parameter below, where 100, 101
         // and so on were put into the stored effect.
         EXPECT_EQ(s.colors[0], 0x408000u);
         const int32_t expected[] = {31, 7, 58, 25, 100, 100, 0};
         for (int i = 0; i < 7; ++i) EXPECT_EQ(s.params[i], expected[i]) << i;
         EXPECT_EQ(s.modeParams[0], 1);
       }},
      {"LakeV0Defaults", 2, 0, [](const Slide& s) { EXPECT_EQ(s.colors[0], 0x408000u); }},
      {"Fire", 3, 2,
       [](const Slide& s) {
         EXPECT_EQ(s.paramB, 43);
         EXPECT_EQ(s.paramA, 42);
         EXPECT_EQ(s.speed, 41);
         ExpectParamsFrom(s, 0, 0);
       }},
      {"Rings", 4, 2,
       [](const Slide& s) {
         ExpectParamsFrom(s, 0, 9);
         // The stored speed is 41; this kind gets a fixed 50 instead, as does GlassBall.
         EXPECT_EQ(s.speed, 50);
       }},
      {"Matrix", 5, 2,
       [](const Slide& s) {
         EXPECT_EQ(s.textureRefs[0].resId, 51);
         EXPECT_EQ(s.textureRefs[0].moduleName, L"m0");
         // Only one texture reference is read for this kind, so the second stays at 0 although 52
         // was set for it.
         EXPECT_EQ(s.textureRefs[1].resId, 0);
         ExpectParamsFrom(s, 0, 4);
         EXPECT_EQ(s.paramB, 43);
         EXPECT_EQ(s.colors[0], 0x112233u);
         EXPECT_EQ(s.colors[1], 0x445566u);
         EXPECT_EQ(s.modeParams[0], 7);
         EXPECT_EQ(s.modeParams[1], 8);
         EXPECT_EQ(s.speed, 1);
       }},
      {"GlassBall", 6, 2,
       [](const Slide& s) {
         for (int i = 0; i < 3; ++i) EXPECT_EQ(s.textureRefs[i].resId, 51 + i);
         EXPECT_EQ(s.textureRefs[1].size, 4u);
         EXPECT_EQ(s.textureRefs[1].fileName, L"lens.png");
         ExpectParamsFrom(s, 0, 3);
         for (int i = 0; i < 3; ++i) EXPECT_EQ(s.extraFlags[i], 21 + i);
         EXPECT_EQ(s.colors[0], 0x112233u);
         EXPECT_EQ(s.colors[1], 0x445566u);
         EXPECT_EQ(s.modeParams[0], 7);
         EXPECT_EQ(s.modeParams[1], 8);
         // The single file of the stored effect ends up in the first entry of files.
         EXPECT_EQ(s.files[0].fileName, L"glass.bmp");
         EXPECT_EQ(s.files[0].size, 2u);
         EXPECT_EQ(s.extraParams[0], 31);
         EXPECT_EQ(s.extraParams[1], 32);
         EXPECT_EQ(s.extraParams[2], 0);
         EXPECT_EQ(s.speed, 50);
       }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    lvdoc::StoredSlide stored;
    stored.effectKind = c.kind;
    stored.paramVersion = c.paramVersion;
    stored.effect = DistinctParams();
    stored.objects.push_back(TestThingObject("x", 1));
    Slide slide;
    ASSERT_TRUE(ReadOneSlide(stored, slide));
    EXPECT_EQ(slide.effectKind, c.kind);
    EXPECT_EQ(slide.objects.size(), 1u);
    c.check(slide);
  }
}

// The stored name and header tag are not compared with the slide, but they lie among the fields
// that are, and both hold arbitrary text. Reading must get past them without rejecting them or
// shifting what follows.
TEST(SlideReader, CommonFieldsInStoredOrder) {
  lvdoc::StoredSlide stored;
  stored.name = u"ignored name";
  stored.background = lvdoc::StoredFile{u"C:\\pics\\bg.jpg", {1, 2, 3}};
  stored.fadeIn = u"3";
  stored.fadeOut = u"4";
  stored.display = u"25";
  stored.headerTag = u"anything";
  stored.objects.push_back(TestThingObject("a", 1, {7, 7}, 9));
  stored.objects.push_back(TestThingObject("b", 2));
  Slide slide;
  ASSERT_TRUE(ReadOneSlide(stored, slide));
  EXPECT_EQ(slide.background.fileName, L"C:\\pics\\bg.jpg");
  EXPECT_EQ(slide.background.size, 3u);
  EXPECT_EQ(slide.fadeInSeconds, 3);
  EXPECT_EQ(slide.fadeOutSeconds, 4);
  EXPECT_EQ(slide.displaySeconds, 25);
  ASSERT_EQ(slide.objects.size(), 2u);
  // The cast is valid because this slide was stored with TestThing objects only.
  auto* a = static_cast<TestThing*>(slide.objects[0].get());
  auto* b = static_cast<TestThing*>(slide.objects[1].get());
  EXPECT_EQ(a->name, L"a");
  EXPECT_EQ(a->version, 9);  // the entry's stored version reaches the reader
  EXPECT_EQ(a->picture.size, 2u);
  EXPECT_EQ(b->name, L"b");
  EXPECT_EQ(b->value, 2);
}

// Leading blanks, tabs and a sign are accepted, and parsing stops at the first character that is
// not a digit, so "7a" gives 7 and "1 2" gives 1. Text without leading digits gives 0. Values
// beyond 32 bits are clamped to the nearest limit instead of wrapping.
TEST(SlideReader, TimingTexts) {
  struct Case {
    const char* text;
    int32_t seconds;
  } cases[] = {{"  15", 15},       {"7a", 7},         {"", 0},          {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}, {"-5", -5}, {"+3", 3}, {"\t12", 12},
               {"abc", 0},         {"1 2", 1},        {"2147483647", 2147483647}, {"-", 0}};
  for (const Case& c : cases) {
    // Each text is parsed directly and then once more as a slide's display time, which shows that
    // the slide reader follows the same rules.
    EXPECT_EQ(lv::ParseDecimalSeconds(W(U(c.text))), c.seconds) << c.text;
    lvdoc::StoredSlide stored;
    stored.display = U(c.text);
    Slide slide;
    ASSERT_TRUE(ReadOneSlide(stored, slide));
    EXPECT_EQ(slide.displaySeconds, c.seconds) << c.text;
  }
}

// For these list kinds the parameters come without an object list before them. The value 42 and
// the sentinel show that the reader did not look for a list, which would have shifted both.
TEST(SlideReader, ListKindsOtherThanTwoAndThreeStoreNothing) {
  for (int32_t listKind : {0, 1, 4, -3}) {
    lvdoc::StoredSlide stored;
    stored.listKind = listKind;
    stored.effectKind = 3;
    stored.effect = DistinctParams();
    stored.objects.push_back(TestThingObject("not written", 1));
    Slide slide;
    ASSERT_TRUE(ReadOneSlide(stored, slide)) << listKind;
    EXPECT_TRUE(slide.objects.empty());
    EXPECT_EQ(slide.paramA, 42);
  }
}

// With list kind 2 an empty list is accepted, while a list with one GUID entry makes the whole
// load fail with kMedia.
TEST(SlideReader, GuidFormWithoutLegacyClasses) {
  lvdoc::StoredSlide stored;
  stored.listKind = 2;
  stored.objectList = [](ByteWriter& w) { w.Count(0); };
  Slide slide;
  EXPECT_TRUE(ReadOneSlide(stored, slide));
  EXPECT_EQ(slide.legacyObjectCount, 0u);

  lvdoc::StoredDocument doc = OneSlideDocument();
  doc.slides[0].listKind = 2;
  doc.slides[0].objectList = [](ByteWriter& w) {
    w.Count(1).CountedString(u"{5509875D-3719-4DBB-A559-FA6C15B68F53}");
  };
  SceneDocument loaded;
  EXPECT_EQ(Load(lvdoc::WriteDocument(doc), loaded), kMedia);
}

TEST(SlideReader, UnregisteredClassNamesFail) {
  // The last two names differ from the test class only in case or by a trailing space, so names
  // must match exactly.
  for (const char* name : {"ZQ_BaseSpriteProp", "ZQ_2D_Sprites_Constructor", "lvtestthing", "LvTestThing "}) {
    lvdoc::StoredDocument stored = OneSlideDocument();
    lvdoc::StoredObject object = TestThingObject("x", 1);
    object.className = U(name);
    // Added behind the valid "fish" object, so one object has already been created when the bad
    // name is met. The live count of 0 below proves that it was destroyed again.
    stored.slides[0].objects.push_back(object);
    SceneDocument doc;
    EXPECT_EQ(Load(lvdoc::WriteDocument(stored), doc), kMedia) << name;
    EXPECT_TRUE(IsEmpty(doc));
    EXPECT_EQ(TestThing::live, 0);
  }
}

TEST(SceneDocumentLoad, EffectKindSevenFailsAfterItsObjectList) {
  lvdoc::StoredSlide seven;
  seven.effectKind = 7;
  seven.objects.push_back(TestThingObject("read before the kind fails", 1));
  {
    // Kept in its own block so that the slide and its object are destroyed before the live count
    // and the allocations are checked below.
    Slide slide;
    EXPECT_FALSE(ReadOneSlide(seven, slide));  // the sentinel follows the list: no parameters
    EXPECT_EQ(slide.objects.size(), 1u);
  }

  lvdoc::StoredDocument stored = doctest::RichDocument();
  // Inserted as the third slide: two good slides have been read when this one fails, and they must
  // be released as well.
  stored.slides.insert(stored.slides.begin() + 2, seven);
  SceneDocument doc;
  int64_t before = doctest::LiveAllocations();
  EXPECT_EQ(Load(lvdoc::WriteDocument(stored), doc), kMedia);
  EXPECT_TRUE(IsEmpty(doc));
  EXPECT_EQ(TestThing::live, 0);
  EXPECT_EQ(doctest::LiveAllocations(), before);
  // The global must not be left pointing at a table of the failed load.
  EXPECT_EQ(CurrentDocResManager, nullptr);
}

TEST(SceneDocumentLoad, LoadingTwiceKeepsOneCopy) {
  Bytes bytes = lvdoc::WriteDocument(doctest::RichDocument());
  SceneDocument doc;
  ASSERT_EQ(Load(bytes, doc), 0);
  const int things = TestThing::live;
  // Six slides with two objects each. The second load must replace these, not add another twelve.
  EXPECT_EQ(things, 12);
  ASSERT_EQ(Load(bytes, doc), 0);
  EXPECT_EQ(TestThing::live, things);
  EXPECT_EQ(doc.slideCount, 6u);
  EXPECT_EQ(doc.slides.size(), 6u);
  EXPECT_EQ(doc.audioFiles.size(), 2u);
  EXPECT_EQ(CurrentDocResManager, doc.textureTable.get());
  doc.Release();
  EXPECT_TRUE(IsEmpty(doc));
  EXPECT_EQ(TestThing::live, 0);
  EXPECT_EQ(CurrentDocResManager, nullptr);
}

// The hook below captures nothing, so it reaches the document and its counter through these two
// variables.
const SceneDocument* releasing = nullptr;
int releasedWithTracksAndTable = 0;

TEST(SceneDocumentLoad, ReleaseFreesSlidesBeforeTracksAndTable) {
  SceneDocument doc;
  ASSERT_EQ(Load(lvdoc::WriteDocument(doctest::RichDocument()), doc), 0);
  releasing = &doc;
  releasedWithTracksAndTable = 0;
  doctest::onTestThingDestroyed = [](const TestThing&) {
    // Counts an object only if tracks and table both still exist while it is destroyed. A total of
    // 12 means that this held for every object of the six slides.
    if (!releasing->audioFiles.empty() && releasing->textureTable) ++releasedWithTracksAndTable;
  };
  doc.Release();
  // Cleared before doc goes out of scope, because the hook reads the document through the
  // releasing pointer.
  doctest::onTestThingDestroyed = nullptr;
  EXPECT_EQ(releasedWithTracksAndTable, 12);
  EXPECT_TRUE(IsEmpty(doc));
}

TEST(SceneDocumentLoad, ProgramResourceOrMediaError) {
  SceneDocument doc;
  // Whether the running program carries this resource depends on how it was built, so the test
  // asks first and then accepts only the matching outcome: a clean load, or kMedia with an empty
  // document.
  bool present = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107), L"DDS") != nullptr;
  if (present) {
    EXPECT_NO_THROW(LoadSceneDocument(doc));
  } else {
    try {
      LoadSceneDocument(doc);
      ADD_FAILURE() << "no resource, no error";
    } catch (const lv::MediaError& e) {
      EXPECT_EQ(e.hr, kMedia);
    }
    EXPECT_TRUE(IsEmpty(doc));
  }
}

TEST(SceneDocumentLoad, RichDocumentReadsBackWhole) {
  SceneDocument doc;
  ASSERT_EQ(Load(lvdoc::WriteDocument(doctest::RichDocument()), doc), 0);
  ASSERT_EQ(doc.slideCount, 6u);
  // Kind, background size and the second object's value all depend on the slide's index, so
  // swapped slides are noticed. Slide 2, for example, has kind 3, a background of 43 bytes and the
  // value -3.
  for (uint32_t i = 0; i < 6; ++i) {
    const Slide& s = doc.slides[i];
    EXPECT_EQ(s.effectKind, static_cast<int32_t>(i + 1));
    EXPECT_EQ(s.background.size, 41u + i);
    EXPECT_EQ(s.fadeInSeconds, 1);
    EXPECT_EQ(s.fadeOutSeconds, 2);
    EXPECT_EQ(s.displaySeconds, 30);
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(static_cast<TestThing*>(s.objects[0].get())->picture.size, 9u);
    EXPECT_EQ(static_cast<TestThing*>(s.objects[1].get())->value, -static_cast<int32_t>(i + 1));
  }
  EXPECT_EQ(doc.slides[0].aquaFileCount, 2u);
  EXPECT_EQ(doc.slides[5].files[0].size, 7u);
  EXPECT_EQ(doc.slides[5].speed, 50);
  EXPECT_EQ(doc.slides[2].speed, 43);

  ASSERT_EQ(doc.audioFiles.size(), 2u);
  EXPECT_EQ(doc.audioFiles[0]->file.fileName, L"C:\\music\\none.mp3");  // no bytes: left alone
  const EmbeddedFile& theme = doc.audioFiles[1]->file;
  // A track with bytes is written to disk during loading: its data pointer is then null, and its
  // file name leads to the written file, which must exist.
  EXPECT_EQ(theme.data, nullptr);  // written out
  EXPECT_EQ(GetFileBaseName(theme.fileName), L"theme.mp3");
  EXPECT_NE(GetFileAttributesW(theme.fileName.c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_NE(doc.textureTable, nullptr);
  EXPECT_EQ(doc.textureTable->TextureSets().size(), 2u);
  EXPECT_TRUE(doc.textureTable->StoredSets().empty());
  ASSERT_EQ(doc.textureTable->StoredFrameTimes().size(), 1u);
  // Compared exactly, which is fine because 0.5 and 0.25 have exact binary forms.
  EXPECT_EQ(doc.textureTable->StoredFrameTimes().begin()->second, (std::vector<float>{0.5f, 0.25f}));
}

// With no bytes there is not even a version tag to read, and the failure must be the same
// MediaError as for a wrong tag.
TEST(SceneDocumentLoad, EmptyBytesFail) {
  SceneDocument doc;
  EXPECT_EQ(Load(Bytes{}, doc), kMedia);
}

}  // namespace
