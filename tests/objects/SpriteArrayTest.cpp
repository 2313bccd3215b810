/*
 * Tests sprite arrays from the arithmetic of one particle up to pixels drawn by a device. A
 * description derived from PlacedSprite is cloned and the clone handed to a ZQ_SpriteArrayObj,
 * which builds its particles and buffers from it and deletes it in the end. Counters are therefore
 * read from the clone, not from the test's own description. CurrentDocResManager and ReferenceView
 * are global: the first must be set before an object looks up its textures, and the tests that
 * resize the view put it back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/DocResManager.h"
#include "objects/ABObj.h"
#include "objects/ObjectConstructors.h"
#include "objects/Particle.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteArray.h"
#include "render/Device.h"
#include "render/ReferenceView.h"
#include "render/ScreenQuad.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"

namespace {

// A kind that places its sprites where the test says and records its own draws.
class PlacedSprite : public ZQ_BaseSpriteProp {
 public:
  // A derived kind has to override this again, or the object would work on a copy cut down to
  // PlacedSprite.
  ZQ_BaseSpriteProp* Clone() override { return new PlacedSprite(*this); }
  // Places successive sprites 40 apart, at x = 100, 140, 180, by counting its own calls. The count
  // belongs to the description and is copied with it, so a clone of an unused description starts
  // at 100.
  void InitParticle(Particle& p) override {
    p.position = D3DXVECTOR3(placeX + 40.0f * inits, placeY, 0);
    ++inits;
    if (drawInInit) kindDraws.push_back(lv::SceneRand());
  }
  void UpdateParticle(Particle&) override { ++updates; }
  float placeX = 100, placeY = 100;
  int inits = 0, updates = 0;
  bool drawInInit = false;
  std::vector<int> kindDraws;
};

// The cast holds only for objects built from a PlacedSprite or a class derived from it.
PlacedSprite* DescriptionOf(ZQ_SpriteArrayObj& o) { return static_cast<PlacedSprite*>(o.description); }

// The position is the centre and the half sizes reach out from it: 200 - 10 and 100 + 5 give the
// first corner, bottom left. Top left, bottom right and top right follow. The texture's v is 1 at
// the bottom and 0 at the top, because y grows downwards.
TEST(ParticleTest, CornersInScreenQuadOrder) {
  Particle p;
  p.position = D3DXVECTOR3(200, 100, 0);
  p.halfWidth = 10, p.halfHeight = 5;
  p.color = 0x11223344;
  DX_V::PCT v[4];
  ZQ_SpriteArrayObj::WriteParticleQuad(v, p, 0.0f, 1.0f);
  const float xy[4][2] = {{190, 105}, {190, 95}, {210, 105}, {210, 95}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, xy[k][0]) << k;
    EXPECT_EQ(v[k].y, xy[k][1]) << k;
    EXPECT_EQ(v[k].z, 0.0f);
    EXPECT_EQ(v[k].diffuse, 0x11223344u);
    EXPECT_EQ(v[k].u, uv[k][0]);
    EXPECT_EQ(v[k].v, uv[k][1]);
  }
  // Mirrored: the same texture coordinates on swapped sides.
  p.halfWidth = -10;
  // A negative half width swaps the x positions while the texture coordinates stay with their
  // vertices, which mirrors the picture without a second set of coordinates.
  ZQ_SpriteArrayObj::WriteParticleQuad(v, p, 0.0f, 1.0f);
  const float mirrored[4][2] = {{210, 105}, {210, 95}, {190, 105}, {190, 95}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, mirrored[k][0]) << k;
    EXPECT_EQ(v[k].y, mirrored[k][1]) << k;
    EXPECT_EQ(v[k].u, uv[k][0]);
  }
  // The corner is the position minus the signed half sizes: 200 - (-10) = 210 and 100 - 5 = 95.
  // For a mirrored sprite that is the right side.
  D3DXVECTOR3 c = Particle::Corner(p);
  EXPECT_EQ(c.x, 210.0f);
  EXPECT_EQ(c.y, 95.0f);
}

// The two families treat the half sizes differently. The past tests use the magnitude, so a
// mirrored sprite is gone only when its whole width is outside; the crosses tests use the sign as
// it stands. Comparisons are strict, so a sprite that just touches an edge is not past it.
TEST(ParticleTest, EdgeTests) {
  PlacedSprite d;  // no reference size: every edge is 0
  Particle p;
  p.halfWidth = -10, p.halfHeight = 5;
  p.position = D3DXVECTOR3(-11, -6, 0);
  EXPECT_TRUE(Particle::IsPastLeft(p, d));   // 0 > -11 + 10
  EXPECT_TRUE(Particle::IsPastTop(p, d));    // 0 > -6 + 5
  EXPECT_FALSE(Particle::IsPastRight(p, d));
  p.position = D3DXVECTOR3(-10, -5, 0);
  EXPECT_FALSE(Particle::IsPastLeft(p, d));  // strict
  EXPECT_FALSE(Particle::IsPastTop(p, d));
  p.position = D3DXVECTOR3(11, 6, 0);
  EXPECT_TRUE(Particle::IsPastRight(p, d));
  EXPECT_TRUE(Particle::IsPastBottom(p, d));
  // Signed half sizes: a mirrored sprite at 5 does not cross the right edge 0.
  p.position = D3DXVECTOR3(5, 4, 0);
  EXPECT_FALSE(Particle::CrossesRight(p, d));  // 0 < 5 - 10 is false
  EXPECT_TRUE(Particle::CrossesBottom(p, d));  // 0 < 4 + 5
  EXPECT_TRUE(Particle::CrossesTop(p, d));     // 0 > 4 - 5
}

// Red and blue change places between the stored colour and the packed one: 0x00FF8040 becomes
// 4080FF. The fade supplies the alpha, 0.5 * 255 = 127.5, truncated to 0x7F.
TEST(ParticleTest, ColourPacking) {
  PlacedSprite d;
  d.color.value = 0x00FF8040;
  Particle p;
  p.fade = 0.5f;
  d.UpdateColor(p);
  EXPECT_EQ(p.color, 0x7F4080FFu);
  // Alpha byte x fade is held to 0..255: a fade above 1 stays at full alpha instead of
  // keeping the low byte of 306 (50).
  const struct {
    float fade;
    uint32_t alpha;
  } held[] = {{1.0f, 255}, {1.2f, 255}, {1e30f, 255}, {-1.0f, 0}, {std::nanf(""), 0}};
  for (const auto& c : held) {
    // The same particle is packed again for each row, so the alpha must be replaced and not
    // combined with the previous one. The row with NaN guards against converting it straight to an
    // integer, which C++ leaves undefined.
    p.fade = c.fade;
    d.UpdateColor(p);
    EXPECT_EQ(p.color, (c.alpha << 24) | 0x4080FFu) << c.fade;
  }
}

// One draw covers both directions: 32767 is the fraction 1 and picks the scale 3, so the half size
// is 64 * 3 / 2 = 96.
TEST(ParticleTest, InitDrawsOneScaleAndSizesByAspect) {
  // No texture table: aspect 1.
  PlacedSprite d;
  d.size.value = 64;
  d.scaleMin = 1.0f, d.scaleMax = 3.0f;
  Particle p;
  lv::ScriptedRandom r({32767});
  Particle::Init(p, d);
  EXPECT_EQ(r.DrawCount(), 1);
  EXPECT_EQ(p.scale, 3.0f);
  EXPECT_EQ(p.halfWidth, 96.0f);
  EXPECT_EQ(p.halfHeight, 96.0f);
  EXPECT_EQ(p.aspect, 1.0f);
  EXPECT_EQ(p.position.x, 100.0f);
  EXPECT_EQ(p.position.y, 100.0f);
  // A strip of 0 frames counts as one.
  d.stripEnabled = true;
  d.stripFrames = 0;
  // The script is used up by now and this scale comes from the runtime generator, so only the
  // aspect can be checked.
  Particle::Init(p, d);
  EXPECT_EQ(p.aspect, 1.0f);
}

// A frame changes only when more than its time has passed since the last switch, and the switch
// time becomes the current time, not the time at which the change was due. A long pause therefore
// causes one step and no catching up: after the step at 100, the 0.2 s up to 100.2 are too short
// for another.
TEST(AnimatedTextureTest, AdvancesAtMostOneFramePerCall) {
  AnimatedTexture<SpriteMesh> a;
  a.textures = {nullptr, nullptr};  // failed loads still count as frames
  a.AdvanceFrame(100.0f);  // no frame times: nothing
  EXPECT_EQ(a.frameIndex, 0u);
  a.frameTimes = {0.5f, 0.5f};
  a.AdvanceFrame(0.5f);  // not more than 0.5 yet
  EXPECT_EQ(a.frameIndex, 0u);
  a.AdvanceFrame(0.51f);
  EXPECT_EQ(a.frameIndex, 1u);
  EXPECT_EQ(a.frameSwitchTime, 0.51f);
  a.AdvanceFrame(100.0f);  // a long pause: one step only
  EXPECT_EQ(a.frameIndex, 0u);
  a.AdvanceFrame(100.2f);
  EXPECT_EQ(a.frameIndex, 0u);
}

// The cycle length is the smaller of the two counts. With two textures and three times the index
// runs 1, 0, 1, 0, so it never names a missing texture, and a time without a texture is never
// used.
TEST(AnimatedTextureTest, IndexWrapsToTheFramesThatHaveATexture) {
  struct Case {
    size_t textures;
    std::vector<float> times;
    std::vector<uint32_t> indices;  // after each of six steps
  } cases[] = {
      {2, {0.1f, 0.1f, 0.1f}, {1, 0, 1, 0, 1, 0}},  // more times than textures
      {3, {0.1f, 0.1f}, {1, 0, 1, 0, 1, 0}},        // more textures than times
      {3, {0.1f, 0.1f, 0.1f}, {1, 2, 0, 1, 2, 0}},
      {0, {0.1f, 0.1f}, {0, 0, 0, 0, 0, 0}},  // nothing to draw: no step
  };
  for (const Case& c : cases) {
    AnimatedTexture<SpriteMesh> a;
    // Null entries are enough, because stepping looks at the number of textures and not at what
    // they hold.
    a.textures.assign(c.textures, nullptr);
    a.frameTimes = c.times;
    std::vector<uint32_t> seen;
    for (int step = 1; step <= 6; ++step) {
      a.AdvanceFrame(static_cast<float>(step));
      seen.push_back(a.frameIndex);
    }
    EXPECT_EQ(seen, c.indices) << c.textures << " textures, " << c.times.size() << " times";
  }
  // An index left past the textures starts again at the first frame.
  AnimatedTexture<SpriteMesh> a;
  a.textures = {nullptr, nullptr};
  a.frameTimes = {5.0f, 5.0f, 5.0f};
  // Puts the index past the two textures. Only 1 s passes against frame times of 5 s, so the
  // return to 0 comes from the range check and not from an ordinary step.
  a.frameIndex = 2;
  a.AdvanceFrame(1.0f);
  EXPECT_EQ(a.frameIndex, 0u);
}

// Fixes the order of draws per particle: scale, then the sign of the fade speed, then whatever the
// kind draws. The first takes 32767 (scale 1), 3 (odd, so the speed is negative) and 111; the
// second takes 0 (scale 0), 4 (even, so positive) and 222. Another draw in between would shift all
// the later values.
TEST(SpriteArrayTest, NewParticleDrawOrderScaleSignKind) {
  CurrentDocResManager = nullptr;
  PlacedSprite d;
  d.count.value = 2;
  d.fadeSpeed = 0.25f;
  d.scaleMin = 0.0f, d.scaleMax = 1.0f;
  d.drawInInit = true;
  // Has to exist before the object, because the constructor sets up the particles and draws at
  // once.
  lv::ScriptedRandom r({32767, 3, 111, 0, 4, 222});
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_EQ(r.DrawCount(), 6);
  ASSERT_EQ(o.particles.size(), 2u);
  EXPECT_EQ(o.particles[0].scale, 1.0f);
  EXPECT_EQ(o.particles[0].fadeSpeed, -0.25f);
  EXPECT_EQ(o.particles[1].scale, 0.0f);
  EXPECT_EQ(o.particles[1].fadeSpeed, 0.25f);
  // Read from the object's copy; the description d itself never set up a particle and has drawn
  // nothing.
  EXPECT_EQ(DescriptionOf(o)->kindDraws, (std::vector<int>{111, 222}));
  EXPECT_EQ(o.particles[0].fade, 1.0f);
  EXPECT_EQ(o.particles[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(o.particles[1].position.x, 140.0f);  // placed by the kind after the default set-up
}

TEST(SpriteArrayTest, CountChangesKeepParticlesAndStripAdvances) {
  CurrentDocResManager = nullptr;
  PlacedSprite d;
  // Without sprites there are no buffers to make, so StripRange can be tried on its own with the
  // time set by hand.
  d.count.value = 0;
  d.stripEnabled = true;
  d.stripFrames = 4;
  d.stripRate = 2.0f;  // a frame every 0.5 s
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_EQ(o.vertexBuffer, nullptr);
  EXPECT_EQ(o.indexBuffer, nullptr);
  ZQ_BaseSpriteProp* c = o.Description();
  float u0, u1;
  o.StripRange(&u0, &u1);
  EXPECT_EQ(u0, 0.0f);
  EXPECT_EQ(u1, 0.25f);
  // The strip compares this time with its last switch. At a rate of 2 a frame lasts 0.5 s, so the
  // steps of 0.6 s below move it once each: 1, 2, 3 and back to 0. Frame 2 of 4 covers 2/4 to 3/4
  // of the texture.
  c->lastTime = 0.6f;
  o.StripRange(&u0, &u1);
  EXPECT_EQ(o.stripFrame, 1u);
  o.StripRange(&u0, &u1);  // the next sprite of the same frame sees no time passed
  EXPECT_EQ(o.stripFrame, 1u);
  c->lastTime = 1.2f;
  o.StripRange(&u0, &u1);
  EXPECT_EQ(u0, 0.5f);
  EXPECT_EQ(u1, 0.75f);
  c->lastTime = 1.8f;
  o.StripRange(&u0, &u1);
  c->lastTime = 2.4f;
  o.StripRange(&u0, &u1);
  EXPECT_EQ(o.stripFrame, 0u);  // wrapped
  EXPECT_EQ(u0, 0.0f);
  // A rate of 0 never advances; 0 frames count as one.
  c->stripRate = 0.0f;
  c->lastTime = 100.0f;
  o.StripRange(&u0, &u1);
  EXPECT_EQ(o.stripFrame, 0u);
  c->stripFrames = 0;
  c->stripRate = 2.0f;
  // Counting zero frames as one avoids a division by zero and yields the whole texture, 0 to 1.
  o.StripRange(&u0, &u1);
  EXPECT_EQ(u0, 0.0f);
  EXPECT_EQ(u1, 1.0f);
}

// The count comes from the document and may be as large as 32 bits allow. 16383 sprites need 65532
// vertices, a number whose indices still fit the 16-bit index buffer.
TEST(SpriteArrayTest, DocumentCountIsCappedForParticles) {
  CurrentDocResManager = nullptr;
  PlacedSprite d;
  d.count.value = 0xFFFFFFFFu;
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_EQ(o.particles.size(), 16383u);
  EXPECT_EQ(o.vertexCount, 4u * 16383u);
}

// Checks the order inside the object's destructor. While the object lives, count has two
// observers, the history and the object's binding; the binding must be gone before the copy is
// deleted. Otherwise the destructor below counts twice and the expected 1 fails.
TEST(SpriteArrayTest, DestroysTheCopyAfterItsBinding) {
  CurrentDocResManager = nullptr;
  struct Counted : PlacedSprite {
    // The clone keeps the same pointer, so its death is counted in the test's variable. That
    // variable stands outside the inner block because d dies, and counts too, at the end of it.
    explicit Counted(int* d) : deaths(d) {}
    ZQ_BaseSpriteProp* Clone() override { return new Counted(*this); }
    ~Counted() override {
      // The binding has already left the count parameter.
      if (count.observers.size() != 1) ++*deaths;
      ++*deaths;
    }
    int* deaths;
  };
  int deaths = 0;
  {
    Counted d(&deaths);
    d.count.value = 0;
    auto* o = new ZQ_SpriteArrayObj(d.Clone());
    EXPECT_EQ(o->Description()->count.observers.size(), 2u);
    delete o;
    EXPECT_EQ(deaths, 1);
  }
}

// The area is stored as fractions and turned into pixels when the object is made and again on
// Restart. The left edge of 0.25 gives 25 at a width of 100, and still does after the view grows,
// until Restart makes it 50.
TEST(SpriteArrayTest, RestartHitTestAndActivateGoToTheCopy) {
  CurrentDocResManager = nullptr;
  ReferenceView& view = ReferenceView::Instance();
  view.width = 100, view.height = 50;
  PlacedSprite d;
  d.count.value = 0;
  d.areaLeft = 0.25f;
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_EQ(o.Description()->area.left.value, 25);
  view.width = 200, view.height = 100;
  o.Restart();
  EXPECT_EQ(o.Description()->area.left.value, 50);
  EXPECT_EQ(o.Description()->area.bottom.value, 100);
  EXPECT_FALSE(o.HitTest(POINT{60, 10}));
  EXPECT_EQ(o.Activate(), 0);
  EXPECT_EQ(o.GetOverlayTexture(), nullptr);
  // Later tests such as EdgeTests expect a view without a size, and the instance is shared.
  view.width = 0, view.height = 0;
}

// With no table to register them in, the frame sources stay in the description and its key stays
// empty, so a later CreateObject can still resolve them. The sprites are made all the same, with
// aspect 1: a size of 20 gives a half width of 10.
TEST(SpriteArrayTest, WithoutATextureTableTheSpritesHaveNoPicture) {
  CurrentDocResManager = nullptr;
  PlacedSprite d;
  d.frameSources.resize(2);
  d.frameTimes = {0.5f, 0.5f};
  d.size.value = 20;
  std::unique_ptr<ZQ_ABObj> made(d.CreateObject());
  auto* o = static_cast<ZQ_SpriteArrayObj*>(made.get());
  EXPECT_TRUE(o->textures.empty());
  EXPECT_TRUE(o->frameTimes.empty());
  EXPECT_EQ(o->particles[0].halfWidth, 10.0f);
  EXPECT_EQ(d.frameSources.size(), 2u);  // kept for a table that may come
  EXPECT_TRUE(d.imageKey.name.empty());
}

// ---- with a device

class SpriteDeviceTest : public lvtest::DeviceTest {
 protected:
  // The table goes before the base class takes down the device, so its textures are released while
  // the device still exists. The global pointer is cleared too, or the next test would find a
  // destroyed table.
  void TearDown() override {
    table_.reset();
    CurrentDocResManager = nullptr;
    lvtest::DeviceTest::TearDown();
  }
  std::unique_ptr<ZQ_DocResManager> table_;
};

// Three sprites take 4 vertices and 2 triangles each. A vertex has 24 bytes: three floats of
// position, a packed colour and two texture coordinates, as the FVF value says. Indices need no
// change when sprites move, since each quad uses the pattern 0, 1, 2, 2, 1, 3 shifted by 4 per
// sprite.
TEST_F(SpriteDeviceTest, CountThreeBuffersAndIndices) {
  PlacedSprite d;
  d.count.value = 3;
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_EQ(o.vertexCount, 12u);
  EXPECT_EQ(o.triangleCount, 6u);
  EXPECT_EQ(o.primitiveType, D3DPT_TRIANGLELIST);
  ASSERT_NE(o.vertexBuffer, nullptr);
  ASSERT_NE(o.indexBuffer, nullptr);
  D3DVERTEXBUFFER_DESC vd;
  o.vertexBuffer->GetDesc(&vd);
  EXPECT_EQ(vd.Size, 12u * 24u);
  EXPECT_EQ(vd.FVF, 0x142u);
  EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);
  D3DINDEXBUFFER_DESC id;
  o.indexBuffer->GetDesc(&id);
  EXPECT_EQ(id.Size, 96u);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  void* p = nullptr;
  ASSERT_TRUE(SUCCEEDED(o.indexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY)));
  const uint16_t* ix = static_cast<const uint16_t*>(p);
  const uint16_t expected[18] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(ix[i], expected[i]) << i;
  o.indexBuffer->Unlock();

  // Fewer sprites: the particles stay and keep being updated.
  o.Description()->count.SetValue(1, nullptr);
  // SetValue reaches the object through its binding, so the buffers follow the new count at once.
  // The particle list only shrinks in use, not in length, and all three are still updated below.
  EXPECT_EQ(o.vertexCount, 4u);
  EXPECT_EQ(o.particles.size(), 3u);
  o.Update(1.0f);
  EXPECT_EQ(DescriptionOf(o)->updates, 3);
}

// Update has to leave before stepping the clock when there is no vertex buffer to write to.
TEST_F(SpriteDeviceTest, CountZeroHasNoBuffersAndDrawsNothing) {
  PlacedSprite d;
  d.count.value = 0;
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_EQ(o.vertexBuffer, nullptr);
  EXPECT_EQ(o.indexBuffer, nullptr);
  o.Update(1.0f);
  // No buffer: the clock does not advance.
  EXPECT_EQ(o.Description()->clock, 0.0f);
}

// Draws a sprite array the way a plain effect would, with the picture's pixels as the
// back buffer's pixels.
class PlainSpriteRender : public ZQ_ABRender {
 public:
  void RenderHighlight(ColorQuad&, bool, int32_t) override {}
  void Render3DArray(ArrayMesh&) override {}
  void Render2DSprites(ZQ_2D_Sprites&) override {}
  // Draws with fixed transforms and states, so the pixels depend only on the object's buffers,
  // world matrix and current texture.
  void RenderSpriteArray(ZQ_SpriteArrayObj& o) override {
    IDirect3DDevice9* dev = CurrentDevice;
    D3DXMATRIX proj, identity;
    D3DXMatrixIdentity(&identity);
    // Bottom is 256 and top 0, so y grows downwards and one unit of sprite position is one pixel
    // of a 256 x 256 target.
    D3DXMatrixOrthoOffCenterLH(&proj, 0, 256, 256, 0, -1, 1);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_WORLD, &o.world);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The texture is multiplied by the vertex colour, so a white sprite colour leaves the
    // picture's colours as they are.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTexture(0, o.CurrentTexture());
    dev->SetIndices(o.indexBuffer);
    dev->SetVertexShader(nullptr);
    dev->SetFVF(0x142);
    // The stride of 24 has to agree with the vertex format set above and with DX_V::PCT; a new
    // vertex field changes all three.
    dev->SetStreamSource(0, o.vertexBuffer, 0, 24);
    dev->DrawIndexedPrimitive(o.primitiveType, 0, 0, o.vertexCount, 0, o.triangleCount);
    ++draws;
  }
  int draws = 0;
};

// A 32 x 16 picture: left half red, right half green.
std::vector<uint8_t> TwoColourPicture() {
  std::vector<uint32_t> argb(32 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) argb[y * 32 + x] = x < 16 ? 0xFFFF0000u : 0xFF00FF00u;
  return lvtest::EncodePng(32, 16, argb);
}

// The 32 x 16 picture has aspect 0.5, so a size of 128 gives a quad from x = 64 to 192 and y = 96
// to 160 around the centre (128, 128). The probes at x = 80 and 176 lie in its two halves; those
// at y = 80 and x = 40 lie just outside.
TEST_F(SpriteDeviceTest, SpriteWithAKnownTextureDrawsWhereExpected) {
  table_.reset(new ZQ_DocResManager());
  CurrentDocResManager = table_.get();
  TextureRef picture;
  const auto png = TwoColourPicture();
  picture.fileName = L"two.png";
  picture.SetBytes(png.data(), static_cast<uint32_t>(png.size()));
  PlacedSprite d;
  d.imageKey = table_->KeyForTextureRef(picture);
  d.count.value = 1;
  d.size.value = 128;  // 128 wide, 64 high by the picture's aspect
  d.placeX = 128, d.placeY = 128;
  ZQ_SpriteArrayObj o(d.Clone());
  ASSERT_EQ(o.textures.size(), 1u);
  ASSERT_NE(o.textures[0], nullptr);
  EXPECT_EQ(o.particles[0].halfWidth, 64.0f);
  EXPECT_EQ(o.particles[0].halfHeight, 32.0f);
  o.Update(0.1f);

  PlainSpriteRender renderer;
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  dev()->BeginScene();
  o.Render(renderer);
  dev()->EndScene();
  EXPECT_EQ(renderer.draws, 1);
  lvtest::Pixels f = Frame();
  EXPECT_TRUE(lvtest::PixelNear(f, 80, 128, 0xFF0000, 24));   // left half of the quad
  EXPECT_TRUE(lvtest::PixelNear(f, 176, 128, 0x00FF00, 24));  // right half
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 80, 0x0000FF, 8));    // above it: background
  EXPECT_TRUE(lvtest::PixelNear(f, 40, 128, 0x0000FF, 8));    // left of it
}

// Makes a picture of a single colour. The file name should differ between pictures in one table,
// since the key of a picture carries its name.
TextureRef EmbeddedPicture(const wchar_t* name, uint32_t argb, unsigned w = 8, unsigned h = 8) {
  TextureRef r;
  const auto png = lvtest::EncodePng(w, h, std::vector<uint32_t>(w * h, argb));
  r.fileName = name;
  r.SetBytes(png.data(), static_cast<uint32_t>(png.size()));
  return r;
}

// CreateObject first moves the embedded frames and their times into the table, empties both lists
// and keeps only the key, then builds the object from a copy. The frame times seen in the object
// come from the table's set, not from the description.
TEST_F(SpriteDeviceTest, CreateObjectResolvesVersionOnePictures) {
  table_.reset(new ZQ_DocResManager());
  CurrentDocResManager = table_.get();
  PlacedSprite d;
  d.frameSources.push_back(EmbeddedPicture(L"a.png", 0xFFFF0000u, 16, 8));
  d.frameSources.push_back(EmbeddedPicture(L"b.png", 0xFF00FF00u, 16, 8));
  d.frameTimes = {0.5f, 0.25f};
  d.overlaySource = EmbeddedPicture(L"over.png", 0xFF0000FFu);  // resource id 0: no overlay
  std::unique_ptr<ZQ_ABObj> made(d.CreateObject());
  auto* o = static_cast<ZQ_SpriteArrayObj*>(made.get());
  EXPECT_TRUE(d.frameSources.empty());
  EXPECT_TRUE(d.frameTimes.empty());
  EXPECT_EQ(d.imageKey.name, L"a.png");
  EXPECT_TRUE(d.overlayKey.name.empty());
  ASSERT_EQ(o->textures.size(), 2u);
  EXPECT_NE(o->textures[0], nullptr);
  EXPECT_EQ(o->frameTimes, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(o->width, 16);
  EXPECT_EQ(o->aspect, 0.5f);
  EXPECT_EQ(o->GetOverlayTexture(), nullptr);
  EXPECT_NE(o->description, &d);  // a private copy

  // Already resolved: a second object takes the same key.
  const ResourceKey key = d.imageKey;
  // The sources are gone by now, so this call can only work from the stored key. It must not
  // register a second set.
  std::unique_ptr<ZQ_ABObj> again(d.CreateObject());
  EXPECT_EQ(d.imageKey, key);
  EXPECT_EQ(static_cast<ZQ_SpriteArrayObj*>(again.get())->textures.size(), 2u);
}

// Two pictures and three frame times: every frame drawn shows one of the two pictures,
// never the untextured white of a frame past the last texture.
TEST_F(SpriteDeviceTest, MoreFrameTimesThanTexturesDrawsNoUntexturedFrame) {
  table_.reset(new ZQ_DocResManager());
  CurrentDocResManager = table_.get();
  PlacedSprite d;
  d.imageKey = table_->KeyForTextureRefs(
      {EmbeddedPicture(L"red.png", 0xFFFF0000u), EmbeddedPicture(L"green.png", 0xFF00FF00u)}, {0.1f, 0.1f, 0.1f});
  d.count.value = 1;
  d.size.value = 64;
  d.placeX = 128, d.placeY = 128;
  ZQ_SpriteArrayObj o(d.Clone());
  ASSERT_EQ(o.textures.size(), 2u);
  ASSERT_EQ(o.frameTimes.size(), 3u);
  PlainSpriteRender renderer;
  int reds = 0, greens = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    // Times are absolute and 0.15 s apart, longer than the 0.1 s of a frame, so each update
    // switches once. The index runs 1, 0, 1, 0, which is why eight frames show each colour four
    // times.
    o.Update(0.15f * static_cast<float>(frame));  // more than one frame time per update
    EXPECT_LT(o.frameIndex, 2u) << "frame " << frame;
    dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    dev()->BeginScene();
    o.Render(renderer);
    dev()->EndScene();
    const lvtest::Pixels f = Frame();
    const uint32_t centre = f.At(128, 128);
    reds += lvtest::RgbNear(centre, 0xFF0000, 24);
    greens += lvtest::RgbNear(centre, 0x00FF00, 24);
    EXPECT_TRUE(lvtest::RgbNear(centre, 0xFF0000, 24) || lvtest::RgbNear(centre, 0x00FF00, 24))
        << "frame " << frame << " index " << o.frameIndex << "; saved as "
        << lvtest::SaveFrameForFailure(f, "frame" + std::to_string(frame));
  }
  EXPECT_EQ(reds, 4);
  EXPECT_EQ(greens, 4);
}

// A key that names no set is not an error: the object gets no textures and falls back to aspect 1,
// so a size of 10 gives half sizes of 5. The overlay is looked up separately and is unaffected.
TEST_F(SpriteDeviceTest, OverlayAndEmptySets) {
  table_.reset(new ZQ_DocResManager());
  CurrentDocResManager = table_.get();
  PlacedSprite d;
  d.imageKey.name = L"nothing.png";  // no such set: no texture, aspect 1
  d.overlayKey = table_->KeyForTextureRef(EmbeddedPicture(L"over.png", 0xFF0000FFu));
  d.size.value = 10;
  ZQ_SpriteArrayObj o(d.Clone());
  EXPECT_TRUE(o.textures.empty());
  EXPECT_EQ(o.CurrentTexture(), nullptr);
  EXPECT_EQ(o.aspect, 1.0f);
  EXPECT_EQ(o.particles[0].halfWidth, 5.0f);
  EXPECT_EQ(o.particles[0].halfHeight, 5.0f);
  IDirect3DTexture9* over = o.GetOverlayTexture();
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over, o.overlayTexture);
  // Direct3D reports the reference count only as a return value, so a matched AddRef and Release
  // read it. The last Release gives back the reference that GetOverlayTexture added for its
  // caller.
  over->AddRef();
  EXPECT_EQ(over->Release(), 3u);  // table's set, the object, and the one handed out
  over->Release();
}

// Half of the stage's width of 200 is the left edge, so the quad runs from x = 100 to 200. The
// first vertex is bottom left and the last top right, as in the view's own quad.
TEST_F(SpriteDeviceTest, HighlightHandsTheAreaQuadToTheRenderer) {
  ReferenceView& view = ReferenceView::Instance();
  view.width = 100, view.height = 100;
  InitScreenQuad(view.quad);
  view.quad.corners[0].x = 0, view.quad.corners[0].y = 200;
  view.quad.corners[1].x = 0, view.quad.corners[1].y = 0;
  view.quad.corners[2].x = 200, view.quad.corners[2].y = 200;
  view.quad.corners[3].x = 200, view.quad.corners[3].y = 0;
  struct Recording : ZQ_ABRender {
    void RenderHighlight(ColorQuad& q, bool st, int32_t state) override {
      isStatic = st, seenState = state;
      // The vertices can be read only between lock and unlock, so they are copied for the checks
      // after the call.
      ASSERT_TRUE(q.LockVertices());
      for (int k = 0; k < 4; ++k) v[k] = q.vertices[k];
      q.UnlockVertices();
    }
    void RenderSpriteArray(ZQ_SpriteArrayObj&) override {}
    void Render3DArray(ArrayMesh&) override {}
    void Render2DSprites(ZQ_2D_Sprites&) override {}
    // Starts as true, so the false expected later can only have come from the call.
    bool isStatic = true;
    int32_t seenState = 0;
    DX_V::ColorP v[4] = {};
  } r;
  PlacedSprite d;
  d.count.value = 0;
  d.areaLeft = 0.5f;
  ZQ_SpriteArrayObj o(d.Clone());
  o.RenderHighlight(r, 0x101);
  EXPECT_FALSE(r.isStatic);
  EXPECT_EQ(r.seenState, 0x101);
  EXPECT_EQ(r.v[0].x, 100.0f);
  EXPECT_EQ(r.v[0].y, 200.0f);
  EXPECT_EQ(r.v[3].x, 200.0f);
  EXPECT_EQ(r.v[3].y, 0.0f);
  EXPECT_EQ(r.v[0].diffuse, 0x88000000u);
  // The shared view goes back to having no size, as the tests without a device expect.
  view.width = 0, view.height = 0;
}

// The size is the longer side and the aspect is height over width. The whole picture has aspect
// 0.5: half sizes 32 and 16. Four strip frames side by side make one frame a quarter as wide, so
// the aspect is 0.5 * 4 = 2 and the half sizes become 16 and 32.
TEST_F(SpriteDeviceTest, StripAspectAndHalfSizes) {
  table_.reset(new ZQ_DocResManager());
  CurrentDocResManager = table_.get();
  TextureRef picture;
  const auto png = TwoColourPicture();  // aspect 0.5
  picture.fileName = L"two.png";
  picture.SetBytes(png.data(), static_cast<uint32_t>(png.size()));
  PlacedSprite d;
  d.imageKey = table_->KeyForTextureRef(picture);
  d.size.value = 64;
  Particle p;
  Particle::Init(p, d);
  EXPECT_EQ(p.aspect, 0.5f);
  EXPECT_EQ(p.halfWidth, 32.0f);
  EXPECT_EQ(p.halfHeight, 16.0f);
  d.stripEnabled = true;
  d.stripFrames = 4;
  Particle::Init(p, d);
  EXPECT_EQ(p.aspect, 2.0f);
  EXPECT_EQ(p.halfWidth, 16.0f);
  EXPECT_EQ(p.halfHeight, 32.0f);
}

// Update as a whole on three sprites of a two-frame strip with two frame times.
class UpdateOrderSprite : public PlacedSprite {
 public:
  ZQ_BaseSpriteProp* Clone() override { return new UpdateOrderSprite(*this); }
  // Notes the clock at each call, which shows whether it was stepped before the particles.
  void UpdateParticle(Particle& p) override {
    PlacedSprite::UpdateParticle(p);
    clocksSeen.push_back(clock);
    p.position.y += 1.0f;  // a move the vertices must show
  }
  std::vector<float> clocksSeen;
};

class SpriteUpdateTest : public SpriteDeviceTest {
 protected:
  // The order matters: the device comes first, then the table that loads textures on it, then the
  // object that looks them up while it is being built.
  void SetUp() override {
    SpriteDeviceTest::SetUp();
    table_.reset(new ZQ_DocResManager());
    CurrentDocResManager = table_.get();
    UpdateOrderSprite d;
    d.imageKey = table_->KeyForTextureRefs(
        {EmbeddedPicture(L"strip-a.png", 0xFFFF0000u), EmbeddedPicture(L"strip-b.png", 0xFF00FF00u)}, {0.1f, 0.1f});
    d.count.value = 3;
    d.size.value = 20;
    d.color.value = 0x00FF8040;
    d.stripEnabled = true;
    d.stripFrames = 2;
    d.stripRate = 10.0f;  // a strip frame every 0.1 s of clock time
    object_.reset(new ZQ_SpriteArrayObj(d.Clone()));
  }
  void TearDown() override {
    // The object holds buffers and texture references, so it is destroyed before the table and the
    // device.
    object_.reset();
    SpriteDeviceTest::TearDown();
  }
  UpdateOrderSprite& Kind() { return *static_cast<UpdateOrderSprite*>(object_->description); }
  // Copies what the buffer really holds, so the checks cover the written vertices and not just the
  // particles. If the lock fails the result stays zeroed and the comparisons fail.
  std::vector<DX_V::PCT> Vertices() {
    std::vector<DX_V::PCT> v(object_->vertexCount);
    void* p = nullptr;
    if (SUCCEEDED(object_->vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) {
      std::memcpy(v.data(), p, v.size() * sizeof(DX_V::PCT));
      object_->vertexBuffer->Unlock();
    }
    return v;
  }
  std::unique_ptr<ZQ_SpriteArrayObj> object_;
};

// Follows one Update from start to finish. Square pictures and a strip of two frames give aspect
// 2, so a size of 20 makes half sizes of 5 and 10. The sprites stand at x = 100, 140 and 180, and
// their y is 101 because the particle update moves them before the vertices are written.
TEST_F(SpriteUpdateTest, WritesEveryQuadWithTheStripRangeOfTheFrame) {
  ASSERT_EQ(object_->vertexCount, 12u);
  ASSERT_EQ(object_->particles.size(), 3u);
  object_->Update(0.15f);
  UpdateOrderSprite& d = Kind();
  // The clock steps first: every particle update already sees it.
  EXPECT_FLOAT_EQ(d.clock, 0.15f);
  ASSERT_EQ(d.clocksSeen.size(), 3u);
  for (float c : d.clocksSeen) EXPECT_FLOAT_EQ(c, 0.15f);
  // The first sprite steps the strip; the two after it see no time passed and share its range.
  EXPECT_EQ(object_->stripFrame, 1u);
  EXPECT_FLOAT_EQ(object_->stripSwitchTime, 0.15f);
  // The picture's frame steps last, by the stepped clock.
  EXPECT_EQ(object_->frameIndex, 1u);
  EXPECT_FLOAT_EQ(object_->frameSwitchTime, 0.15f);

  const std::vector<DX_V::PCT> v = Vertices();
  for (unsigned i = 0; i < 3; ++i) {
    const Particle& p = object_->particles[i];
    EXPECT_EQ(p.halfWidth, 5.0f);  // 10 by the strip's aspect of 2
    EXPECT_EQ(p.halfHeight, 10.0f);
    const float x = 100.0f + 40.0f * static_cast<float>(i), y = 101.0f;
    const float xy[4][2] = {{x - 5, y + 10}, {x - 5, y - 10}, {x + 5, y + 10}, {x + 5, y - 10}};
    // Strip frame 1 of 2 covers the right half of the texture, 0.5 to 1.
    const float u[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    for (unsigned k = 0; k < 4; ++k) {
      const DX_V::PCT& q = v[4 * i + k];
      EXPECT_EQ(q.x, xy[k][0]) << "sprite " << i << " corner " << k;
      EXPECT_EQ(q.y, xy[k][1]) << "sprite " << i << " corner " << k;
      EXPECT_EQ(q.diffuse, 0xFF4080FFu) << "sprite " << i;
      EXPECT_EQ(q.u, u[k]) << "sprite " << i << " corner " << k;
    }
  }

  // Another 0.15 s: the strip wraps to its first frame, the picture to its first texture.
  object_->Update(0.3f);
  EXPECT_EQ(object_->stripFrame, 0u);
  EXPECT_EQ(object_->frameIndex, 0u);
  // Vertices 8 and 11 are the first and last corners of the third sprite, so the new range 0 to
  // 0.5 has reached the end of the buffer.
  EXPECT_EQ(Vertices()[8].u, 0.0f);
  EXPECT_EQ(Vertices()[11].u, 0.5f);
}

// The buffers hold 12 vertices, but a count of 2 asks for 8. Update compares the two before doing
// anything, so clock, strip, picture frame, particles and vertices all stay as the first update
// left them. Stepping the clock ahead of that check would break this.
TEST_F(SpriteUpdateTest, AVertexCountOtherThanTheSpriteCountChangesNothing) {
  object_->Update(0.15f);
  const std::vector<DX_V::PCT> before = Vertices();
  UpdateOrderSprite& d = Kind();
  d.count.value = 2;  // stored without a notice: the buffers still hold three sprites
  object_->Update(0.3f);
  EXPECT_FLOAT_EQ(d.clock, 0.15f);
  EXPECT_FLOAT_EQ(d.lastTime, 0.15f);
  EXPECT_EQ(d.updates, 3);
  EXPECT_EQ(object_->stripFrame, 1u);
  EXPECT_EQ(object_->frameIndex, 1u);
  const std::vector<DX_V::PCT> after = Vertices();
  ASSERT_EQ(after.size(), before.size());
  // The bytes are compared whole, so a rewrite of even one quad after its particle moved would be
  // noticed.
  EXPECT_EQ(0, std::memcmp(after.data(), before.data(), after.size() * sizeof(DX_V::PCT)));
}

}  // namespace
