// The legacy swarm drawn through the plain renderer on a device: placement on the stage,
// mirroring, additive blending, the picture underneath, frames and an empty swarm.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "EffectsTestSupport.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/ABRenderImpl.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "objects/DriftingKinds.h"
#include "objects/Legacy2DSpriteRuntime.h"
#include "objects/SpriteArray.h"
#include "render/ReferenceView.h"
#include "support/DeviceFixture.h"
#include "support/ObjectWriters.h"
#include "support/PngWriter.h"

namespace {

// Draws legacy sprite swarms on a real device and checks the pixels read back. The direct tests
// build a description, let Make turn it into a swarm with a fixed position, and call DrawAt to
// update, clear, draw and read back. The slide tests write records into a document in memory,
// start a runner on it and draw through the runner, so the conversion from record to runtime
// object is covered too. The last test plays the saver's own scene and compares particle positions
// instead of pixels.
constexpr uint32_t kClear = 0xff0000ff, kRed = 0xffff0000, kGreen = 0xff00ff00, kYellow = 0xffffff00;

// Puts its sprite where the test says.
class Placer : public LegacySpriteBehaviour {
 public:
  Placer(const LegacySpriteParams& p, D3DXVECTOR3 at) : LegacySpriteBehaviour(p), at_(at) {}
  // The position is written here alone and the other overrides change nothing, so a placed sprite
  // stays put whatever time the test draws at.
  void Reset(LegacySprite& r) override { r.position = at_; }
  void AfterUpdate(LegacySprite&, const ZQ_UP_AnimationCtrl&) override {}
  void Step(LegacySprite&, float) override {}
  void AnimateStrip(LegacySprite&, float, float) override {}
  D3DXVECTOR2 Velocity(const D3DXVECTOR3&) override { return D3DXVECTOR2(0, 0); }

 private:
  D3DXVECTOR3 at_;
};

// A 16 x 16 picture: the left half one colour, the right half another.
TextureRef Picture(uint32_t left, uint32_t right, int32_t resId = 0) {
  std::vector<uint32_t> argb(16 * 16);
  // i % 16 is the column: pixel 23 is row 1, column 7 and takes the left colour, pixel 24 is
  // column 8 and takes the right.
  for (size_t i = 0; i < argb.size(); ++i) argb[i] = (i % 16) < 8 ? left : right;
  const std::vector<uint8_t> png = lvtest::EncodePng(16, 16, argb, true);
  TextureRef ref;
  // A nonzero id makes this a resource reference, which the overlay needs: with id 0 the swarm
  // makes no second texture.
  if (resId != 0) {
    ref.resId = resId;
    ref.moduleName = L"absent-module.dll";  // not found: its bytes are used
  } else {
    ref.fileName = L"sprite.png";
  }
  ref.SetBytes(png.data(), static_cast<uint32_t>(png.size()));
  return ref;
}

class Legacy2DSpritesDraw : public lvtest::DeviceTest {
 protected:
  Legacy2DSpritesDraw() : lvtest::DeviceTest(1024, 768) {}
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    // The global points into this fixture, so TearDown has to clear it before cache_ is destroyed.
    CurrentResourceManager = &cache_;
    // A 1280 x 800 picture fitted into 1024 x 768: the stage is (0, 64) to (1024, 704).
    ReferenceView& view = ReferenceView::Instance();
    // The scale is 1024 / 1280 = 0.8, so 800 reference pixels become 640 on screen. The 128 left
    // over are split into 64 above and 64 below.
    view.width = 1280, view.height = 800;
    view.scaleX = view.scaleY = 1024.0f / 1280.0f;
    ScreenQuad& q = view.quad;
    // Corner order is bottom left, top left, bottom right, top right.
    q.corners[0].x = 0, q.corners[0].y = 704;
    q.corners[1].x = 0, q.corners[1].y = 64;
    q.corners[2].x = 1024, q.corners[2].y = 704;
    q.corners[3].x = 1024, q.corners[3].y = 64;
  }
  void TearDown() override {
    // The swarm goes first, while the resource manager and the device fixture it was built with
    // are still in place.
    swarm_.reset();
    CurrentResourceManager = nullptr;
    // The view is a singleton and outlives the fixture, so its size is cleared to keep this layout
    // from reaching the next test.
    ReferenceView::Instance().width = ReferenceView::Instance().height = 0;
    lvtest::DeviceTest::TearDown();
  }

  // One sprite, 20 reference pixels across, placed at (640, 400).
  ZQ_2D_Sprites_Constructor* OneSprite(TextureRef picture) {
    // The tests never delete this description; they change its parameters and then pass it to
    // Make, which hands it to the swarm.
    auto* d = new ZQ_2D_Sprites_Constructor();
    d->parameters.kind = 5;
    d->parameters.count = 1;
    // Equal bounds fix the sprite's size, so the edges checked below are known exactly.
    d->parameters.sizeMin = d->parameters.sizeMax = 20;
    d->imageSource = std::move(picture);
    return d;
  }
  void Make(ZQ_2D_Sprites_Constructor* d) {
    swarm_.reset(new ZQ_2D_Sprites(d));
    // The behaviours made with the swarm are swapped before Restart, so that the reset it brings
    // is done by Placer and puts the sprites at (640, 400). A swarm without sprites passes through
    // the loop untouched.
    for (const auto& r : swarm_->sprites) r->behaviour.reset(new Placer(swarm_->Params(), D3DXVECTOR3(640, 400, 0)));
    swarm_->Restart();
  }
  lvtest::Pixels DrawAt(float now) {
    swarm_->Update(now);
    dev()->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
    // The effect's defaults: blending by source alpha, no depth test.
    dev()->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev()->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // If the scene cannot begin, the frame holds only the clear colour and the checks for a
    // sprite's colour fail.
    if (SUCCEEDED(dev()->BeginScene())) {
      ZQ_ABRenderImpl<Legacy2DSpritesDraw> renderer(this);
      swarm_->Render(renderer);
      dev()->EndScene();
    }
    return Frame();
  }

 public:
  // The renderer is built with this fixture as its host, so the fixture supplies a highlight
  // handler. It is public for the renderer to reach and empty because these tests look at no
  // highlight.
  void DrawHighlight(ZQ_ABRender::ColorQuad&, bool, Legacy2DSpritesDraw*, int32_t) {}

 protected:
  ResourceManager cache_;
  std::unique_ptr<ZQ_2D_Sprites> swarm_;
};

TEST_F(Legacy2DSpritesDraw, SpriteLandsOnTheStageScaled) {
  // Reference (640, 400) lands at x 640 * 0.8 = 512 and y 400 * 0.8 + 64 = 384.
  Make(OneSprite(Picture(kYellow, kYellow)));
  const lvtest::Pixels f = DrawAt(0.1f);
  // Centre (512, 384); half width 10 reference pixels = 8 screen pixels, half height too.
  EXPECT_TRUE(lvtest::PixelNear(f, 512, 384, kYellow, 8));
  // The sprite covers x 504 to 520 and y 376 to 392. Points 6 pixels from the centre are inside,
  // points 10 away are outside, and none lies on an edge where filtering could decide the colour.
  EXPECT_TRUE(lvtest::PixelNear(f, 506, 378, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 518, 390, kYellow, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 502, 384, kClear, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 522, 384, kClear, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 512, 374, kClear, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 512, 394, kClear, 8));
}

TEST_F(Legacy2DSpritesDraw, NegativeMirrorXMirrorsThePicture) {
  Make(OneSprite(Picture(kRed, kGreen)));
  lvtest::Pixels f = DrawAt(0.1f);
  // The two halves meet at x 512, so 508 and 516 each lie 4 pixels inside one colour.
  EXPECT_TRUE(lvtest::PixelNear(f, 508, 384, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 516, 384, kGreen, 8));
  ZQ_2D_Sprites_Constructor* d = OneSprite(Picture(kRed, kGreen));
  // The picture and position are unchanged, so the swapped colours can come only from this sign.
  d->parameters.mirrorX = -1;
  Make(d);
  f = DrawAt(0.1f);
  EXPECT_TRUE(lvtest::PixelNear(f, 508, 384, kGreen, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 516, 384, kRed, 8));
}

TEST_F(Legacy2DSpritesDraw, BlendOneAddsToWhatIsBelow) {
  ZQ_2D_Sprites_Constructor* d = OneSprite(Picture(kYellow, kYellow));
  d->parameters.blend = 1;
  Make(d);
  const lvtest::Pixels f = DrawAt(0.1f);
  // Yellow added to the blue clear colour fills all three channels and gives white; ordinary alpha
  // blending of an opaque sprite would leave yellow.
  EXPECT_TRUE(lvtest::PixelNear(f, 512, 384, 0xffffffff, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 530, 384, kClear, 8));
}

TEST_F(Legacy2DSpritesDraw, OverlayPictureIsDrawnUnderneath) {
  // The main picture is clear on its left half; the overlay (red) shows through there.
  ZQ_2D_Sprites_Constructor* d = OneSprite(Picture(0x0000ff00, kGreen));
  d->overlaySource = Picture(kRed, kRed, 7);
  Make(d);
  lvtest::Pixels f = DrawAt(0.1f);
  EXPECT_TRUE(lvtest::PixelNear(f, 508, 384, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 516, 384, kGreen, 8));
  // An overlay with resource id 0 gives no second pass.
  d = OneSprite(Picture(0x0000ff00, kGreen));
  d->overlaySource = Picture(kRed, kRed);
  Make(d);
  // The null texture shows that the pass is left out, and the pixel check below shows the clear
  // colour through the transparent half.
  EXPECT_EQ(swarm_->secondTexture, nullptr);
  f = DrawAt(0.1f);
  EXPECT_TRUE(lvtest::PixelNear(f, 508, 384, kClear, 8));
}

TEST_F(Legacy2DSpritesDraw, FramesSwitch) {
  ZQ_2D_Sprites_Constructor* d = OneSprite(Picture(kRed, kRed));
  // The main picture is red as well, so green can only come from the second frame.
  d->frameSources = {Picture(kRed, kRed), Picture(kGreen, kGreen)};
  d->parameters.frameTimes = {0.5f, 0.5f};
  Make(d);
  // Two frames of 0.5 s make a cycle of 1 s: 0.1 falls in the first frame, 0.7 and 0.9 in the
  // second, and 1.3 wraps round to 0.3, the first again.
  EXPECT_TRUE(lvtest::PixelNear(DrawAt(0.1f), 512, 384, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(DrawAt(0.7f), 512, 384, kGreen, 8));
  EXPECT_TRUE(lvtest::PixelNear(DrawAt(0.9f), 512, 384, kGreen, 8));
  EXPECT_TRUE(lvtest::PixelNear(DrawAt(1.3f), 512, 384, kRed, 8));
}

TEST_F(Legacy2DSpritesDraw, EmptySwarmDrawsNothing) {
  // A negative count has to behave like zero: no vertex buffer is made, and Update and Render
  // still have to accept the swarm.
  for (int32_t count : {0, -1}) {
    ZQ_2D_Sprites_Constructor* d = OneSprite(Picture(kYellow, kYellow));
    d->parameters.count = count;
    Make(d);
    EXPECT_EQ(swarm_->vertexBuffer, nullptr);
    const lvtest::Pixels f = DrawAt(0.1f);
    // An empty readback would leave the count below at 0 and pass without having looked at a
    // pixel.
    ASSERT_FALSE(f.empty());
    size_t off = 0;
    // Alpha is masked off and the colour compared exactly, so a single touched pixel is counted.
    for (uint32_t p : f.argb) off += (p & 0xffffff) != (kClear & 0xffffff);
    EXPECT_EQ(off, 0u) << count;
  }
}

// A GUID-form slide played by a runner: the records become their runtime objects.
class LegacySpritesSlide : public lvtest::DeviceTest {
 protected:
  LegacySpritesSlide() : lvtest::DeviceTest(256, 192) {}
  static lvdoc::StoredLegacySprites Record(int32_t kind, uint32_t argb, int32_t count, uint32_t size) {
    lvdoc::StoredLegacySprites r;
    r.kind = kind;
    r.count = count;
    r.sizeMin = r.sizeMax = size;
    r.image.file = lvfx::SolidPicture(16, 16, argb, "legacy.png");
    return r;
  }
  void Start(std::vector<lvdoc::StoredGuidEntry> entries) {
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    // The picture has the screen's size and is shown for 10 s without fades, so one picture pixel
    // is one screen pixel and the colours are at full strength at the times tested.
    lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(256, 192, kClear), 0, 10, 0);
    // The list kind has to agree with the GUID-form list stored in the next line.
    slide.listKind = 2;
    slide.objectList = lvdoc::GuidObjectList(std::move(entries));
    d.slides.push_back(slide);
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  }
  lvtest::Pixels DrawAt(float now) {
    runner.Update(now);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  ScreenRunner runner;
};

TEST_F(LegacySpritesSlide, KindFiveStandsInThePicturesCorner) {
  Start({lvdoc::LegacySpritesEntry(Record(5, kYellow, 3, 40))});
  // One record gives one runtime object, whatever its sprite count; here three sprites share it.
  ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
  ASSERT_NE(dynamic_cast<ZQ_2D_Sprites*>(runner.Effect()->Objects()[0]), nullptr);
  // Drawing at two times shows that the swarm stands still. Half of 40 is 20, so (16, 16) is
  // covered and (26, 26) is not.
  for (float now : {0.5f, 2.0f}) {
    const lvtest::Pixels f = DrawAt(now);
    // Every sprite is centred on the picture's top-left corner, 40 pixels across.
    EXPECT_TRUE(lvtest::PixelNear(f, 4, 4, kYellow, 8)) << now;
    EXPECT_TRUE(lvtest::PixelNear(f, 16, 16, kYellow, 8));
    EXPECT_TRUE(lvtest::PixelNear(f, 26, 26, kClear, 8));
    EXPECT_TRUE(lvtest::PixelNear(f, 128, 96, kClear, 8));
  }
}

// A record's kind as its runtime object shows it: the converted description's class, or
// the legacy swarm.
const std::type_info& KindOf(ZQ_ABObj* object) {
  // The object must not be null: the cast would let it through, but typeid of a dereferenced null
  // pointer to a polymorphic class throws std::bad_typeid.
  if (auto* array = dynamic_cast<ZQ_SpriteArrayObj*>(object)) return typeid(*array->Description());
  return typeid(*object);
}

size_t CountNear(const lvtest::Pixels& f, uint32_t argb, int tolerance) {
  size_t n = 0;
  for (uint32_t p : f.argb) n += lvtest::RgbNear(p, argb, tolerance);
  return n;
}

TEST_F(LegacySpritesSlide, ConvertedKindsDrawBesideTheCornerSwarm) {
  lvdoc::StoredLegacySprites sparkles = Record(9, kYellow, 12, 24);
  // These bounds keep the sparkles around the middle, away from the corner where the red swarm is
  // checked.
  sparkles.areaLeft = 0.25f, sparkles.areaRight = 0.75f, sparkles.areaTop = 0.25f, sparkles.areaBottom = 0.75f;
  lvdoc::StoredLegacySprites flow = Record(0, kGreen, 6, 20);
  flow.velocity[0] = 60.0f;
  flow.areaTop = 0.5f;
  // The flow goes in through the wrapped entry form and the others directly; all three must come
  // out in the order they were stored.
  Start({lvdoc::LegacySpritesEntry(sparkles), lvdoc::WrappedSpritesEntry(flow),
         lvdoc::LegacySpritesEntry(Record(5, kRed, 2, 40))});
  const std::vector<ZQ_ABObj*>& objects = runner.Effect()->Objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(KindOf(objects[0]), typeid(ZQ_SparkleConstructor));
  EXPECT_EQ(KindOf(objects[1]), typeid(ZQ_FlowConstructor));
  EXPECT_EQ(KindOf(objects[2]), typeid(ZQ_2D_Sprites));
  const lvtest::Pixels before = DrawAt(0.5f);
  // The test does not set where single sprites stand, so it counts pixels of a colour instead of
  // probing fixed points.
  EXPECT_GT(CountNear(before, kYellow, 24), 100u) << lvtest::SaveFrameForFailure(before, "before");
  EXPECT_GT(CountNear(before, kGreen, 24), 100u) << lvtest::SaveFrameForFailure(before, "before");
  EXPECT_TRUE(lvtest::PixelNear(before, 6, 6, kRed, 8));
  // The flow drifts right; the swarm stays in its corner.
  auto greenX = [](const lvtest::Pixels& f) {
    double sum = 0;
    size_t n = 0;
    for (unsigned y = 0; y < f.height; ++y)
      for (unsigned x = 0; x < f.width; ++x)
        if (lvtest::RgbNear(f.At(x, y), kGreen, 24)) sum += x, ++n;
    // Without green pixels the mean is -1, so a flow that vanished fails the drift check instead
    // of passing it.
    return n ? sum / static_cast<double>(n) : -1.0;
  };
  float now = 0.5f;
  while (now < 1.0f) runner.Update(now += 0.05f);
  const lvtest::Pixels after = DrawAt(now);
  EXPECT_TRUE(lvtest::PixelNear(after, 6, 6, kRed, 8));
  EXPECT_GT(greenX(after), greenX(before) + 10.0) << lvtest::SaveFrameForFailure(after, "after");
}

// The saver's own scene: its GUID-form slide holds general sprite records that play as
// sparkles and a flow.
class DefaultSceneLegacySprites : public lvtest::DeviceTest {
 protected:
  DefaultSceneLegacySprites() : lvtest::DeviceTest(512, 384) {}
  ScreenRunner runner;
};

TEST_F(DefaultSceneLegacySprites, GuidFormSlideShowsConvertedSprites) {
  const lvdoc::Bytes scene = lvfx::DefaultSceneBytes();
  // The bytes are empty when the saver has not been built, and nothing below could run without
  // them.
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  lvfx::StartOn(runner, scene, 0.0f);
  const SceneDocument& doc = runner.Document();
  // The slide count serves as "not found". The loop does not stop at a match, so the last slide
  // with a legacy sprite record wins.
  uint32_t index = doc.slideCount;
  for (uint32_t k = 0; k < doc.slideCount; ++k)
    for (const auto& object : doc.slides[k].objects)
      if (dynamic_cast<ZQ_2D_Sprites_Constructor*>(object.get())) index = k;
  ASSERT_LT(index, doc.slideCount) << "no legacy sprite records";
  EXPECT_NE(doc.slides[index].legacyObjectCount, 0u);
  // The returned time is where the runner's clock now stands; the steps below go on from it.
  float now = lvfx::PlayToSlide(runner, index);
  ASSERT_EQ(runner.SlideIndex(), index);
  std::vector<ZQ_SpriteArrayObj*> converted;
  for (ZQ_ABObj* object : runner.Effect()->Objects()) {
    // The stored description has the legacy class, but its kinds are converted, so at run time no
    // standing swarm may appear.
    EXPECT_EQ(dynamic_cast<ZQ_2D_Sprites*>(object), nullptr) << "the scene shows no standing swarm";
    if (auto* array = dynamic_cast<ZQ_SpriteArrayObj*>(object)) converted.push_back(array);
  }
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(KindOf(converted[0]), typeid(ZQ_SparkleConstructor));
  EXPECT_EQ(KindOf(converted[1]), typeid(ZQ_FlowConstructor));
  // The flow's sprites drift to the right over a second.
  std::vector<float> x0;
  for (const Particle& p : converted[1]->particles) x0.push_back(p.position.x);
  const float t0 = now;
  while (now < t0 + 1.0f) runner.Update(now += 0.05f);
  // Positions are compared index by index, which needs the same number of particles before and
  // after.
  ASSERT_EQ(converted[1]->particles.size(), x0.size());
  size_t moved = 0;
  for (size_t i = 0; i < x0.size(); ++i) moved += converted[1]->particles[i].position.x > x0[i] + 10.0f;
  // More than half must have moved over 10 units: 3 of 4 pass, 2 of 4 do not. With no particles at
  // all, 0 > 0 fails too.
  EXPECT_GT(moved * 2, x0.size());
}

}  // namespace
