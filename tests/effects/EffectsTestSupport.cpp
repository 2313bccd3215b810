/*
 * Builds small documents, plays them in a ScreenRunner and reads back what the device or the fade
 * quad holds, for the effects tests. A test usually chooses its settings, starts the runner on
 * written document bytes, moves its clock and then draws a frame. The sprite kind defined here is
 * registered during static initialisation, so documents can name it.
 */
#include "EffectsTestSupport.h"

#include "document/ClassRegistry.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "objects/ObjectConstructors.h"
#include "objects/Particle.h"
#include "render/MeshLayers.h"
#include "shell/Settings.h"
#include "support/ObjectWriters.h"
#include "support/PngWriter.h"
#include "support/SaverProcess.h"

namespace {

// A sprite kind of the tests: its sprites stand still at the centre of the area.
class LvTestCentreSprite : public ZQ_BaseSpriteProp {
 public:
  ZQ_BaseSpriteProp* Clone() override { return new LvTestCentreSprite(*this); }
  void InitParticle(Particle& p) override {
    // The midpoint of the area's edges: edges at 0 and 256 put the sprite at 128.
    p.position = D3DXVECTOR3((GetAreaLeft() + GetAreaRight()) * 0.5f, (GetAreaTop() + GetAreaBottom()) * 0.5f, 0);
    UpdateColor(p);
  }
};
// Runs before main, so the class is known before a test loads a document that names it.
const bool centreSpriteRegistered = RegisterReaderAtStartup<LvTestCentreSprite>(L"LvTestCentreSprite");

}  // namespace

namespace lvfx {

lvdoc::StoredFile SolidPicture(unsigned width, unsigned height, uint32_t argb, const std::string& name) {
  lvdoc::StoredFile f;
  f.fileName = lvdoc::Utf16(name);
  // Widening width first keeps the pixel count from overflowing 32 bits.
  f.bytes = lvtest::EncodePng(width, height, std::vector<uint32_t>(size_t(width) * height, argb), true);
  return f;
}

lvdoc::StoredSlide PlainSlide(const lvdoc::StoredFile& background, int fadeIn, int display, int fadeOut,
                              int32_t effectKind) {
  lvdoc::StoredSlide s;
  s.effectKind = effectKind;
  s.background = background;
  s.fadeIn = lvdoc::Utf16(std::to_string(fadeIn));
  s.display = lvdoc::Utf16(std::to_string(display));
  s.fadeOut = lvdoc::Utf16(std::to_string(fadeOut));
  return s;
}

void UseTestSettings(bool stretch) {
  // The key has to be set before the store, so that the stretch flag lands under the tests' key.
  SetSettingsKeyText(L"Software\\Lumenvale Tests\\effects\\");
  StoreStretchSetting(stretch);
}

void StartOn(ScreenRunner& runner, const lvdoc::Bytes& document, float now) {
  // The lambda holds document by reference, so the bytes must stay alive until the loader has run.
  runner.StartWith(now, [&document](SceneDocument& d) { LoadSceneDocumentFrom(document.data(), document.size(), d); });
}

// The clear comes before the checks, so without an effect the frame is just clearColour. The fade
// quad is drawn last because it has to cover the background, the objects and the borders.
void DrawFrame(IDirect3DDevice9* device, ScreenRunner& runner, D3DCOLOR clearColour) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0);
  MutableLight* effect = runner.Effect();
  if (!effect || FAILED(device->BeginScene())) return;
  effect->DrawBackground();
  effect->DrawObjects();
  effect->DrawBorders();
  effect->DrawFadeQuad(runner.FadeQuad());
  device->EndScene();
}

std::vector<unsigned> FadeAlphas(ScreenRunner& runner) {
  std::vector<unsigned> out;
  ColorQuad& quad = runner.FadeQuad();
  if (!quad.LockVertices()) return out;
  // The alpha is the top byte of the colour: 0x80000000 gives 128.
  for (uint32_t i = 0; i < quad.vertexCount; ++i) out.push_back(quad.vertices[i].diffuse >> 24);
  quad.UnlockVertices();
  return out;
}

bool RenderTargetIsBackBuffer(IDirect3DDevice9* device) {
  IDirect3DSurface9 *target = nullptr, *back = nullptr;
  device->GetRenderTarget(0, &target);
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // Both getters add a reference, so the pointers are compared first and released afterwards. A
  // missing target counts as different, even if both are null.
  const bool same = target && target == back;
  if (target) target->Release();
  if (back) back->Release();
  return same;
}

IDirect3DBaseTexture9* BoundTexture(IDirect3DDevice9* device, DWORD stage) {
  IDirect3DBaseTexture9* t = nullptr;
  device->GetTexture(stage, &t);
  // GetTexture added a reference. Once it is released, the pointer is valid only while something
  // else, such as the stage, holds the texture.
  if (t) t->Release();
  return t;
}

std::vector<uint8_t> DefaultSceneBytes() { return lvtest::SceneDocumentOf(); }

float PlayToSlideOfKind(ScreenRunner& runner, int32_t effectKind) {
  const SceneDocument& doc = runner.Document();
  uint32_t index = 0;
  while (index < doc.slideCount && doc.slides[index].effectKind != effectKind) ++index;
  // Without a match index equals slideCount, which PlayToSlide answers with -1.
  return PlayToSlide(runner, index);
}

// Walks the slides in the runner's own order by updating it just past each slide's end. When the
// runner is already on the wanted slide, only the last update takes place.
float PlayToSlide(ScreenRunner& runner, uint32_t index) {
  const SceneDocument& doc = runner.Document();
  if (index >= doc.slideCount) return -1.0f;
  float now = runner.SlideStart();
  // Each update past a slide's end moves on by one slide.
  while (runner.SlideIndex() != index) {
    const Slide& s = doc.slides[runner.SlideIndex()];
    const lv::SlideTimes t = lv::MakeSlideTimes(s.fadeInSeconds, s.displaySeconds, s.fadeOutSeconds);
    // Counted from the current slide's own start, which is read anew on each pass. Times of 1, 10
    // and 1 s give 12.01 s after it; the extra 0.01 s makes sure the end is passed.
    now = runner.SlideStart() + t.fadeIn + t.display + t.fadeOut + 0.01f;
    runner.Update(now);
  }
  const Slide& s = doc.slides[index];
  const lv::SlideTimes t = lv::MakeSlideTimes(s.fadeInSeconds, s.displaySeconds, s.fadeOutSeconds);
  // Half the display time after the fade-in: with 1 s and 10 s, 6 s after the slide's start.
  now = runner.SlideStart() + t.fadeIn + 0.5f * t.display;
  runner.Update(now);
  return now;
}

lvdoc::StoredTextureSet PictureSet(const std::u16string& key, uint32_t argb) {
  lvdoc::StoredTextureSet set;
  set.keyName = key;
  // CentreSprite asks for number 1 too; both halves of the key must agree for the sprite to find
  // its picture.
  set.keyNumber = 1;
  lvdoc::StoredTextureRef ref;
  ref.file = SolidPicture(16, 16, argb, "sprite.png");
  set.refs.push_back(ref);
  return set;
}

lvdoc::StoredObject CentreSprite(const std::u16string& key, uint32_t size, uint32_t blend) {
  lvdoc::StoredSpriteSection s;
  s.imageKeyName = key;
  s.imageKeyNumber = 1;
  s.count = 1;
  s.size = size;
  s.blend = blend;
  return lvdoc::SpriteObject(u"LvTestCentreSprite", 1, s);
}

bool CentreSpriteRegistered() { return centreSpriteRegistered; }

}  // namespace lvfx
