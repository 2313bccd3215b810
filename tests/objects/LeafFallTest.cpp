// Motion of the 3D-in-2D copies: drift, wrap, wobble and tumbling, with scripted draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/ResourceManager.h"
#include "objects/Array3DIn2D.h"
#include "objects/LeafFall.h"
#include "objects/SceneRandom.h"
#include "render/ReferenceView.h"

namespace {

constexpr int kW = 800, kH = 600;

class LeafFallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReferenceView::Instance().width = kW;
    ReferenceView::Instance().height = kH;
    D3DXMatrixIdentity(&OrthoCamera::Instance().imageToScreen);
    AnimationTime = 0.0f;
  }
  void TearDown() override {
    ReferenceView::Instance().width = 0;
    ReferenceView::Instance().height = 0;
    AnimationTime = 0.0f;
  }
  // Runs the controller for clock time t.
  void StepTo(ZQ_AnimationBase& anim, float t) {
    AnimationTime = t;
    anim.Animate(frame);
  }
  ZQ_Frame frame;
};

float Draw(int d) { return static_cast<float>(d) / 32767.0f; }

TEST_F(LeafFallTest, DirectionAndSideAtTheQuarterTurns) {
  struct Case {
    unsigned degrees;
    float dx, dy, sx, sy;
  };
  // y runs down the picture: 90 drifts up, 270 down; side is a quarter turn counter-clockwise.
  const Case cases[] = {{0, 1, 0, 0, -1}, {90, 0, -1, -1, 0}, {180, -1, 0, 0, 1}, {270, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    StreamAnimParams p;
    p.SetDirection(c.degrees);
    EXPECT_EQ(p.directionDegrees, c.degrees);
    EXPECT_NEAR(p.direction.x, c.dx, 1e-6f);
    EXPECT_NEAR(p.direction.y, c.dy, 1e-6f);
    EXPECT_NEAR(p.side.x, c.sx, 1e-6f);
    EXPECT_NEAR(p.side.y, c.sy, 1e-6f);
    EXPECT_EQ(p.direction.z, 0.0f);
    EXPECT_EQ(p.side.w, 0.0f);
  }
  // The constructor's direction is that of 0.
  StreamAnimParams fresh;
  EXPECT_EQ(fresh.directionDegrees, 0u);
  EXPECT_NEAR(fresh.side.y, -1.0f, 1e-6f);
}

TEST_F(LeafFallTest, ConstructionDrawsSixteenInOrder) {
  StreamAnimParams p;
  // x, y, wobble, speed factor; turns 1-3 (odd: negative, then the rate); turns 4-5 (odd
  // keeps the turn, odd is negative, then the rate).
  lv::ScriptedRandom r({32767, 16384, 0, 32767, 1, 32767, 2, 0, 3, 16384, 5, 4, 32767, 6, 7, 32767});
  ZQ_LeafFallAnim a(&p);
  EXPECT_EQ(r.DrawCount(), 16);
  EXPECT_EQ(a.X(), 800.0f);
  EXPECT_FLOAT_EQ(a.Y(), Draw(16384) * kH);
  EXPECT_EQ(a.translation._43, 0.0f);
  EXPECT_EQ(a.wobble, -1.0f);
  EXPECT_FLOAT_EQ(a.speedFactor, 0.13f);
  EXPECT_EQ(a.params, &p);
  EXPECT_EQ(a.time, 0.0f);
  EXPECT_EQ(a.lastTime, 0.0f);
  EXPECT_EQ(a.timeStep, 0.0f);
  EXPECT_EQ(a.lastWobbleChange, 0.0f);
  const float rates[5] = {-10.0f, 7.0f, -(Draw(16384) * 3 + 7), 7.0f, 0.0f};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(a.turns[i].rate, rates[i]);
    EXPECT_EQ(a.turns[i].angle, a.turns[i].rate);
  }
}

TEST_F(LeafFallTest, FallsStraightDownAtItsSpeed) {
  // 2500 x speed factor pixels per second at speed 50: 175 to 325.
  struct Case {
    int draw;
    float perSecond;
  };
  for (const Case& c : {Case{0, 175.0f}, Case{32767, 325.0f}, Case{16384, 2500.0f * (Draw(16384) * 0.06f + 0.07f)}}) {
    SCOPED_TRACE(c.perSecond);
    StreamAnimParams p;
    p.SetDirection(270);
    p.copySize = 64;
    lv::ScriptedRandom r({16384, 0, 30000, c.draw});
    ZQ_SreamAnim a(&p);
    const float x0 = a.X(), y0 = a.Y();
    for (int i = 1; i <= 10; ++i) StepTo(a, 0.1f * i);
    EXPECT_NEAR(a.Y() - y0, c.perSecond, 0.01f);
    EXPECT_NEAR(a.X(), x0, 1e-3f);
    EXPECT_EQ(r.DrawCount(), 4);
  }
}

TEST_F(LeafFallTest, CopiesComeBackOnTheFarSide) {
  struct Case {
    const char* what;
    unsigned degrees;
    float x, y;          // where the copy stands before the update
    float wantX, wantY;  // NAN: the scripted draw over the picture's width or height
  };
  const float hs = 32.0f;
  const Case cases[] = {
      {"falling below the bottom", 270, 100, kH + hs + 0.5f, NAN, -hs},
      {"rising above the top", 90, 100, -hs - 0.5f, NAN, kH + hs},
      {"drifting right re-enters at the left", 0, kW + hs + 0.5f, 100, -hs, NAN},
      {"drifting left re-enters at the right", 180, -hs - 0.5f, 100, kW + hs, NAN},
      // Down and right past the bottom-right corner: the vertical test comes first.
      {"bottom-right corner goes to the top", 315, kW + hs + 0.5f, kH + hs + 0.5f, NAN, -hs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamAnimParams p;
    p.SetDirection(c.degrees);
    p.copySize = 64;
    lv::ScriptedRandom r({0, 0, 16384, 0, 8192});
    ZQ_SreamAnim a(&p);
    a.translation._41 = c.x;
    a.translation._42 = c.y;
    StepTo(a, 0.1f);
    EXPECT_EQ(r.DrawCount(), 5);
    EXPECT_FLOAT_EQ(a.X(), std::isnan(c.wantX) ? Draw(8192) * kW : c.wantX);
    EXPECT_FLOAT_EQ(a.Y(), std::isnan(c.wantY) ? Draw(8192) * kH : c.wantY);
  }
}

TEST_F(LeafFallTest, FirstUpdateStepsAtMostAFifthOfASecond) {
  StreamAnimParams p;
  lv::ScriptedRandom r({0, 0, 16384, 0});
  ZQ_SreamAnim a(&p);
  StepTo(a, 5.0f);
  EXPECT_EQ(a.timeStep, 0.2f);
  EXPECT_EQ(a.lastTime, 5.0f);
  StepTo(a, 5.05f);
  EXPECT_NEAR(a.timeStep, 0.05f, 1e-6f);
  StepTo(a, 4.0f);  // the step is the distance either way
  EXPECT_EQ(a.timeStep, 0.2f);
}

TEST_F(LeafFallTest, WobbleChangesOnlyWhenItsTimeHasCome) {
  // Speed 50, rate 10: a change may come once more than 2 s have passed.
  StreamAnimParams p;
  p.speed = 50;
  p.wobbleRate = 10;
  lv::ScriptedRandom r({0, 0, 16384, 0, /*odd: change*/ 1, 32767, /*even: keep*/ 2});
  ZQ_SreamAnim a(&p);
  const float w0 = a.wobble;
  StepTo(a, 1.9f);
  EXPECT_EQ(r.DrawCount(), 4);
  EXPECT_EQ(a.lastWobbleChange, 0.0f);
  StepTo(a, 2.1f);
  EXPECT_EQ(r.DrawCount(), 6);
  EXPECT_EQ(a.lastWobbleChange, 2.1f);
  EXPECT_EQ(a.wobble, 1.0f);
  EXPECT_NE(a.wobble, w0);
  StepTo(a, 4.0f);  // only 1.9 s since the change
  EXPECT_EQ(r.DrawCount(), 6);
  StepTo(a, 4.2f);  // an even draw: the time is taken, the wobble stays
  EXPECT_EQ(r.DrawCount(), 7);
  EXPECT_EQ(a.lastWobbleChange, 4.2f);
  EXPECT_EQ(a.wobble, 1.0f);

  // Rate 0: never, however long it runs.
  p.wobbleRate = 0;
  for (float t : {10.0f, 100.0f, 1000.0f, 5000.0f}) StepTo(a, t);
  EXPECT_EQ(r.DrawCount(), 7);
  EXPECT_EQ(a.lastWobbleChange, 4.2f);
}

TEST_F(LeafFallTest, WobbleSwaysAlongTheSide) {
  // Falling (270) with wobble 1 and amplitude 10: the drift leans 0.2 of the way to +x.
  StreamAnimParams p;
  p.SetDirection(270);
  p.wobbleAmplitude = 10;
  lv::ScriptedRandom r({16384, 16384, 32767, 0});
  ZQ_SreamAnim a(&p);
  const float x0 = a.X(), y0 = a.Y();
  StepTo(a, 0.1f);
  EXPECT_NEAR(a.Y() - y0, 17.5f, 1e-3f);
  EXPECT_NEAR(a.X() - x0, 0.2f * 17.5f, 1e-3f);
}

// A leaf whose turns 4 and 5 stay zero; turns 1-3 at +rate1, +7, +7.
std::unique_ptr<ZQ_LeafFallAnim> StillSwingLeaf(const StreamAnimParams& p, int rate1Draw = 0) {
  lv::ScriptedRandom r({16384, 16384, 16384, 0, 0, rate1Draw, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return std::unique_ptr<ZQ_LeafFallAnim>(new ZQ_LeafFallAnim(&p));
}

TEST_F(LeafFallTest, MeshCentreSitsFiftyOutAtTheCopyPositionScaledToItsSize) {
  StreamAnimParams p;
  p.copySize = 64;
  std::unique_ptr<ZQ_LeafFallAnim> a = StillSwingLeaf(p);
  frame.radius = 2.0f;
  frame.centre = D3DXVECTOR3(3.0f, -1.0f, 5.0f);
  D3DXMatrixTranslation(&frame.rest, -3.0f, 1.0f, -5.0f);
  StepTo(*a, 0.1f);
  EXPECT_EQ(lv::LeafScale(64, 2.0f), 16.0f);
  D3DXVECTOR3 centre(3.0f, -1.0f, 5.0f), out;
  D3DXVec3TransformCoord(&out, &centre, &frame.local);
  EXPECT_NEAR(out.x, a->X(), 1e-3f);
  EXPECT_NEAR(out.y, a->Y(), 1e-3f);
  EXPECT_NEAR(out.z, 50.0f, 1e-3f);
  // Rotations keep lengths: one mesh unit becomes 16 pixels.
  const D3DXVECTOR3 offsets[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const D3DXVECTOR3& d : offsets) {
    D3DXVECTOR3 moved = centre + d, at;
    D3DXVec3TransformCoord(&at, &moved, &frame.local);
    const D3DXVECTOR3 span = at - out;
    EXPECT_NEAR(D3DXVec3Length(&span), 16.0f, 1e-3f);
  }
}

TEST_F(LeafFallTest, SpinRateHundredTurnsARateOfTenFourHundredDegreesPerSecond) {
  StreamAnimParams p;
  p.spinRate = 100;
  std::unique_ptr<ZQ_LeafFallAnim> a = StillSwingLeaf(p, 32767);
  ASSERT_EQ(a->turns[0].rate, 10.0f);
  StepTo(*a, 0.1f);
  EXPECT_NEAR(a->turns[0].angle, 10.0f + 40.0f, 1e-4f);
  EXPECT_NEAR(a->turns[1].angle, 7.0f + 28.0f, 1e-4f);
  // Turns 4 and 5 follow the wobble amplitude, here 0.
  EXPECT_EQ(a->turns[3].angle, 0.0f);
  p.spinRate = 0;
  StepTo(*a, 0.2f);
  EXPECT_NEAR(a->turns[0].angle, 50.0f, 1e-4f);
}

TEST_F(LeafFallTest, AnglesDropWholeTurns) {
  StreamAnimParams p;
  std::unique_ptr<ZQ_LeafFallAnim> a = StillSwingLeaf(p, 32767);
  a->turns[0].angle = 359.0f;
  a->turns[1].angle = -359.0f;
  a->turns[1].rate = -10.0f;
  StepTo(*a, 0.1f);
  EXPECT_NEAR(a->turns[0].angle, 39.0f, 1e-4f);
  EXPECT_NEAR(a->turns[1].angle, -39.0f, 1e-4f);
  // A night of frames: the angle stays within one turn and keeps moving by its step.
  double t = 0.1;
  for (int i = 0; i < 30000; ++i) StepTo(*a, static_cast<float>(t += 0.15));
  EXPECT_LT(std::fabs(a->turns[0].angle), 360.0f);
  const float before = a->turns[0].angle;
  StepTo(*a, static_cast<float>(t + 0.15));
  EXPECT_NEAR(lv::WrapDegrees(a->turns[0].angle - before + 360.0f), 60.0f, 0.5f);
}

TEST_F(LeafFallTest, ZeroRadiusScalesToNothingWithFiniteMatrices) {
  for (float radius : {0.0f, -1.0f, NAN}) {
    SCOPED_TRACE(radius);
    StreamAnimParams p;
    p.copySize = 64;
    std::unique_ptr<ZQ_LeafFallAnim> a = StillSwingLeaf(p);
    frame.radius = radius;
    StepTo(*a, 0.1f);
    EXPECT_EQ(lv::LeafScale(64, radius), 0.0f);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(frame.local.m[i / 4][i % 4])) << i;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(frame.local.m[i][j], 0.0f);
    EXPECT_NEAR(frame.local._41, a->X(), 1e-3f);
  }
}

// Runtime objects without a cache: no mesh, no texture, but the copies and their motion.
class ArrayObjectTest : public LeafFallTest {
 protected:
  void SetUp() override {
    LeafFallTest::SetUp();
    saved_ = CurrentResourceManager;
    CurrentResourceManager = nullptr;
  }
  void TearDown() override {
    CurrentResourceManager = saved_;
    LeafFallTest::TearDown();
  }
  ResourceManager* saved_ = nullptr;
};

TEST_F(ArrayObjectTest, SixteenDrawsPerCopyAndEachCopyCentresTheMesh) {
  ZQ_3D_in_2D_array_Constructor d;
  d.copyCount = 3;
  d.motion.copySize = 10;
  lv::ScriptedRandom r({});
  std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
  auto* array = static_cast<ZQ_3D_in_2D_array*>(object.get());
  EXPECT_EQ(r.DrawCount(), 48);
  ASSERT_EQ(array->copies.size(), 3u);
  ASSERT_EQ(array->mesh.children.size(), 3u);
  EXPECT_NE(array->Description(), &d);
  EXPECT_EQ(array->description, array->Description());
  EXPECT_EQ(array->Description()->liveObject, array);
  EXPECT_EQ(d.liveObject, nullptr);
  EXPECT_EQ(array->mesh.triangleCount, 0u);
  EXPECT_EQ(array->mesh.vertexBuffer, nullptr);
  EXPECT_EQ(array->mesh.primitiveType, D3DPT_TRIANGLELIST);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(array->mesh.children[i], array->copies[i].get());
    EXPECT_EQ(array->Copy(i).params, &array->Description()->motion);
  }
  // The copies move; with no mesh their scale is 0 and every matrix stays finite.
  array->Update(0.1f);
  EXPECT_EQ(AnimationTime, 0.1f);
  for (size_t i = 0; i < 3; ++i) {
    // 50 out along z and swung by turns 4 and 5 (random here).
    EXPECT_NEAR(array->copies[i]->local._41, array->Copy(i).X(), 50.0f);
    EXPECT_EQ(array->copies[i]->local._11, 0.0f);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(array->copies[i]->world.m[k / 4][k % 4]));
  }
}

TEST_F(ArrayObjectTest, CopyCountIsCappedAtOneQuadChunk) {
  ZQ_3D_in_2D_array_Constructor d;
  d.copyCount = 0xFFFFFFFFu;
  std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
  auto* array = static_cast<ZQ_3D_in_2D_array*>(object.get());
  EXPECT_EQ(array->copies.size(), 16383u);
  EXPECT_EQ(array->mesh.children.size(), 16383u);
  EXPECT_EQ(array->Description()->copyCount, 0xFFFFFFFFu);  // the stored value stays

  // Fewer copies are taken from the front.
  ZQ_Frame* last = array->copies.back().get();
  array->SetCopyCount(2);
  ASSERT_EQ(array->copies.size(), 2u);
  EXPECT_EQ(array->mesh.children.size(), 2u);
  EXPECT_EQ(array->copies[1].get(), last);
  EXPECT_EQ(array->mesh.children[1], last);
}

TEST_F(ArrayObjectTest, NoCopiesForACountOfZero) {
  ZQ_3D_in_2D_array_Constructor d;
  lv::ScriptedRandom r({});
  std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
  EXPECT_TRUE(static_cast<ZQ_3D_in_2D_array*>(object.get())->copies.empty());
  EXPECT_EQ(r.DrawCount(), 0);
}

}  // namespace
