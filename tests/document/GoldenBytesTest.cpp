// Documents and effect parameters typed byte by byte, field by field: the reader must land
// exactly after them and the writer must produce the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "document/DocResManager.h"
#include "document/SceneDocument.h"
#include "support/DocumentWriter.h"
#include "support/GoldenBytes.h"
#include "support/ObjectWriters.h"

using lvdoc::Bytes;

namespace {

// Appended after the typed bytes. Reading it back shows that a reader consumed exactly its own
// data: one byte too few or too many would give another number.
constexpr uint32_t kSentinel = 0x7E57AB1Eu;

using lvtest::Golden;

// The same document is stated three times: as typed bytes, as writer input and as expected reader
// results. The writer is compared with the bytes first, then the reader runs over those bytes, so
// an error shared by writer and reader can't cancel itself out.
TEST(GoldenBytes, WholeDocumentOfVersionThree) {
  Golden g;
  g.S("KVT v 3.0.0");
  g.Header("{06545D1B-597B-4B32-8617-611AD97401D9}", 3);
  // 26 bytes of format string and 84 of header; a wrong total here points at the Golden helper
  // before the long comparison starts.
  ASSERT_EQ(g.bytes.size(), 110u);
  g.I(1);  // slides
  g.Header("{A5BFFE60-97AA-4859-AFC7-6507CDBEE0AC}", 1);
  g.I(2);  // Lake
  g.S("s");
  g.I(3).B({1, 2, 3}).S("b.jpg");                         // background
  g.Header("{101835D9-E996-4450-9D4A-D17387E726DE}", 2);  // parameter version
  g.Header("{EBD7AA0F-85F6-4082-BAA5-E1FC6D2FA4BB}", 3);  // list kind: class names
  g.S("1").S("2").S("30");
  // The object count is stored even when it is zero, and the effect parameters come after the
  // object list.
  g.I(0);                    // no objects
  // Lake stores paramA before speed. The two values differ so that a swap would show.
  g.I(42).I(41);             // paramA, speed
  g.I(0x112233);             // colour
  for (uint32_t p = 1; p <= 6; ++p) g.I(p);
  g.I(7);                    // mode
  g.I(1);                    // tracks
  g.S("ZQ_AudioFile").I(1).S("t").I(0).S("x.mp3");
  g.S("ZQ_DocResManager").I(1);
  // The key's number has 64 bits and is typed as two 32-bit halves, low half first: 5, then 0.
  g.I(1).S("k").I(5).I(0);                      // one set under ("k", 5)
  g.I(1).I(0).S("").I(3).B({1, 2, 3}).S("");    // one embedded picture
  // Frame times repeat the full key of their set, then give a count and the floats; 0x3F000000 is
  // the bit pattern of 0.5.
  g.I(1).S("k").I(5).I(0).I(1).I(0x3F000000);   // its frame times: 0.5

  // Tags, parameter version and list kind are not set below, so the comparison also pins the
  // defaults of the stored types: parameter version 2 and list kind 3.
  lvdoc::StoredDocument stored;
  lvdoc::StoredSlide slide;
  slide.effectKind = 2;
  slide.name = u"s";
  slide.background = lvdoc::StoredFile{u"b.jpg", {1, 2, 3}};
  slide.fadeIn = u"1";
  slide.fadeOut = u"2";
  slide.display = u"30";
  slide.effect.paramA = 42;
  slide.effect.speed = 41;
  slide.effect.colors[0] = 0x112233;
  for (int i = 0; i < 6; ++i) slide.effect.params[i] = i + 1;
  slide.effect.modeParams[0] = 7;
  stored.slides.push_back(slide);
  lvdoc::StoredTrack track;
  track.name = u"t";
  track.file.fileName = u"x.mp3";
  stored.tracks.push_back(track);
  lvdoc::StoredTextureSet set;
  set.keyName = u"k";
  set.keyNumber = 5;
  set.refs.resize(1);
  set.refs[0].file.bytes = {1, 2, 3};
  stored.textureSets.push_back(set);
  stored.frameTimes.push_back(lvdoc::StoredFrameTimes{u"k", 5, {0.5f}});
  EXPECT_EQ(lvdoc::WriteDocument(stored), g.bytes);

  // Added only after the writer comparison, which must not see it, and before the buffer takes the
  // data pointer, since growing the bytes may move them.
  g.I(kSentinel);
  ResourceBuffer buffer(g.bytes.data(), g.bytes.size());
  SceneDocument doc;
  ASSERT_TRUE(ReadSceneDocument(buffer, doc));
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel);
  ASSERT_EQ(doc.slideCount, 1u);
  const Slide& s = doc.slides[0];
  EXPECT_EQ(s.effectKind, 2);
  EXPECT_EQ(s.background.fileName, L"b.jpg");
  EXPECT_EQ(s.background.size, 3u);
  // Fade and display times are stored as text, "1", "2" and "30", and come back from the reader as
  // numbers.
  EXPECT_EQ(s.fadeInSeconds, 1);
  EXPECT_EQ(s.fadeOutSeconds, 2);
  EXPECT_EQ(s.displaySeconds, 30);
  EXPECT_TRUE(s.objects.empty());
  EXPECT_EQ(s.paramA, 42);
  EXPECT_EQ(s.speed, 41);
  EXPECT_EQ(s.colors[0], 0x112233u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.params[i], i + 1);
  EXPECT_EQ(s.modeParams[0], 7);
  ASSERT_EQ(doc.audioFiles.size(), 1u);
  EXPECT_EQ(doc.audioFiles[0]->name, L"t");
  EXPECT_EQ(doc.audioFiles[0]->file.fileName, L"x.mp3");
  ASSERT_NE(doc.textureTable, nullptr);
  // Source references and frame times are looked up under the same key, just as both were stored
  // with it.
  const ResourceKey key{L"k", 5};
  ASSERT_EQ(doc.textureTable->SourceRefs().count(key), 1u);
  EXPECT_EQ(doc.textureTable->SourceRefs().at(key).at(0).size, 3u);
  EXPECT_EQ(doc.textureTable->StoredFrameTimes().at(key), (std::vector<float>{0.5f}));
}

TEST(GoldenBytes, GuidFormListOfASlideStoresItsCount) {
  Golden g;
  g.Header("{A5BFFE60-97AA-4859-AFC7-6507CDBEE0AC}", 1);
  g.I(0);  // plain: no effect parameters follow
  g.S("slide");
  g.I(0).S("");                                           // no background
  g.Header("{101835D9-E996-4450-9D4A-D17387E726DE}", 2);  // parameter version
  g.Header("{EBD7AA0F-85F6-4082-BAA5-E1FC6D2FA4BB}", 2);  // list kind: GUID form
  g.S("2").S("2").S("10");
  g.I(0);  // the list's count, stored even when nothing follows

  // Only the list kind is set. The name "slide", the times "2", "2" and "10" and effect kind 0 are
  // the defaults of StoredSlide, so changing a default breaks this test.
  lvdoc::StoredSlide slide;
  slide.listKind = 2;
  lvdoc::ByteWriter w;
  lvdoc::WriteSlide(w, slide);
  EXPECT_EQ(w.Data(), g.bytes);

  g.I(kSentinel);
  ResourceBuffer buffer(g.bytes.data(), g.bytes.size());
  Slide read;
  // A value the reader can't leave by chance: if it skipped the stored count, 99 would remain and
  // the check for 0 would fail.
  read.legacyObjectCount = 99;
  ASSERT_TRUE(ReadSlide(buffer, read));
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel);  // the count was read, nothing more
  EXPECT_EQ(read.legacyObjectCount, 0u);
  EXPECT_TRUE(read.objects.empty());
  EXPECT_EQ(read.displaySeconds, 10);
}

// The array's own fields in both forms; this program part has no reader for them, so the
// bytes are checked as typed.
TEST(GoldenBytes, ArrayEntryAndGuidFormListWriters) {
  // Fields that are not set here are still stored: the 50 and the 100 in the typed numbers below
  // have no matching assignment.
  lvdoc::StoredArrayFields f;
  f.name = u"a";
  f.copyCount = 3;
  f.meshSource.resId = 7;
  f.meshSource.file.bytes = {1, 2};
  f.textureSource.moduleName = u"m";
  f.copySize = 64;
  f.wobbleAmplitude = 2;
  f.wobbleRate = 3;
  f.directionDegrees = 270;
  Golden fields;
  // Name and copy count come first, then two texture references for mesh and texture, then six
  // integers. Each reference is typed in full, empty strings and zero sizes included.
  fields.S("a").I(3);
  fields.I(7).S("").I(2).B({1, 2}).S("");  // mesh
  fields.I(0).S("m").I(0).S("");           // texture
  fields.I(64).I(50).I(2).I(3).I(100).I(270);

  Golden entry;
  // An entry in a class-name list is the class name and version, the array's own fields, and then
  // a section for the base part with its own name and version.
  entry.S("ZQ_3D_in_2D_array_Constructor").I(1);
  entry.bytes.insert(entry.bytes.end(), fields.bytes.begin(), fields.bytes.end());
  entry.S("ZQ_ABObj_Constructor").I(1).S("b");
  lvdoc::ByteWriter w;
  lvdoc::StoredConstructorSection base;
  base.name = u"b";
  lvdoc::WriteObject(w, lvdoc::ArrayObject(f, 1, base));
  EXPECT_EQ(w.Data(), entry.bytes);

  Golden list;
  list.I(2);
  // The second version is the bit pattern of -1, matching the -1 passed to LegacyArrayEntry, so a
  // negative version must be stored as a plain int32.
  for (uint32_t version : {1u, 0xFFFFFFFFu}) {
    list.Header("{4C101BAB-92CE-412B-8DE2-A9536150F5F8}", version);
    list.bytes.insert(list.bytes.end(), fields.bytes.begin(), fields.bytes.end());
  }
  lvdoc::ByteWriter g;
  // GuidObjectList returns a function that writes to the given writer. Its entries begin with a
  // GUID header and hold the same fields, but no base section follows them.
  lvdoc::GuidObjectList({lvdoc::LegacyArrayEntry(f), lvdoc::LegacyArrayEntry(f, -1)})(g);
  EXPECT_EQ(g.Data(), list.bytes);
}

// One effect layout seen from three sides: golden holds the typed bytes, stored fills the writer's
// input, and check examines the slide that was read. All three must describe the same values for
// the given kind and version.
struct ParamCase {
  const char* what;
  int32_t kind;
  int32_t paramVersion;
  Golden golden;
  std::function<void(lvdoc::EffectParams&)> stored;
  std::function<void(const Slide&)> check;
};

Golden Ints(std::initializer_list<uint32_t> values) {
  Golden g;
  for (uint32_t v : values) g.I(v);
  return g;
}

// resId, module name, then the file part: size, bytes, name.
Golden& TextureRefBytes(Golden& g, uint32_t resId, const char* module, std::initializer_list<uint8_t> bytes,
                        const char* name) {
  // The size is taken from the byte list, so the two can't disagree. An empty list gives size 0
  // with the name straight after it.
  g.I(resId).S(module).I(static_cast<uint32_t>(bytes.size())).B(bytes).S(name);
  return g;
}

Golden GlassBallBytes() {
  Golden g;
  // The three references have different ids and contents, and the later numbers come from separate
  // ranges, so a reader or writer that mixes up two fields fails.
  TextureRefBytes(g, 51, "m", {}, "");
  TextureRefBytes(g, 52, "", {4, 5}, "l.png");
  TextureRefBytes(g, 53, "n", {}, "");
  g.I(1).I(2).I(3);          // params
  g.I(21).I(22).I(23);       // extraFlags
  g.I(0x112233).I(0x445566); // colours
  g.I(7).I(8);               // modes
  g.I(1).B({9}).S("f");      // file
  g.I(31).I(32);             // extraParams
  return g;
}

Golden MatrixBytes() {
  Golden g;
  // One texture reference, four params, paramB, two colours and two modes; no speed is stored for
  // this kind.
  TextureRefBytes(g, 29, "tarnvel.dll", {}, "");
  g.I(1).I(2).I(3).I(4).I(43).I(0x112233).I(0x445566).I(7).I(8);
  return g;
}

Golden AquaV1Bytes() {
  Golden g;
  // Speed and the file count, then for each file a header of its own and the embedded file. The
  // header tag "g" replaces the default one through aquaFileTag.
  g.I(41).I(1);
  g.Header("g", 1).I(2).B({0xAA, 0xBB}).S("a");
  return g;
}

// Only Aqua and Lake take the parameter version, since their stored fields depend on it. An
// unknown kind reads nothing.
void ReadParams(ResourceBuffer& b, Slide& s, int32_t kind, int32_t version) {
  switch (kind) {
    case 1: ReadAquaParams(b, s, version); break;
    case 2: ReadLakeParams(b, s, version); break;
    case 3: ReadFireParams(b, s); break;
    case 4: ReadRingsParams(b, s); break;
    case 5: ReadMatrixParams(b, s); break;
    case 6: ReadGlassBallParams(b, s); break;
    default: break;
  }
}

TEST(GoldenBytes, EffectParametersOfEveryKind) {
  const ParamCase cases[] = {
      {"AquaV1", 1, 1, AquaV1Bytes(),
       [](lvdoc::EffectParams& e) {
         e.speed = 41;
         e.aquaFileTag = u"g";
         e.aquaFiles.push_back(lvdoc::StoredFile{u"a", {0xAA, 0xBB}});
       },
       [](const Slide& s) {
         EXPECT_EQ(s.speed, 41);
         // The assertion leaves the lambda when the count is wrong, before at(0) is called on a
         // missing entry.
         ASSERT_EQ(s.aquaFileCount, 1u);
         EXPECT_EQ(s.aquaFiles.at(0).fileName, L"a");
         EXPECT_EQ(s.aquaFiles.at(0).size, 2u);
       }},
      {"AquaV0", 1, 0, Ints({41}), [](lvdoc::EffectParams& e) { e.speed = 41; },
       [](const Slide& s) { EXPECT_EQ(s.aquaFileCount, 0u); }},
      {"LakeV1", 2, 1, Ints({42, 41}),
       [](lvdoc::EffectParams& e) {
         e.paramA = 42;
         e.speed = 41;
       },
       [](const Slide& s) {
         EXPECT_EQ(s.paramA, 42);
         EXPECT_EQ(s.speed, 41);
         // Version 1 has just two integers and no colour. The 0x408000 is therefore supplied on
         // the reading side and not found in the bytes.
         EXPECT_EQ(s.colors[0], 0x408000u);
       }},
      {"LakeV3", 2, 3, Ints({42, 41, 0x112233, 1, 2, 3, 4, 5, 6, 7}),
       [](lvdoc::EffectParams& e) {
         e.paramA = 42;
         e.speed = 41;
         e.colors[0] = 0x112233;
         for (int i = 0; i < 6; ++i) e.params[i] = i + 1;
         e.modeParams[0] = 7;
       },
       [](const Slide& s) {
         EXPECT_EQ(s.colors[0], 0x112233u);
         EXPECT_EQ(s.params[5], 6);
         EXPECT_EQ(s.modeParams[0], 7);
       }},
      {"Fire", 3, 2, Ints({43, 42, 41}),
       [](lvdoc::EffectParams& e) {
         e.paramB = 43;
         e.paramA = 42;
         e.speed = 41;
       },
       [](const Slide& s) {
         // Stored as paramB, paramA, speed; the falling values 43, 42, 41 would expose a reader
         // that takes them in the opposite order.
         EXPECT_EQ(s.paramB, 43);
         EXPECT_EQ(s.paramA, 42);
         EXPECT_EQ(s.speed, 41);
       }},
      {"Rings", 4, 2, Ints({1, 2, 3, 4, 5, 6, 7, 8, 9}),
       [](lvdoc::EffectParams& e) {
         for (int i = 0; i < 9; ++i) e.params[i] = i + 1;
       },
       [](const Slide& s) {
         EXPECT_EQ(s.params[0], 1);
         EXPECT_EQ(s.params[8], 9);
         // Rings stores nine params and no speed, so 50 is the value a slide has without stored
         // input.
         EXPECT_EQ(s.speed, 50);
       }},
      {"Matrix", 5, 2, MatrixBytes(),
       [](lvdoc::EffectParams& e) {
         e.textureRefs[0].resId = 29;
         e.textureRefs[0].moduleName = u"tarnvel.dll";
         for (int i = 0; i < 4; ++i) e.params[i] = i + 1;
         e.paramB = 43;
         e.colors[0] = 0x112233;
         e.colors[1] = 0x445566;
         e.modeParams[0] = 7;
         e.modeParams[1] = 8;
       },
       [](const Slide& s) {
         EXPECT_EQ(s.textureRefs[0].resId, 29);
         EXPECT_EQ(s.textureRefs[0].moduleName, L"tarnvel.dll");
         EXPECT_EQ(s.params[3], 4);
         EXPECT_EQ(s.paramB, 43);
         EXPECT_EQ(s.colors[1], 0x445566u);
         EXPECT_EQ(s.modeParams[1], 8);
         // No speed is stored here either, and the expected value differs from the 50 of Rings and
         // GlassBall.
         EXPECT_EQ(s.speed, 1);
       }},
      {"GlassBall", 6, 2, GlassBallBytes(),
       [](lvdoc::EffectParams& e) {
         e.textureRefs[0].resId = 51;
         e.textureRefs[0].moduleName = u"m";
         e.textureRefs[1].resId = 52;
         e.textureRefs[1].file = lvdoc::StoredFile{u"l.png", {4, 5}};
         e.textureRefs[2].resId = 53;
         e.textureRefs[2].moduleName = u"n";
         for (int i = 0; i < 3; ++i) {
           e.params[i] = i + 1;
           // Flags run from 21 to 23 while params run from 1 to 3, so reading one group in place
           // of the other is noticed.
           e.extraFlags[i] = 21 + i;
         }
         e.colors[0] = 0x112233;
         e.colors[1] = 0x445566;
         e.modeParams[0] = 7;
         e.modeParams[1] = 8;
         e.file = lvdoc::StoredFile{u"f", {9}};
         e.extraParams[0] = 31;
         e.extraParams[1] = 32;
       },
       [](const Slide& s) {
         EXPECT_EQ(s.textureRefs[1].fileName, L"l.png");
         EXPECT_EQ(s.textureRefs[2].moduleName, L"n");
         EXPECT_EQ(s.params[2], 3);
         EXPECT_EQ(s.extraFlags[2], 23);
         EXPECT_EQ(s.colors[1], 0x445566u);
         EXPECT_EQ(s.modeParams[1], 8);
         EXPECT_EQ(s.files[0].fileName, L"f");
         EXPECT_EQ(s.files[0].size, 1u);
         EXPECT_EQ(s.extraParams[0], 31);
         EXPECT_EQ(s.extraParams[1], 32);
         EXPECT_EQ(s.speed, 50);
       }},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh parameters and a fresh slide for each case, so values from one kind can't satisfy the
    // checks of the next.
    lvdoc::EffectParams params;
    c.stored(params);
    lvdoc::ByteWriter w;
    lvdoc::WriteEffectParams(w, c.kind, c.paramVersion, params);
    EXPECT_EQ(w.Data(), c.golden.bytes);

    // The case is const and its bytes serve as the writer's expectation, so the sentinel goes on a
    // copy.
    Golden g = c.golden;
    g.I(kSentinel);
    ResourceBuffer buffer(g.bytes.data(), g.bytes.size());
    Slide slide;
    ReadParams(buffer, slide, c.kind, c.paramVersion);
    // Checked before the fields: a wrong number of consumed bytes shows here even if the fields
    // look right.
    EXPECT_EQ(buffer.ReadUInt32(), kSentinel);
    c.check(slide);
  }
}

}  // namespace
