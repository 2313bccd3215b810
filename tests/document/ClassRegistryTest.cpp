// The class registry and the class-name form of object lists.
#include <gtest/gtest.h>

#include "document/ClassRegistry.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::TestThing;
using lvdoc::ByteWriter;

namespace {

// A second class for the registry, whose stored body is a single 32-bit integer. The raw bytes 7,
// 0, 0, 0 in the list test therefore read back as 7.
class OtherThing : public ZQ_IOF_Item {
 public:
  void WriteTo(ZQ_IOF_Virtual&) override {}
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) { stream.ReadInt(value); }
  int32_t value = 0;
};

TEST(ClassRegistry, FindIsExact) {
  ClassRegistry& registry = ClassRegistry::Instance();
  EXPECT_EQ(&registry, &ClassRegistry::Instance());
  EXPECT_NE(registry.Find(doctest::kTestThingName), nullptr);
  // Case counts and a prefix is no match. An unregistered name gives null, not an exception.
  EXPECT_EQ(registry.Find(L"lvtestthing"), nullptr);
  EXPECT_EQ(registry.Find(L"LvTestThin"), nullptr);
  EXPECT_EQ(registry.Find(L""), nullptr);
}

TEST(ClassRegistry, RegistrationRunsOncePerClassAndReplacesByName) {
  const IOF_Virtual_Reader* thing = ClassRegistry::Instance().Find(doctest::kTestThingName);
  // The class registered already: a second start-up call stores nothing.
  RegisterReaderAtStartup<TestThing>(L"LvSecondName");
  EXPECT_EQ(ClassRegistry::Instance().Find(L"LvSecondName"), nullptr);

  // Stores nothing if another test has registered the class already. The lookup below succeeds
  // either way.
  RegisterReaderAtStartup<OtherThing>(L"LvOtherThing");
  const IOF_Virtual_Reader* other = ClassRegistry::Instance().Find(L"LvOtherThing");
  ASSERT_NE(other, nullptr);
  ClassRegistry::Instance().Register(L"LvOtherThing", thing);
  EXPECT_EQ(ClassRegistry::Instance().Find(L"LvOtherThing"), thing);
  // Puts the class's own reader back. The registry is shared by the whole process, and the list
  // test needs `LvOtherThing` to create an `OtherThing`.
  ClassRegistry::Instance().Register(L"LvOtherThing", other);
}

TEST(ObjectList, EntriesInStoredOrderWithTheirVersions) {
  RegisterReaderAtStartup<OtherThing>(L"LvOtherThing");
  ByteWriter w;
  lvdoc::WriteObjectList(w, {doctest::TestThingObject("one", 1, {}, 4), lvdoc::RawObject(u"LvOtherThing", 0, {7, 0, 0, 0}),
                             doctest::TestThingObject("three", 3, {1, 2}, -2)});
  // Marks the end of the list, so reading it back shows that the last entry was consumed exactly.
  w.U32(0xABCDEF01u);
  ResourceBuffer buffer(w.Data().data(), w.Size());
  ResourceStream stream(&buffer);
  DescriptionList list;
  ReadObjectList(stream, list);
  EXPECT_EQ(buffer.ReadUInt32(), 0xABCDEF01u);
  ASSERT_EQ(list.size(), 3u);
  auto* first = dynamic_cast<TestThing*>(list[0].get());
  auto* second = dynamic_cast<OtherThing*>(list[1].get());
  auto* third = dynamic_cast<TestThing*>(list[2].get());
  // `dynamic_cast` gives null for the wrong class, so this checks each entry's type before the
  // members are used.
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->name, L"one");
  EXPECT_EQ(first->version, 4);
  EXPECT_EQ(second->value, 7);
  EXPECT_EQ(third->version, -2);
  EXPECT_EQ(third->picture.size, 2u);
}

TEST(ObjectList, UnknownNameStopsTheReadAndFreesWhatWasRead) {
  ByteWriter w;
  lvdoc::WriteObjectList(w, {doctest::TestThingObject("kept", 1), lvdoc::RawObject(u"ZQ_Unknown", 1, {}),
                             doctest::TestThingObject("never", 2)});
  ResourceBuffer buffer(w.Data().data(), w.Size());
  ResourceStream stream(&buffer);
  {
    DescriptionList list;
    EXPECT_THROW(ReadObjectList(stream, list), lv::MediaError);
    // The entry read before the unknown name stays in the caller's list, and the one after it is
    // never created. No live object may remain once the list goes out of scope.
    EXPECT_EQ(list.size(), 1u);  // owned by the list, freed with it
  }
  EXPECT_EQ(TestThing::live, 0);
}

TEST(ObjectList, ReadObjectByClassNameReadsOneEntry) {
  ByteWriter w;
  lvdoc::WriteObject(w, doctest::TestThingObject("solo", 9, {}, 6));
  ResourceBuffer buffer(w.Data().data(), w.Size());
  ResourceStream stream(&buffer);
  std::unique_ptr<ZQ_IOF_Item> item = ReadObjectByClassName(stream);
  auto* thing = dynamic_cast<TestThing*>(item.get());
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->value, 9);
  EXPECT_EQ(thing->version, 6);
  // A single entry has no count in front of it, so reading it uses up all the bytes.
  EXPECT_EQ(buffer.Remaining(), 0u);
}

TEST(ObjectList, CountLargerThanTheRestFailsAtOnce) {
  ByteWriter w;
  w.U32(3);
  lvdoc::WriteObject(w, doctest::TestThingObject("a", 1));  // well over 3 x 8 bytes, but one entry
  w.U32(0x7FFFFFFF);
  // The buffer covers only the last four bytes of `w`, so the count 0x7FFFFFFF has nothing behind
  // it and the list must stay empty.
  ResourceBuffer buffer(w.Data().data() + w.Size() - 4, 4);
  ResourceStream stream(&buffer);
  DescriptionList list;
  EXPECT_THROW(ReadObjectList(stream, list), lv::MediaError);
  EXPECT_TRUE(list.empty());
}

}  // namespace
