#pragma once
// Shared by the document tests: a registered test description class with an instance
// count, a count of live heap allocations, and conversions between the writer's and the
// reader's strings.
#include <cstdint>
#include <string>
#include <vector>

#include "document/ArchiveStream.h"
#include "support/DocumentWriter.h"

namespace doctest {

// Registered as "LvTestThing": reads an ArchiveString name, an int32 value and a
// TextureRef picture, and remembers the entry's stored version.
class TestThing : public ZQ_IOF_Item {
 public:
  static int live;
  TestThing() { ++live; }
  TestThing(const TestThing&) = delete;
  ~TestThing() override;
  void WriteTo(ZQ_IOF_Virtual&) override {}
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion);

  std::wstring name;
  int32_t value = 0;
  TextureRef picture;
  int32_t version = -1;
};
extern const wchar_t kTestThingName[];

// Called by every TestThing destructor when set (order checks).
extern void (*onTestThingDestroyed)(const TestThing&);

lvdoc::StoredObject TestThingObject(const std::string& name, int32_t value, const lvdoc::Bytes& pictureBytes = {},
                                    int32_t version = 1);

// Heap blocks allocated through operator new and not yet freed, process-wide.
int64_t LiveAllocations();
// The n-th allocation from now fails (once); 0 cancels.
void FailAllocation(int64_t n);
bool AllocationFailurePending();

std::wstring W(const std::u16string& text);
std::u16string U(const std::string& text);

lvdoc::Bytes Pattern(size_t size, uint8_t seed);

// A document with every kind of record: six slides (each effect kind with parameters,
// Aqua pictures, object lists with embedded pictures), two tracks and a texture table.
lvdoc::StoredDocument RichDocument();

}  // namespace doctest
