/*
 * Builds a slide's object descriptions from its stored list. In the class-name form, each entry's
 * name selects a reader from one process-wide map, and that reader consumes the entry's fields, so
 * classes must be registered before a list is read. The GUID form goes whole to an installed
 * function.
 */
#include "document/ClassRegistry.h"

#include "document/SceneDocument.h"

ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry registry;
  return registry;
}

const IOF_Virtual_Reader* ClassRegistry::Find(const std::wstring& name) const {
  auto it = readers_.find(name);
  return it == readers_.end() ? nullptr : it->second;
}

void ClassRegistry::Register(const std::wstring& name, const IOF_Virtual_Reader* reader) { readers_[name] = reader; }

std::unique_ptr<ZQ_IOF_Item> ReadObjectByClassName(ZQ_IOF_Virtual& stream) {
  std::wstring className;
  int32_t version = 0;
  ReadSectionHeader(stream, className, version);
  const IOF_Virtual_Reader* reader = ClassRegistry::Instance().Find(className);
  if (!reader) lv::ThrowMediaError();
  // Entries carry no length, so the reader must stop exactly at the entry's end for the next
  // header to be found.
  std::unique_ptr<ZQ_IOF_Item> object = reader->Create(stream, version);
  if (!object) lv::ThrowMediaError();
  return object;
}

void ReadObjectList(ZQ_IOF_Virtual& stream, DescriptionList& list) {
  int32_t stored = 0;
  stream.ReadInt(stored);
  uint32_t count = static_cast<uint32_t>(stored);
  // A header takes at least 8 bytes, so 20 remaining bytes allow a count of 2.
  stream.RequireItems(count, kMinSectionHeaderBytes);
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadObjectByClassName(stream));
}

namespace {
GuidObjectListReader installedGuidReader = nullptr;
}

void InstallGuidObjectListReader(GuidObjectListReader reader) { installedGuidReader = reader; }

void ReadGuidObjectListForm(ResourceBuffer& buffer, Slide& slide) {
  if (installedGuidReader) {
    installedGuidReader(buffer, slide);
    return;
  }
  // No legacy class is in the program: any entry names a GUID that cannot be read.
  slide.legacyObjectCount = buffer.ReadUInt32();
  if (slide.legacyObjectCount != 0) lv::ThrowMediaError();
}
