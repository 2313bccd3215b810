// The underwater mode drawn for real: the scene texture, the waves over it, the fade, and
// what the device is left with after a frame and after the mode lets go of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "EffectsTestSupport.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "effects/Underwater.h"
#include "render/ReferenceView.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"
#include "support/SaverProcess.h"

namespace {

using lvfx::BoundTexture;
using lvfx::RenderTargetIsBackBuffer;
using lvtest::PixelNear;

constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kYellow = 0xffffff00, kWhite = 0xffffffff,
                   kBlack = 0xff000000;

// Vertical stripes of the two colours, each `stripe` pixels wide.
lvdoc::StoredFile StripesPicture(unsigned width, unsigned height, unsigned stripe, uint32_t a, uint32_t b) {
  std::vector<uint32_t> argb(size_t(width) * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) argb[size_t(y) * width + x] = (x / stripe) % 2 ? b : a;
  lvdoc::StoredFile f;
  f.fileName = u"stripes.png";
  f.bytes = lvtest::EncodePng(width, height, argb, true);
  return f;
}

// The largest difference among red, green and blue, with alpha left out: pure red against pure
// blue gives 255, not the sum of two channels.
int ChannelDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
  return d;
}

// A plain average of the three channels, not weighted for the eye. An empty frame gives 0, so a
// failed capture cannot pass a test for brightness.
double MeanLuminance(const lvtest::Pixels& f) {
  double sum = 0;
  for (uint32_t c : f.argb) sum += (((c >> 16) & 0xff) + ((c >> 8) & 0xff) + (c & 0xff)) / 3.0;
  return f.argb.empty() ? 0 : sum / f.argb.size();
}

// Level 0 of a render-target texture, read back as the back buffer is.
lvtest::Pixels ReadTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
  // Stays empty when a step fails, so callers check the size before they look at pixels.
  lvtest::Pixels out;
  IDirect3DSurface9* level = nullptr;
  if (!texture || FAILED(texture->GetSurfaceLevel(0, &level))) return out;
  D3DSURFACE_DESC desc;
  level->GetDesc(&desc);
  IDirect3DSurface9* sys = nullptr;
  // A render target texture cannot be locked directly. Its level is copied into a system memory
  // surface, which GetRenderTargetData requires to have the same size and format.
  if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &sys,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(level, sys))) {
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      out.width = desc.Width;
      out.height = desc.Height;
      out.argb.resize(size_t(desc.Width) * desc.Height);
      // Rows are found through Pitch, which may be larger than the width times four bytes. The
      // pixels are read as 32-bit values.
      for (unsigned y = 0; y < desc.Height; ++y)
        for (unsigned x = 0; x < desc.Width; ++x)
          out.argb[size_t(y) * desc.Width + x] =
              reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
      sys->UnlockRect();
    }
  }
  // The surface may exist even though the copy or the lock failed, so its release does not depend
  // on their success. GetSurfaceLevel added a reference to the level, which is given back too.
  if (sys) sys->Release();
  level->Release();
  return out;
}

// Plays underwater slides on a real device. Start writes the slides into a document and sets the
// runner going at clock 0; DrawAt then advances the runner before it draws, so a test passes its
// times in rising order. The effect is looked up through the runner at each call, because a new
// Start or a slide change can replace it.
class Underwater : public lvtest::DeviceTest {
 protected:
  // 512 x 384: the wobble is about 0.5 % of the width, two or three pixels.
  Underwater() : lvtest::DeviceTest(512, 384) {}

  void Start(std::vector<lvdoc::StoredSlide> slides, std::vector<lvdoc::StoredTextureSet> sets = {}) {
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    d.slides = std::move(slides);
    d.textureSets = std::move(sets);
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  }
  // The last argument, 1, is the kind of effect that makes this an underwater slide.
  void StartOne(const lvdoc::StoredFile& picture) { Start({lvfx::PlainSlide(picture, 0, 10, 0, 1)}); }
  lvtest::Pixels DrawAt(float now) {
    runner.Update(now);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  // Null when the current slide's effect is of another kind, which tests assert against before
  // they go on.
  MutableAqua* Aqua() const { return dynamic_cast<MutableAqua*>(runner.Effect()); }
  FakeUndervater* Effect() const { return Aqua() ? Aqua()->Effect() : nullptr; }
  // A frame that ends after the background, as one cut short does.
  void DrawBackgroundOnly(float now) {
    runner.Update(now);
    dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
    // The calls that normally follow in a frame are left out on purpose, so the device stays in
    // the state that the background pass gave it.
    runner.Effect()->DrawBackground();
    dev()->EndScene();
  }

  ScreenRunner runner;
};

TEST_F(Underwater, StripesDifferFromThePlainFrameOnlyNearTheirEdges) {
  // A square picture fitted into 512 x 384: x 64 to 448, black beside it.
  StartOne(StripesPicture(384, 384, 32, kRed, kBlue));
  ASSERT_NE(Aqua(), nullptr);
  const lvtest::Pixels aqua = DrawAt(0.5f);
  EXPECT_EQ(BoundTexture(dev(), 1), nullptr) << "the scene texture stays bound after the frame";
  EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));

  // The reference frame uses the same slide of the running document, drawn by the plain mode
  // without a runner. The stretch setting and the default states therefore have to be set by hand,
  // to match the underwater frame.
  MutableNone plain(runner.Document().slides[0]);
  plain.SetStretch(false);
  plain.ApplyDefaultStates();
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
  ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
  plain.DrawBackground();
  plain.DrawBorders();
  dev()->EndScene();
  const lvtest::Pixels flat = Frame();
  ASSERT_FALSE(aqua.empty());
  ASSERT_FALSE(flat.empty());

  // The waves shift the picture by two or three pixels, so a reach of 8 leaves room for filtering
  // at the edges as well.
  const int reach = 8;
  const unsigned w = flat.width, h = flat.height;
  // Marks the pixels that are allowed to differ. The stripe edge between x 95 and 96, for example,
  // is found at 95 and marks columns 87 to 103.
  std::vector<uint8_t> edge(size_t(w) * h, 0);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const uint32_t c = flat.At(x, y);
      // Looking right and down is enough, as an edge to the left or above was already found from
      // the neighbour on that side.
      const bool right = x + 1 < w && ChannelDistance(c, flat.At(x + 1, y)) > 40;
      const bool down = y + 1 < h && ChannelDistance(c, flat.At(x, y + 1)) > 40;
      if (!right && !down) continue;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          // Signed, because x + dx can fall below 0 at the frame's border.
          const int ex = int(x) + dx, ey = int(y) + dy;
          if (ex >= 0 && ey >= 0 && ex < int(w) && ey < int(h)) edge[size_t(ey) * w + ex] = 1;
        }
    }
  unsigned farDiffer = 0, nearDiffer = 0;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const bool differs = ChannelDistance(aqua.At(x, y), flat.At(x, y)) > 24;
      if (!differs) continue;
      if (edge[size_t(y) * w + x])
        ++nearDiffer;
      else
        ++farDiffer;
    }
  // Both halves are needed: no difference far from an edge shows that colours and placement agree,
  // and some difference near one shows that the waves are drawn at all.
  EXPECT_EQ(farDiffer, 0u) << lvtest::SaveFrameForFailure(aqua, "aqua") << "; "
                           << lvtest::SaveFrameForFailure(flat, "plain");
  EXPECT_GT(nearDiffer, 0u) << "the waves move the stripes' edges";
  // Outside the picture's place the clear leaves black.
  for (unsigned y : {0u, 100u, 383u})
    for (unsigned x : {0u, 40u, 56u, 456u, 480u, 511u}) EXPECT_TRUE(PixelNear(aqua, x, y, kBlack, 0));
  // The middles of the first two stripes, x 80 and 112, which are 16 pixels from the nearest edge
  // and so out of the waves' reach.
  EXPECT_TRUE(PixelNear(aqua, 64 + 16, 192, kRed, 24));
  EXPECT_TRUE(PixelNear(aqua, 64 + 48, 192, kBlue, 24));
}

TEST_F(Underwater, TheWavesMoveWithTime) {
  StartOne(StripesPicture(512, 384, 32, kRed, kBlue));
  const lvtest::Pixels at0 = DrawAt(0.0f);
  const lvtest::Pixels at1 = DrawAt(1.0f);
  ASSERT_EQ(at0.argb.size(), at1.argb.size());
  size_t differ = 0;
  // The comparison adds 1 for each pixel that differs. The frame has 196608 pixels, so 500 is a
  // low bar that noise at a few edges would still not reach.
  for (size_t i = 0; i < at0.argb.size(); ++i) differ += ChannelDistance(at0.argb[i], at1.argb[i]) > 24;
  EXPECT_GT(differ, 500u);
  // The waves repeat every four seconds.
  const lvtest::Pixels at4 = DrawAt(4.0f);
  size_t again = 0;
  // The limit is tighter here, 8 instead of 24, since the same phase should give the same picture.
  for (size_t i = 0; i < at0.argb.size(); ++i) again += ChannelDistance(at0.argb[i], at4.argb[i]) > 8;
  EXPECT_EQ(again, 0u);
}

TEST_F(Underwater, CentreSpriteLandsInTheSceneTextureAndShowsAtTheCentre) {
  ASSERT_TRUE(lvfx::CentreSpriteRegistered());
  lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(512, 384, kBlue), 0, 10, 0, 1);
  slide.objects = {lvfx::CentreSprite(u"block", 64)};
  Start({slide}, {lvfx::PictureSet(u"block", kYellow)});
  // Checked before drawing, so that a sprite missing from the slide is not mistaken for one drawn
  // in the wrong place.
  ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
  const lvtest::Pixels f = DrawAt(0.5f);
  EXPECT_TRUE(PixelNear(f, 256, 192, kYellow, 16));
  EXPECT_TRUE(PixelNear(f, 240, 180, kYellow, 16));
  EXPECT_TRUE(PixelNear(f, 256, 40, kBlue, 16));
  EXPECT_TRUE(PixelNear(f, 60, 192, kBlue, 16));

  // The scene texture is 1024 wide and keeps the picture's shape, so here it has twice the
  // screen's size and the screen's centre (256, 192) is texel (512, 384). Finding the sprite there
  // shows that it was drawn under the waves and not on top of them.
  const lvtest::Pixels scene = ReadTexture(dev(), Effect()->sceneTexture);
  ASSERT_EQ(scene.width, 1024u);
  ASSERT_EQ(scene.height, 768u);
  EXPECT_TRUE(PixelNear(scene, 512, 384, kYellow, 8));
  EXPECT_TRUE(PixelNear(scene, 100, 100, kBlue, 8));
}

TEST_F(Underwater, FadeQuadCoversTheDistortedScene) {
  // Two slides: at half the fade-in the black quad's alpha is 0.5.
  const lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(512, 384, kWhite), 2, 10, 0, 1);
  Start({slide, slide});
  runner.Update(1.0f);
  lvfx::DrawFrame(dev(), runner);
  float rgb[3];
  // A plain white picture looks the same however the waves shift it, so the mean depends on the
  // fade alone: 255 * 0.5 = 127.5 after one of the two seconds.
  Frame().MeanRgb(128, 96, 384, 288, rgb);
  EXPECT_NEAR(rgb[0], 127.5f, 10.0f);
  EXPECT_NEAR(rgb[2], 127.5f, 10.0f);
}

TEST_F(Underwater, FrameCutShortAfterTheBackgroundLeavesTheNextFrameOnTheBackBuffer) {
  StartOne(lvfx::SolidPicture(512, 384, kRed));
  DrawBackgroundOnly(0.5f);
  // The precondition of this test: the cut must really leave the scene texture as the target, or
  // the checks below would prove nothing.
  EXPECT_FALSE(RenderTargetIsBackBuffer(dev()));
  const lvtest::Pixels f = DrawAt(0.6f);
  EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));
  EXPECT_TRUE(PixelNear(f, 256, 192, kRed, 8));
  // The picture fills the screen, so a point near the corner has to be red as well as the centre.
  EXPECT_TRUE(PixelNear(f, 20, 20, kRed, 8));
  // And the frame after that as well.
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
  EXPECT_TRUE(PixelNear(DrawAt(0.7f), 256, 192, kRed, 8));
}

TEST_F(Underwater, AfterReleasingDeviceResourcesTheDeviceResetsAndFramesAreBlack) {
  const struct {
    bool cutShort;
    const char* what;
  } cases[] = {{false, "after a whole frame"}, {true, "after a frame cut short"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartOne(lvfx::SolidPicture(512, 384, kRed));
    if (c.cutShort)
      DrawBackgroundOnly(0.5f);
    else
      DrawAt(0.5f);
    // Kept across the release, which frees the device objects but leaves the effect itself in
    // place.
    FakeUndervater* effect = Effect();
    ASSERT_NE(effect, nullptr);
    runner.Effect()->ReleaseDeviceResources();
    EXPECT_EQ(effect->sceneTexture, nullptr);
    EXPECT_EQ(effect->savedTarget, nullptr);
    EXPECT_EQ(effect->savedDepthStencil, nullptr);
    EXPECT_EQ(BoundTexture(dev(), 1), nullptr);
    EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));
    // Releasing twice changes nothing.
    runner.Effect()->ReleaseDeviceResources();
    // Direct3D 9 refuses a reset while resources of the default pool or extra references to its
    // surfaces are left, so D3D_OK shows that the textures and the saved targets were given back.
    EXPECT_EQ(device_.Reset(), D3D_OK);

    dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    // The mode is still asked to draw without its textures. It has to get through the frame, and
    // black at the corners and the centre shows that nothing of the red picture remains.
    const lvtest::Pixels f = DrawAt(0.6f);
    for (unsigned y : {0u, 192u, 383u})
      for (unsigned x : {0u, 256u, 511u}) EXPECT_TRUE(PixelNear(f, x, y, kBlack, 0));
    EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));
  }
}

TEST_F(Underwater, NoPictureTakesTheScreenShape) {
  // Bytes that are no picture: no texture and no size.
  lvdoc::StoredFile broken;
  broken.fileName = u"broken.png";
  broken.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  StartOne(broken);
  FakeUndervater* effect = Effect();
  ASSERT_NE(effect, nullptr);
  // A width of 0 marks the missing picture. The scene texture then takes its shape from the
  // screen: 1024 * 384 / 512 = 768.
  EXPECT_EQ(effect->background.width, 0u);
  ASSERT_NE(effect->sceneTexture, nullptr);
  D3DSURFACE_DESC desc;
  effect->sceneTexture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 1024u);
  EXPECT_EQ(desc.Height, 768u);
  // A stage without texture reads white: the picture's place is the whole screen.
  const lvtest::Pixels f = DrawAt(0.5f);
  EXPECT_TRUE(PixelNear(f, 256, 192, kWhite, 8));
  EXPECT_TRUE(PixelNear(f, 10, 10, kWhite, 8));

  // Layouts without size keep the size and leave the view as it was.
  const ReferenceView before = ReferenceView::Instance();
  // Zero width, zero height and both are tried in turn, because a scale computed from either would
  // become infinite or not a number and spoil later drawing.
  for (const auto& size : {std::pair<uint32_t, uint32_t>{0, 384}, {512, 0}, {0, 0}}) {
    effect->Layout(size.first, size.second);
    EXPECT_EQ(effect->screenWidth, size.first);
    EXPECT_EQ(effect->screenHeight, size.second);
    EXPECT_TRUE(std::isfinite(ReferenceView::Instance().scaleX));
    EXPECT_TRUE(std::isfinite(ReferenceView::Instance().scaleY));
    EXPECT_EQ(ReferenceView::Instance().scaleX, before.scaleX);
  }
  // A proper size must work again after the empty ones.
  effect->Layout(512, 384);
  EXPECT_TRUE(PixelNear(DrawAt(0.6f), 256, 192, kWhite, 8));
}

TEST_F(Underwater, PictureTallerThanTheDeviceAllowsKeepsItsShape) {
  // 16 x 320 asks for a scene texture 20480 high; it is made as high as the device allows.
  StartOne(lvfx::SolidPicture(16, 320, kRed));
  FakeUndervater* effect = Effect();
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(effect->sceneTexture, nullptr);
  D3DCAPS9 caps;
  dev()->GetDeviceCaps(&caps);
  D3DSURFACE_DESC desc;
  effect->sceneTexture->GetLevelDesc(0, &desc);
  // The full height is 1024 * 320 / 16 = 20480. The limit comes from the device in use, so the
  // check holds whether or not that device has to cut it.
  EXPECT_EQ(desc.Height, std::min<DWORD>(caps.MaxTextureHeight, 20480));
  // On the screen the picture is 19.2 pixels wide and the whole height, centred.
  const lvtest::Pixels f = DrawAt(0.5f);
  EXPECT_TRUE(PixelNear(f, 256, 192, kRed, 8));
  EXPECT_TRUE(PixelNear(f, 256, 40, kRed, 8));
  // 384 * 16 / 320 = 19.2 pixels wide puts the picture between x 246.4 and 265.6; both of these
  // points lie outside it.
  EXPECT_TRUE(PixelNear(f, 230, 192, kBlack, 0));
  EXPECT_TRUE(PixelNear(f, 282, 192, kBlack, 0));
}

TEST_F(Underwater, WithoutBumpTextureOrSceneQuadTheFrameIsOnlyCleared) {
  const struct {
    bool dropBump;
    const char* what;
  } cases[] = {{true, "no bump texture"}, {false, "no scene quad buffer"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartOne(lvfx::SolidPicture(512, 384, kRed));
    FakeUndervater* effect = Effect();
    ASSERT_NE(effect, nullptr);
    if (c.dropBump) {
      // The device holds its own reference to a bound texture, so it is unbound before the
      // effect's reference is dropped. The pointer is then cleared so that it is not released a
      // second time.
      dev()->SetTexture(0, nullptr);
      effect->bumpTexture->Release();
      effect->bumpTexture = nullptr;
    } else {
      effect->sceneQuad.ReleaseVertexBuffer();
    }
    // Changed after the loss, so that this call has to cope with the missing piece too, not just
    // the frame that follows.
    runner.Effect()->SetStretch(true);
    const lvtest::Pixels f = DrawAt(0.5f);
    for (unsigned y : {0u, 192u, 383u})
      for (unsigned x : {0u, 256u, 511u}) EXPECT_TRUE(PixelNear(f, x, y, kBlack, 0));
    EXPECT_TRUE(RenderTargetIsBackBuffer(dev()));
    EXPECT_EQ(BoundTexture(dev(), 1), nullptr);
  }
}

TEST_F(Underwater, BumpTextureHoldsSeamlessDiagonalBands) {
  StartOne(lvfx::SolidPicture(64, 48, kRed));
  IDirect3DTexture9* bump = Effect()->bumpTexture;
  ASSERT_NE(bump, nullptr);
  D3DSURFACE_DESC desc;
  bump->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_V8U8);
  ASSERT_EQ(desc.Width, 512u);
  ASSERT_EQ(desc.Height, 512u);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bump->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto at = [&](unsigned i, unsigned j) {
    // V8U8 stores two signed bytes per texel, u before v, hence the step of 2 * i within a row and
    // the signed pointer.
    const int8_t* p = reinterpret_cast<const int8_t*>(static_cast<const uint8_t*>(lr.pBits) + j * lr.Pitch) + 2 * i;
    return std::pair<int, int>(p[0], p[1]);
  };
  EXPECT_EQ(at(0, 0), std::make_pair(64, 0));
  EXPECT_EQ(at(128, 0), std::make_pair(0, 64));
  // 100 + 156 = 256 is half a turn. With both coordinates above zero, this shows that their sum
  // sets the value.
  EXPECT_EQ(at(100, 156), std::make_pair(-64, 0));
  EXPECT_EQ(at(0, 384), std::make_pair(0, -64));
  unsigned offDiagonal = 0, seams = 0;
  // Texels with the same i + j must be equal. Rows start at 1 and columns end at 510 so that the
  // neighbour up and to the right exists.
  for (unsigned j = 1; j < 512; ++j)
    for (unsigned i = 0; i + 1 < 512; ++i) offDiagonal += at(i, j) != at(i + 1, j - 1);
  for (unsigned k = 0; k < 512; ++k) {
    // The last column meets the first, and the last row the first, as neighbours do.
    seams += std::abs(at(511, k).first - at(0, k).first) > 1 || std::abs(at(511, k).second - at(0, k).second) > 1;
    seams += std::abs(at(k, 511).first - at(k, 0).first) > 1 || std::abs(at(k, 511).second - at(k, 0).second) > 1;
  }
  bump->UnlockRect(0);
  EXPECT_EQ(offDiagonal, 0u);
  EXPECT_EQ(seams, 0u);
}

// The bump pattern is made once per screen's cache: every later underwater slide takes it.
TEST_F(Underwater, EveryBuildTakesTheScreensOneBumpTexture) {
  Start({lvfx::PlainSlide(lvfx::SolidPicture(64, 48, kRed), 1, 1, 1, 1),
         lvfx::PlainSlide(lvfx::SolidPicture(48, 64, kRed, "second.png"), 1, 1, 1, 1)});
  // Published as the application publishes a screen's cache (the first slide was built while
  // the document's own was current).
  CurrentResourceManager = runner.Resources();
  // Steps of a quarter second let the runner pass through its fades and slide change as in play.
  // The time limits end the loops if the slide does not change, and the asserts after them then
  // fail.
  float now = 0;
  while (runner.SlideIndex() == 0 && now < 10) DrawAt(now += 0.25f);
  ASSERT_EQ(runner.SlideIndex(), 1u);
  IDirect3DTexture9* bump = Effect()->bumpTexture;
  ASSERT_NE(bump, nullptr);
  while (runner.SlideIndex() == 1 && now < 20) DrawAt(now += 0.25f);
  ASSERT_EQ(runner.SlideIndex(), 0u);
  // An equal address alone could be a freed one handed out again, so the number of textures made
  // is checked as well.
  EXPECT_EQ(Effect()->bumpTexture, bump);
  EXPECT_EQ(runner.Resources()->MadeTextureCount(), 1u);
  EXPECT_NE(Effect()->sceneTexture, nullptr);
}

TEST_F(Underwater, DefaultSceneSlideOfThisKindIsNotBlack) {
  const std::vector<uint8_t> scene = lvfx::DefaultSceneBytes();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  lvfx::StartOn(runner, scene, 0.0f);
  // A negative result means that no such slide was reached; otherwise it is the clock time at
  // which to draw.
  const float middle = lvfx::PlayToSlideOfKind(runner, 1);
  ASSERT_GE(middle, 0.0f) << "no underwater slide in the default scene";
  ASSERT_NE(Aqua(), nullptr);
  const lvtest::Pixels f = DrawAt(middle);
  EXPECT_GT(MeanLuminance(f), 10.0) << lvtest::SaveFrameForFailure(f, "scene");
}

}  // namespace
