#pragma once
// The class-name form of a slide's object list: each entry names its description class,
// and the class registered under that name reads its own fields from the stream.
#include "document/ArchiveStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Slide;

// A slide's object descriptions in list order (every entry is a ZQ_ABObj_Constructor,
// which derives from ZQ_IOF_Item; static_cast it where the class is known).
using DescriptionList = std::vector<std::unique_ptr<ZQ_IOF_Item>>;

class IOF_Virtual_Reader {
 public:
  // A new description read from the stream; version is the entry's stored version.
  virtual std::unique_ptr<ZQ_IOF_Item> Create(ZQ_IOF_Virtual& stream, int32_t version) const = 0;

 protected:
  ~IOF_Virtual_Reader() = default;
};

// Reader of description class X: a default-constructed X, then X's read chain, which
// X provides as `void ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion)` (own
// fields, then the base sections; only the flow class looks at storedVersion).
template <class X>
class IOF_Virtual_ReaderT final : public IOF_Virtual_Reader {
 public:
  std::unique_ptr<ZQ_IOF_Item> Create(ZQ_IOF_Virtual& stream, int32_t version) const override {
    std::unique_ptr<X> object(new X());
    object->ReadEntry(stream, version);
    return object;
  }
};

class ClassRegistry {
 public:
  // Made empty on first use (also during static initialisation).
  static ClassRegistry& Instance();

  // Exact comparison of the UTF-16 units; null when nothing is registered under name.
  const IOF_Virtual_Reader* Find(const std::wstring& name) const;
  // Inserts, or replaces an entry of the same name.
  void Register(const std::wstring& name, const IOF_Virtual_Reader* reader);

 private:
  ClassRegistry() = default;
  std::map<std::wstring, const IOF_Virtual_Reader*> readers_;
};

// Registers X's static reader under className the first time it runs. Use it for a
// namespace-scope initialiser in X's source file:
//   static const bool registered = RegisterReaderAtStartup<ZQ_FishConstructor>(L"ZQ_FishConstructor");
template <class X>
bool RegisterReaderAtStartup(const wchar_t* className) {
  static const IOF_Virtual_ReaderT<X> reader;
  static bool registered = false;
  if (!registered) {
    registered = true;
    ClassRegistry::Instance().Register(className, &reader);
  }
  return true;
}

// One entry: SectionHeader (class name, version), then the class's read chain. An
// unregistered name is the media error: the entry has no length, nothing after it could
// be found.
std::unique_ptr<ZQ_IOF_Item> ReadObjectByClassName(ZQ_IOF_Virtual& stream);
// uint32 count, then count entries appended to list in stored order.
void ReadObjectList(ZQ_IOF_Virtual& stream, DescriptionList& list);

// The GUID form comes with the legacy description classes, which install its reader
// (it reads the whole list, count included, into slide.legacyObjectCount and
// slide.objects). Without one, only an empty GUID-form list can be read.
using GuidObjectListReader = void (*)(ResourceBuffer& buffer, Slide& slide);
void InstallGuidObjectListReader(GuidObjectListReader reader);
// Reads a GUID-form list with the installed reader.
void ReadGuidObjectListForm(ResourceBuffer& buffer, Slide& slide);
