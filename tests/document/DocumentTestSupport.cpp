/*
 * Counts heap blocks that pass through operator new and delete, can make a chosen allocation fail,
 * and builds stored documents for tests to write and read back. The replaced operators share one
 * live count and one countdown, which LiveAllocations and FailAllocation expose. TestThingObject
 * writes the very fields that TestThing::ReadEntry reads, in the same order, so the two must
 * change together. TestThing registers its reader during static initialisation.
 */
#include "tests/document/DocumentTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "document/ClassRegistry.h"

namespace {
std::atomic<int64_t> liveBlocks{0};
std::atomic<int64_t> failCountdown{0};

// With a countdown of 3, two calls lower it to 1, the third reaches 0 and gets null; later calls
// find 0 and go on to malloc. A failed call leaves the live count alone.
void* CountedAlloc(size_t size) {
  if (failCountdown > 0 && --failCountdown == 0) return nullptr;
  // malloc(0) may return null, which operator new would take for a lack of memory, so an empty
  // request becomes one byte.
  void* p = std::malloc(size ? size : 1);
  if (p) ++liveBlocks;
  return p;
}
void CountedFree(void* p) {
  // Deleting null is legal and was never counted, so it must not lower the count.
  if (!p) return;
  --liveBlocks;
  std::free(p);
}
}  // namespace

// Replaced for this test program, so a test can show that a failed load frees everything.
void* operator new(size_t size) {
  void* p = CountedAlloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
// Blocks come from malloc, so these delete forms all have to end in free and lower the count once.
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace doctest {

int TestThing::live = 0;
const wchar_t kTestThingName[] = L"LvTestThing";
void (*onTestThingDestroyed)(const TestThing&) = nullptr;

TestThing::~TestThing() {
  // The count drops before the hook runs, so the hook sees it without this instance. The members
  // are still intact there, because they are destroyed after this body.
  --live;
  if (onTestThingDestroyed) onTestThingDestroyed(*this);
}

void TestThing::ReadEntry(ZQ_IOF_Virtual& stream, int32_t storedVersion) {
  version = storedVersion;
  stream.ReadString(name);
  stream.ReadInt(value);
  stream.ReadTextureRef(picture);
}

namespace {
const bool registered = RegisterReaderAtStartup<TestThing>(kTestThingName);
}

lvdoc::StoredObject TestThingObject(const std::string& name, int32_t value, const lvdoc::Bytes& pictureBytes,
                                    int32_t version) {
  lvdoc::StoredObject object;
  object.className = u"LvTestThing";
  object.version = version;
  std::u16string text = U(name);
  // The values are captured by copy, since the body runs when the object is written and the
  // arguments may be gone by then.
  object.body = [text, value, pictureBytes](lvdoc::ByteWriter& out) {
    out.ArchiveString(text).I32(value);
    lvdoc::StoredTextureRef ref;
    ref.file.bytes = pictureBytes;
    ref.file.fileName = pictureBytes.empty() ? u"" : u"pic.png";
    lvdoc::WriteTextureRef(out, ref);
  };
  return object;
}

int64_t LiveAllocations() { return liveBlocks.load(); }

void FailAllocation(int64_t n) { failCountdown = n; }
// If this is still true after a load, the load made fewer than n allocations.
bool AllocationFailurePending() { return failCountdown > 0; }

std::wstring W(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string U(const std::string& text) { return lvdoc::Utf16(text); }

lvdoc::Bytes Pattern(size_t size, uint8_t seed) {
  lvdoc::Bytes bytes(size);
  // The cast wraps at 256: seed 3 gives 3, 10, 17 and so on, with 59 at index 8. The odd step
  // keeps the first 256 bytes distinct.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

lvdoc::StoredDocument RichDocument() {
  lvdoc::StoredDocument doc;
  const int32_t kinds[] = {1, 2, 3, 4, 5, 6};
  for (int32_t kind : kinds) {
    lvdoc::StoredSlide slide;
    slide.effectKind = kind;
    slide.name = U("slide " + std::to_string(kind));
    slide.background.fileName = u"C:\\pictures\\back.jpg";
    slide.background.bytes = Pattern(40 + kind, static_cast<uint8_t>(kind));
    slide.paramVersion = kind == 1 ? 1 : 2;
    slide.fadeIn = u"1";
    slide.fadeOut = u"2";
    slide.display = u"30";
    slide.objects.push_back(TestThingObject("first", kind, Pattern(9, 3)));
    slide.objects.push_back(TestThingObject("second", -kind));
    // The fields are filled alike for each kind; the writer stores just those that the slide's
    // kind uses.
    lvdoc::EffectParams& e = slide.effect;
    e.speed = 40 + kind;
    e.paramA = 11;
    e.paramB = 12;
    for (int i = 0; i < 9; ++i) e.params[i] = 100 + i;
    e.colors[0] = 0x00102030;
    e.colors[1] = 0x00405060;
    e.textureRefs[0].resId = 29;
    e.textureRefs[0].moduleName = u"tarnvel.dll";
    e.textureRefs[1].file.bytes = Pattern(12, 5);
    e.textureRefs[1].file.fileName = u"lens.png";
    e.file.bytes = Pattern(7, 9);
    e.file.fileName = u"glass.bmp";
    if (kind == 1) {
      e.aquaFiles.push_back(lvdoc::StoredFile{u"aqua1.jpg", Pattern(15, 1)});
      e.aquaFiles.push_back(lvdoc::StoredFile{u"", {}});
    }
    doc.slides.push_back(slide);
  }
  lvdoc::StoredTrack silent;
  silent.name = u"silent";
  silent.file.fileName = u"C:\\music\\none.mp3";
  doc.tracks.push_back(silent);
  lvdoc::StoredTrack track;
  track.name = u"theme";
  track.file.fileName = u"theme.mp3";
  track.file.bytes = Pattern(20, 77);
  doc.tracks.push_back(track);

  // Picture sources that load nothing without a device and name no module.
  lvdoc::StoredTextureRef bytesRef;
  bytesRef.file = lvdoc::StoredFile{u"", Pattern(10, 4)};
  lvdoc::StoredTextureRef fileRef;
  fileRef.file.fileName = u"C:\\nowhere\\frame.png";
  lvdoc::StoredTextureSet set;
  set.keyName = u"single.png";
  set.keyNumber = 29;
  set.refs.push_back(bytesRef);
  doc.textureSets.push_back(set);
  lvdoc::StoredTextureSet animated;
  animated.keyName = u"frames.png";
  animated.keyNumber = 3;
  animated.refs.push_back(bytesRef);
  animated.refs.push_back(fileRef);
  doc.textureSets.push_back(animated);
  // The key equals that of the animated set above, with one time for each of its two pictures.
  doc.frameTimes.push_back(lvdoc::StoredFrameTimes{u"frames.png", 3, {0.5f, 0.25f}});
  return doc;
}

}  // namespace doctest
