// Golden bytes of the writer, typed from the stored encodings.
#include <gtest/gtest.h>

#include "support/DocumentWriter.h"

using lvdoc::ByteWriter;
using lvdoc::Bytes;

namespace {

// Little-endian UTF-16 units of ASCII text.
Bytes Units(const char* text) {
  // Each character becomes a low byte and a zero, so "ab" gives 61 00 62 00. The terminator is not
  // written; stored strings carry a length instead.
  Bytes out;
  for (; *text; ++text) {
    out.push_back(static_cast<uint8_t>(*text));
    out.push_back(0);
  }
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DocumentWriterGolden, ArchiveStringAbc) {
  ByteWriter w;
  // Three marker bytes come first, then the length in UTF-16 units: 3 here, not the 6 bytes that
  // follow.
  w.ArchiveString(u"abc");
  EXPECT_EQ(w.Data(), (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
}

TEST(DocumentWriterGolden, ArchiveStringHeaderForms) {
  ByteWriter a, b, c, d;
  // Each pair of lengths sits on a boundary. 254 still fits the single byte; 255 would look like
  // the escape FF, so it is written as FF and a uint16. 65534 is the last uint16 length, and 65535
  // takes both escapes and then a uint32.
  a.ArchiveStringHeader(254);
  b.ArchiveStringHeader(255);
  c.ArchiveStringHeader(65534);
  d.ArchiveStringHeader(65535);
  EXPECT_EQ(a.Data(), (Bytes{0xFF, 0xFE, 0xFF, 0xFE}));
  EXPECT_EQ(b.Data(), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(c.Data(), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}));
  EXPECT_EQ(d.Data(), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
}

TEST(DocumentWriterGolden, ClassHeaderOfTheDocument) {
  ByteWriter w;
  w.ClassHeader(lvdoc::kDocumentTag, 3);
  // A class header counts its tag with a uint32 and has no string marker. The braced GUID has 38
  // units (0x26), so the size is 4 + 76 + 4 = 84 bytes.
  Bytes expected =
      Cat({{0x26, 0x00, 0x00, 0x00}, Units("{06545D1B-597B-4B32-8617-611AD97401D9}"), {0x03, 0x00, 0x00, 0x00}});
  ASSERT_EQ(expected.size(), 84u);
  EXPECT_EQ(w.Data(), expected);
}

TEST(DocumentWriterGolden, EmbeddedFileAndTextureRef) {
  ByteWriter f;
  // The size precedes the bytes, but the file name comes after them, so a reader must consume the
  // contents to reach the name.
  lvdoc::WriteEmbeddedFile(f, lvdoc::StoredFile{u"a", {0x78, 0x79, 0x7A}});
  EXPECT_EQ(f.Data(), (Bytes{0x03, 0, 0, 0, 0x78, 0x79, 0x7A, 0xFF, 0xFE, 0xFF, 0x01, 0x61, 0x00}));

  ByteWriter t;
  // Parts left empty still take space: the file of this reference is a zero size and an empty
  // string of four bytes.
  lvdoc::StoredTextureRef ref;
  ref.resId = 29;
  ref.moduleName = u"m";
  lvdoc::WriteTextureRef(t, ref);
  EXPECT_EQ(t.Data(), (Bytes{0x1D, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x01, 0x6D, 0x00, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x00}));
}

TEST(DocumentWriterGolden, ListsKeysAndSections) {
  ByteWriter w;
  lvdoc::WriteFloatList(w, {1.0f, -2.0f});
  // The key's number is 64 bits wide, low byte first, which the descending digits make visible.
  lvdoc::WriteResourceKey(w, u"k", 0x0102030405060708LL);
  w.SectionHeader(u"Z", -1);
  w.CountedString(u"g");
  EXPECT_EQ(w.Data(), (Bytes{0x02, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,  // floats
                             0xFF, 0xFE, 0xFF, 0x01, 0x6B, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                             0xFF, 0xFE, 0xFF, 0x01, 0x5A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // section
                             0x01, 0x00, 0x00, 0x00, 0x67, 0x00}));
}

TEST(DocumentWriterGolden, EmptyDocumentsByVersion) {
  lvdoc::StoredDocument doc;
  doc.version = 1;
  Bytes v1 = lvdoc::WriteDocument(doc);
  Bytes head = Cat({{0xFF, 0xFE, 0xFF, 0x0B}, Units("KVT v 3.0.0"), {0x26, 0, 0, 0},
                    Units("{06545D1B-597B-4B32-8617-611AD97401D9}")});
  EXPECT_EQ(v1, Cat({head, {0x01, 0, 0, 0}, {0, 0, 0, 0}}));
  // The format string takes 4 + 22 bytes, the document header 84 and the slide count 4, which
  // makes 114. Version 1 ends there, without tracks or a texture table.
  EXPECT_EQ(v1.size(), 114u);

  // Version 3 adds the track count and the texture table's section, whose two zeros are the counts
  // of texture sets and frame times.
  doc.version = 3;
  Bytes v3 = lvdoc::WriteDocument(doc);
  EXPECT_EQ(v3, Cat({head, {0x03, 0, 0, 0}, {0, 0, 0, 0},  // no slides
                     {0, 0, 0, 0},                          // no tracks
                     {0xFF, 0xFE, 0xFF, 0x10}, Units("ZQ_DocResManager"), {0x01, 0, 0, 0},
                     {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST(DocumentWriterGolden, NoneSlide) {
  lvdoc::StoredSlide slide;
  // Short tags stand in place of the long GUIDs to keep the expected bytes readable; an empty tag
  // leaves just its zero count.
  slide.headerTag = u"T";
  slide.paramsTag = u"";
  slide.listTag = u"";
  slide.paramVersion = 2;
  // List kind 0 stores no object count, so the fade and display strings end the slide.
  slide.listKind = 0;
  slide.name = u"";
  slide.fadeIn = u"1";
  slide.fadeOut = u"";
  slide.display = u"9";
  ByteWriter w;
  lvdoc::WriteSlide(w, slide);
  EXPECT_EQ(w.Data(), (Bytes{0x01, 0, 0, 0, 0x54, 0x00, 0x01, 0, 0, 0,  // header "T", 1
                             0, 0, 0, 0,                                // kind 0
                             0xFF, 0xFE, 0xFF, 0x00,                    // name
                             0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0x00,        // background
                             0, 0, 0, 0, 0x02, 0, 0, 0,                 // parameter version 2
                             0, 0, 0, 0, 0x00, 0, 0, 0,                 // list kind 0
                             0xFF, 0xFE, 0xFF, 0x01, 0x31, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x39,
                             0x00}));
}

TEST(DocumentWriterGolden, TrackAndObjectEntry) {
  ByteWriter w;
  lvdoc::StoredTrack track;
  track.name = u"t";
  track.file = lvdoc::StoredFile{u"", {0xAA}};
  lvdoc::WriteTrack(w, track);
  // An object's body follows its version with no length in front, so the reader has to know from
  // the class name how much to consume.
  lvdoc::WriteObject(w, lvdoc::RawObject(u"C", 2, {0x42}));
  EXPECT_EQ(w.Data(), Cat({{0xFF, 0xFE, 0xFF, 0x0C}, Units("ZQ_AudioFile"), {0x01, 0, 0, 0},
                           {0xFF, 0xFE, 0xFF, 0x01, 0x74, 0x00}, {0x01, 0, 0, 0, 0xAA, 0xFF, 0xFE, 0xFF, 0x00},
                           {0xFF, 0xFE, 0xFF, 0x01, 0x43, 0x00, 0x02, 0, 0, 0, 0x42}}));
}

TEST(DocumentWriterGolden, MarksEveryLengthAndCount) {
  ByteWriter w;
  // This string takes 3 marker bytes, 1 length byte and 4 bytes of text, which puts the next item
  // at 8. The float list takes 8 more, so the last string starts at 16.
  w.ArchiveString(u"ab");                     // length byte at 3
  lvdoc::WriteFloatList(w, {1.0f});           // count at 8
  w.ArchiveString(std::u16string(300, u'x'));  // uint16 length at 20
  ASSERT_EQ(w.Marks().size(), 3u);
  EXPECT_EQ(w.Marks()[0].offset, 3u);
  EXPECT_EQ(w.Marks()[0].size, 1u);
  EXPECT_EQ(w.Marks()[1].offset, 8u);
  EXPECT_EQ(w.Marks()[1].size, 4u);
  // The mark names the uint16 at 20 and not the escape byte FF at 19, so the real length is what a
  // test finds there.
  EXPECT_EQ(w.Marks()[2].offset, 20u);
  EXPECT_EQ(w.Marks()[2].size, 2u);
}

TEST(DocumentWriterGolden, Utf16FromUtf8) {
  // The input has characters of one, two, three and four UTF-8 bytes. The last is U+1F600, beyond
  // 16 bits, and becomes the surrogate pair D83D DE00.
  EXPECT_EQ(lvdoc::Utf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

}  // namespace
