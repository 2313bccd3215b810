#pragma once
// The scene document: its slides with their timing and effect parameters, the sound
// tracks and the texture table, read front to back from the program's "DDS" 107 resource.
#include "audio/AudioFile.h"
#include "document/ArchiveStream.h"
#include "document/ClassRegistry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZQ_DocResManager;

// One page of the slideshow. Members are destroyed in reverse order: the descriptions
// first, then the Aqua pictures, the files, the picture references and the background.
struct Slide {
  int32_t effectKind = 0;  // 0 None, 1 Aqua, 2 Lake, 3 Fire, 4 Rings, 5 Matrix, 6 GlassBall
  EmbeddedFile background;
  int32_t fadeInSeconds = 0;
  int32_t fadeOutSeconds = 0;
  int32_t displaySeconds = 0;
  int32_t extraFlags[10] = {};
  int32_t params[10] = {};
  int32_t modeParams[10] = {};
  uint32_t colors[10] = {};  // COLORREF 0x00BBGGRR
  TextureRef textureRefs[10];
  EmbeddedFile files[10];
  int32_t extraParams[20] = {};
  int32_t speed = 1;  // speed factor = speed / 50
  int32_t paramA = 0;
  int32_t paramB = 0;
  uint32_t aquaFileCount = 0;
  uint32_t legacyObjectCount = 0;
  std::vector<EmbeddedFile> aquaFiles;
  DescriptionList objects;

  Slide();
  Slide(Slide&&) noexcept;
  Slide& operator=(Slide&&) noexcept;
  ~Slide();
};

struct SceneDocument {
  uint32_t slideCount = 0;
  std::vector<Slide> slides;
  std::vector<std::unique_ptr<ZQ_AudioFile>> audioFiles;
  std::unique_ptr<ZQ_DocResManager> textureTable;

  SceneDocument();
  SceneDocument(const SceneDocument&) = delete;
  SceneDocument& operator=(const SceneDocument&) = delete;
  ~SceneDocument();

  // Frees the slides, then the tracks, then the texture table; the document is empty.
  void Release();
};

// Loads "DDS" 107 of the program's own module into document (released first). Raises
// lv::MediaError (0x8200000b) for every failure, leaving the document empty.
void LoadSceneDocument(SceneDocument& document);
// The same over bytes held in memory (not copied).
void LoadSceneDocumentFrom(const void* bytes, size_t size, SceneDocument& document);

// Reads the whole layout into an empty document. False for a wrong version tag or a slide
// that fails; failed reads raise lv::MediaError. Publishes the texture table as
// CurrentDocResManager.
bool ReadSceneDocument(ResourceBuffer& buffer, SceneDocument& document);
// One stored slide into a default-constructed slide; false for an effect kind outside 0-6.
bool ReadSlide(ResourceBuffer& buffer, Slide& slide);

void ReadAquaParams(ResourceBuffer& buffer, Slide& slide, int32_t paramVersion);
void ReadLakeParams(ResourceBuffer& buffer, Slide& slide, int32_t paramVersion);
void ReadFireParams(ResourceBuffer& buffer, Slide& slide);
void ReadRingsParams(ResourceBuffer& buffer, Slide& slide);
void ReadMatrixParams(ResourceBuffer& buffer, Slide& slide);
void ReadGlassBallParams(ResourceBuffer& buffer, Slide& slide);

// uint32 count, then count stored tracks appended in order.
void ReadAudioList(ZQ_IOF_Virtual& stream, std::vector<std::unique_ptr<ZQ_AudioFile>>& list);

namespace lv {
// A timing text as a decimal number: leading blanks skipped, optional sign, digits up to
// the first other character, 0 without digits, clamped to the 32-bit range.
int32_t ParseDecimalSeconds(const std::wstring& text);
}  // namespace lv
