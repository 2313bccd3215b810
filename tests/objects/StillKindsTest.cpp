// Lightning, grass, still pictures and flowers; and the records of the eight wandering and
// still kinds read, written and turned into sprite arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "document/DocResManager.h"
#include "objects/Particle.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteArray.h"
#include "objects/StillKinds.h"
#include "objects/WanderingKinds.h"
#include "render/ScreenQuad.h"
#include "support/ObjectWriters.h"

namespace {

using lvobj::SetReference;

// Checks the eight kinds along two paths: stored bytes go through ReadEntry into a constructor
// object and back out through WrittenBytes, and constructor objects then set up and update a
// Particle whose fields are compared with worked numbers. The reference size and stage rectangle
// are state shared by the whole program, so the fixture sets them before each test and clears them
// afterwards; its 1000 x 500 reference lies one to one on the stage. Random draws are scripted
// where their values or their number matter. Within a test the order counts: set the description's
// fields, then InitParticle, then set the clock before each UpdateParticle.
struct StillKinds : ::testing::Test {
  void SetUp() override {
    CurrentDocResManager = nullptr;
    SetReference(1000, 500, 0, 0, 1000, 500);
  }
  void TearDown() override { SetReference(0, 0); }
};

// Turns a scripted draw into the fraction expected of it, on a scale where 32767 is exactly 1. For
// example, 16384 gives about 0.500015, slightly over a half, so expected values go through this
// instead of using 0.5.
float Draw(int value) { return static_cast<float>(value) / 32767.0f; }

// ---------------------------------------------------------------- records

lvdoc::StoredSpriteSection Base(int32_t version) {
  // The fields set here are the ones ExpectBase compares, so the two must change together. The
  // fractions (0.125, 0.5, 0.75) are exact in binary, which lets the float checks use plain
  // equality after a trip through the bytes.
  lvdoc::StoredSpriteSection s;
  s.version = version;
  s.view.left = 1, s.view.right = 2, s.view.top = 3, s.view.bottom = 4;
  s.view.areaLeft = 0.125f, s.view.areaBottom = 0.5f;
  s.view.base.name = u"still";
  s.count = 9, s.size = 48, s.transparency = 20, s.color = 0x00224466;
  s.fadeSpeed = 0.75f, s.scaleMin = 0.5f;
  // Version 1 carries the picture itself as a file name with its bytes, while the later layout
  // names it by a key. ExpectBase branches on the same number.
  if (version == 1) {
    lvdoc::StoredTextureRef ref;
    ref.file.fileName = u"boat.png";
    ref.file.bytes = {9, 8};
    s.frameSources = {ref};
  } else {
    s.imageKeyName = u"boat", s.imageKeyNumber = 1;
  }
  return s;
}

void ExpectBase(const ZQ_BaseSpriteProp& d, int32_t version) {
  EXPECT_EQ(d.area.left.value, 1);
  EXPECT_EQ(d.area.bottom.value, 4);
  EXPECT_EQ(d.areaLeft, 0.125f);
  EXPECT_EQ(d.areaBottom, 0.5f);
  EXPECT_EQ(d.name, L"still");
  EXPECT_EQ(d.count.value, 9u);
  EXPECT_EQ(d.size.value, 48u);
  EXPECT_EQ(d.transparency.value, 20u);
  EXPECT_EQ(d.color.value, 0x00224466ul);
  EXPECT_EQ(d.fadeSpeed, 0.75f);
  EXPECT_EQ(d.scaleMin, 0.5f);
  if (version == 1) {
    // Guards the index on the next line. A failed ASSERT leaves only this helper, so the calling
    // test carries on.
    ASSERT_EQ(d.frameSources.size(), 1u);
    EXPECT_EQ(d.frameSources[0].fileName, L"boat.png");
  } else {
    EXPECT_EQ(d.imageKey.name, L"boat");
  }
}

lvdoc::StoredWanderer Wanderer(int32_t base) {
  lvdoc::StoredWanderer w;
  // Both values are exact in binary and differ from each other, so swapped axes would fail
  // ExpectSpeeds.
  w.maxSpeedX = 12.5f, w.maxSpeedY = 7.25f;
  w.sprite = Base(base);
  return w;
}

lvdoc::StoredStill Still(int32_t base) {
  lvdoc::StoredStill s;
  // The six numbers are all different, so a reader that took them in the wrong order would be
  // caught. They need not form a box around the centre, because reading stores them as they are.
  s.left = 10, s.right = 20, s.top = 30, s.bottom = 40, s.centerX = 400, s.centerY = 300;
  s.rotation = 33, s.flipVertical = 1, s.flipHorizontal = 0;
  s.sprite = Base(base);
  return s;
}

template <class X>
X* As(const std::unique_ptr<ZQ_IOF_Item>& item) {
  // The item keeps ownership and the result is a borrowed pointer. It is null when the item is
  // empty or of another class, which the checks use both to confirm a class and to rule one out.
  return dynamic_cast<X*>(item.get());
}

// Takes the fish type, and ghosts and birds are passed in as well, so it relies on both deriving
// from it.
void ExpectSpeeds(const ZQ_FishConstructor* f) {
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->maxSpeedX, 12.5f);
  EXPECT_EQ(f->maxSpeedY, 7.25f);
}

// Flowers also pass through here as the still picture they derive from, so one set of checks
// covers the shared part of both records.
void ExpectStill(const ZQ_StatObjConstructor* s) {
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->placement.left.value, 10);
  EXPECT_EQ(s->placement.bottom.value, 40);
  EXPECT_EQ(s->placement.centerX.value, 400);
  EXPECT_EQ(s->placement.centerY.value, 300);
  EXPECT_EQ(s->rotation.value, 33u);
  EXPECT_EQ(s->flipVertical.value, 1);
  EXPECT_EQ(s->flipHorizontal.value, 0);
}

TEST_F(StillKinds, EveryClassReadsBothBaseVersionsToTheExactEnd) {
  using Item = std::unique_ptr<ZQ_IOF_Item>;
  // The entry is built from a base section version, so one row serves both layouts, and the check
  // then looks at what is special to the kind.
  struct Case {
    const char* what;
    std::function<lvdoc::StoredObject(int32_t base)> entry;
    std::function<void(const Item&)> check;
  };
  const Case cases[] = {
      {"fish", [](int32_t v) { return lvdoc::FishObject(Wanderer(v)); },
       [](const Item& item) {
         ExpectSpeeds(As<ZQ_FishConstructor>(item));
         // Ghosts and birds would pass the speed check too, since they convert to a fish. These
         // two lines prove that the record produced a plain fish.
         EXPECT_EQ(As<ZQ_GhostConstructor>(item), nullptr);
         EXPECT_EQ(As<ZQ_BirdConstructor>(item), nullptr);
       }},
      {"ghost, nested header ignored", [](int32_t v) { return lvdoc::GhostObject(Wanderer(v), 1, u"other", 9); },
       [](const Item& item) {
         ASSERT_NE(As<ZQ_GhostConstructor>(item), nullptr);
         ExpectSpeeds(As<ZQ_GhostConstructor>(item));
       }},
      {"bird, nested header ignored", [](int32_t v) { return lvdoc::BirdObject(Wanderer(v), 3, u"", -1); },
       [](const Item& item) {
         ASSERT_NE(As<ZQ_BirdConstructor>(item), nullptr);
         ExpectSpeeds(As<ZQ_BirdConstructor>(item));
       }},
      {"fog", [](int32_t v) { return lvdoc::FogObject(Wanderer(v)); },
       [](const Item& item) {
         ASSERT_NE(As<ZQ_FogConstructor>(item), nullptr);
         EXPECT_EQ(As<ZQ_FogConstructor>(item)->maxSpeedX, 12.5f);
         EXPECT_EQ(As<ZQ_FogConstructor>(item)->maxSpeedY, 7.25f);
       }},
      {"lighting", [](int32_t v) { return lvdoc::LightingObject(Base(v)); },
       [](const Item& item) {
         ASSERT_NE(As<ZQ_LightingConstructor>(item), nullptr);
         // A new lighting constructor starts with blend 1, so finding 0 here shows that reading
         // replaced the default.
         EXPECT_EQ(As<ZQ_LightingConstructor>(item)->blend.value, 0);  // the stored blend
       }},
      {"grass", [](int32_t v) { return lvdoc::GrassObject(4.5f, Base(v)); },
       [](const Item& item) {
         ASSERT_NE(As<ZQ_GrassConstructor>(item), nullptr);
         EXPECT_EQ(As<ZQ_GrassConstructor>(item)->sway, 4.5f);
       }},
      {"still picture", [](int32_t v) { return lvdoc::StatObjObject(Still(v)); },
       [](const Item& item) {
         ExpectStill(As<ZQ_StatObjConstructor>(item));
         // A flower would satisfy ExpectStill as well, so the exact kind has to be ruled out
         // separately.
         EXPECT_EQ(As<ZQ_FlowerConstructor>(item), nullptr);
       }},
      {"flower: sway first, nested header ignored",
       [](int32_t v) { return lvdoc::FlowerObject(2.75f, Still(v), 1, u"ZQ_Whatever", 0); },
       [](const Item& item) {
         ASSERT_NE(As<ZQ_FlowerConstructor>(item), nullptr);
         EXPECT_EQ(As<ZQ_FlowerConstructor>(item)->sway, 2.75f);
         ExpectStill(As<ZQ_FlowerConstructor>(item));
       }},
  };
  for (const Case& c : cases)
    for (int32_t base : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", base section version " + std::to_string(base));
      // Starts at a value that is not 0, so a read that failed to report the remaining bytes could
      // not pass the next check by accident.
      size_t left = 99;
      Item item = lvobj::ReadEntry(lvobj::EntryBytes(c.entry(base)), &left);
      EXPECT_EQ(left, 0u);
      c.check(item);
      // Needed before the dereference below. An ASSERT that fails inside the check returns only
      // from that lambda, so a null item would still arrive here.
      ASSERT_NE(dynamic_cast<ZQ_BaseSpriteProp*>(item.get()), nullptr);
      ExpectBase(*dynamic_cast<ZQ_BaseSpriteProp*>(item.get()), base);
    }
}

TEST_F(StillKinds, DefaultsOfTheConstructors) {
  ZQ_LightingConstructor lighting;
  EXPECT_EQ(lighting.blend.value, 1);
  EXPECT_TRUE(lighting.viewFlag);
  ZQ_GrassConstructor grass;
  EXPECT_EQ(grass.sway, 3.0f);
  // Odd sizes show the rounding: 1001 / 2 and 601 / 2 give 500 and 300. The call has to come
  // before the still picture is constructed, because the default centre is taken from the
  // reference at that moment.
  SetReference(1001, 601);
  ZQ_StatObjConstructor still;
  EXPECT_EQ(still.placement.centerX.value, 500);
  EXPECT_EQ(still.placement.centerY.value, 300);
  EXPECT_EQ(still.rotation.value, 0u);
  ZQ_FlowerConstructor flower;
  EXPECT_EQ(flower.sway, 1.5f);
}

TEST_F(StillKinds, WriteToGivesTheWritersBytes) {
  // Only base version 2 is used, as that is the version written back, and the nested headers keep
  // their defaults because reading ignores them and could not give odd ones back.
  const lvdoc::StoredObject entries[] = {
      lvdoc::FishObject(Wanderer(2)),         lvdoc::GhostObject(Wanderer(2)),       lvdoc::BirdObject(Wanderer(2)),
      lvdoc::FogObject(Wanderer(2)),          lvdoc::LightingObject(Base(2)),        lvdoc::GrassObject(4.5f, Base(2)),
      lvdoc::StatObjObject(Still(2)),         lvdoc::FlowerObject(2.75f, Still(2)),
  };
  for (const lvdoc::StoredObject& entry : entries) {
    const lvdoc::Bytes bytes = lvobj::EntryBytes(entry);
    std::unique_ptr<ZQ_IOF_Item> item = lvobj::ReadEntry(bytes);
    // The class name is narrowed one unit at a time for the failure message, which is enough for
    // ASCII names.
    EXPECT_EQ(lvobj::WrittenBytes(*item), bytes) << std::string(entry.className.begin(), entry.className.end());
  }
}

// Typed bytes of a record: little-endian words, raw bytes, short ASCII strings.
struct Golden {
  lvdoc::Bytes bytes;
  Golden& I(uint32_t v) {
    // Shifts the low byte out first, so 0x40300000 is appended as 00 00 30 40 whatever the byte
    // order of the machine.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Golden& B(std::initializer_list<uint8_t> raw) {
    bytes.insert(bytes.end(), raw);
    return *this;
  }
  Golden& S(const char* text) {
    // A three-byte mark, then the length in characters in a single byte, then two bytes per
    // character. "rose" becomes FF FE FF 04 72 00 6F 00 73 00 65 00. The text must be ASCII and
    // short enough for its length to fit that one byte.
    B({0xFF, 0xFE, 0xFF, static_cast<uint8_t>(std::strlen(text))});
    for (; *text; ++text) B({static_cast<uint8_t>(*text), 0x00});
    return *this;
  }
};

TEST_F(StillKinds, GoldenBytesOfAFlowerRecord) {
  // Spelled out by hand so that the test's writer and the program's reader are both held to fixed
  // bytes; a mistake they shared would cancel out in a plain round trip. Each section opens with
  // its class name and version, and the flower's own value comes before the still picture section
  // nested in it.
  Golden g;
  g.S("ZQ_FlowerConstructor").I(1);
  g.I(0x40300000);  // sway 2.75
  g.S("ZQ_StatObjConstructor").I(1);
  // In order left, right, top, bottom, centre x, centre y: a 100 x 50 box about (400, 300).
  g.I(350).I(450).I(275).I(325).I(400).I(300);  // placement
  g.I(90).I(0).I(1);                            // rotation, flip vertical, flip horizontal
  g.S("ZQ_BaseSpriteProp").I(2);
  g.S("ZQ_ViewObjCtrl").I(1);
  g.I(0).I(1000).I(0).I(500).I(500).I(250);
  // 0x3F800000 is 1.0f. The last value takes one byte, not a four-byte word, and everything after
  // it would shift if it were written with I.
  g.I(0).I(0x3F800000).I(0).I(0x3F800000).B({0});
  g.S("ZQ_ABObj_Constructor").I(1).S("rose");
  g.I(1).I(50).I(100).I(0).I(0).I(0xFFFFFF);            // count, speed, size, transparency, blend, colour
  g.I(0).I(0).I(0x3F800000).I(0x3F800000).I(0x3F800000);  // fade speed, min, max; scale min, max
  g.S("rose").I(1).I(0).S("").I(0).I(0);                  // picture key, no overlay key
  g.I(1).I(0).I(1).I(0).B({0});                           // reserved, strip

  // Fields not set here keep the writer's defaults, which the golden bytes spell out too, such as
  // count 1 and speed 50. Changing a default therefore breaks this test.
  lvdoc::StoredStill s;
  s.left = 350, s.right = 450, s.top = 275, s.bottom = 325, s.centerX = 400, s.centerY = 300;
  s.rotation = 90, s.flipHorizontal = 1;
  s.sprite.view.right = 1000, s.sprite.view.bottom = 500, s.sprite.view.centerX = 500, s.sprite.view.centerY = 250;
  s.sprite.view.base.name = u"rose";
  s.sprite.size = 100;
  s.sprite.imageKeyName = u"rose", s.sprite.imageKeyNumber = 1;
  EXPECT_EQ(lvobj::EntryBytes(lvdoc::FlowerObject(2.75f, s)), g.bytes);

  size_t left = 99;
  std::unique_ptr<ZQ_IOF_Item> item = lvobj::ReadEntry(g.bytes, &left);
  EXPECT_EQ(left, 0u);
  ASSERT_NE(As<ZQ_FlowerConstructor>(item), nullptr);
  EXPECT_EQ(lvobj::WrittenBytes(*item), g.bytes);
}

TEST_F(StillKinds, EachKindMakesASpriteArrayOnACloneAndOnlyStillPicturesAreStatic) {
  struct Case {
    const char* what;
    std::function<ZQ_BaseSpriteProp*()> make;
    int32_t isStatic;
  };
  const Case cases[] = {
      {"fish", [] { return new ZQ_FishConstructor; }, 0},
      {"ghost", [] { return new ZQ_GhostConstructor; }, 0},
      {"bird", [] { return new ZQ_BirdConstructor; }, 0},
      {"fog", [] { return new ZQ_FogConstructor; }, 0},
      {"lighting", [] { return new ZQ_LightingConstructor; }, 0},
      {"grass", [] { return new ZQ_GrassConstructor; }, 0},
      {"still picture", [] { return new ZQ_StatObjConstructor; }, 1},
      {"flower", [] { return new ZQ_FlowerConstructor; }, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ZQ_BaseSpriteProp> d(c.make());
    // Declared after the description, so it is destroyed first.
    std::unique_ptr<ZQ_ABObj> object(d->CreateObject());
    auto* sprites = dynamic_cast<ZQ_SpriteArrayObj*>(object.get());
    ASSERT_NE(sprites, nullptr) << c.what;
    // The object must hold its own copy: here the description is still owned by d, and sharing it
    // would tie the object to the lifetime of d.
    EXPECT_NE(sprites->description, d.get()) << c.what;
    // typeid on a dereferenced polymorphic pointer gives the run-time class, so a clone cut down
    // to a base class would fail.
    EXPECT_EQ(typeid(*sprites->Description()), typeid(*d)) << c.what;
    EXPECT_EQ(sprites->isStatic, c.isStatic) << c.what;
  }
}

// ---------------------------------------------------------------- lightning

TEST_F(StillKinds, LightningSetUpDrawsPlaceTiltAndMirror) {
  ZQ_LightingConstructor d;
  // A size of 100 gives a half size of 50, so in the 1000 x 500 reference x can run from 50 to 950
  // and y from 50 to 450.
  d.size.value = 100;
  Particle p;
  // Set to full so that the zero checked at the end must come from InitParticle.
  p.fade = 1.0f;
  // The script is not passed on: while it exists the code under test draws from it. In order, the
  // draws set x (0, the low end), y (32767, the high end), the tilt (32767, the largest) and the
  // mirror (odd means mirrored).
  lv::ScriptedRandom r({0, 32767, 32767, 1});
  d.InitParticle(p);
  EXPECT_EQ(r.DrawCount(), 4);
  EXPECT_EQ(p.position.x, 50.0f);  // inside by its half size
  EXPECT_EQ(p.position.y, 450.0f);
  // Tilted by +22.5 degrees and mirrored.
  EXPECT_NEAR(p.axisX.x, -std::cos(0.3926991f), 1e-5f);
  EXPECT_NEAR(p.axisX.y, -std::sin(0.3926991f), 1e-5f);
  EXPECT_NEAR(p.axisY.x, -std::sin(0.3926991f), 1e-5f);
  EXPECT_NEAR(p.axisY.y, std::cos(0.3926991f), 1e-5f);
  EXPECT_EQ(p.fade, 0.0f);
}

TEST_F(StillKinds, LightningFlashesAfterASecondDiesAwayAndFlaresAgainAfterAPause) {
  ZQ_LightingConstructor d;
  d.size.value = 40;
  Particle p;
  // Runs before any script exists, so the place and tilt are left to chance and are not checked in
  // this test.
  d.InitParticle(p);
  d.UpdateColor(p);
  EXPECT_EQ(p.color >> 24, 0u);  // dark at first
  lv::ScriptedRandom r({1, 1, 1, 1, 1, 1, 1, 1, 1});
  // Fading uses this step while the waits compare the clock, so the uneven clock values below do
  // not matter to the fade: each fading update loses 6 x 0.1 = 0.6, taking 1.0 to 0.4.
  d.timeStep = 0.1f;
  // The wait must be strictly more than one second, so exactly 1.0 is still dark and costs no
  // draw.
  for (float clock : {0.5f, 0.9f, 1.0f}) {
    d.clock = clock;
    d.UpdateParticle(p);
    EXPECT_EQ(p.fade, 0.0f) << clock;
  }
  EXPECT_EQ(r.DrawCount(), 0);
  d.clock = 1.01f;
  d.UpdateParticle(p);  // odd: a new place and tilt (four draws), then the flash
  // One draw decides whether to flash and four more set the new place, tilt and mirror.
  EXPECT_EQ(r.DrawCount(), 5);
  EXPECT_EQ(p.fade, 1.0f);
  EXPECT_EQ(p.color >> 24, 255u);
  d.clock = 1.11f;
  d.UpdateParticle(p);  // 6 per scaled second; too soon to flare
  EXPECT_NEAR(p.fade, 0.4f, 1e-5f);
  EXPECT_EQ(r.DrawCount(), 5);
  d.clock = 1.17f;
  d.UpdateParticle(p);  // more than 0.15 since the flash: odd, flares again in place
  EXPECT_EQ(p.fade, 1.0f);
  // Only the deciding draw was added. A flare during a flash skips the four placing draws, which
  // is what keeps it in the same place.
  EXPECT_EQ(r.DrawCount(), 6);
  // An even draw lets it die; below 0 it goes dark and the second counts from then.
  lv::ScriptedRandom even({0, 0, 0});
  // This script takes over from r, so its count starts at 0. At 1.4 the last flash is 0.23 old, so
  // a draw is made; it is even and the fade drops to 0.4.
  d.clock = 1.4f;
  d.UpdateParticle(p);
  EXPECT_NEAR(p.fade, 0.4f, 1e-5f);
  d.clock = 1.6f;
  d.UpdateParticle(p);
  // 0.4 - 0.6 would be -0.2, and the fade is held at 0. The time of going dark replaces the time
  // of the flash, so at 2.5 only 0.9 has passed and the third scripted value stays unused.
  EXPECT_EQ(p.fade, 0.0f);
  EXPECT_EQ(p.lastEventTime, 1.6f);
  d.clock = 2.5f;
  d.UpdateParticle(p);  // dark for less than a second: no draw
  EXPECT_EQ(even.DrawCount(), 2);
  EXPECT_EQ(p.fade, 0.0f);
}

// ---------------------------------------------------------------- grass and flowers

TEST_F(StillKinds, GrassStandsOnTheBottomEdgeAndSwaysAboutItsFoot) {
  ZQ_GrassConstructor d;
  // The edges fall at 0.1 x 1000 = 100 and 0.9 x 1000 = 900, which is where the 100 + draw x 800
  // below comes from, and the bottom is 0.8 x 500 = 400.
  d.areaLeft = 0.1f, d.areaRight = 0.9f, d.areaBottom = 0.8f;  // bottom edge at 400
  Particle p;
  p.halfHeight = 30, p.halfWidth = 5;
  // The draws are the place along the edge, the phase of the sway and the mirror.
  lv::ScriptedRandom r({16384, 32767, 1});
  d.InitParticle(p);
  EXPECT_EQ(r.DrawCount(), 3);
  const float anchor = 100.0f + Draw(16384) * 800.0f;
  EXPECT_FLOAT_EQ(p.position.x, anchor);
  // The centre stands half a height above the edge: 400 - 30.
  EXPECT_EQ(p.position.y, 370.0f);
  // Grass keeps its own state in the velocity vector: z holds the x of the foot and y holds the
  // phase, here pi / 2 for the largest draw. Treating velocity as motion for this kind would lose
  // both.
  EXPECT_EQ(p.velocity.z, anchor);
  EXPECT_FLOAT_EQ(p.velocity.y, 1.5707964f);
  EXPECT_EQ(p.axisX.x, -1.0f);  // mirrored on an odd draw
  float widest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    d.clock = 0.05f * static_cast<float>(i);
    d.UpdateParticle(p);
    widest = std::max(widest, std::fabs(p.axisY.x));
    // The middle of the bottom edge stays at (anchor, 400).
    EXPECT_NEAR(p.position.x + p.halfHeight * p.axisY.x, anchor, 1e-3f);
    EXPECT_NEAR(p.position.y + p.halfHeight * p.axisY.y, 400.0f, 1e-4f);
  }
  EXPECT_LE(widest, 0.05242f);  // tan 3 degrees
  // The lower bound proves that the blade really moves; a grass that stood still would pass every
  // other check in the loop.
  EXPECT_GT(widest, 0.04f);
}

TEST_F(StillKinds, SwayingStaysFiniteForAnySway) {
  // These are degrees whose tangent is huge or flips sign, together with values that are not
  // finite at all, as a stored record could hold any float.
  const float sways[] = {90.0f, 180.0f, -90.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  for (bool noWidth : {false, true}) {
    // With a reference width of 0, any scaling by that width would be a division by zero.
    SetReference(noWidth ? 0 : 1000, 500, 0, 0, 1000, 500);
    for (float sway : sways) {
      ZQ_GrassConstructor grass;
      grass.sway = sway;
      ZQ_FlowerConstructor flower;
      flower.sway = sway;
      flower.size.value = 50;
      // The casts give both list elements one type, without which the loop's initializer list
      // could not be deduced.
      for (ZQ_BaseSpriteProp* d : {static_cast<ZQ_BaseSpriteProp*>(&grass), static_cast<ZQ_BaseSpriteProp*>(&flower)}) {
        Particle p;
        p.halfWidth = p.halfHeight = 25;
        d->InitParticle(p);
        for (int i = 0; i < 40; ++i) {
          d->clock = 0.1f * static_cast<float>(i);
          d->UpdateParticle(p);
          DX_V::PCT v[4];
          // Checks the corners instead of the particle, so both the sway and the conversion to the
          // screen are covered.
          ZQ_SpriteArrayObj::WriteParticleQuad(v, p, 0, 1);
          for (const DX_V::PCT& corner : v)
            ASSERT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y)) << sway << (noWidth ? " without width" : "");
        }
      }
    }
  }
}

TEST_F(StillKinds, FlowerSwaysAboutItsBottomMiddleInItsTurnedFrameAndAllInStep) {
  ZQ_FlowerConstructor d;
  d.size.value = 100;
  d.sway = 3.0f;
  d.rotation.value = 30;
  d.placement.centerX.value = 400, d.placement.centerY.value = 300;
  Particle a, b;
  // The size is the longer side, so an aspect of 2 with size 100 leaves a width of 50 and a half
  // height of 50.
  a.aspect = b.aspect = 2.0f;  // 50 x 100
  d.InitParticle(a);
  d.InitParticle(b);
  // Must be taken before the first update. The foot is the centre plus half a height along the
  // down axis, which the rotation has already turned by 30 degrees.
  const D3DXVECTOR3 bottom = a.position + a.axisY * a.halfHeight;  // before any sway
  float widest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    d.clock = 0.07f * static_cast<float>(i);
    d.UpdateParticle(a);
    d.UpdateParticle(b);
    const D3DXVECTOR3 now = a.position + a.axisY * a.halfHeight;
    EXPECT_NEAR(now.x, bottom.x, 1e-3f) << i;
    EXPECT_NEAR(now.y, bottom.y, 1e-3f) << i;
    // Both particles agree exactly because the flower's sway follows the clock alone, unlike
    // grass, which draws a phase for each blade.
    EXPECT_EQ(a.axisY, b.axisY) << i;
    EXPECT_EQ(a.position, b.position) << i;
    // The sway in the flower's own frame: the down axis less its rotated upright part.
    widest = std::max(widest, std::fabs(D3DXVec3Dot(&a.axisY, &a.axisX)));
  }
  EXPECT_LE(widest, 0.05242f);  // tan 3 degrees
  EXPECT_GT(widest, 0.03f);
}

// ---------------------------------------------------------------- still pictures

struct StillCase {
  const char* what;
  unsigned rotation;
  int flipHorizontal;
  int left, right, top, bottom;
  // Signed: a mirrored picture has a negative half width, while its box keeps left below right.
  float halfWidth;
};

TEST_F(StillKinds, StillPictureWritesItsBoundingBoxIntoThePlacement) {
  const StillCase cases[] = {
      {"upright", 0, 0, 350, 450, 275, 325, 50},
      {"a quarter turn", 90, 0, 375, 425, 250, 350, 50},
      {"mirrored", 0, 1, 350, 450, 275, 325, -50},
  };
  for (const StillCase& c : cases) {
    ZQ_StatObjConstructor d;
    // With an aspect of 0.5 this gives 100 x 50, so upright the box is 400 -/+ 50 by 300 -/+ 25. A
    // quarter turn swaps the halves: 375 to 425 and 250 to 350.
    d.size.value = 100;
    d.rotation.value = c.rotation;
    d.flipHorizontal.value = c.flipHorizontal;
    d.placement.centerX.value = 400, d.placement.centerY.value = 300;
    Particle p;
    p.aspect = 0.5f;  // a 100 x 50 picture
    // An empty script, present only to count: a draw made by InitParticle would show up as a count
    // above 0.
    lv::ScriptedRandom r({});
    d.InitParticle(p);
    EXPECT_EQ(r.DrawCount(), 0) << c.what;  // a still picture draws nothing
    EXPECT_EQ(p.position.x, 400.0f) << c.what;
    EXPECT_EQ(p.halfWidth, c.halfWidth) << c.what;
    EXPECT_EQ(p.halfHeight, 25.0f) << c.what;
    // InitParticle writes these back into the description, not into the particle, so the placement
    // is up to date only after it has run.
    EXPECT_EQ(d.placement.left.value, c.left) << c.what;
    EXPECT_EQ(d.placement.right.value, c.right) << c.what;
    EXPECT_EQ(d.placement.top.value, c.top) << c.what;
    EXPECT_EQ(d.placement.bottom.value, c.bottom) << c.what;
    if (c.rotation == 90) {
      // Counter-clockwise on the screen: the picture's x axis points up.
      EXPECT_NEAR(p.axisX.x, 0.0f, 1e-6f);
      // Screen y grows downward, so -1 means up.
      EXPECT_NEAR(p.axisX.y, -1.0f, 1e-6f);
    }
  }
}

TEST_F(StillKinds, StillPictureScreenQuadAndHitTestFollowThePlacement) {
  SetReference(1000, 500, 100, 0, 1100, 1000);  // stage 1000 x 1000 from x 100
  ZQ_StatObjConstructor d;
  d.size.value = 100;
  d.placement.centerX.value = 400, d.placement.centerY.value = 300;
  Particle p;
  p.aspect = 0.5f;
  // Comes before GetScreenQuad and HitTest because it fills in the placement box they work from.
  d.InitParticle(p);
  ScreenQuad q;
  d.GetScreenQuad(q);
  // Corner 0 is the lower left and corner 3 the upper right, so y falls from 650 to 550 between
  // them.
  EXPECT_FLOAT_EQ(q.corners[0].x, 450.0f);  // 100 + 350 / 1000 x 1000
  EXPECT_FLOAT_EQ(q.corners[0].y, 650.0f);  // 325 / 500 x 1000
  EXPECT_FLOAT_EQ(q.corners[3].x, 550.0f);
  EXPECT_FLOAT_EQ(q.corners[3].y, 550.0f);
  EXPECT_EQ(q.corners[3].u, 1.0f);
  // Points are in stage pixels, not reference units: the centre (400, 300) maps to 100 + 400 = 500
  // and 300 / 500 x 1000 = 600. The second point lies past the right edge at 550.
  EXPECT_TRUE(d.HitTest(500, 600));
  EXPECT_FALSE(d.HitTest(560, 600));
  // Without a reference size the fractions are 0: a finite quad at the stage's corner.
  SetReference(0, 0, 100, 0, 1100, 1000);
  // The placement is unchanged since InitParticle, so the new result shows that the reference is
  // read on each call.
  d.GetScreenQuad(q);
  for (const auto& corner : q.corners) {
    EXPECT_EQ(corner.x, 100.0f);
    EXPECT_EQ(corner.y, 0.0f);
  }
}

}  // namespace
