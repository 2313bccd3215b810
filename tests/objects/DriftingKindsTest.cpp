// God rays, sparkles, flows and rain: reading and writing their records, how a sprite
// starts, moves, pulses and wraps or bounces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "ObjectsTestSupport.h"
#include "document/ClassRegistry.h"
#include "document/DocResManager.h"
#include "objects/DriftingKinds.h"
#include "objects/Particle.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteAngles.h"
#include "objects/SpriteArray.h"
#include "support/ObjectWriters.h"

namespace {

using lvobj::SetReference;

// The fractions in these tests resolve against a 1000 x 500 picture, so areaLeft 0.1 becomes x =
// 100 and areaBottom 0.8 becomes y = 400. TearDown sets the reference back to 0 x 0 so that the
// size does not carry over into a later test.
struct DriftingKinds : ::testing::Test {
  void SetUp() override {
    CurrentDocResManager = nullptr;  // pictures of aspect 1
    SetReference(1000, 500);
  }
  void TearDown() override { SetReference(0, 0); }
};

// Turns a scripted integer draw, 0 to 32767, into the fraction 0 to 1. 16384 gives slightly more
// than 0.5, which is why expected values go through this function instead of being written as
// round numbers.
float Draw(int value) { return static_cast<float>(value) / 32767.0f; }

// ---------------------------------------------------------------- reading and writing

lvdoc::StoredSpriteSection Base(int32_t version) {
  // Paired fields get different values, such as left 1 and bottom 4 or fadeMin 0.25 and fadeMax
  // 0.75, so a reader that swaps them fails in ExpectBase. The fractions are exact in binary,
  // which lets the checks use plain equality.
  lvdoc::StoredSpriteSection s;
  s.version = version;
  s.view.left = 1, s.view.right = 2, s.view.top = 3, s.view.bottom = 4;
  s.view.areaLeft = 0.125f, s.view.areaRight = 0.75f, s.view.areaTop = 0.25f, s.view.areaBottom = 0.5f;
  s.view.base.name = u"drift";
  s.count = 12, s.speed = 70, s.size = 24, s.transparency = 40, s.blend = 1, s.color = 0x00336699;
  s.fadeSpeed = 0.5f, s.fadeMin = 0.25f, s.fadeMax = 0.75f, s.scaleMin = 0.5f, s.scaleMax = 1.5f;
  // Version 1 carries its pictures inside the record with a time for each frame, while version 2
  // names a picture by key. ExpectBase checks that the form not stored stays empty after reading.
  if (version == 1) {
    lvdoc::StoredTextureRef ref;
    ref.file.fileName = u"drop.png";
    ref.file.bytes = {1, 2, 3};
    s.frameSources = {ref};
    s.frameTimes = {0.5f};
  } else {
    s.imageKeyName = u"drop", s.imageKeyNumber = 1;
  }
  s.stripFrames = 2, s.stripRate = 4.0f, s.stripEnabled = true;
  return s;
}

// Counterpart of Base: the numbers here must change together with those there.
void ExpectBase(const ZQ_BaseSpriteProp& d, int32_t version) {
  EXPECT_EQ(d.area.left.value, 1);
  EXPECT_EQ(d.area.bottom.value, 4);
  EXPECT_EQ(d.areaLeft, 0.125f);
  EXPECT_EQ(d.areaBottom, 0.5f);
  EXPECT_EQ(d.name, L"drift");
  EXPECT_EQ(d.count.value, 12u);
  EXPECT_EQ(d.speed.value, 70u);
  EXPECT_EQ(d.size.value, 24u);
  EXPECT_EQ(d.transparency.value, 40u);
  EXPECT_EQ(d.blend.value, 1);
  EXPECT_EQ(d.color.value, 0x00336699ul);
  EXPECT_EQ(d.fadeSpeed, 0.5f);
  EXPECT_EQ(d.fadeMin, 0.25f);
  EXPECT_EQ(d.fadeMax, 0.75f);
  EXPECT_EQ(d.scaleMin, 0.5f);
  EXPECT_EQ(d.scaleMax, 1.5f);
  EXPECT_EQ(d.stripFrames, 2u);
  EXPECT_TRUE(d.stripEnabled);
  if (version == 1) {
    // Stops before the index below when the list has the wrong size. An ASSERT leaves just this
    // function, so the calling test goes on.
    ASSERT_EQ(d.frameSources.size(), 1u);
    EXPECT_EQ(d.frameSources[0].fileName, L"drop.png");
    EXPECT_EQ(d.frameTimes, std::vector<float>{0.5f});
    EXPECT_TRUE(d.imageKey.name.empty());
  } else {
    EXPECT_EQ(d.imageKey.name, L"drop");
    EXPECT_TRUE(d.frameSources.empty());
  }
}

lvdoc::StoredFlow Flow(int32_t baseVersion) {
  lvdoc::StoredFlow f;
  f.direction = 33, f.wobbleAmplitude = 4, f.wobbleRate = 5, f.flowSpeed = 77.5f, f.alignToDirection = 1;
  // The sprite section has a version of its own, independent of the flow version that is passed to
  // FlowObject or RainObject.
  f.sprite = Base(baseVersion);
  return f;
}

// The expected alignment is a parameter because a version 1 flow does not store it; the result
// then depends on which class was constructed.
void ExpectFlow(const ZQ_FlowConstructor& f, int align) {
  EXPECT_EQ(f.direction.value, 33u);
  EXPECT_EQ(f.wobbleAmplitude.value, 4u);
  EXPECT_EQ(f.wobbleRate.value, 5u);
  EXPECT_EQ(f.flowSpeed, 77.5f);
  EXPECT_EQ(f.alignToDirection.value, align);
}

template <class X>
X* As(const std::unique_ptr<ZQ_IOF_Item>& item) {
  // Gives null for another class and leaves ownership with the unique_ptr. A derived object also
  // passes as its base, so a rain would be accepted as a flow.
  return dynamic_cast<X*>(item.get());
}

// Six entries times two base versions make twelve reads. Each must end exactly at the last byte,
// since a field read too many or too few would shift whatever follows in a document.
TEST_F(DriftingKinds, EveryClassReadsBothBaseVersionsToTheExactEnd) {
  struct Case {
    const char* what;
    std::function<lvdoc::StoredObject(int32_t base)> entry;
    std::function<void(const std::unique_ptr<ZQ_IOF_Item>&)> check;
  };
  lvdoc::StoredGodRay ray;
  ray.rayAngle = 123;
  const Case cases[] = {
      {"god ray",
       [&](int32_t v) {
         // The lambda changes the shared ray on each call, so the base version is replaced while
         // rayAngle stays 123.
         ray.sprite = Base(v);
         return lvdoc::GodRayObject(ray);
       },
       [](const std::unique_ptr<ZQ_IOF_Item>& item) {
         ASSERT_NE(As<ZQ_GodRayConstructor>(item), nullptr);
         EXPECT_EQ(As<ZQ_GodRayConstructor>(item)->rayAngle.value, 123u);
       }},
      {"sparkle", [](int32_t v) { return lvdoc::SparkleObject(Base(v)); },
       [](const std::unique_ptr<ZQ_IOF_Item>& item) {
         ASSERT_NE(As<ZQ_SparkleConstructor>(item), nullptr);
         // A fresh sparkle starts with viewFlag true, so false can come only from the record.
         EXPECT_FALSE(As<ZQ_SparkleConstructor>(item)->viewFlag);  // the stored flag wins
       }},
      {"flow version 1: no alignment stored", [](int32_t v) { return lvdoc::FlowObject(Flow(v), 1); },
       [](const std::unique_ptr<ZQ_IOF_Item>& item) {
         ASSERT_NE(As<ZQ_FlowConstructor>(item), nullptr);
         // Rain derives from flow, so the cast above would also accept a rain; this line rules
         // that out.
         EXPECT_EQ(As<ZQ_RainConstructor>(item), nullptr);
         ExpectFlow(*As<ZQ_FlowConstructor>(item), 0);
       }},
      {"flow version 2", [](int32_t v) { return lvdoc::FlowObject(Flow(v), 2); },
       [](const std::unique_ptr<ZQ_IOF_Item>& item) {
         ASSERT_NE(As<ZQ_FlowConstructor>(item), nullptr);
         ExpectFlow(*As<ZQ_FlowConstructor>(item), 1);
       }},
      {"rain, inner flow version 1 keeps its alignment",
       [](int32_t v) {
         lvdoc::StoredFlow f = Flow(v);
         // The 0 set here never reaches the bytes. The expected 1 is the rain constructor's
         // default, which reading must leave alone, whereas a plain version 1 flow ends with its
         // own default of 0.
         f.alignToDirection = 0;  // not written
         return lvdoc::RainObject(f, 1, 7);
       },
       [](const std::unique_ptr<ZQ_IOF_Item>& item) {
         ASSERT_NE(As<ZQ_RainConstructor>(item), nullptr);
         ExpectFlow(*As<ZQ_RainConstructor>(item), 1);
       }},
      {"rain, inner flow version 2",
       [](int32_t v) {
         lvdoc::StoredFlow f = Flow(v);
         // Version 2 does store the alignment, so this 0 has to replace the rain's default of 1.
         f.alignToDirection = 0;
         return lvdoc::RainObject(f, 2, 7);
       },
       [](const std::unique_ptr<ZQ_IOF_Item>& item) {
         ASSERT_NE(As<ZQ_RainConstructor>(item), nullptr);
         ExpectFlow(*As<ZQ_RainConstructor>(item), 0);
       }},
  };
  for (const Case& c : cases)
    for (int32_t base : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", base section version " + std::to_string(base));
      // Starts at a value that cannot pass, so the check for 0 also proves that ReadEntry filled
      // it in.
      size_t left = 99;
      std::unique_ptr<ZQ_IOF_Item> item = lvobj::ReadEntry(lvobj::EntryBytes(c.entry(base)), &left);
      EXPECT_EQ(left, 0u);
      c.check(item);
      // A failed ASSERT inside the check lambda returns only from the lambda, so the pointer needs
      // testing again before it is dereferenced.
      ASSERT_NE(dynamic_cast<ZQ_BaseSpriteProp*>(item.get()), nullptr);
      ExpectBase(*dynamic_cast<ZQ_BaseSpriteProp*>(item.get()), base);
    }
}

TEST_F(DriftingKinds, DefaultsOfTheConstructors) {
  ZQ_GodRayConstructor ray;
  EXPECT_EQ(ray.rayAngle.value, 80u);
  ZQ_SparkleConstructor sparkle;
  EXPECT_TRUE(sparkle.viewFlag);
  ZQ_FlowConstructor flow;
  EXPECT_EQ(flow.direction.value, 0u);
  // The scale is the factor between the stored value and the result used for motion: an amplitude
  // of 2 gives 2 x 3 = 6, a rate of 8 gives 8 x 0.25 = 2.
  EXPECT_EQ(flow.wobbleAmplitude.scale, 3.0f);
  EXPECT_EQ(flow.wobbleRate.scale, 0.25f);
  EXPECT_EQ(flow.alignToDirection.value, 0);
  ZQ_RainConstructor rain;
  EXPECT_EQ(rain.direction.value, 270u);
  EXPECT_EQ(rain.flowSpeed, 2000.0f);
  EXPECT_EQ(rain.scaleMin, 0.5f);
  EXPECT_EQ(rain.scaleMax, 1.0f);
  EXPECT_EQ(rain.alignToDirection.value, 1);
  D3DXMATRIX quarter;
  // 4.712389 radians is 270 degrees, the rain's default direction. The comparison is by bytes, so
  // even a zero of the other sign would fail; the constructor has to arrive at the very same
  // matrix.
  D3DXMatrixRotationZ(&quarter, 4.712389f);
  EXPECT_EQ(std::memcmp(&rain.rainRotation, &quarter, sizeof quarter), 0);
}

TEST_F(DriftingKinds, StoredFlowKeepsItsConstructionCacheWhileItsCloneFollowsItsValues) {
  lvdoc::StoredFlow f = Flow(2);
  f.direction = 90, f.flowSpeed = 100.0f, f.wobbleAmplitude = 2, f.wobbleRate = 8;
  std::unique_ptr<ZQ_IOF_Item> item = lvobj::ReadEntry(lvobj::EntryBytes(lvdoc::FlowObject(f)));
  auto* stored = As<ZQ_FlowConstructor>(item);
  ASSERT_NE(stored, nullptr);
  // Reading fills in the values but leaves the derived velocity as construction made it, even
  // though the record says direction 90 at speed 100.
  EXPECT_EQ(stored->flowVelocity.x, 0.0f);
  EXPECT_EQ(stored->flowVelocity.y, 0.0f);
  EXPECT_EQ(stored->wobbleAmplitude.result, 0.0f);  // read without re-evaluating
  std::unique_ptr<ZQ_BaseSpriteProp> clone(stored->Clone());
  auto* copy = dynamic_cast<ZQ_FlowConstructor*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // Clone works the cache out again. Direction 90 means up, and y runs down the picture, so speed
  // 100 becomes (0, -100) with the side vector pointing right.
  EXPECT_NEAR(copy->flowVelocity.x, 0.0f, 1e-3f);
  EXPECT_NEAR(copy->flowVelocity.y, -100.0f, 1e-3f);
  EXPECT_NEAR(copy->flowSide.x, 1.0f, 1e-5f);
  EXPECT_EQ(copy->wobbleAmplitude.result, 6.0f);
  EXPECT_EQ(copy->wobbleRate.result, 2.0f);
  EXPECT_EQ(copy->alignToDirection.value, 1);
  // A later change of direction refreshes the copy's cache through its own binding.
  copy->direction.SetValue(270, nullptr);
  // Turning to 270 reverses the copy. The original's velocity must stay at 0: a binding still tied
  // to the source object would change the wrong one.
  EXPECT_NEAR(copy->flowVelocity.y, 100.0f, 1e-3f);
  EXPECT_NEAR(stored->flowVelocity.y, 0.0f, 1e-6f);
}

TEST_F(DriftingKinds, WriteToGivesTheWritersBytes) {
  lvdoc::StoredGodRay ray;
  ray.rayAngle = 300;
  ray.sprite = Base(2);
  lvdoc::StoredFlow rain = Flow(2);
  // The rain's constructor default is 1, so a 0 that is lost in reading or writing shows up as a
  // difference in the bytes.
  rain.alignToDirection = 0;
  const lvdoc::StoredObject entries[] = {lvdoc::GodRayObject(ray), lvdoc::SparkleObject(Base(2)),
                                         lvdoc::FlowObject(Flow(2)), lvdoc::RainObject(rain)};
  for (const lvdoc::StoredObject& entry : entries) {
    const lvdoc::Bytes bytes = lvobj::EntryBytes(entry);
    std::unique_ptr<ZQ_IOF_Item> item = lvobj::ReadEntry(bytes);
    EXPECT_EQ(lvobj::WrittenBytes(*item), bytes) << std::string(entry.className.begin(), entry.className.end());
  }
}

// Typed bytes of a record: little-endian words, raw bytes, short ASCII strings.
struct Golden {
  lvdoc::Bytes bytes;
  Golden& I(uint32_t v) {
    // Takes the lowest byte first by shifting, so the result does not depend on the byte order of
    // the machine: 0x44FA0000 becomes 00 00 FA 44.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Golden& B(std::initializer_list<uint8_t> raw) {
    bytes.insert(bytes.end(), raw);
    return *this;
  }
  Golden& S(const char* text) {
    // A string is the mark FF FE FF, a length in one byte counting characters, then two bytes per
    // character. "drop" gives FF FE FF 04 64 00 72 00 6F 00 70 00, and an empty string is the mark
    // followed by 00. The single length byte limits this helper to short texts.
    B({0xFF, 0xFE, 0xFF, static_cast<uint8_t>(std::strlen(text))});
    for (; *text; ++text) B({static_cast<uint8_t>(*text), 0x00});
    return *this;
  }
};

TEST_F(DriftingKinds, GoldenBytesOfARainRecord) {
  // The expected bytes are spelled out by hand. A round trip alone would still pass if reader and
  // writer shared the same mistake. Class names and versions nest from the rain inward, each ahead
  // of the fields of its own section.
  Golden g;
  g.S("ZQ_RainConstructor").I(1);
  g.S("ZQ_FlowConstructor").I(2);
  g.I(270).I(2).I(4).I(0x44FA0000).I(1);  // direction, wobble amplitude and rate, speed 2000, aligned
  g.S("ZQ_BaseSpriteProp").I(2);
  g.S("ZQ_ViewObjCtrl").I(1);
  g.I(0).I(1000).I(0).I(500).I(500).I(250);                 // pixel rectangle and centre
  g.I(0).I(0x3F800000).I(0).I(0x3F800000).B({0});          // fractions, flag
  g.S("ZQ_ABObj_Constructor").I(1).S("rain");
  g.I(100).I(50).I(24).I(30).I(0).I(0xFFFFFF);              // count, speed, size, transparency, blend, colour
  // As single-precision floats, 0x3F000000 is 0.5, 0x3E800000 is 0.25 and 0x3F800000 is 1.
  g.I(0x3F000000).I(0x3E800000).I(0x3F800000);              // fade speed, min, max
  g.I(0x3F000000).I(0x3F800000);                            // scale min, max
  g.S("drop").I(1).I(0).S("").I(0).I(0);                    // picture key, no overlay key
  g.I(1).I(0).I(1).I(0).B({0});                             // reserved, strip

  lvdoc::StoredFlow f = lvdoc::RainDefaults();
  f.wobbleAmplitude = 2, f.wobbleRate = 4;
  f.sprite.view.right = 1000, f.sprite.view.bottom = 500, f.sprite.view.centerX = 500, f.sprite.view.centerY = 250;
  f.sprite.view.base.name = u"rain";
  f.sprite.count = 100, f.sprite.size = 24, f.sprite.transparency = 30;
  f.sprite.fadeSpeed = 0.5f, f.sprite.fadeMin = 0.25f;
  f.sprite.imageKeyName = u"drop", f.sprite.imageKeyNumber = 1;
  const lvdoc::Bytes written = lvobj::EntryBytes(lvdoc::RainObject(f));
  // The test writer is held to the hand-made bytes first; below, the real class must read those
  // same bytes to the end and write them back unchanged.
  EXPECT_EQ(written, g.bytes);

  size_t left = 99;
  std::unique_ptr<ZQ_IOF_Item> item = lvobj::ReadEntry(g.bytes, &left);
  EXPECT_EQ(left, 0u);
  ASSERT_NE(As<ZQ_RainConstructor>(item), nullptr);
  EXPECT_EQ(lvobj::WrittenBytes(*item), g.bytes);
}

// ---------------------------------------------------------------- a new sprite

TEST_F(DriftingKinds, InitParticleDrawsInEachKindsOrder) {
  // Area 100..900 x 100..400 of the 1000 x 500 picture.
  auto area = [](ZQ_BaseSpriteProp& d) {
    d.areaLeft = 0.1f, d.areaRight = 0.9f, d.areaTop = 0.2f, d.areaBottom = 0.8f;
    d.size.value = 20;
  };
  {
    ZQ_GodRayConstructor d;
    area(d);
    Particle p;
    // The draws go to x, drift and fade in that order, and the largest draw gives a drift of +10.
    // Swapping two calls inside InitParticle would put the values in the wrong fields.
    lv::ScriptedRandom r({8192, 32767, 16384});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 3);
    EXPECT_FLOAT_EQ(p.position.x, 100.0f + Draw(8192) * 800.0f);
    EXPECT_FLOAT_EQ(p.velocity.x, 10.0f);
    EXPECT_EQ(p.velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(p.position.y, 150.0f);  // half the area's height, from the picture's top
    EXPECT_FLOAT_EQ(p.fade, Draw(16384));
    EXPECT_EQ(p.halfWidth, 10.0f);
    // Only the width follows the size: 20 / 2 = 10 across, but 500 / 2 = 250 down.
    EXPECT_EQ(p.halfHeight, 250.0f);  // as tall as the picture
  }
  {
    ZQ_SparkleConstructor d;
    area(d);
    Particle p;
    // Here both velocities are drawn before the position, with 0 and 32767 giving the ends of the
    // range, -25 and +25. The fade comes last.
    lv::ScriptedRandom r({0, 32767, 16384, 8192, 4096});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 5);
    EXPECT_EQ(p.velocity.x, -25.0f);
    EXPECT_EQ(p.velocity.y, 25.0f);
    EXPECT_FLOAT_EQ(p.position.x, 100.0f + Draw(16384) * 800.0f);
    EXPECT_FLOAT_EQ(p.position.y, 100.0f + Draw(8192) * 300.0f);
    EXPECT_FLOAT_EQ(p.fade, Draw(4096));
  }
  {
    ZQ_FlowConstructor d;
    area(d);
    Particle p;
    // Set beforehand because a flow draws no fade of its own. The alpha must follow from it: 0.75
    // x 255 = 191.25, cut to 191.
    p.fade = 0.75f;
    // The first draw is the wobble, kept in velocity.z from -1 to 1, so 32767 gives 1. Then come x
    // and y, where a draw of 0 is the top of the area.
    lv::ScriptedRandom r({32767, 16384, 0});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 3);
    EXPECT_EQ(p.velocity.z, 1.0f);
    EXPECT_FLOAT_EQ(p.position.x, 100.0f + Draw(16384) * 800.0f);
    EXPECT_EQ(p.position.y, 100.0f);
    EXPECT_EQ(p.fade, 0.75f);  // left as the sprite array set it
    EXPECT_EQ(p.halfWidth, 10.0f);
    EXPECT_EQ(p.color >> 24, 191u);  // coloured with that fade
  }
  {
    ZQ_RainConstructor d;
    area(d);
    Particle p;
    // Rain makes the flow's three draws and then one more for its fade. Draw(8192) x 255 is about
    // 63.75, hence the alpha of 63.
    lv::ScriptedRandom r({0, 16384, 32767, 8192});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 4);
    EXPECT_EQ(p.velocity.z, -1.0f);
    EXPECT_EQ(p.position.y, 400.0f);
    EXPECT_FLOAT_EQ(p.fade, Draw(8192));
    EXPECT_EQ(p.color >> 24, 63u);  // coloured again with the new fade
  }
}

// ---------------------------------------------------------------- angles

TEST(SpriteAngles, DifferencesOfStoredDegrees) {
  // The unsigned angle counts as signed, so 0xFFFFFFA6 is -90 and 360 + 90 = 450 drops a turn to
  // 90. A difference of exactly 360 is kept, and negative ones keep their sign: 180 - 901 = -721
  // gives -1. For 0x80000000 the plain difference would not fit in 32 signed bits, yet the answer
  // must still be 128.
  const struct {
    int32_t base;
    uint32_t angle;
    int32_t out;
  } cases[] = {{180, 80, 100},          {360, 270, 90},   {360, 0, 360},          {360, 360, 0},
               {180, 0, 180},           {360, 450, -90},  {360, 0xFFFFFFA6u, 90}, {360, 400, -40},
               {180, 900, 0},           {180, 901, -1},   {360, 0x80000000u, 128}, {360, 0x7FFFFFFFu, -127}};
  for (const auto& c : cases) EXPECT_EQ(lv::AngleDifference(c.base, c.angle), c.out) << c.base << " - " << c.angle;
}

TEST(SpriteAngles, ShearIsHeldToTheCotangentOfOneDegree) {
  EXPECT_EQ(lv::ShearOfSlant(0.0f), 57.29f);                // 1 / tan 0 is infinite
  EXPECT_EQ(lv::ShearOfSlant(180.0f), 57.29f);              // 1 / tan(pi in single precision) is 1.1e7
  EXPECT_EQ(lv::ShearOfSlant(-180.0f), -57.29f);
  EXPECT_NEAR(lv::ShearOfSlant(1.0f), 57.28996f, 1e-3f);    // not held
  EXPECT_NEAR(lv::ShearOfSlant(179.0f), -57.28996f, 1e-3f);
  EXPECT_NEAR(lv::ShearOfSlant(3.0f), 19.0811f, 1e-3f);
  // NaN fails every ordered comparison, so a limit by itself could let it through into the
  // vertices. Anything not finite gives no shear instead.
  EXPECT_EQ(lv::ShearOfSlant(std::nanf("")), 0.0f);
  EXPECT_EQ(lv::ShearOfSlant(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST_F(DriftingKinds, RayAngleSlantsTheDownAxis) {
  // The expected shear is minus the cotangent of the ray angle: 45 gives -1, 100 gives 0.176327,
  // and 400 the same as 40. At 0, 180 and 360 the cotangent has no finite value, and the shear is
  // held at +57.29.
  const struct {
    unsigned angle;
    float shear;
  } cases[] = {{90, 0.0f},        {270, 0.0f},       {80, -0.176327f},    {100, 0.176327f},
               {45, -1.0f},       {0, 57.29f},       {180, 57.29f},       {360, 57.29f},
               {1, -57.28996f},   {359, 57.28996f},  {400, -1.191754f}};
  for (const auto& c : cases) {
    ZQ_GodRayConstructor d;
    d.size.value = 16;
    d.rayAngle.value = c.angle;
    Particle p;
    p.position = D3DXVECTOR3(500, 250, 0);
    d.ShapeParticle(p);
    EXPECT_NEAR(p.axisY.x, c.shear, 1e-3f) << c.angle;
    EXPECT_EQ(p.axisY.y, 1.0f);
    DX_V::PCT v[4];
    ZQ_SpriteArrayObj::WriteParticleQuad(v, p, 0, 1);
    // The limit on the shear matters here: an infinite axis would spread into the corners of the
    // quad.
    for (const DX_V::PCT& corner : v) EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y)) << c.angle;
  }
}

TEST_F(DriftingKinds, DirectionTurnsTheFlow) {
  // Angles run counter-clockwise as seen, while y grows downward, so 90 moves by -100. 450 repeats
  // 90, and 0xFFFFFFA6, which is -90 as a signed number, repeats 270.
  const struct {
    unsigned direction;
    float x, y;
  } cases[] = {{0, 100, 0},   {90, 0, -100},  {270, 0, 100},
               {360, 100, 0}, {450, 0, -100}, {0xFFFFFFA6u, 0, 100}};
  for (const auto& c : cases) {
    ZQ_FlowConstructor d;
    d.flowSpeed = 100.0f;
    d.alignToDirection.value = 1;
    d.direction.value = c.direction;
    // Assigning to direction.value does not refresh the cached velocity. Cloning does, so the
    // motion has to be tested on the clone.
    std::unique_ptr<ZQ_BaseSpriteProp> clone(d.Clone());
    auto& f = static_cast<ZQ_FlowConstructor&>(*clone);
    EXPECT_NEAR(f.flowVelocity.x, c.x, 1e-3f) << c.direction;
    EXPECT_NEAR(f.flowVelocity.y, c.y, 1e-3f) << c.direction;
    Particle p;
    p.halfWidth = p.halfHeight = 5.0f;
    f.ShapeParticle(p);
    // Aligned: the sprite's x axis points along the motion.
    EXPECT_NEAR(p.axisX.x, c.x / 100.0f, 1e-5f) << c.direction;
    EXPECT_NEAR(p.axisX.y, c.y / 100.0f, 1e-5f) << c.direction;
    DX_V::PCT v[4];
    ZQ_SpriteArrayObj::WriteParticleQuad(v, p, 0, 1);
    for (const DX_V::PCT& corner : v) EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y)) << c.direction;
  }
}

// ---------------------------------------------------------------- fade pulse

// A kind that counts the set-ups its pulse asks for.
class PulseProbe : public ZQ_BaseSpriteProp {
 public:
  ZQ_BaseSpriteProp* Clone() override { return new PulseProbe(*this); }
  // Leaves the fade alone, so the fade seen after a rebirth is the work of FadePulse. The position
  // 42 marks that this override ran.
  void InitParticle(Particle& p) override {
    ++inits;
    p.position.x = 42.0f;
  }
  int inits = 0;
};

TEST_F(DriftingKinds, FadePulseRisesTurnsAtTheTopAndIsRebornBelowTheBottom) {
  PulseProbe d;
  d.fadeMin = 0.25f, d.fadeMax = 1.0f;
  // With fade speed 1, each call moves the fade by 0.25. These steps are exact in binary, so
  // landing on a limit can be told apart from passing it.
  d.timeStep = 0.25f;
  Particle p;
  // Rise.
  p.fade = 0.5f, p.fadeSpeed = 1.0f;
  lv::FadePulse(d, p);
  EXPECT_EQ(p.fade, 0.75f);
  EXPECT_EQ(p.fadeSpeed, 1.0f);
  // Reaching fadeMax exactly does not turn; passing it caps and turns, without rebirth.
  lv::FadePulse(d, p);
  EXPECT_EQ(p.fade, 1.0f);
  EXPECT_EQ(p.fadeSpeed, 1.0f);
  // 1.0 + 0.25 passes the top: the fade is capped at 1 and the speed changes sign.
  lv::FadePulse(d, p);
  EXPECT_EQ(p.fade, 1.0f);
  EXPECT_EQ(p.fadeSpeed, -1.0f);
  EXPECT_EQ(d.inits, 0);
  // Down to fadeMin exactly: strict, so no rebirth yet.
  p.fade = 0.5f;
  lv::FadePulse(d, p);
  EXPECT_EQ(p.fade, 0.25f);
  EXPECT_EQ(d.inits, 0);
  // Below it: set up afresh through the kind's slot, then at fadeMin heading up.
  lv::FadePulse(d, p);
  EXPECT_EQ(d.inits, 1);
  EXPECT_EQ(p.position.x, 42.0f);
  EXPECT_EQ(p.fade, 0.25f);
  EXPECT_EQ(p.fadeSpeed, 1.0f);
  // Speed 0: the fade never moves, even outside the range.
  p.fadeSpeed = 0.0f;
  p.fade = 0.5f;
  for (int i = 0; i < 100; ++i) lv::FadePulse(d, p);
  EXPECT_EQ(p.fade, 0.5f);
  EXPECT_EQ(d.inits, 1);
}

TEST_F(DriftingKinds, RainIsRebornThroughItsOwnSetUp) {
  ZQ_RainConstructor d;
  d.fadeMin = 0.2f;
  d.timeStep = 0.1f;
  Particle p;
  // One step of 0.1 takes the fade from 0.21 to 0.11, below fadeMin, which brings on the rebirth
  // at once.
  p.fade = 0.21f, p.fadeSpeed = -1.0f;
  // Called through the base type, the pulse must still reach the rain's own InitParticle; the
  // flow's version would make three draws, not four.
  ZQ_BaseSpriteProp& kind = d;
  lv::ScriptedRandom r({0, 0, 0, 32767});
  lv::FadePulse(kind, p);
  EXPECT_EQ(r.DrawCount(), 4);  // wobble, x, y, then the rain's own fade
  EXPECT_EQ(p.fade, 0.2f);      // the new fade gives way to fadeMin
  EXPECT_EQ(p.fadeSpeed, 1.0f);
}

TEST_F(DriftingKinds, GodRayPulsesAndChangesDriftEveryQuarterSecond) {
  ZQ_GodRayConstructor d;
  d.timeStep = 0.1f;
  // The last event time starts at 0, so 0.3 is past the quarter second and an event is due. The
  // new drift already counts in this call: 500 + 10 x 0.1 = 501.
  d.clock = 0.3f;
  Particle p;
  p.fade = 0.5f, p.fadeSpeed = 1.0f;
  p.position = D3DXVECTOR3(500, 250, 0);
  lv::ScriptedRandom r({1, 32767});  // odd: a new drift of +10
  d.UpdateParticle(p);
  EXPECT_EQ(r.DrawCount(), 2);
  EXPECT_EQ(p.lastEventTime, 0.3f);
  EXPECT_FLOAT_EQ(p.position.x, 501.0f);
  EXPECT_FLOAT_EQ(p.fade, 0.6f);
  EXPECT_EQ(p.color >> 24, 153u);
  // 0.5 - 0.3 = 0.2, so no event is due and the draw count stays at 2.
  d.clock = 0.5f;  // not more than 0.25 since the last event
  d.UpdateParticle(p);
  EXPECT_EQ(r.DrawCount(), 2);
}

TEST_F(DriftingKinds, SparkleGrowsWithItsBrightness) {
  ZQ_SparkleConstructor d;
  d.size.value = 20;
  // The width grows evenly with the fade, 5 + 5 x 0.5 = 7.5, while the height lags at 6.875. They
  // agree again at both ends, at a quarter and at half of the size.
  const struct {
    float fade, halfWidth, halfHeight;
  } cases[] = {{0.0f, 5.0f, 5.0f}, {0.5f, 7.5f, 6.875f}, {1.0f, 10.0f, 10.0f}};
  for (const auto& c : cases) {
    Particle p;
    p.fade = c.fade;
    d.UpdateParticle(p);
    EXPECT_FLOAT_EQ(p.halfWidth, c.halfWidth) << c.fade;
    EXPECT_FLOAT_EQ(p.halfHeight, c.halfHeight) << c.fade;
  }
}

// ---------------------------------------------------------------- flow edges

TEST_F(DriftingKinds, OpenFlowWrapsOnAllFourSides) {
  ZQ_FlowConstructor d;  // the whole picture, standing still
  // A wrapped sprite gets a new random place along the edge where it comes in; these are the
  // places that a draw of 16384 gives.
  const float across = 1000.0f * Draw(16384), down = 500.0f * Draw(16384);
  const struct {
    const char* what;
    float x, y, newX, newY;
  } cases[] = {
      {"below", 300, 506, across, -4},    // 506 - 500 - 2 x 5
      {"above", 300, -6, across, 504},    // -6 + 500 + 2 x 5
      {"left", -11, 200, 1009, down},     // -11 + 1000 + 2 x 10
      {"right", 1011, 200, -9, down},     // 1011 - 1000 - 2 x 10
      {"at the bottom edge", 300, 505, 300, 505},  // strict: not wholly outside yet
  };
  for (const auto& c : cases) {
    Particle p;
    // Unequal half sizes reveal which one a side uses. The shift is the picture plus the whole
    // sprite, so overshoot is kept: 1011 is 1 past 1010, and -9 is 1 past -10.
    p.halfWidth = 10, p.halfHeight = 5;
    p.position = D3DXVECTOR3(c.x, c.y, 0);
    lv::ScriptedRandom r({16384});
    d.UpdateParticle(p);
    EXPECT_FLOAT_EQ(p.position.x, c.newX) << c.what;
    EXPECT_FLOAT_EQ(p.position.y, c.newY) << c.what;
  }
}

TEST_F(DriftingKinds, BoundedFlowBouncesAndHoldsItsCourseUntilTheWobbleChanges) {
  // Area 50..450 vertically; drifting right at 0 speed, the wobble moving it down at 30.
  ZQ_FlowConstructor stored;
  // An area smaller than the picture in this direction makes the flow bounce at its edges instead
  // of wrapping.
  stored.areaTop = 0.1f, stored.areaBottom = 0.9f;
  // Cloning turns these into results: amplitude 10 x 3 = 30 and rate 4 x 0.25 = 1.
  stored.wobbleAmplitude.value = 10;
  stored.wobbleRate.value = 4;  // a chance of a new wobble every scaled second
  std::unique_ptr<ZQ_BaseSpriteProp> clone(stored.Clone());
  auto& d = static_cast<ZQ_FlowConstructor&>(*clone);
  Particle p;
  p.halfWidth = 5, p.halfHeight = 5;
  p.velocity.z = 1.0f;
  p.position = D3DXVECTOR3(500, 440, 0);
  d.timeStep = 0.5f;
  d.UpdateParticle(p);  // 440 + 15 reaches over the bottom: put 1 inside, reversed
  // 440 + 30 x 0.5 = 455, and the lower edge at 460 is past 450, so the centre goes to 450 - 5 - 1
  // = 444. The drift of -60 is twice the speed, reversed, and turns +30 into -30.
  EXPECT_FLOAT_EQ(p.position.y, 444.0f);
  EXPECT_NEAR(p.drift.y, -60.0f, 1e-4f);
  float last = p.position.y;
  for (int i = 0; i < 5; ++i) {
    // The clock gains 0.05 a pass, 0.25 in all, and stays short of the one second a new wobble
    // needs. Motion still uses the full step of 0.5. If the drift were dropped after the bounce,
    // the sprite would head down again.
    d.clock += d.timeStep * 0.1f;  // no wobble event yet
    d.UpdateParticle(p);
    EXPECT_LT(p.position.y, last) << i;  // heading up
    EXPECT_NE(p.drift.y, 0.0f) << i;
    last = p.position.y;
  }
  // The wobble changes (an odd draw, then w = 0.5): the drift is cleared and it heads down.
  d.clock = 10.0f;
  {
    // The odd draw asks for a change, and 24575 is about three quarters of the range: 2 x 0.75 - 1
    // = 0.5.
    lv::ScriptedRandom r({1, 24575});
    d.UpdateParticle(p);
    EXPECT_EQ(r.DrawCount(), 2);
  }
  EXPECT_NEAR(p.velocity.z, 0.5f, 1e-4f);
  d.UpdateParticle(p);
  EXPECT_EQ(p.drift.y, 0.0f);
  last = p.position.y;
  // With the drift gone, the new wobble moves it down by 0.5 x 30 x 0.5 = 7.5.
  d.UpdateParticle(p);
  EXPECT_GT(p.position.y, last);
}

TEST_F(DriftingKinds, BoundedFlowIsPutOnePixelInsideAtTheLeftEdge) {
  ZQ_FlowConstructor stored;
  stored.areaLeft = 0.1f, stored.areaRight = 0.9f;  // 100..900
  stored.flowSpeed = 100.0f;
  stored.direction.value = 180;  // to the left
  std::unique_ptr<ZQ_BaseSpriteProp> clone(stored.Clone());
  auto& d = static_cast<ZQ_FlowConstructor&>(*clone);
  Particle p;
  p.halfWidth = 10, p.halfHeight = 10;
  // One step takes x from 112 to 102, so the left edge stands at 92, outside 100. The centre is
  // put at 100 + 10 + 1 = 111, and a drift of +200 turns -100 into +100.
  p.position = D3DXVECTOR3(112, 250, 0);
  d.timeStep = 0.1f;
  d.UpdateParticle(p);
  EXPECT_FLOAT_EQ(p.position.x, 111.0f);
  EXPECT_NEAR(p.drift.x, 200.0f, 1e-3f);
  d.UpdateParticle(p);
  EXPECT_NEAR(p.position.x, 121.0f, 1e-3f);  // reversed: to the right at 100
}

TEST_F(DriftingKinds, WobbleRateZeroNeverChangesTheWobble) {
  ZQ_FlowConstructor d;
  d.wobbleAmplitude.SetValue(10, nullptr);
  Particle p;
  p.velocity.z = 0.25f;
  p.position = D3DXVECTOR3(500, 250, 0);
  // So late a clock would make an event due for any ordinary interval, so rate 0 has to be handled
  // as no events at all. The odd draws waiting below would change the wobble if they were taken.
  d.clock = 1e6f;
  lv::ScriptedRandom r({1, 1, 1});
  for (int i = 0; i < 3; ++i) d.UpdateParticle(p);
  EXPECT_EQ(r.DrawCount(), 0);
  EXPECT_EQ(p.velocity.z, 0.25f);
  EXPECT_EQ(p.lastEventTime, 0.0f);
}

TEST_F(DriftingKinds, RainAsConstructedFallsStraightDownUpright) {
  ZQ_RainConstructor stored;
  stored.size.value = 20;
  std::unique_ptr<ZQ_BaseSpriteProp> clone(stored.Clone());
  for (int scaleDraw : {0, 16384, 32767}) {
    Particle p;
    {
      lv::ScriptedRandom r({scaleDraw, 0, 16384, 0, 32767});  // scale; wobble, x, y at the top; fade
      // Init comes first because it takes the scale draw; InitParticle then uses the other four.
      // In the other order the draws would land in the wrong fields.
      Particle::Init(p, *clone);
      clone->InitParticle(p);
    }
    const D3DXVECTOR3 start = p.position;
    ZQ_BaseSpriteProp& d = *clone;
    // With the last time at 0, UpdateSpeed(0.1f) makes a step of 0.1 s. At speed 2000 that is 200
    // pixels times the scale: 100 at scale 0.5 and 200 at scale 1.
    d.lastTime = 0.0f;
    d.UpdateSpeed(0.1f);
    d.UpdateParticle(p);
    const float fell = p.position.y - start.y;
    EXPECT_GE(fell, 100.0f - 1e-3f) << scaleDraw;
    EXPECT_LE(fell, 200.0f + 1e-3f) << scaleDraw;
    EXPECT_NEAR(fell, 200.0f * p.scale, 1e-2f);
    EXPECT_NEAR(p.position.x, start.x, 1e-3f);
    // The sprite stays upright although rain is aligned to its direction. A plain aligned flow at
    // 270 would point its x axis down the picture.
    EXPECT_NEAR(p.axisX.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.axisX.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.axisY.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.axisY.y, 1.0f, 1e-5f);
  }
}

}  // namespace
