/*
 * Builds the pictures, sprite sections and scenes that the sprite drawing tests share. Start
 * writes a document with one blue slide, the object and its texture set, then hands it to the
 * runner under a scripted random source. That source outlives the call, so FrameAt goes on drawing
 * from the same script; Play chains the two.
 */
#include "SpriteKindsTestSupport.h"

#include "EffectsTestSupport.h"
#include "objects/SceneRandom.h"
#include "support/PngWriter.h"

namespace lvfx {

lvdoc::StoredTextureSet TwoColourSet(const std::u16string& key, unsigned w, unsigned h, uint32_t first,
                                     uint32_t second, bool sideBySide) {
  std::vector<uint32_t> argb(size_t(w) * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) argb[size_t(y) * w + x] = (sideBySide ? x < w / 2 : y < h / 2) ? first : second;
  lvdoc::StoredTextureSet set;
  set.keyName = key;
  set.keyNumber = 1;
  lvdoc::StoredTextureRef ref;
  ref.file.fileName = u"two.png";
  ref.file.bytes = lvtest::EncodePng(w, h, argb, true);
  set.refs.push_back(ref);
  return set;
}

lvdoc::StoredSpriteSection OneSprite(const std::u16string& key, uint32_t size) {
  lvdoc::StoredSpriteSection s;
  s.imageKeyName = key;
  s.imageKeyNumber = 1;
  s.size = size;
  return s;
}

void SpriteKindsDraw::Start(const lvdoc::StoredObject& object, const lvdoc::StoredTextureSet& set,
                            std::vector<int> draws, int setUpDraws) {
  UseTestSettings(false);
  lvdoc::StoredDocument d;
  lvdoc::StoredSlide slide = PlainSlide(SolidPicture(256, 192, kBlue), 0, 10, 0);
  slide.objects = {object};
  d.slides.push_back(slide);
  d.textureSets = {set};
  // Counted here because the move below gives the vector away.
  const int scripted = setUpDraws < 0 ? static_cast<int>(draws.size()) : setUpDraws;
  // Cleared first, since reset(new ...) alone would construct the new script while the old one was
  // still alive.
  script.reset();
  script.reset(new lv::ScriptedRandom(std::move(draws)));
  StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  // A set-up that takes more or fewer values would shift the ones meant for later updates.
  EXPECT_EQ(script->DrawCount(), scripted) << "draws of the set-up";
}

lvtest::Pixels SpriteKindsDraw::FrameAt(float t) {
  runner.Update(t);
  DrawFrame(dev(), runner);
  return Frame();
}

lvtest::Pixels SpriteKindsDraw::Play(const lvdoc::StoredObject& object, const lvdoc::StoredTextureSet& set,
                                     std::vector<int> draws) {
  Start(object, set, std::move(draws));
  return FrameAt(0.5f);
}

}  // namespace lvfx
