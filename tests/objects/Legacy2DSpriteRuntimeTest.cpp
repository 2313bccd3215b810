// The legacy swarm without a device: its clock, sizes, colours, frames and behaviour calls.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "objects/Legacy2DSpriteRuntime.h"
#include "objects/SceneRandom.h"
#include "render/ReferenceView.h"

namespace {

// The result is a raw new that no test here deletes: it goes straight into a ZQ_2D_Sprites, which
// holds its description as ownedDescription. Fields can still be set through the pointer before
// that.
ZQ_2D_Sprites_Constructor* Description(int32_t count) {
  auto* d = new ZQ_2D_Sprites_Constructor();
  d->parameters.kind = 5;
  d->parameters.count = count;
  return d;
}

// Records the calls it gets and moves at a fixed velocity.
class Recorder : public LegacySpriteBehaviour {
 public:
  // The log is borrowed, not owned. std::to_string prints six decimals, which is why the expected
  // entries read 0.500000.
  Recorder(const LegacySpriteParams& p, std::vector<std::string>* log) : LegacySpriteBehaviour(p), log_(log) {}
  void Reset(LegacySprite&) override { log_->push_back("Reset"); }
  void AfterUpdate(LegacySprite&, const ZQ_UP_AnimationCtrl&) override { log_->push_back("AfterUpdate"); }
  void Step(LegacySprite& r, float dt) override {
    // Logging halfWidth shows that the size was already worked out when Step ran.
    log_->push_back("Step " + std::to_string(r.halfWidth) + " " + std::to_string(dt));
  }
  void AnimateStrip(LegacySprite&, float t, float dt) override {
    log_->push_back("AnimateStrip " + std::to_string(t) + " " + std::to_string(dt));
  }
  D3DXVECTOR2 Velocity(const D3DXVECTOR3&) override {
    log_->push_back("Velocity");
    // Constant, so the distance moved depends only on the motion factor and the time step.
    return D3DXVECTOR2(100.0f, -40.0f);
  }

 private:
  std::vector<std::string>* log_;
};

// A step is the gap to the last time, but 0 when time jumps ahead (0.75 to 3.0) or runs backwards
// (3.0 to 2.0). lastTime follows even a rejected time, so 2.5 after 2.0 is again a normal step of
// 0.5. All values are exact in binary, so EXPECT_EQ is fine.
TEST(Legacy2DSpriteRuntime, ClockStepsAndRejectsJumps) {
  LegacySpriteParams p;
  ZQ_UP_AnimationCtrl clock(p);
  const float times[] = {0.5f, 0.75f, 3.0f, 2.0f, 2.5f};
  const float steps[] = {0.5f, 0.25f, 0.0f, 0.0f, 0.5f};
  for (int i = 0; i < 5; ++i) {
    clock.Update(times[i]);
    EXPECT_EQ(clock.timeStep, steps[i]) << times[i];
    EXPECT_EQ(clock.lastTime, times[i]);
  }
}

TEST(Legacy2DSpriteRuntime, SizesByAspectAndStrip) {
  struct Case {
    uint32_t sizeMin, sizeMax;
    float factor, aspect;
    int32_t strip;
    uint32_t stripFrames, stripRows;
    float halfWidth, halfHeight, k;
  };
  const Case cases[] = {
      {5, 10, 0.5f, 2.0f, 0, 0, 0, 1.875f, 3.75f, 0.75f},
      {5, 10, 0.5f, 0.5f, 0, 0, 0, 3.75f, 1.875f, 0.75f},
      {5, 10, 0.5f, 0.25f, 1, 4, 1, 3.75f, 3.75f, 0.75f},
      // sizeMin above sizeMax: signed difference, not a wrap to about 4e9.
      {10, 4, 0.5f, 1.0f, 0, 0, 0, 3.5f, 3.5f, 1.75f},
      // sizeMax 0 moves at the behaviour's own speed.
      {0, 0, 0.5f, 1.0f, 0, 0, 0, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    LegacySpriteParams p;
    p.sizeMin = c.sizeMin, p.sizeMax = c.sizeMax;
    p.stripEnabled = c.strip, p.stripFrames = c.stripFrames, p.stripRows = c.stripRows;
    LegacySprite r;
    r.params = &p;
    r.sizeFactor = c.factor;
    r.aspect = c.aspect;
    LegacySprite::UpdateSize(r);
    EXPECT_EQ(r.halfWidth, c.halfWidth) << c.sizeMin << " " << c.sizeMax << " " << c.aspect;
    EXPECT_EQ(r.halfHeight, c.halfHeight);
    EXPECT_EQ(LegacySprite::MotionFactor(r), c.k);
  }
}

// The script fixes the order of the draws: size factor, then alpha if fading is on, then the sign
// of the fade speed. A draw added, dropped or moved in Init shifts every later value.
TEST(Legacy2DSpriteRuntime, InitDrawsInOrder) {
  LegacySpriteParams p;
  p.color = 0x00336699;
  p.fadeSpeed = 2.0f;
  p.fadeEnabled = 1, p.fadeMin = 100, p.fadeMax = 200;
  LegacySprite r;
  {
    // Init takes no random source as an argument, so the script works by being in scope. The block
    // ends this one before the next begins.
    lv::ScriptedRandom draws({16383, 32767, 3});
    LegacySprite::Init(r, p, 0.5f);
    EXPECT_EQ(draws.DrawCount(), 3);
  }
  EXPECT_FLOAT_EQ(r.sizeFactor, 16383.0f / 32767.0f);
  // The draw 32767 is the top of the range: 100 + (200 - 100) * 1 = 200.
  EXPECT_EQ(r.alpha, 200.0f);
  // The last draw picks the sign: 3 gives -2 here, and 2 gives +2 below.
  EXPECT_EQ(r.fadeSpeed, -2.0f);
  // Red and blue change places and the top byte becomes opaque: 0x336699 turns into 0x996633.
  EXPECT_EQ(r.color, 0xFF996633u);
  EXPECT_EQ(r.uMin, 0.01f);
  EXPECT_EQ(r.vMax, 0.99f);
  p.fadeEnabled = 0;
  // Without fading there is no alpha draw, so two numbers are enough and alpha starts at 255.
  lv::ScriptedRandom draws({0, 2});
  LegacySprite::Init(r, p, 1.0f);
  EXPECT_EQ(draws.DrawCount(), 2);
  EXPECT_EQ(r.alpha, 255.0f);
  EXPECT_EQ(r.fadeSpeed, 2.0f);
}

// The byte is the product of both alphas over 255, cut off: 200 * 100 / 255 = 78.4 gives 78.
// Results outside 0 to 255 are clamped, and NaN ends as 0.
TEST(Legacy2DSpriteRuntime, AlphaBytes) {
  struct Case {
    float paramAlpha, recordAlpha;
    uint32_t byte;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{100, 255, 100}, {255, 128, 128}, {200, 100, 78},
                        {300, 255, 255}, {-10, 255, 0},   {nan, 255, 0}};
  for (const Case& c : cases) {
    LegacySpriteParams p;
    p.alpha = c.paramAlpha;
    p.color = 0x00010203;
    LegacySprite r;
    r.params = &p;
    r.alpha = c.recordAlpha;
    ZQ_UP_AnimationCtrl clock(p);
    LegacySprite::Update(r, clock);
    EXPECT_EQ(r.color, (c.byte << 24) | 0x030201u) << c.paramAlpha << " " << c.recordAlpha;
  }
}

// The steps of 0.5 and 0.4 are both ones the clock accepts, so it is the absent behaviour, not a
// zero step, that keeps the sprites at the origin.
TEST(Legacy2DSpriteRuntime, WithoutBehaviourSpritesStandStill) {
  ZQ_2D_Sprites swarm(Description(2));
  swarm.Update(0.5f);
  swarm.Update(0.9f);
  for (const auto& r : swarm.sprites) {
    EXPECT_EQ(r->position.x, 0.0f);
    EXPECT_EQ(r->position.y, 0.0f);
  }
}

TEST(Legacy2DSpriteRuntime, BehaviourSeesTheCallOrderAndMovesByItsVelocity) {
  ZQ_2D_Sprites_Constructor* d = Description(1);
  d->parameters.sizeMin = 5, d->parameters.sizeMax = 10;
  d->parameters.stripEnabled = 1, d->parameters.stripFrames = 1, d->parameters.stripRows = 1;
  ZQ_2D_Sprites swarm(d);
  std::vector<std::string> log;
  LegacySprite& r = *swarm.sprites[0];
  // Set by hand because Init takes it from a random draw; the expected half width and distances
  // need a known value.
  r.sizeFactor = 0.5f;  // k = 0.75
  // The sprite owns the recorder from here on. The log dies before the swarm, so Recorder may
  // touch it only in its calls, not in a destructor.
  r.behaviour.reset(new Recorder(swarm.Params(), &log));
  swarm.Update(0.5f);
  const std::vector<std::string> expected = {"Velocity", "AnimateStrip 0.500000 0.500000", "Step 3.750000 0.500000",
                                             "AfterUpdate"};
  EXPECT_EQ(log, expected);
  // 100 * 0.75 * 0.5 = 37.5 to the right, and -40 * 0.75 * 0.5 = -15 on the other axis.
  EXPECT_FLOAT_EQ(r.position.x, 100.0f * 0.75f * 0.5f);
  EXPECT_FLOAT_EQ(r.position.y, -40.0f * 0.75f * 0.5f);
  log.clear();
  swarm.Restart();
  EXPECT_EQ(log, std::vector<std::string>({"Reset"}));
}

// Negative counts make no records, and large ones stop at 16383.
TEST(Legacy2DSpriteRuntime, CountsMakeRecords) {
  const int32_t counts[] = {0, -1, 3, 20000};
  const size_t records[] = {0, 0, 3, 16383};
  for (int i = 0; i < 4; ++i) {
    ZQ_2D_Sprites swarm(Description(counts[i]));
    EXPECT_EQ(swarm.sprites.size(), records[i]) << counts[i];
    swarm.Update(0.1f);  // without buffers only the clock moves
    EXPECT_EQ(swarm.clock->lastTime, 0.1f);
  }
}

// Two frame sources (no cache: no textures, but the frames are there).
ZQ_2D_Sprites_Constructor* Animated(std::vector<float> times) {
  ZQ_2D_Sprites_Constructor* d = Description(1);
  d->frameSources = {TextureRef(1, L"frames.dll"), TextureRef(2, L"frames.dll")};
  d->parameters.frameTimes = std::move(times);
  d->parameters.speed = 2.0f;
  return d;
}

TEST(Legacy2DSpriteRuntime, FramesSwitchByTheirTimesAtTheSpeed) {
  ZQ_2D_Sprites swarm(Animated({1.0f, 2.0f}));
  ASSERT_EQ(swarm.frames.size(), 2u);
  const float times[] = {0.4f, 0.6f, 1.5f, 1.7f, 1.8f};
  const int32_t frames[] = {0, 1, 1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    swarm.Update(times[i]);
    EXPECT_EQ(swarm.frameIndex, frames[i]) << times[i];
  }
  // Made late in the run: frame 1 at the first update.
  ZQ_2D_Sprites late(Animated({1.0f, 2.0f}));
  // One update moves at most one frame on, however much time has passed; there is no catching up.
  late.Update(100.0f);
  EXPECT_EQ(late.frameIndex, 1);
  // A frame without a duration holds.
  ZQ_2D_Sprites shortTimes(Animated({1.0f}));
  for (float t : {0.6f, 5.0f, 50.0f}) shortTimes.Update(t);
  EXPECT_EQ(shortTimes.frameIndex, 1);
  ZQ_2D_Sprites noTimes(Animated({}));
  noTimes.Update(50.0f);
  EXPECT_EQ(noTimes.frameIndex, 0);
}

// With a 100 by 100 layout and scale 1, points map straight onto sprite positions. The sprite
// covers 40 to 60 across and 45 to 55 down, so 61 and 56 each miss by one.
TEST(Legacy2DSpriteRuntime, HitTestOnlyForOnePlacedSprite) {
  ReferenceView& view = ReferenceView::Instance();
  view.width = 100, view.height = 100;
  view.scaleX = view.scaleY = 1.0f;
  view.quad.corners[0].x = 0, view.quad.corners[0].y = 100;
  view.quad.corners[1].x = 0, view.quad.corners[1].y = 0;
  view.quad.corners[2].x = 100, view.quad.corners[2].y = 100;
  view.quad.corners[3].x = 100, view.quad.corners[3].y = 0;
  ZQ_2D_Sprites_Constructor* d = Description(1);
  d->parameters.placedFlag = 1;
  ZQ_2D_Sprites one(d);
  one.sprites[0]->position = D3DXVECTOR3(50, 50, 0);
  one.sprites[0]->halfWidth = 10, one.sprites[0]->halfHeight = 5;
  EXPECT_TRUE(one.HitTest(POINT{55, 52}));
  EXPECT_FALSE(one.HitTest(POINT{61, 50}));
  EXPECT_FALSE(one.HitTest(POINT{50, 56}));
  // The flag is read at each call, so a change to the owned description takes effect at once.
  one.ownedDescription->parameters.placedFlag = 0;
  EXPECT_FALSE(one.HitTest(POINT{50, 50}));
  ZQ_2D_Sprites_Constructor* two = Description(2);
  two->parameters.placedFlag = 1;
  ZQ_2D_Sprites pair(two);
  EXPECT_FALSE(pair.HitTest(POINT{0, 0}));
  // The view is a singleton; zero sizes put back the state without a layout for tests that follow.
  view.width = view.height = 0;
}

}  // namespace
