#pragma once
// The GUID form of a slide's object list, kept by older documents: a fixed GUID before each
// entry selects its record layout. Installed as the document reader's GUID-form reader at
// start-up.
#include <memory>

#include "document/ArchiveStream.h"

struct Slide;
class ZQ_3D_in_2D_array_Constructor;

// uint32 count (kept in slide.legacyObjectCount), then per entry a 38-unit GUID and its
// record; each description is appended to slide.objects as soon as it is read. A GUID
// other than the known ones is the media error.
void ReadGuidObjectList(ResourceBuffer& buffer, Slide& slide);

// int32 record version (ignored), then the array's own fields as the class-name entry
// stores them, without its base section.
std::unique_ptr<ZQ_3D_in_2D_array_Constructor> ReadLegacy3DArray(ResourceBuffer& buffer);
