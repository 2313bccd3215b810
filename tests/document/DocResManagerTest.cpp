// The document's texture table: key order, stored sets, runtime sets, lazy module pictures
// and the process-wide pointers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "document/DocResManager.h"
#include "support/DeviceFixture.h"
#include "support/DocumentWriter.h"
#include "TextureFixtures.h"

using namespace texfix;

namespace {

// ---- keys ----

TEST(ResourceKeyOrder, ByNameUnitsThenSignedNumber) {
  // One pair of keys and the expected result of `a < b`. Several pairs appear in both orders,
  // since a map needs exactly one of the two to be true for different keys.
  struct Case {
    ResourceKey a, b;
    bool less;  // a < b
  };
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  // The extreme numbers catch a comparison by subtraction, which would overflow. 4294967295 and
  // 4294967296 have the low halves 0xFFFFFFFF and 0, so comparing 32 bits would reverse them.
  // Equal keys must give false, or a map could not recognise them as the same.
  const Case cases[] = {
      {{L"a", 5}, {L"b", 0}, true},
      {{L"b", 0}, {L"a", 5}, false},
      {{L"a", 9}, {L"ab", 0}, true},       // a proper prefix first
      {{L"ab", 0}, {L"a", 9}, false},
      {{L"", 7}, {L"a", -7}, true},
      {{L"B", 0}, {L"a", 0}, true},        // units, not letters: 'B' 0x42 < 'a' 0x61
      {{L"\x7fff", 0}, {L"\x8000", 0}, true},
      {{L"\xffff", 0}, {L"a", 0}, false},  // units compare unsigned
      {{L"x.dll", -1}, {L"x.dll", 0}, true},
      {{L"x.dll", kMin}, {L"x.dll", kMax}, true},
      {{L"x.dll", 4294967295LL}, {L"x.dll", 4294967296LL}, true},
      {{L"x.dll", 3}, {L"x.dll", 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lvtest::Narrow(c.a.name) + "," + std::to_string(c.a.number) + " vs " + lvtest::Narrow(c.b.name) +
                 "," + std::to_string(c.b.number));
    EXPECT_EQ(c.a < c.b, c.less);
  }
}

TEST(MakeResourceKeyTest, ModulePicturesByIdOtherPicturesByCounter) {
  // The counter is shared by the whole process and other tests move it on, so expectations are
  // relative to its value here.
  const int32_t start = ResourceKeyCounter;
  ResourceKey module = MakeResourceKey(TextureRef(29, L"tarnvel.dll"));
  EXPECT_EQ(module.name, L"tarnvel.dll");
  EXPECT_EQ(module.number, 29);
  // The id -1 widens through unsigned 32 bits to 4294967295. The key's number is therefore not the
  // signed id, which matters to code that builds such a key by hand.
  EXPECT_EQ(MakeResourceKey(TextureRef(-1, L"m.dll")).number, 4294967295LL);  // the id as unsigned
  EXPECT_EQ(ResourceKeyCounter, start);

  // This reference has both bytes and a module name. The bytes decide: the key takes the file name
  // and a fresh number, so the same picture asked for twice gets two keys.
  TextureRef picture = BytesRef(kBytesA, 0, L"tarnvel.dll", L"sky.png");
  ResourceKey first = MakeResourceKey(picture);
  ResourceKey second = MakeResourceKey(picture);
  EXPECT_EQ(first.name, L"sky.png");
  EXPECT_EQ(first.number, start);
  EXPECT_EQ(second.number, int64_t(start) + 1);
  EXPECT_EQ(ResourceKeyCounter, start + 2);
}

// ---- the table ----

lvdoc::StoredTextureRef ModuleRef(int32_t id, const char* module) {
  // A reference without bytes or file name, so the picture can only come from the module by its
  // id.
  lvdoc::StoredTextureRef r;
  r.resId = id;
  r.moduleName = lvdoc::Utf16(module);
  return r;
}

// The counterpart of `ModuleRef`: the picture travels as PNG bytes, with id and module name left
// at their defaults.
lvdoc::StoredTextureRef PictureRef(const Picture& p, const char* name = "frame.png") {
  lvdoc::StoredTextureRef r;
  r.file.fileName = lvdoc::Utf16(name);
  r.file.bytes = PngBytes(p);
  return r;
}

lvdoc::Bytes TableBytes(const std::vector<lvdoc::StoredTextureSet>& sets,
                        const std::vector<lvdoc::StoredFrameTimes>& times) {
  lvdoc::ByteWriter w;
  lvdoc::WriteTextureTable(w, sets, times);
  return w.Data();
}

class DocResManagerTest : public lvtest::DeviceTest {
 protected:
  // The table goes first, so it lets go of its textures while the base fixture is still set up.
  void TearDown() override {
    table_.reset();
    lvtest::DeviceTest::TearDown();
  }
  // A new table reads bytes; the whole of them must be consumed.
  ZQ_DocResManager& Read(const lvdoc::Bytes& bytes) {
    // The new table is built before the assignment destroys an earlier one. A reference returned
    // by a previous call is dead after this.
    table_ = std::make_unique<ZQ_DocResManager>();
    ResourceBuffer buffer(bytes.data(), bytes.size());
    ResourceStream stream(&buffer);
    EXPECT_TRUE(table_->Read(stream));
    EXPECT_EQ(buffer.Remaining(), 0u);
    return *table_;
  }
  std::unique_ptr<ZQ_DocResManager> table_;
};

TEST_F(DocResManagerTest, StoredModuleSetBecomesOneTexture) {
  ZQ_DocResManager& t = Read(TableBytes({{u"tarnvel.dll", 29, {ModuleRef(29, "tarnvel.dll")}}}, {}));
  const ResourceKey key{L"tarnvel.dll", 29};
  // Checked first because `at` would throw on a missing key and hide what went wrong.
  ASSERT_EQ(t.TextureSets().count(key), 1u);
  const TextureSet& set = t.TextureSets().at(key);
  ASSERT_EQ(set.textures.size(), 1u);
  ASSERT_NE(set.textures[0], nullptr);
  EXPECT_EQ(set.width, int32_t(kTarnvel29.width));
  EXPECT_EQ(set.height, int32_t(kTarnvel29.height));
  EXPECT_FLOAT_EQ(set.aspect, 10.0f / 30.0f);
  EXPECT_TRUE(set.frameTimes.empty());
  // `Read` turns the stored sets into texture sets and keeps none of the stored form. The
  // references they were made from remain in `SourceRefs`.
  EXPECT_TRUE(t.StoredSets().empty());
  ASSERT_EQ(t.SourceRefs().at(key).size(), 1u);
  EXPECT_EQ(t.SourceRefs().at(key)[0].resId, 29);
  // Loaded through the table's own cache, which is current.
  EXPECT_EQ(CurrentResourceManager, t.Cache());
  EXPECT_EQ(t.Cache()->ModuleImageCount(), 1u);
  EXPECT_TRUE(RgbClose(MiddleTexel(set.textures[0]), kTarnvel29.rgb, 2));
}

TEST_F(DocResManagerTest, FrameTimesOnlyForSetsOfMoreThanOneTexture) {
  const std::vector<lvdoc::StoredTextureRef> three = {PictureRef(kBytesA), PictureRef(kBytesA), PictureRef(kBytesB)};
  // Three situations: several textures with times, several without, and one texture with a time
  // list. Only the first ends up with frame times in its set.
  ZQ_DocResManager& t = Read(TableBytes(
      {{u"anim.png", 1, three}, {u"plain.png", 2, three}, {u"single.png", 3, {PictureRef(kBytesA)}}},
      {{u"anim.png", 1, {0.5f, 1.25f, 2.0f}}, {u"single.png", 3, {9.0f}}}));

  const TextureSet& anim = t.TextureSets().at({L"anim.png", 1});
  ASSERT_EQ(anim.textures.size(), 3u);
  EXPECT_EQ(anim.frameTimes, (std::vector<float>{0.5f, 1.25f, 2.0f}));
  EXPECT_EQ(anim.width, int32_t(kBytesB.width));  // the last picture's size stays
  for (IDirect3DTexture9* tex : anim.textures) EXPECT_NE(tex, nullptr);

  const TextureSet& plain = t.TextureSets().at({L"plain.png", 2});
  EXPECT_EQ(plain.textures.size(), 3u);
  EXPECT_TRUE(plain.frameTimes.empty());
  EXPECT_EQ(t.StoredFrameTimes().count({L"plain.png", 2}), 1u);  // an empty list was inserted

  const TextureSet& single = t.TextureSets().at({L"single.png", 3});
  EXPECT_EQ(single.textures.size(), 1u);
  EXPECT_TRUE(single.frameTimes.empty());
  // The time list of a one-texture set stays in the stored table although the set itself doesn't
  // receive it.
  EXPECT_EQ(t.StoredFrameTimes().at({L"single.png", 3}), std::vector<float>{9.0f});
}

TEST_F(DocResManagerTest, TheFirstOfTwoEqualKeysWins) {
  // Both the sets and the time lists contain the key twice. Had the second set been merged in,
  // there would be three textures and the width of `kBytesB`.
  ZQ_DocResManager& t = Read(TableBytes(
      {{u"k.png", 4, {PictureRef(kBytesA), PictureRef(kBytesA)}}, {u"k.png", 4, {PictureRef(kBytesB)}}},
      {{u"k.png", 4, {1.0f, 2.0f}}, {u"k.png", 4, {7.0f}}}));
  ASSERT_EQ(t.TextureSets().size(), 1u);
  const TextureSet& set = t.TextureSets().at({L"k.png", 4});
  EXPECT_EQ(set.textures.size(), 2u);
  EXPECT_EQ(set.width, int32_t(kBytesA.width));
  EXPECT_EQ(set.frameTimes, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(t.SourceRefs().at({L"k.png", 4}).size(), 2u);
}

TEST_F(DocResManagerTest, AFailedPictureIsANullEntryThatCounts) {
  // `Read` still reports success when a picture can't be loaded. Code that indexes `textures` has
  // to expect null entries.
  ZQ_DocResManager& t = Read(TableBytes({{u"absent.dll", 5, {ModuleRef(5, "absent.dll")}}}, {}));
  const TextureSet& set = t.GetTextureSet({L"absent.dll", 5});
  ASSERT_EQ(set.textures.size(), 1u);
  EXPECT_EQ(set.textures[0], nullptr);
  // The null entry makes the set non-empty, and that is what keeps `GetTextureSet` from trying the
  // module again.
  EXPECT_EQ(t.SourceRefs().at({L"absent.dll", 5}).size(), 1u);  // not loaded again
}

TEST_F(DocResManagerTest, DamagedStoredFormEndsInTheMediaError) {
  const lvdoc::Bytes good = TableBytes({{u"anim.png", 1, {PictureRef(kBytesA), ModuleRef(29, "tarnvel.dll")}}},
                                       {{u"anim.png", 1, {0.5f, 1.0f}}});
  // Covers each proper prefix from empty to one byte short. Every round has its own table, so a
  // half-read one is destroyed before the next begins.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    ZQ_DocResManager t;
    ResourceBuffer buffer(good.data(), n);
    ResourceStream stream(&buffer);
    EXPECT_THROW(t.Read(stream), lv::MediaError);
  }
  // Counts far beyond the bytes fail before anything is read for them.
  for (uint32_t count : {0xffffffffu, 0x10000000u, 2u}) {
    SCOPED_TRACE(count);
    lvdoc::ByteWriter w;
    // After the count come 18 bytes holding one set: 6 for the name, 8 for the number, 4 for an
    // empty reference list. A set takes at least 16 bytes, so even a count of 2 can't fit, and
    // 0x10000000 times 16 would wrap to 0 in 32 bits.
    w.Count(count).ArchiveString(u"k").I64(0).Count(0);
    ZQ_DocResManager t;
    ResourceBuffer buffer(w.Data().data(), w.Size());
    ResourceStream stream(&buffer);
    EXPECT_THROW(t.Read(stream), lv::MediaError);
    // Offset 4 means that only the count was consumed, so it was rejected before the first set was
    // read.
    EXPECT_EQ(buffer.Offset(), 4u);
  }
}

TEST_F(DocResManagerTest, GetTextureSetLoadsModulePicturesLazily) {
  struct Case {
    const char* what;
    ResourceKey key;
    const Picture* expected;  // null: the set stays empty
  };
  // Loading on demand depends on the name ending in `.dll` in any case. For the wide number, the
  // low half of 0x700000022 is 0x22, which is id 34.
  const Case cases[] = {
      {"module picture", {L"tarnvel.dll", 34}, &kTarnvel34},
      {"ending in capitals", {L"tarnvel.DLL", 34}, &kTarnvel34},
      {"mixed case", {L"tarnvel.Dll", 31}, &kTarnvel31},
      {"low 32 bits name the id", {L"tarnvel.dll", 0x700000022LL}, &kTarnvel34},
      {"a further ending", {L"tarnvel.dll.bak", 34}, nullptr},
      {"no ending", {L"tarnvel", 34}, nullptr},
      {"a picture name", {L"tarnvel.png", 34}, nullptr},
      {"\".dll\" inside the name", {L"a.dll\\b", 34}, nullptr},
  };
  ZQ_DocResManager t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureSet& set = t.GetTextureSet(c.key);
    if (!c.expected) {
      // A key that names no module still gets a set, but an empty one, and no source reference is
      // recorded for it.
      EXPECT_TRUE(set.textures.empty());
      EXPECT_EQ(t.SourceRefs().count(c.key), 0u);
      continue;
    }
    ASSERT_EQ(set.textures.size(), 1u);
    ASSERT_NE(set.textures[0], nullptr);
    EXPECT_EQ(set.width, int32_t(c.expected->width));
    EXPECT_EQ(set.height, int32_t(c.expected->height));
    EXPECT_TRUE(set.frameTimes.empty());
    const std::vector<TextureRef>& refs = t.SourceRefs().at(c.key);
    ASSERT_EQ(refs.size(), 1u);
    // The reverse of how a key is made: cutting the number to 32 bits and reading it as signed
    // gives back the id, negative ones included.
    EXPECT_EQ(refs[0].resId, int32_t(uint32_t(c.key.number)));
    EXPECT_EQ(refs[0].moduleName, c.key.name);
    // Asked again, the set is served as it is.
    EXPECT_EQ(&t.GetTextureSet(c.key), &set);
    EXPECT_EQ(t.SourceRefs().at(c.key).size(), 1u);
  }
}

TEST_F(DocResManagerTest, KeyForTextureRef) {
  ZQ_DocResManager t;
  // A picture carried in the document gets a new key each time.
  const int32_t start = ResourceKeyCounter;
  TextureRef picture = BytesRef(kBytesA, 0, L"", L"leaf.png");
  ResourceKey a = t.KeyForTextureRef(picture);
  ResourceKey b = t.KeyForTextureRef(picture);
  EXPECT_EQ(a, (ResourceKey{L"leaf.png", start}));
  EXPECT_EQ(b, (ResourceKey{L"leaf.png", int64_t(start) + 1}));
  for (const ResourceKey& k : {a, b}) {
    const TextureSet& set = t.GetTextureSet(k);
    ASSERT_EQ(set.textures.size(), 1u);
    EXPECT_NE(set.textures[0], nullptr);
    EXPECT_EQ(set.width, int32_t(kBytesA.width));
  }
  // Two keys made from one picture own separate textures, so nothing is shared between them.
  EXPECT_NE(t.GetTextureSet(a).textures[0], t.GetTextureSet(b).textures[0]);

  // A module picture keeps its key; the set is made again on every call.
  TextureRef module(31, L"tarnvel.dll");
  ResourceKey m1 = t.KeyForTextureRef(module);
  ResourceKey m2 = t.KeyForTextureRef(module);
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(m1, (ResourceKey{L"tarnvel.dll", 31}));
  // One reference after two calls shows that remaking the set replaces the old contents instead of
  // adding to them.
  EXPECT_EQ(t.SourceRefs().at(m1).size(), 1u);
  EXPECT_EQ(t.GetTextureSet(m1).textures.size(), 1u);
  EXPECT_EQ(t.GetTextureSet(m1).width, int32_t(kTarnvel31.width));
  EXPECT_EQ(ResourceKeyCounter, start + 2);
}

TEST_F(DocResManagerTest, KeyForTextureRefs) {
  ZQ_DocResManager t;
  // Without pictures there is nothing to name a key after, so the default key comes back, the
  // times are ignored and no set is created.
  EXPECT_EQ(t.KeyForTextureRefs({}, {1.0f}), ResourceKey());
  EXPECT_TRUE(t.TextureSets().empty());

  const std::vector<TextureRef> frames = {BytesRef(kBytesA, 0, L"", L"f0.png"), TextureRef(34, L"tarnvel.dll"),
                                          BytesRef(kBytesB, 0, L"", L"f2.png")};
  const int32_t start = ResourceKeyCounter;
  ResourceKey key = t.KeyForTextureRefs(frames, {0.1f, 0.2f, 0.3f});
  // The first picture alone determines the key, and the counter is used once for the whole set.
  // The size, in contrast, comes from the last picture.
  EXPECT_EQ(key, (ResourceKey{L"f0.png", start}));
  const TextureSet& set = t.GetTextureSet(key);
  ASSERT_EQ(set.textures.size(), 3u);
  EXPECT_EQ(set.frameTimes, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(set.width, int32_t(kBytesB.width));
  EXPECT_EQ(t.SourceRefs().at(key).size(), 3u);

  // A first picture from a module whose set exists already: that set is returned untouched.
  ResourceKey single = t.KeyForTextureRef(TextureRef(29, L"tarnvel.dll"));
  IDirect3DTexture9* before = t.GetTextureSet(single).textures[0];
  // Unlike `KeyForTextureRef`, this call doesn't remake an existing module set: the second picture
  // and both times are dropped, and even the texture pointer stays the same.
  ResourceKey again = t.KeyForTextureRefs({TextureRef(29, L"tarnvel.dll"), BytesRef(kBytesA)}, {5.0f, 6.0f});
  EXPECT_EQ(again, single);
  const TextureSet& kept = t.GetTextureSet(single);
  ASSERT_EQ(kept.textures.size(), 1u);
  EXPECT_EQ(kept.textures[0], before);
  EXPECT_TRUE(kept.frameTimes.empty());
  EXPECT_EQ(t.SourceRefs().at(single).size(), 1u);
}

TEST_F(DocResManagerTest, DestroyingTheTableClearsOnlyItsOwnGlobals) {
  auto first = std::make_unique<ZQ_DocResManager>();
  // Constructing a table makes its cache the current one. `CurrentDocResManager` is set by hand in
  // this test.
  EXPECT_EQ(CurrentResourceManager, first->Cache());
  CurrentDocResManager = first.get();
  first.reset();
  EXPECT_EQ(CurrentDocResManager, nullptr);
  EXPECT_EQ(CurrentResourceManager, nullptr);

  auto a = std::make_unique<ZQ_DocResManager>();
  // The later table takes over the current cache, so destroying `a` must leave both pointers on
  // `b`. Clearing them unconditionally would cut off a table still in use.
  auto b = std::make_unique<ZQ_DocResManager>();
  EXPECT_EQ(CurrentResourceManager, b->Cache());
  CurrentDocResManager = b.get();
  a.reset();
  EXPECT_EQ(CurrentDocResManager, b.get());
  EXPECT_EQ(CurrentResourceManager, b->Cache());
  b.reset();
  EXPECT_EQ(CurrentDocResManager, nullptr);
  EXPECT_EQ(CurrentResourceManager, nullptr);
}

TEST_F(DocResManagerTest, DestroyingTheTableReleasesItsTextures) {
  IDirect3DTexture9* tex = nullptr;
  {
    ZQ_DocResManager t;
    ResourceKey key = t.KeyForTextureRef(TextureRef(31, L"tarnvel.dll"));
    tex = t.GetTextureSet(key).textures[0];
    ASSERT_NE(tex, nullptr);
    // The extra reference keeps the texture valid after the table is gone. `Release` returns the
    // number of references left, so 0 proves that the table and its cache gave up all of theirs.
    tex->AddRef();
  }
  EXPECT_EQ(tex->Release(), 0u);
}

}  // namespace
