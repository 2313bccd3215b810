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

// A sprite section over the area l..r x t..b (fractions of a w x h picture), with the pixel
// rectangle that matches the fractions, drawing the texture-table set (key, 1).
lvdoc::StoredSpriteSection SpriteOver(int w, int h, float l, float r, float t, float b, const char16_t* key,
                                      const char* name) {
  lvdoc::StoredSpriteSection s;
  s.view.left = static_cast<int32_t>(l * w), s.view.right = static_cast<int32_t>(r * w);
  s.view.top = static_cast<int32_t>(t * h), s.view.bottom = static_cast<int32_t>(b * h);
  s.view.centerX = (s.view.left + s.view.right) / 2, s.view.centerY = (s.view.top + s.view.bottom) / 2;
  s.view.areaLeft = l, s.view.areaRight = r, s.view.areaTop = t, s.view.areaBottom = b;
  s.view.base.name = lvdoc::Utf16(name);
  if (key) s.imageKeyName = key, s.imageKeyNumber = 1;
  return s;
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
  // Lightning far off in the sky over the mountains, drawn first so everything else lies over it.
  AddPicture(doc, assets, u"lightning", "lightning.png");
  lvdoc::StoredSpriteSection flashes = SpriteOver(1920, 1080, 0.04f, 0.6f, 0.12f, 0.62f, u"lightning", "Lightning");
  flashes.count = 2, flashes.size = 380, flashes.blend = 1, flashes.transparency = 25, flashes.color = 0x00FFE8E0;
  slide.objects.push_back(lvdoc::LightingObject(flashes));
  // Rain over the whole picture, so the drops wrap from the bottom back to the top.
  AddPicture(doc, assets, u"raindrop", "raindrop.png");
  lvdoc::StoredFlow rain = lvdoc::RainDefaults();
  rain.flowSpeed = 1500.0f;
  rain.wobbleAmplitude = 8, rain.wobbleRate = 2;
  rain.sprite = SpriteOver(1920, 1080, 0.0f, 1.0f, 0.0f, 1.0f, u"raindrop", "Rain");
  rain.sprite.count = 220, rain.sprite.size = 64, rain.sprite.transparency = 45, rain.sprite.color = 0x00FFE8D0;
  rain.sprite.fadeSpeed = 0.8f, rain.sprite.fadeMin = 0.35f, rain.sprite.fadeMax = 1.0f;
  rain.sprite.scaleMin = 0.5f, rain.sprite.scaleMax = 1.0f;
  slide.objects.push_back(lvdoc::RainObject(rain));
  // Glints of moonlight on the water under the moon; they pulse, so each is reborn elsewhere.
  AddPicture(doc, assets, u"sparkle", "sparkle.png");
  lvdoc::StoredSpriteSection glints = SpriteOver(1920, 1080, 0.55f, 0.9f, 0.66f, 0.97f, u"sparkle", "Glints");
  glints.count = 30, glints.size = 40, glints.blend = 1, glints.transparency = 10, glints.color = 0x00FFF0E0;
  glints.fadeSpeed = 1.2f, glints.fadeMin = 0.0f, glints.fadeMax = 1.0f, glints.scaleMin = 0.4f, glints.scaleMax = 1.0f;
  slide.objects.push_back(lvdoc::SparkleObject(glints));
  // Fog drifting low over the water, and a rowboat on it.
  AddPicture(doc, assets, u"fog", "fog.png");
  lvdoc::StoredWanderer fog;
  fog.maxSpeedX = 14.0f, fog.maxSpeedY = 3.0f;
  fog.sprite = SpriteOver(1920, 1080, 0.0f, 1.0f, 0.66f, 0.9f, u"fog", "Fog");
  fog.sprite.count = 3, fog.sprite.size = 420, fog.sprite.transparency = 55, fog.sprite.color = 0x00E8D8C8;
  fog.sprite.fadeSpeed = 0.08f, fog.sprite.fadeMin = 0.25f, fog.sprite.fadeMax = 0.8f;
  slide.objects.push_back(lvdoc::FogObject(fog));
  AddPicture(doc, assets, u"boat", "boat.png");
  lvdoc::StoredStill boat;
  boat.centerX = 560, boat.centerY = 800;
  boat.sprite = SpriteOver(1920, 1080, 0.0f, 1.0f, 0.0f, 1.0f, u"boat", "Boat");
  boat.sprite.size = 180;
  slide.objects.push_back(lvdoc::StatObjObject(boat));
  doc.slides.push_back(std::move(slide));
}

void ComposeSunsetSea(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  // Water rings: the default grid, a drop every 3 seconds, bright highlights.
  lvdoc::StoredSlide slide = BaseSlide(assets, "Sunset sea", "sunset-sea.jpg", 4);
  const int32_t rings[9] = {0, 50, 0, 20, 50, 50, 20, 90, 50};
  std::copy(std::begin(rings), std::end(rings), slide.effect.params);
  // Warm rays added over the sky on both sides of the sun (at 0.42 of the width), leaning
  // outwards; they pulse slowly and are reborn elsewhere in their band.
  AddPicture(doc, assets, u"ray", "ray.png");
  const struct {
    uint32_t angle;
    float left, right;
    const char* name;
  } bands[] = {{102, 0.15f, 0.42f, "Sun rays left"}, {78, 0.42f, 0.72f, "Sun rays right"}};
  for (const auto& band : bands) {
    lvdoc::StoredGodRay rays;
    rays.rayAngle = band.angle;
    rays.sprite = SpriteOver(1600, 1200, band.left, band.right, 0.0f, 1.0f, u"ray", band.name);
    rays.sprite.count = 3, rays.sprite.size = 120, rays.sprite.blend = 1, rays.sprite.transparency = 72;
    rays.sprite.color = 0x0070C8FF;
    rays.sprite.fadeSpeed = 0.2f, rays.sprite.fadeMin = 0.15f, rays.sprite.fadeMax = 1.0f;
    slide.objects.push_back(lvdoc::GodRayObject(rays));
  }
  // Gulls over the sea, beating their wings (a strip of two frames), and fish under its surface.
  AddPicture(doc, assets, u"bird", "bird.png");
  lvdoc::StoredWanderer gulls;
  gulls.maxSpeedX = 90.0f, gulls.maxSpeedY = 18.0f;
  gulls.sprite = SpriteOver(1600, 1200, 0.0f, 1.0f, 0.08f, 0.45f, u"bird", "Gulls");
  gulls.sprite.count = 6, gulls.sprite.size = 64, gulls.sprite.scaleMin = 0.6f, gulls.sprite.scaleMax = 1.0f;
  gulls.sprite.stripEnabled = true, gulls.sprite.stripFrames = 2, gulls.sprite.stripRate = 3.0f;
  slide.objects.push_back(lvdoc::BirdObject(gulls));
  AddPicture(doc, assets, u"fish", "fish.png");
  lvdoc::StoredWanderer fish;
  fish.maxSpeedX = 60.0f, fish.maxSpeedY = 8.0f;
  fish.sprite = SpriteOver(1600, 1200, 0.0f, 1.0f, 0.68f, 0.97f, u"fish", "Fish");
  fish.sprite.count = 6, fish.sprite.size = 80, fish.sprite.transparency = 45, fish.sprite.color = 0x00C0D8FF;
  fish.sprite.scaleMin = 0.6f, fish.sprite.scaleMax = 1.0f;
  slide.objects.push_back(lvdoc::FishObject(fish));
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
  // Fireflies wandering over the meadow, kept inside it: they bounce off its edges.
  AddPicture(doc, assets, u"firefly", "firefly.png");
  lvdoc::StoredFlow flies;
  flies.direction = 20, flies.flowSpeed = 10.0f, flies.wobbleAmplitude = 15, flies.wobbleRate = 3;
  flies.sprite = SpriteOver(1200, 1200, 0.06f, 0.94f, 0.5f, 0.92f, u"firefly", "Fireflies");
  flies.sprite.count = 45, flies.sprite.size = 30, flies.sprite.blend = 1, flies.sprite.color = 0x0080E0FF;
  flies.sprite.scaleMin = 0.5f, flies.sprite.scaleMax = 1.0f;
  slide.objects.push_back(lvdoc::FlowObject(flies));
  // Leaves falling slowly through the glade, swaying as they go.
  lvdoc::StoredArrayFields leaves = Leaves(assets, "Falling leaves", 40);
  leaves.copySize = 48;
  leaves.directionDegrees = 270;
  leaves.speed = 30;
  leaves.wobbleAmplitude = 20;
  leaves.wobbleRate = 10;
  leaves.spinRate = 60;
  slide.objects.push_back(lvdoc::ArrayObject(leaves));
  // Grass along the bottom edge, swaying in a wave, and two flowers among it.
  AddPicture(doc, assets, u"grass", "grass.png");
  lvdoc::StoredSpriteSection grass = SpriteOver(1200, 1200, 0.0f, 1.0f, 0.0f, 1.0f, u"grass", "Grass");
  grass.count = 140, grass.size = 90, grass.scaleMin = 0.6f, grass.scaleMax = 1.3f, grass.color = 0x00A0C0A0;
  slide.objects.push_back(lvdoc::GrassObject(4.0f, grass));
  AddPicture(doc, assets, u"flower", "flower.png");
  const struct {
    int32_t x, y;
    uint32_t rotation;
  } flowers[] = {{300, 1120, 0}, {880, 1112, 352}};
  for (const auto& at : flowers) {
    lvdoc::StoredStill flower;
    flower.centerX = at.x, flower.centerY = at.y, flower.rotation = at.rotation;
    flower.sprite = SpriteOver(1200, 1200, 0.0f, 1.0f, 0.0f, 1.0f, u"flower", "Flower");
    flower.sprite.size = 120, flower.sprite.color = 0x00C0C0C0;
    slide.objects.push_back(lvdoc::FlowerObject(2.5f, flower));
  }
  doc.slides.push_back(std::move(slide));
}

// Underwater: the 2:1 picture gives a scene texture of 1024 x 512. Its object list is in the
// GUID form of older documents: leaves blown across the forest, slightly downwards.
void ComposeAuroraForest(lvdoc::StoredDocument& doc, SceneAssets& assets) {
  lvdoc::StoredSlide slide = BaseSlide(assets, "Aurora forest", "aurora-forest.jpg", 1);
  slide.effect.speed = 50;
  // Snow falling over the whole picture and drifting right, stored in the older form: a flow
  // of version 1 whose sprite section carries the snowflake picture itself.
  lvdoc::StoredFlow snow;
  snow.direction = 285, snow.flowSpeed = 55.0f, snow.wobbleAmplitude = 12, snow.wobbleRate = 2;
  snow.sprite = SpriteOver(2048, 1024, 0.0f, 1.0f, 0.0f, 1.0f, nullptr, "Snow");
  snow.sprite.version = 1;
  lvdoc::StoredTextureRef flake;
  flake.file = assets.File("snowflake.png");
  snow.sprite.frameSources = {flake};
  snow.sprite.count = 160, snow.sprite.size = 22, snow.sprite.transparency = 15;
  snow.sprite.scaleMin = 0.35f, snow.sprite.scaleMax = 1.0f;
  slide.objects.push_back(lvdoc::FlowObject(snow, 1));
  // Ghosts wandering among the trees, glowing up and fading away.
  AddPicture(doc, assets, u"ghost", "ghost.png");
  lvdoc::StoredWanderer ghosts;
  ghosts.maxSpeedX = 40.0f, ghosts.maxSpeedY = 20.0f;
  ghosts.sprite = SpriteOver(2048, 1024, 0.05f, 0.95f, 0.45f, 0.95f, u"ghost", "Ghosts");
  ghosts.sprite.count = 5, ghosts.sprite.size = 120, ghosts.sprite.transparency = 50, ghosts.sprite.color = 0x00E8FFD8;
  ghosts.sprite.fadeSpeed = 0.35f, ghosts.sprite.fadeMin = 0.1f, ghosts.sprite.fadeMax = 0.85f;
  slide.objects.push_back(lvdoc::GhostObject(ghosts));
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

// Older documents' general sprite records, which play as the sprite kind their number names.
// Sparkles (kind 9): glints pulsing over the lit towers, drawn additively.
lvdoc::StoredLegacySprites CityGlints(SceneAssets& assets) {
  lvdoc::StoredLegacySprites r;
  r.name = u"City glints";
  r.kind = 9;
  r.count = 24;
  r.image.file = assets.File("sparkle.png");
  r.sizeMax = 40, r.sizeMin = 20;
  r.color = 0x0080E0FF;  // COLORREF: warm white
  r.blend = 1;
  r.fadeEnabled = 1, r.fadeMin = 40, r.fadeMax = 255, r.fadeSpeed = 300.0f;
  r.areaTop = 0.15f, r.areaBottom = 0.75f;
  return r;
}

// A flow (kind 0): fireflies drifting slowly to the right over the lower streets, wobbling.
lvdoc::StoredLegacySprites CityFireflies(SceneAssets& assets) {
  lvdoc::StoredLegacySprites r;
  r.name = u"City fireflies";
  r.kind = 0;
  r.count = 16;
  r.image.file = assets.File("firefly.png");
  r.velocity[0] = 30.0f, r.velocity[1] = -4.0f;
  r.scaleMin = 0.5f;
  r.sizeMax = 28, r.sizeMin = 14;
  r.color = 0x0060FFC0;  // COLORREF: yellow-green
  r.wobbleAmplitude = 12.0f, r.wobbleRate = 1.0f;
  r.areaTop = 0.55f, r.areaBottom = 0.95f;
  return r;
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
  // blown across the city through the rain, glints on the towers and fireflies in the streets.
  lvdoc::StoredArrayFields leaves = Leaves(assets, "Blown leaves", 24);
  leaves.copySize = 56;
  leaves.directionDegrees = 350;
  leaves.speed = 60;
  leaves.wobbleAmplitude = 30;
  leaves.wobbleRate = 20;
  leaves.spinRate = 120;
  slide.listKind = 2;
  slide.objectList = lvdoc::GuidObjectList(
      {lvdoc::LegacyArrayEntry(leaves), lvdoc::LegacySpritesEntry(CityGlints(assets)),
       lvdoc::WrappedSpritesEntry(CityFireflies(assets))});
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
