// Composes the embedded default scene document from the assets in resources/scene/.
// A host tool, built and run at build time:
//   compose-scene SCENE_DIR OUT_FILE
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/DocumentWriter.h"
#include "support/ObjectWriters.h"

namespace {

using lvdoc::Bytes;

bool ReadFile(const std::string& path, Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out->empty();
}

// The scene folder's files, read once each; a missing file fails the whole composition.
class SceneAssets {
 public:
  explicit SceneAssets(std::string dir) : dir_(std::move(dir)) {}
  Bytes Read(const char* name) {
    Bytes bytes;
    if (!ReadFile(dir_ + name, &bytes)) {
      std::fprintf(stderr, "compose-scene: cannot read %s%s\n", dir_.c_str(), name);
      ok_ = false;
    }
    return bytes;
  }
  lvdoc::StoredFile File(const char* name) {
    lvdoc::StoredFile file;
    file.fileName = lvdoc::Utf16(name);
    file.bytes = Read(name);
    return file;
  }
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = true;
};

// A texture-table set under (key, 1) holding one picture of the scene folder.
[[maybe_unused]] void AddPicture(lvdoc::StoredDocument& doc, SceneAssets& assets, const char16_t* key, const char* file) {
  lvdoc::StoredTextureSet set;
  set.keyName = key;
  set.keyNumber = 1;
  lvdoc::StoredTextureRef ref;
  ref.file = assets.File(file);
  set.refs.push_back(std::move(ref));
  doc.textureSets.push_back(std::move(set));
}

// A slide of the given kind on a picture of the scene folder, with its three times.
lvdoc::StoredSlide BaseSlide(SceneAssets& assets, const char* name, const char* picture, int32_t effectKind,
                             const char* fadeIn = "3", const char* display = "14", const char* fadeOut = "3") {
  lvdoc::StoredSlide slide;
  slide.name = lvdoc::Utf16(name);
  slide.effectKind = effectKind;
  slide.background = assets.File(picture);
  slide.fadeIn = lvdoc::Utf16(fadeIn);
  slide.display = lvdoc::Utf16(display);
  slide.fadeOut = lvdoc::Utf16(fadeOut);
  return slide;
}

// The slideshow: night lake, sunset sea, fireflies in a glade, aurora over the forest, then a
// slide for each further effect mode; each fades in from and out to black. The pictures differ
// in aspect ratio, so the bars show when the picture is not stretched. Each slide is composed
// by its own function: its picture, effect parameters, objects and texture-table entries.

// The lake mode: the waterline at 0.64 of the height, where the painted shore meets the water,
// tinted a dark brown-green.
void ComposeMoonlitLake(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Moonlit lake", "moonlit-lake.jpg", 2);
  lvdoc::EffectParams& lake = slide.effect;
  lake.paramA = 28;
  lake.colors[0] = 0x503018;
  const int32_t params[6] = {31, 7, 58, 25, 100, 100};
  for (int i = 0; i < 6; ++i) lake.params[i] = params[i];
  lake.modeParams[0] = 1;
  doc.slides.push_back(std::move(slide));
}

void ComposeSunsetSea(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  // Water rings: the default grid, a drop every 3 seconds, bright highlights.
  lvdoc::StoredSlide slide = BaseSlide(assets, "Sunset sea", "sunset-sea.jpg", 4);
  const int32_t rings[9] = {0, 50, 0, 20, 50, 50, 20, 90, 50};
  std::copy(std::begin(rings), std::end(rings), slide.effect.params);
  doc.slides.push_back(std::move(slide));
}

// Copies of the folded leaf mesh, carried as bytes under one id (so each screen's cache
// loads it once), with its picture.
lvdoc::StoredArrayFields Leaves(SceneAssets& assets, const char* name, uint32_t copies) {
  lvdoc::StoredArrayFields f;
  f.name = lvdoc::Utf16(name);
  f.copyCount = copies;
  f.meshSource.resId = 100;
  f.meshSource.file = assets.File("leaf.x");
  f.textureSource.file = assets.File("leaf.png");
  return f;
}

void ComposeFireflyGlade(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Firefly glade", "firefly-glade.jpg", 0);
  // Leaves falling slowly through the glade, swaying as they go.
  lvdoc::StoredArrayFields leaves = Leaves(assets, "Falling leaves", 40);
  leaves.copySize = 48;
  leaves.directionDegrees = 270;
  leaves.speed = 30;
  leaves.wobbleAmplitude = 20;
  leaves.wobbleRate = 10;
  leaves.spinRate = 60;
  slide.objects.push_back(lvdoc::ArrayObject(leaves));
  doc.slides.push_back(std::move(slide));
}

// Underwater: the 2:1 picture gives a scene texture of 1024 x 512. Its object list is in the
// GUID form of older documents: leaves blown across the forest, slightly downwards.
void ComposeAuroraForest(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Aurora forest", "aurora-forest.jpg", 1);
  slide.effect.speed = 50;
  doc.slides.push_back(std::move(slide));
}

// Flames along the bottom of a night valley, the band 1.5 times as wide.
void ComposeEmberNight(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Ember night", "ember-night.jpg", 3);
  slide.effect.speed = 50;
  slide.effect.paramA = 0;
  slide.effect.paramB = 1;
  doc.slides.push_back(std::move(slide));
}

// Glyph rain on black over a night city: the glyphs are as bright as the picture under them, so
// the moon and the lit windows show through the rain; green glyphs with pale heads.
void ComposeNightCity(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Night city", "night-city.jpg", 5);
  lvdoc::EffectParams& e = slide.effect;
  e.textureRefs[0].file = assets.File("glyph-strip.png");
  e.params[0] = 16;          // cell size: 81 x 51 cells on the 1280 x 800 picture
  e.params[1] = 50;          // density
  e.params[2] = 40;          // flickering cells
  e.params[3] = 0;           // full brightness
  e.colors[0] = 0x0040ff40;  // glyphs (COLORREF 0x00BBGGRR)
  e.colors[1] = 0x00e0ffd8;  // heads
  e.modeParams[0] = 2;       // each stream scrolls its column or starts at a random row
  e.modeParams[1] = 1;       // on black, brightness from the picture
  // The older, GUID-form object list lives on this slide (a slide has one list form): leaves
  // blown across the city through the rain.
  lvdoc::StoredArrayFields leaves = Leaves(assets, "Blown leaves", 24);
  leaves.copySize = 56;
  leaves.directionDegrees = 350;
  leaves.speed = 60;
  leaves.wobbleAmplitude = 30;
  leaves.wobbleRate = 20;
  leaves.spinRate = 120;
  slide.listKind = 2;
  slide.objectList = lvdoc::GuidObjectList({lvdoc::LegacyArrayEntry(leaves)});
  doc.slides.push_back(std::move(slide));
}

using SlideComposer = void (*)(lvdoc::StoredDocument&, SceneAssets&);
// A village in a glass ball on its stand, before a dark-to-light gradient; the picture sways.
void ComposeWinterVillage(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Winter village", "winter-village.jpg", 6);
  lvdoc::EffectParams& e = slide.effect;
  e.params[0] = 50;  // lens distance and zoom
  e.params[1] = 0;
  e.params[2] = 50;  // scroll speed 2
  e.extraFlags[0] = e.extraFlags[1] = e.extraFlags[2] = 1;
  e.colors[0] = 0x00402010;  // COLORREF: deep blue at the top
  e.colors[1] = 0x00F0E0D0;  // pale blue at the bottom
  e.modeParams[0] = 3;       // ping-pong sway
  e.modeParams[1] = 0;       // the gradient behind the ball
  e.textureRefs[0].file = assets.File("ball-highlight-a.png");
  e.textureRefs[1].file = assets.File("ball-highlight-b.png");
  e.textureRefs[2].file = assets.File("ball-stand.png");
  doc.slides.push_back(std::move(slide));
}

const SlideComposer kSlides[] = {
    ComposeMoonlitLake,
    ComposeSunsetSea,
    ComposeFireflyGlade,
    ComposeAuroraForest,
    ComposeEmberNight,
    ComposeWinterVillage,
    ComposeNightCity,
};

struct TrackPlan {
  const char* name;
  const char* file;
};

const TrackPlan kTracks[] = {
    {"Night pad", "night-pad.mp3"},
    {"Tide pad", "tide-pad.mp3"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: compose-scene SCENE_DIR OUT_FILE [MARKS_FILE]\n");
    return 2;
  }
  SceneAssets assets(std::string(argv[1]) + "/");
  lvdoc::StoredDocument doc;
  for (const SlideComposer compose : kSlides) compose(doc, assets);
  for (const TrackPlan& plan : kTracks) {
    lvdoc::StoredTrack track;
    track.name = lvdoc::Utf16(plan.name);
    // A bare name: the player finds no such file and writes the bytes to the temporary folder.
    track.file = assets.File(plan.file);
    doc.tracks.push_back(std::move(track));
  }
  if (!assets.ok()) return 1;

  lvdoc::ByteWriter writer;
  lvdoc::WriteDocument(writer, doc);
  const Bytes& bytes = writer.Data();
  // The offset and size of every count and length field, one a line: what the damaged-scene
  // run overwrites.
  if (argc == 4) {
    std::ofstream marks(argv[3], std::ios::trunc);
    for (const lvdoc::FieldMark& m : writer.Marks()) marks << m.offset << ' ' << m.size << '\n';
    if (!marks) {
      std::fprintf(stderr, "compose-scene: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  const std::string out = argv[2];
  const std::string partial = out + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "compose-scene: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  if (std::rename(partial.c_str(), out.c_str()) != 0) {
    std::remove(out.c_str());
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
      std::fprintf(stderr, "compose-scene: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  return 0;
}
