// Fish, ghosts, birds and fog: how a sprite starts, turns at the area's edges, changes
// speed and fades.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ObjectsTestSupport.h"
#include "document/DocResManager.h"
#include "objects/Particle.h"
#include "objects/SceneRandom.h"
#include "objects/WanderingKinds.h"

namespace {

using lvobj::SetReference;

// With no document manager and a reference of 1000 x 500, a fraction of the area turns into a
// round pixel figure: 0.1 of the width is 100, 0.2 of the height is 100. The reference is shared
// state outside the fixture, so TearDown puts it back to 0 x 0.
struct WanderingKinds : ::testing::Test {
  void SetUp() override {
    CurrentDocResManager = nullptr;
    SetReference(1000, 500);
  }
  void TearDown() override { SetReference(0, 0); }
};

// A scripted draw as a fraction of 32767, so that 0 stands for the low end of a range and 32767
// for the high end. 16384 is slightly more than a half, which is why the tests compute their
// expectation from it instead of writing 0.5.
float Draw(int value) { return static_cast<float>(value) / 32767.0f; }

TEST_F(WanderingKinds, DefaultsOfTheConstructors) {
  ZQ_FishConstructor fish;
  EXPECT_EQ(fish.maxSpeedX, 80.0f);
  EXPECT_EQ(fish.maxSpeedY, 50.0f);
  ZQ_GhostConstructor ghost;
  EXPECT_EQ(ghost.maxSpeedX, 50.0f);
  EXPECT_EQ(ghost.maxSpeedY, 50.0f);
  EXPECT_EQ(ghost.fadeSpeed, 0.66f);
  EXPECT_EQ(ghost.AlphaByte(), 127);
  EXPECT_EQ(ghost.scaleMin, 1.0f);
  EXPECT_EQ(ghost.scaleMax, 1.0f);
  ZQ_BirdConstructor bird;
  EXPECT_EQ(bird.maxSpeedX, 80.0f);
  EXPECT_EQ(bird.maxSpeedY, 50.0f);
  ZQ_FogConstructor fog;
  EXPECT_EQ(fog.maxSpeedX, 40.0f);
  EXPECT_EQ(fog.maxSpeedY, 40.0f);
  EXPECT_EQ(fog.fadeMin, 0.2f);
  EXPECT_EQ(fog.fadeMax, 1.0f);
  EXPECT_EQ(fog.AlphaByte(), 127);
}

// Scripted draws make the order visible: each position in the script must end up in one particular
// field, so an added, dropped or swapped draw changes either the count or a value.
TEST_F(WanderingKinds, InitParticleDrawsInEachKindsOrder) {
  // Area 100..900 x 100..400.
  auto area = [](ZQ_BaseSpriteProp& d) {
    d.areaLeft = 0.1f, d.areaRight = 0.9f, d.areaTop = 0.2f, d.areaBottom = 0.8f;
    d.size.value = 20;
  };
  {
    ZQ_FishConstructor d;
    area(d);
    Particle p;
    p.fade = 0.5f;
    // Velocity comes first, over -maximum to +maximum: 0 gives -80 across and 32767 gives +50
    // down. The third and fourth draws place the fish across 100..900 and down 100..400.
    lv::ScriptedRandom r({0, 32767, 16384, 8192});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 4);
    EXPECT_EQ(p.velocity.x, -80.0f);
    EXPECT_EQ(p.velocity.y, 50.0f);
    EXPECT_FLOAT_EQ(p.position.x, 100.0f + Draw(16384) * 800.0f);
    EXPECT_FLOAT_EQ(p.position.y, 100.0f + Draw(8192) * 300.0f);
    EXPECT_EQ(p.halfWidth, -10.0f);  // swimming left: mirrored
    EXPECT_EQ(p.halfHeight, 10.0f);
    // The fish draws no fade, so the value set beforehand has to survive.
    EXPECT_EQ(p.fade, 0.5f);
    EXPECT_EQ(p.color >> 24, 127u);
  }
  {
    ZQ_GhostConstructor d;
    area(d);
    Particle p;
    // The first four draws go the fish's way and the fifth becomes the fade. A rightward speed of
    // 50 leaves the half width positive, half of the size 20.
    lv::ScriptedRandom r({32767, 0, 0, 0, 8192});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 5);
    EXPECT_EQ(p.velocity.x, 50.0f);
    EXPECT_EQ(p.halfWidth, 10.0f);
    EXPECT_FLOAT_EQ(p.fade, Draw(8192));
  }
  {
    ZQ_BirdConstructor d;  // the fish's set-up
    area(d);
    Particle p;
    lv::ScriptedRandom r({16384, 16384, 0, 0});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 4);
    EXPECT_EQ(p.position.x, 100.0f);
  }
  {
    ZQ_FogConstructor d;
    area(d);
    Particle p;
    p.halfWidth = 7.0f;
    // Fog places itself before it picks a velocity, the reverse of the fish. The fifth draw is the
    // fade, taken straight as 0..1 and not squeezed into fadeMin..fadeMax, and the sixth sets the
    // turn per step, where the top draw gives 0.004 radians.
    lv::ScriptedRandom r({0, 32767, 32767, 0, 16384, 32767});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 6);
    EXPECT_EQ(p.position.x, 100.0f);
    EXPECT_EQ(p.position.y, 400.0f);
    EXPECT_EQ(p.velocity.x, 40.0f);
    EXPECT_EQ(p.velocity.y, -40.0f);
    EXPECT_FLOAT_EQ(p.fade, Draw(16384));
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, 0.004f);
    EXPECT_FLOAT_EQ(p.matrix._12, turn._12);
    EXPECT_EQ(p.halfWidth, 7.0f);  // sizes left as they were
  }
}

// The sign of halfWidth carries the mirroring, so velocity and halfWidth have to change sign
// together at the sides. At the top and bottom only the vertical velocity changes, and the facing
// stays.
TEST_F(WanderingKinds, FishTurnsSidewaysOnlyOnceWhollyOutsideAndAtTheTopOrBottomAtOnce) {
  ZQ_FishConstructor d;  // the whole picture: 0..1000 x 0..500
  d.timeStep = 0.1f;
  const struct {
    const char* what;
    float x, y, vx, vy, halfWidth;
    float newVx, newVy, newHalfWidth;
  } cases[] = {
      {"half out on the left: keeps going", 5, 250, -50, 0, -10, -50, 0, -10},
      {"wholly out on the left: turns, unmirrored", -9, 250, -50, 0, -10, 50, 0, 10},
      {"wholly out on the right: turns, mirrored", 1009, 250, 50, 0, 10, -50, 0, -10},
      {"half out on the right: keeps going", 995, 250, 50, 0, 10, 50, 0, 10},
      {"upper edge over the top: down at once", 500, 5, 20, -30, 10, 20, 30, 10},
      {"lower edge over the bottom: up at once", 500, 496, 20, 30, 10, 20, -30, 10},
  };
  for (const auto& c : cases) {
    Particle p;
    p.position = D3DXVECTOR3(c.x, c.y, 0);
    p.velocity = D3DXVECTOR3(c.vx, c.vy, 0);
    p.halfWidth = c.halfWidth, p.halfHeight = 5;
    // The sprite moves first and is tested afterwards. From x = -9 at -50 for 0.1 s it reaches
    // -14, and its right edge at -4 is outside, so it turns. From x = 5 it reaches 0, its right
    // edge is still at 10, and it swims on.
    d.UpdateParticle(p);
    EXPECT_EQ(p.velocity.x, c.newVx) << c.what;
    EXPECT_EQ(p.velocity.y, c.newVy) << c.what;
    EXPECT_EQ(p.halfWidth, c.newHalfWidth) << c.what;
  }
}

// Two clocks are kept apart here: speed changes go by unscaled time, while the fade goes by time
// scaled with the speed setting.
TEST_F(WanderingKinds, FishChangesSpeedOncePerRealSecondWhileTheGhostPulsesAtItsSpeed) {
  ZQ_GhostConstructor d;
  d.speed.value = 100;  // twice normal
  d.fadeMin = -100.0f, d.fadeMax = 100.0f;  // a pulse that never turns
  Particle p;
  p.position = D3DXVECTOR3(500, 250, 0);
  p.halfWidth = p.halfHeight = 5;
  p.fade = 0.2f, p.fadeSpeed = 0.66f;
  // Each event uses one draw to decide, and an even one ends it there. That is why two events use
  // up just two draws.
  lv::ScriptedRandom r({0, 0, 0, 0});  // even: no new speed
  std::vector<float> events;
  for (int i = 1; i <= 100; ++i) {
    // Steps are 0.03 s, so 0.99 is not yet a second and the first event falls on 1.02. The next
    // comes at 2.04, and a third would need 3.06, past the last step at 3.00.
    d.UpdateSpeed(0.03f * static_cast<float>(i));
    const float before = p.lastEventTime;
    d.UpdateParticle(p);
    if (p.lastEventTime != before) events.push_back(p.lastEventTime);
  }
  ASSERT_EQ(events.size(), 2u);  // in 3 real seconds, 6 scaled
  EXPECT_NEAR(events[0], 1.02f, 1e-4f);
  EXPECT_NEAR(events[1], 2.04f, 1e-4f);
  EXPECT_EQ(r.DrawCount(), 2);
  EXPECT_NEAR(p.fade, 0.2f + 0.66f * 6.0f, 1e-3f);
}

TEST_F(WanderingKinds, FishSpeedChangeKeepsTheFacing) {
  ZQ_FishConstructor d;
  // More than a second after the particle's last event, so this update is due to make a speed
  // change.
  d.lastTime = 5.0f;
  Particle p;
  p.position = D3DXVECTOR3(500, 250, 0);
  p.velocity = D3DXVECTOR3(-30, 10, 7);
  p.halfWidth = -10, p.halfHeight = 5;
  // The vertical speed may change direction, but the horizontal one must not, since halfWidth is
  // left alone and the fish would otherwise swim backwards. The depth speed of 7 is cleared.
  lv::ScriptedRandom r({1, 32767, 0});  // odd; then 80 with the present sign, -50
  d.UpdateParticle(p);
  EXPECT_EQ(p.velocity.x, -80.0f);
  EXPECT_EQ(p.velocity.y, -50.0f);
  EXPECT_EQ(p.velocity.z, 0.0f);
  EXPECT_EQ(p.halfWidth, -10.0f);
  EXPECT_EQ(p.lastEventTime, 5.0f);
}

TEST_F(WanderingKinds, BirdNeverSlowsBelowSeventyPercent) {
  ZQ_BirdConstructor d;  // maxima 80, 50
  const struct {
    float vx, vy;
    int draw;
    float newVy, lowVx, highVx;
  } cases[] = {
      {-10, 20, 0, 35.0f + 20.0f * 0.3f / 0.7f, -56, -56},
      {-10, 20, 32767, 35.0f + 20.0f * 0.3f / 0.7f, -80, -80},
      {30, -20, 16384, -(35.0f + 20.0f * 0.3f / 0.7f), 56, 80},
      {-0.0f, -0.0f, 0, 35.0f, -56, -56},  // -0 counts as positive vertically; copysign keeps -0's sign
      {70, -45, 0, -45, 70, 70},           // fast enough: unchanged
  };
  for (const auto& c : cases) {
    Particle p;
    p.position = D3DXVECTOR3(500, 250, 0);
    p.velocity = D3DXVECTOR3(c.vx, c.vy, 0);
    p.halfWidth = p.halfHeight = 5;
    lv::ScriptedRandom r({c.draw});
    d.UpdateParticle(p);
    EXPECT_NEAR(p.velocity.y, c.newVy, 1e-4f) << c.vx << "," << c.vy;
    EXPECT_GE(p.velocity.x, c.lowVx - 1e-4f) << c.vx << "," << c.vy;
    EXPECT_LE(p.velocity.x, c.highVx + 1e-4f) << c.vx << "," << c.vy;
  }
  // Maxima of 0: the bird stays where it was placed.
  d.maxSpeedX = d.maxSpeedY = 0.0f;
  Particle p;
  d.InitParticle(p);
  // A real time step is needed here, since with none the bird would stay put whatever its
  // velocity.
  d.timeStep = 0.1f;
  const D3DXVECTOR3 start = p.position;
  d.UpdateParticle(p);
  EXPECT_EQ(p.velocity.x, 0.0f);
  EXPECT_EQ(p.velocity.y, 0.0f);
  EXPECT_EQ(p.position, start);
}

TEST_F(WanderingKinds, FogFadesWithoutRebirthAndBouncesOnItsCentre) {
  ZQ_FogConstructor d;  // fade 0.2 .. 1, the whole picture
  d.timeStep = 0.1f;
  Particle p;
  p.halfWidth = p.halfHeight = 50;
  p.position = D3DXVECTOR3(995, 250, 0);  // half outside on the right, centre inside
  p.velocity = D3DXVECTOR3(10, 0, 0);
  p.fade = 0.25f, p.fadeSpeed = -1.0f;
  // The empty script together with the count of 0 shows that reaching the lower fade limit draws
  // no new start.
  lv::ScriptedRandom r({});
  // The fade would fall to 0.25 - 0.1 = 0.15, so it is held at 0.2 and its speed changes sign. The
  // position moves by 10 x 0.1 = 1.
  d.UpdateParticle(p);
  EXPECT_EQ(r.DrawCount(), 0);
  EXPECT_EQ(p.fade, 0.2f);
  EXPECT_EQ(p.fadeSpeed, 1.0f);
  EXPECT_EQ(p.velocity.x, 10.0f);
  EXPECT_FLOAT_EQ(p.position.x, 996.0f);  // not moved elsewhere
  p.position.x = 1000.5f;
  d.UpdateParticle(p);
  EXPECT_EQ(p.velocity.x, -10.0f);  // the centre crossed the right edge
  // One more step would give 1.05, so the upper limit holds it at 1 and turns the pulse downwards.
  p.fade = 0.95f;
  d.UpdateParticle(p);
  EXPECT_EQ(p.fade, 1.0f);
  EXPECT_EQ(p.fadeSpeed, -1.0f);
  // The four centre tests are independent.
  p.position = D3DXVECTOR3(-1, 501, 0);
  p.velocity = D3DXVECTOR3(-5, 5, 0);
  // No time passes, so the centre stays beyond both the left and the bottom edge while the two
  // tests run in one update.
  d.timeStep = 0.0f;
  d.UpdateParticle(p);
  EXPECT_EQ(p.velocity.x, 5.0f);
  EXPECT_EQ(p.velocity.y, -5.0f);
}

// The turn is applied per update and not per second, so it goes on even with a time step of 0.
// Rounding errors of 100000 multiplications would stretch or shrink the axes if their length were
// not kept at 1; the angle itself may drift slightly, hence its wider tolerance.
TEST_F(WanderingKinds, FogAxesStayUnitVectorsWhileTheyTurn) {
  ZQ_FogConstructor d;
  d.timeStep = 0.0f;
  Particle p;
  p.position = D3DXVECTOR3(500, 250, 0);
  D3DXMatrixRotationZ(&p.matrix, 0.004f);
  for (int i = 0; i < 100000; ++i) d.UpdateParticle(p);
  EXPECT_NEAR(D3DXVec3Length(&p.axisX), 1.0f, 1e-5f);
  EXPECT_NEAR(D3DXVec3Length(&p.axisY), 1.0f, 1e-5f);
  EXPECT_NEAR(D3DXVec3Dot(&p.axisX, &p.axisY), 0.0f, 1e-3f);
  // Turned by 400 radians in all.
  EXPECT_NEAR(p.axisX.x, std::cos(400.0f), 2e-2f);
  EXPECT_NEAR(p.axisX.y, std::sin(400.0f), 2e-2f);
}

}  // namespace
