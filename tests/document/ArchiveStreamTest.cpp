// The stored encodings, read back from bytes the writer built.
#include <gtest/gtest.h>

#include <cstring>

#include "document/ArchiveStream.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::U;
using doctest::W;
using lvdoc::ByteWriter;
using lvdoc::LengthForm;

namespace {

// Written straight after the encoded value under test. A reader that takes too few or too many
// bytes leaves the cursor elsewhere, so the four bytes read next don't form this number.
constexpr uint32_t kSentinel = 0x5E17AB1Eu;

// The writer's bytes followed by the sentinel, read by `read`; the sentinel must follow.
template <class Read>
void ReadThenSentinel(ByteWriter& w, Read read) {
  // This changes the caller's writer, so tests that check `w.Size()` do so before calling. It also
  // has to come before the buffer is built, which takes the pointer and size of the finished
  // bytes.
  w.U32(kSentinel);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  read(buffer);
  EXPECT_EQ(buffer.ReadUInt32(), kSentinel);
  EXPECT_EQ(buffer.Remaining(), 0u);
}

// True only when `read` throws `lv::MediaError` carrying 0x8200000b. A normal return or another
// code gives false, and an exception of a different type passes through and fails the test. `read`
// is a plain function pointer, so only lambdas without captures can be passed.
bool FailsWithMediaError(const lvdoc::Bytes& bytes, void (*read)(ResourceBuffer&)) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  try {
    read(buffer);
  } catch (const lv::MediaError& e) {
    return e.hr == static_cast<long>(0x8200000bUL);
  }
  return false;
}

// `headerBytes` counts everything before the text, so a stored string takes `headerBytes + 2 *
// units` bytes.
struct StringCase {
  const char* what;
  uint32_t units;
  LengthForm form;
  size_t headerBytes;
};

class ArchiveStringLengths : public ::testing::TestWithParam<StringCase> {};

TEST_P(ArchiveStringLengths, DecodesEveryUnitAndLandsAfterThem) {
  const StringCase& c = GetParam();
  std::u16string text(c.units, u'x');
  // Cycling through a to z makes neighbouring units differ, so a text shifted by one unit can't
  // compare equal.
  for (uint32_t i = 0; i < c.units; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  ByteWriter w;
  w.ArchiveString(text, c.form);
  // For 255 units this is 6 + 510 = 516 bytes. It confirms that the writer chose the expected form
  // before the reader is judged.
  ASSERT_EQ(w.Size(), c.headerBytes + 2 * size_t(c.units));
  ReadThenSentinel(w, [&](ResourceBuffer& b) {
    // Starting with text in `out` shows that the read replaces the string instead of appending,
    // and that the empty case clears it.
    std::wstring out = L"previous";
    b.ReadArchiveString(out);
    EXPECT_EQ(out, W(text));
  });
}

// The sizes sit on both sides of each change of form: 254 to 255 units takes the header from 4 to
// 6 bytes, 65534 to 65535 from 6 to 10. The last two cases store three units in a longer form than
// needed, which the reader has to accept too.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ArchiveStringLengths,
    ::testing::Values(StringCase{"empty", 0, LengthForm::Shortest, 4}, StringCase{"one", 1, LengthForm::Shortest, 4},
                      StringCase{"byte254", 254, LengthForm::Shortest, 4},
                      StringCase{"word255", 255, LengthForm::Shortest, 6},
                      StringCase{"word65534", 65534, LengthForm::Shortest, 6},
                      StringCase{"dword65535", 65535, LengthForm::Shortest, 10},
                      StringCase{"dword70000", 70000, LengthForm::Shortest, 10},
                      StringCase{"wordForShort", 3, LengthForm::Word, 6},
                      StringCase{"dwordForShort", 3, LengthForm::Dword, 10}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return std::string(info.param.what); });

TEST(ArchiveString, MarkerBytesAreNotChecked) {
  // Three arbitrary marker bytes, then the length 2 counted in UTF-16 units, then `h` and `i` with
  // the low byte first.
  const uint8_t bytes[] = {0x00, 0x11, 0x22, 0x02, 'h', 0, 'i', 0};
  ResourceBuffer b(bytes, sizeof bytes);
  EXPECT_EQ(b.ReadArchiveString(), L"hi");
}

TEST(ArchiveString, NulCutsTheTextButNotTheCursor) {
  ByteWriter w;
  // The explicit 5 is needed because building the string from the literal alone would stop at the
  // NUL. All five units are stored, so the cursor has to move past `cd` although the result is
  // `ab`.
  w.ArchiveString(std::u16string(u"ab\0cd", 5));
  ReadThenSentinel(w, [](ResourceBuffer& b) { EXPECT_EQ(b.ReadArchiveString(), L"ab"); });
}

TEST(ArchiveString, LengthPastTheEndFailsAtEveryCut) {
  ByteWriter w;
  w.ArchiveString(u"hello", LengthForm::Dword);
  // The Dword form makes 10 header bytes and 10 text bytes, so the cuts from 0 to 19 fall inside
  // the marker, the length and the text in turn.
  for (size_t cut = 0; cut < w.Size(); ++cut) {
    lvdoc::Bytes part(w.Data().begin(), w.Data().begin() + cut);
    EXPECT_TRUE(FailsWithMediaError(part, [](ResourceBuffer& b) { b.ReadArchiveString(); })) << cut;
  }
}

TEST(ArchiveString, HugeLengthFailsWithoutAllocating) {
  ByteWriter w;
  w.ArchiveStringHeader(0xFFFFFFFFu, LengthForm::Dword).Units(u"short");
  // Taken once the writer holds its bytes, so the count of live blocks can only differ afterwards
  // through the read.
  int64_t before = doctest::LiveAllocations();
  EXPECT_TRUE(FailsWithMediaError(w.Data(), [](ResourceBuffer& b) { b.ReadArchiveString(); }));
  EXPECT_EQ(doctest::LiveAllocations(), before);
  ByteWriter half;  // 2n overflows 32 bits for n = 0x80000000
  // Doubled, 0x80000000 is 0x100000000, which is 0 in 32 bits. A size check done in 32 bits would
  // let this length through.
  half.ArchiveStringHeader(0x80000000u, LengthForm::Dword).Units(u"x");
  EXPECT_TRUE(FailsWithMediaError(half.Data(), [](ResourceBuffer& b) { b.ReadArchiveString(); }));
}

TEST(Primitives, LittleEndianValues) {
  ByteWriter w;
  // Negative values reveal a missing sign extension, and 0xBEEF would turn negative if read as
  // signed. The values take 25 bytes together, so the sentinel is also read from an odd offset.
  w.I32(-2).U32(0xA1B2C3D4u).I64(-0x123456789ALL).F32(-1.5f).I16(-3).U16(0xBEEF).U8(0x7F);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    EXPECT_EQ(b.ReadInt32(), -2);
    EXPECT_EQ(b.ReadUInt32(), 0xA1B2C3D4u);
    EXPECT_EQ(b.ReadInt64(), -0x123456789ALL);
    EXPECT_EQ(b.ReadFloat(), -1.5f);
    EXPECT_EQ(b.ReadInt16(), -3);
    EXPECT_EQ(b.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(b.ReadUInt8(), 0x7F);
  });
}

TEST(Primitives, StreamReadsShareTheirEncodings) {
  // The same four bytes come three times: read as signed they are -2, read as unsigned 0xFFFFFFFE.
  // Two one-byte bools and a one-byte char follow, 15 bytes in all.
  const uint8_t bytes[] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 'A'};
  ResourceBuffer b(bytes, sizeof bytes);
  ResourceStream s(&b);
  int32_t i = 0;
  uint32_t u = 0, d = 0;
  // Both start as the opposite of what is expected, so a read that leaves its argument untouched
  // is noticed.
  bool two = false, zero = true;
  char c = 0;
  s.ReadInt(i);
  s.ReadUInt(u);
  s.ReadDword(d);
  s.ReadBool(two);
  s.ReadBool(zero);
  s.ReadChar(c);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0xFFFFFFFEu);
  EXPECT_EQ(d, 0xFFFFFFFEu);
  EXPECT_TRUE(two);  // any byte but 0 is true
  EXPECT_FALSE(zero);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(s.BytesLeft(), 0u);
  // All 15 bytes are used up, so one more read has to throw instead of handing back a value.
  EXPECT_THROW(s.ReadChar(c), lv::MediaError);
}

TEST(EmbeddedFileEncoding, SizeZeroHasNoData) {
  ByteWriter w;
  lvdoc::WriteEmbeddedFile(w, lvdoc::StoredFile{u"name.jpg", {}});
  // Size field 4, name header 4, and 16 for the eight units of `name.jpg`. With size 0 the name
  // follows the size field directly.
  EXPECT_EQ(w.Size(), 4u + 4 + 16);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    EmbeddedFile f;
    b.ReadEmbeddedFile(f);
    EXPECT_EQ(f.size, 0u);
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.fileName, L"name.jpg");
  });
}

TEST(EmbeddedFileEncoding, BytesAreCopied) {
  ByteWriter w;
  lvdoc::WriteEmbeddedFile(w, lvdoc::StoredFile{u"a", doctest::Pattern(300, 1)});
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    EmbeddedFile f;
    b.ReadEmbeddedFile(f);
    // ASSERT stops the comparison below from reading 300 bytes out of a shorter block. It leaves
    // only the lambda, so the sentinel is still checked.
    ASSERT_EQ(f.size, 300u);
    EXPECT_EQ(0, std::memcmp(f.data.get(), doctest::Pattern(300, 1).data(), 300));
    EXPECT_EQ(f.fileName, L"a");
  });
}

TEST(EmbeddedFileEncoding, SizeBeyondTheRestFailsWithoutAllocating) {
  // 7 is one more than the six bytes present. The other two are the largest positive signed value
  // and the one that becomes -1 as signed, where a signed comparison would go wrong.
  for (uint32_t size : {7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    ByteWriter w;
    w.U32(size).Raw(doctest::Pattern(6, 0));
    int64_t before = doctest::LiveAllocations();
    EXPECT_TRUE(FailsWithMediaError(w.Data(), [](ResourceBuffer& b) {
      EmbeddedFile f;
      b.ReadEmbeddedFile(f);
    })) << size;
    EXPECT_EQ(doctest::LiveAllocations(), before);
  }
}

TEST(TextureRefEncoding, ResourcePartFirstThenTheFile) {
  ByteWriter w;
  lvdoc::StoredTextureRef ref;
  ref.resId = -7;
  ref.moduleName = u"tarnvel.dll";
  ref.file = lvdoc::StoredFile{u"x.png", {1, 2, 3}};
  lvdoc::WriteTextureRef(w, ref);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    TextureRef r;
    b.ReadTextureRef(r);
    EXPECT_EQ(r.resId, -7);
    EXPECT_EQ(r.moduleName, L"tarnvel.dll");
    EXPECT_EQ(r.fileName, L"x.png");
    ASSERT_EQ(r.size, 3u);
    EXPECT_EQ(r.data[2], 3);
  });
}

TEST(TextureRefEncoding, PureModuleReference) {
  ByteWriter w;
  lvdoc::StoredTextureRef ref;
  ref.resId = 29;
  ref.moduleName = u"tarnvel.dll";
  lvdoc::WriteTextureRef(w, ref);
  // Id 4, module name 4 + 22 for eleven units, size field 4 and the header of an empty file name
  // 4: 38 bytes.
  EXPECT_EQ(w.Size(), 4u + (4 + 22) + 4 + 4);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    // The stream works on the buffer's own cursor, so the sentinel read from the buffer afterwards
    // also checks how far the stream got.
    ResourceStream s(&b);
    TextureRef r = ReadStreamTextureRef(s);
    EXPECT_EQ(r.resId, 29);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_TRUE(r.fileName.empty());
  });
}

TEST(ClassHeaderEncoding, GuidTagTakes84BytesAndIsIgnored) {
  for (const char16_t* tag : {lvdoc::kDocumentTag, u"{00000000-0000-0000-0000-000000000000}"}) {
    ByteWriter w;
    w.ClassHeader(tag, 3);
    // A tag of 38 units takes 4 + 76 bytes and the version 4 more. Both tags give version 3, so
    // the tag's text has no influence on the result.
    EXPECT_EQ(w.Size(), 84u);
    ReadThenSentinel(w, [](ResourceBuffer& b) { EXPECT_EQ(ReadClassHeader(b), 3); });
  }
}

TEST(SectionHeaderEncoding, NameThenVersion) {
  ByteWriter w;
  w.SectionHeader(u"ZQ_DocResManager", 1);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    std::wstring name;
    int32_t version = 0;
    ReadSectionHeader(b, name, version);
    EXPECT_EQ(name, L"ZQ_DocResManager");
    EXPECT_EQ(version, 1);
  });
}

TEST(ListEncodings, TextureRefListAppendsInOrder) {
  ByteWriter w;
  std::vector<lvdoc::StoredTextureRef> refs(3);
  for (int i = 0; i < 3; ++i) refs[i].resId = 10 + i;
  // Only the middle entry carries bytes. If its length were misread, the entry after it would come
  // out wrong.
  refs[1].file.bytes = {9, 9};
  lvdoc::WriteTextureRefList(w, refs);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    ResourceStream s(&b);
    // The list starts with one element, so `refs[0]` lands at `list[1]` and the size becomes 4.
    // Reading must not clear what the caller already had.
    std::vector<TextureRef> list(1);
    ReadStreamTextureRefList(s, list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].resId, 10);
    EXPECT_EQ(list[2].size, 2u);
    EXPECT_EQ(list[3].resId, 12);
  });
}

TEST(ListEncodings, FloatListsReadTheSameBytesOnBufferAndStream) {
  ByteWriter w;
  // The list is written twice because each read consumes its own copy: the first through the
  // buffer, the second through a stream that picks up at the same cursor.
  lvdoc::WriteFloatList(w, {0.5f, -2.0f, 1e-3f});
  lvdoc::WriteFloatList(w, {0.5f, -2.0f, 1e-3f});
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    std::vector<float> direct, streamed;
    ReadFloatList(b, direct);
    ResourceStream s(&b);
    ReadStreamFloatList(s, streamed);
    EXPECT_EQ(direct, (std::vector<float>{0.5f, -2.0f, 1e-3f}));
    EXPECT_EQ(direct, streamed);
  });
}

TEST(ListEncodings, HugeCountsFailAtOnce) {
  // 0x40000001 floats need 0x100000004 bytes, which 32 bits cut down to 4 and would seem to fit. 5
  // is the nearest miss, 20 bytes wanted where 16 remain.
  for (uint32_t count : {0xFFFFFFFFu, 0x40000001u, 5u}) {
    ByteWriter w;
    w.U32(count).F32(1).F32(2).F32(3).F32(4);  // 16 bytes: four floats, one small TextureRef
    int64_t before = doctest::LiveAllocations();
    EXPECT_TRUE(FailsWithMediaError(w.Data(), [](ResourceBuffer& b) {
      std::vector<float> list;
      ReadFloatList(b, list);
    })) << count;
    EXPECT_TRUE(FailsWithMediaError(w.Data(), [](ResourceBuffer& b) {
      ResourceStream s(&b);
      std::vector<TextureRef> list;
      ReadStreamTextureRefList(s, list);
    })) << count;
    EXPECT_EQ(doctest::LiveAllocations(), before);
  }
}

TEST(OtherEncodings, ResourceKeyAndVector3) {
  ByteWriter w;
  lvdoc::WriteResourceKey(w, u"tarnvel.dll", -5);
  lvdoc::WriteVector3(w, 1, -2, 3.5f);
  ReadThenSentinel(w, [](ResourceBuffer& b) {
    ResourceStream s(&b);
    ResourceKey key;
    // The key is read through the stream and the vector straight from the buffer, so a number read
    // at the wrong width would shift all three floats.
    ReadResourceKey(s, key);
    EXPECT_EQ(key.name, L"tarnvel.dll");
    EXPECT_EQ(key.number, -5);
    float v[3] = {};
    ReadVector3(b, v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 3.5f);
  });
}

TEST(EmbeddedFileRecord, CopiesAreDeepAndReplacePathFreesTheBytes) {
  EmbeddedFile a;
  a.fileName = L"C:\\x\\song.mp3";
  a.SetBytes("abcd", 4);
  EmbeddedFile b(a);
  ASSERT_NE(b.data.get(), a.data.get());
  EXPECT_EQ(0, std::memcmp(b.data.get(), "abcd", 4));
  EmbeddedFile c;
  c.SetBytes("zz", 2);
  c = a;
  EXPECT_EQ(c.size, 4u);
  EXPECT_NE(c.data.get(), a.data.get());
  // An assignment that freed its old bytes before copying would read freed memory here.
  c = *&c;  // self-assignment keeps everything
  EXPECT_EQ(c.size, 4u);

  // `ReplacePath` drops the embedded bytes only when the path really changes. After that the
  // record holds a name alone, with size 0 and null data.
  a.ReplacePath(L"C:\\x\\song.mp3");  // equal: nothing changes
  EXPECT_EQ(a.size, 4u);
  a.ReplacePath(L"C:\\temp\\song.mp3");
  EXPECT_EQ(a.size, 0u);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.fileName, L"C:\\temp\\song.mp3");

  TextureRef r(34, L"tarnvel.dll");
  r.SetBytes("q", 1);
  TextureRef r2 = r;
  EXPECT_EQ(r2.resId, 34);
  EXPECT_EQ(r2.moduleName, L"tarnvel.dll");
  EXPECT_NE(r2.data.get(), r.data.get());
}

TEST(EmbeddedFileRecord, BaseNameIsAfterTheLastBackslash) {
  EXPECT_EQ(GetFileBaseName(L"C:\\a\\b\\song.mp3"), L"song.mp3");
  EXPECT_EQ(GetFileBaseName(L"song.mp3"), L"song.mp3");
  // Only the backslash separates. A name without one comes back whole, forward slashes included,
  // and a path ending in one gives an empty name.
  EXPECT_EQ(GetFileBaseName(L"a/b.mp3"), L"a/b.mp3");
  EXPECT_EQ(GetFileBaseName(L"dir\\"), L"");
}

}  // namespace
