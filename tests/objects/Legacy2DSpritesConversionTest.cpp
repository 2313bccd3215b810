// The legacy 2D sprite description: direction and rotation, area pixels, and the shared
// settings it carries into a sprite kind's description.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>

#include "document/DocResManager.h"
#include "objects/DriftingKinds.h"
#include "objects/Legacy2DSpriteRuntime.h"
#include "objects/Legacy2DSprites.h"
#include "objects/ObjectConstructors.h"
#include "objects/SpriteArray.h"
#include "objects/StillKinds.h"
#include "objects/WanderingKinds.h"
#include "render/ReferenceView.h"
#include "render/ScreenQuad.h"

namespace {

// The reference view is one shared object, so a size set here lasts into later tests until it is
// set again. 0 by 0 stands for no layout.
void SetReference(int w, int h) {
  ReferenceView& view = ReferenceView::Instance();
  view.width = w;
  view.height = h;
}

// Adds nothing but Clone, so the tests see just what CopyToSpriteProp writes into the shared
// fields, without any settings of a particular kind.
class Target : public ZQ_BaseSpriteProp {
 public:
  ZQ_BaseSpriteProp* Clone() override { return new Target(*this); }
};

// A picture carried in the document, keyed afresh by every KeyForTextureRef.
TextureRef Embedded(const wchar_t* name) {
  TextureRef r;
  r.fileName = name;
  const uint8_t bytes[] = {1, 2, 3};
  r.SetBytes(bytes, sizeof bytes);
  return r;
}

// Gives each test a fresh resource table and a 1280 by 800 layout. The table is reached through
// the global CurrentDocResManager, so the set counts in a test come from its own conversions
// alone.
class Legacy2DSpritesConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    SetReference(1280, 800);
    table_.reset(new ZQ_DocResManager());
    CurrentDocResManager = table_.get();
  }
  void TearDown() override {
    // The global is cleared before the table goes, so it never points at a deleted one.
    CurrentDocResManager = nullptr;
    table_.reset();
    SetReference(0, 0);
  }
  std::unique_ptr<ZQ_DocResManager> table_;
};

// Degrees run counterclockwise on a screen whose y points down, so (0, 10) is 270. They are cut to
// whole numbers: (3, 4) lies at 306.87 and reads 306. Setting 306 again keeps the length 5 but
// turns the vector to 5 * cos 306 = 2.939 and 4.045. z takes no part.
TEST(Legacy2DSpritesDirection, DegreesAndTurnedVelocity) {
  struct Case {
    float x, y;
    uint32_t degrees;
    float turnedX, turnedY;
  };
  const Case cases[] = {
      {3, 4, 306, 2.939f, 4.045f}, {0, 10, 270, 0, 10},   {0, -10, 90, 0, -10},
      {-10, 0, 180, -10, 0},       {100, -100, 45, 100, -100},
  };
  for (const Case& c : cases) {
    ZQ_2D_Sprites_Constructor d;
    d.parameters.velocity = D3DXVECTOR3(c.x, c.y, 7);
    EXPECT_EQ(d.GetDirectionDegrees(), c.degrees) << c.x << "," << c.y;
    d.SetDirectionDegrees(d.GetDirectionDegrees());
    EXPECT_NEAR(d.parameters.velocity.x, c.turnedX, 2e-3f) << c.x << "," << c.y;
    EXPECT_NEAR(d.parameters.velocity.y, c.turnedY, 2e-3f);
    EXPECT_EQ(d.parameters.velocity.z, 7.0f);
  }
  // To the right: 360 (or 0), and a NaN velocity gives a defined number.
  ZQ_2D_Sprites_Constructor d;
  d.parameters.velocity = D3DXVECTOR3(10, 0, 0);
  // The modulo lets a full turn count as the same direction as zero.
  EXPECT_EQ(d.GetDirectionDegrees() % 360, 0u);
  d.parameters.velocity.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(d.GetDirectionDegrees(), 0u);
}

TEST(Legacy2DSpritesDirection, RotationDegrees) {
  ZQ_2D_Sprites_Constructor d;
  d.parameters.rotation = 0.5f;
  EXPECT_EQ(d.GetRotationDegrees(), -28);
  d.parameters.rotation = -0.5f;
  EXPECT_EQ(d.GetRotationDegrees(), 28);
  d.parameters.rotation = std::numeric_limits<float>::infinity();
  EXPECT_EQ(d.GetRotationDegrees(), 0);
}

// Copying a description is what snaps its area. A third of 1000 is 333.3, so the copy holds 333
// pixels and the fraction 333 / 1000. The top, 0.1234 * 500 = 61.7, gives 61, so pixels are cut
// off and not rounded.
TEST(Legacy2DSpritesArea, PixelsSnapTheFractionsToTheLayout) {
  SetReference(1000, 500);
  ZQ_2D_Sprites_Constructor stored;
  stored.parameters.areaRight = 1.0f / 3.0f;
  stored.parameters.areaTop = 0.1234f;
  ZQ_2D_Sprites_Constructor copy(stored);
  EXPECT_EQ(copy.areaRightPixels.value, 333u);
  EXPECT_EQ(copy.parameters.areaRight, 333.0f / 1000.0f);
  EXPECT_EQ(copy.areaTopPixels.value, 61u);
  EXPECT_EQ(copy.parameters.areaTop, 61.0f / 500.0f);
  EXPECT_EQ(copy.GetAreaRight(), 333u);
  // The stored description keeps its fractions; a NaN fraction reads as 0 pixels.
  EXPECT_EQ(stored.parameters.areaRight, 1.0f / 3.0f);
  stored.parameters.areaLeft = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(stored.GetAreaLeft(), 0u);
  // Without a layout nothing is snapped.
  SetReference(0, 0);
  ZQ_2D_Sprites_Constructor early(stored);
  EXPECT_EQ(early.areaRightPixels.value, 0u);
  EXPECT_EQ(early.parameters.areaRight, 1.0f / 3.0f);
}

TEST_F(Legacy2DSpritesConversion, AlphaBecomesTransparencyAndSpeedTimesFifty) {
  struct AlphaCase {
    float alpha;
    unsigned transparency;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const AlphaCase alphas[] = {{255, 0}, {0, 100}, {127, 50}, {128, 49}, {200, 21},
                              {300, 0}, {-40, 100}, {nan, 0}};
  for (const AlphaCase& c : alphas) {
    ZQ_2D_Sprites_Constructor d;
    d.parameters.alpha = c.alpha;
    Target t;
    // 77 is not among the expected results, so a conversion that left the field alone would fail
    // every case.
    t.transparency.SetValue(77, nullptr);
    d.CopyToSpriteProp(t);
    EXPECT_EQ(t.transparency.value, c.transparency) << c.alpha;
    if (c.transparency == 0) {
      EXPECT_EQ(t.AlphaByte(), 255) << c.alpha;
    }
    if (c.transparency == 100) {
      EXPECT_EQ(t.AlphaByte(), 0) << c.alpha;
    }
  }
  struct SpeedCase {
    float speed;
    unsigned value;
  };
  // The product with 50 is cut off too, so 0.01 gives 0.5 and then 0. NaN also becomes 0.
  const SpeedCase speeds[] = {{1.0f, 50}, {0.5f, 25}, {2.0f, 100}, {0.01f, 0}, {nan, 0}};
  for (const SpeedCase& c : speeds) {
    ZQ_2D_Sprites_Constructor d;
    d.parameters.speed = c.speed;
    Target t;
    d.CopyToSpriteProp(t);
    EXPECT_EQ(t.speed.value, c.value) << c.speed;
  }
}

// Sizes the layout at 1000 by 500, so every fraction has an easy pixel value: 0.1 is 100 across
// and 0.25 is 125 down. The target's fractions are then rebuilt from the pixels, which is why
// areaRight is 333 / 1000 and not a third.
TEST_F(Legacy2DSpritesConversion, SharedSettingsAndArea) {
  SetReference(1000, 500);
  ZQ_2D_Sprites_Constructor d;
  d.name = L"glints";
  d.parameters.count = 12;
  d.parameters.sizeMax = 30;
  d.parameters.blend = -1;
  d.parameters.color = 0x00336699;
  d.parameters.stripRows = 3;
  d.parameters.reservedFloat = 2.5f;
  d.parameters.stripFrames = 4;
  d.parameters.stripRate = 6.0f;
  d.parameters.stripEnabled = 2;  // only exactly 1 is on
  d.parameters.areaLeft = 0.1f, d.parameters.areaRight = 1.0f / 3.0f;
  // 0.9f lies slightly below 0.9. Times 500 it rounds to 450 as a float, but kept in double and
  // cut off it would be 449, so the type used for the product matters.
  d.parameters.areaTop = 0.25f, d.parameters.areaBottom = 0.9f;
  Target t;
  d.CopyToSpriteProp(t);
  EXPECT_EQ(t.name, L"glints");
  EXPECT_EQ(t.count.value, 12u);
  EXPECT_EQ(t.size.value, 30u);
  // The signed -1 ends up as an unsigned 16-bit value.
  EXPECT_EQ(t.blend.value, 0xFFFF);
  // The colour passes through with its bytes in the same order; the legacy runtime is where red
  // and blue are swapped.
  EXPECT_EQ(t.color.value, 0x00336699u);
  // stripRows arrives in reservedCount, and reservedFloat in reservedRate.
  EXPECT_EQ(t.reservedCount, 3u);
  EXPECT_EQ(t.reservedRate, 2.5f);
  EXPECT_EQ(t.stripFrames, 4u);
  EXPECT_EQ(t.stripRate, 6.0f);
  EXPECT_FALSE(t.stripEnabled);
  EXPECT_FALSE(t.viewFlag);
  EXPECT_EQ(t.area.left.value, 100);
  EXPECT_EQ(t.area.right.value, 333);
  EXPECT_EQ(t.area.top.value, 125);
  EXPECT_EQ(t.area.bottom.value, 450);
  EXPECT_EQ(t.areaRight, 333.0f / 1000.0f);
  EXPECT_EQ(t.areaBottom, 450.0f / 500.0f);
  // A negative count is no sprites, not 16383 of them.
  d.parameters.count = -1;
  d.CopyToSpriteProp(t);
  EXPECT_EQ(t.count.value, 0u);
  // Without a layout the target's fractions stay.
  SetReference(0, 0);
  // The snapped fraction would need a division by the layout width, so with width 0 the target
  // keeps its own 0.75 and its pixel value is 0.
  Target early;
  early.areaRight = 0.75f;
  d.CopyToSpriteProp(early);
  EXPECT_EQ(early.areaRight, 0.75f);
  EXPECT_EQ(early.area.right.value, 0);
}

// Limits are scaled from bytes to fractions, 51 / 255 = 0.2 and 255 / 255 = 1, and a speed of 10
// becomes 0.033. With fading off, the target's own limits stay as they were.
TEST_F(Legacy2DSpritesConversion, FadesOnlyWhenEnabledAndViewFlagForLaterKinds) {
  ZQ_2D_Sprites_Constructor d;
  d.parameters.fadeMin = 51, d.parameters.fadeMax = 255, d.parameters.fadeSpeed = 10.0f;
  Target off;
  off.fadeMin = 0.3f, off.fadeMax = 0.6f;
  d.CopyToSpriteProp(off);
  EXPECT_EQ(off.fadeMin, 0.3f);
  EXPECT_EQ(off.fadeMax, 0.6f);
  d.parameters.fadeEnabled = 1;
  Target on;
  d.CopyToSpriteProp(on);
  EXPECT_FLOAT_EQ(on.fadeMin, 0.2f);
  EXPECT_EQ(on.fadeMax, 1.0f);
  EXPECT_FLOAT_EQ(on.fadeSpeed, 0.033f);
  for (int kind : {9, 10, 11, 12, 13}) {
    d.parameters.kind = kind;
    Target t;
    d.CopyToSpriteProp(t);
    // Kinds 9 and 13 are there to check both edges of the range 10 to 12.
    EXPECT_EQ(t.viewFlag, kind >= 10 && kind <= 12) << kind;
  }
}

// With an overlay the two pictures change places: the overlay, 6, becomes the image and the
// picture, 5, the overlay. Frames count only without an overlay; they then replace the single
// picture and turn the strip off, although the record enables it.
TEST_F(Legacy2DSpritesConversion, PicturesOverlaySwapAndFrames) {
  ZQ_2D_Sprites_Constructor d;
  d.imageSource = TextureRef(5, L"pics.dll");
  d.overlaySource = TextureRef(6, L"pics.dll");
  d.frameSources = {TextureRef(7, L"pics.dll"), TextureRef(8, L"pics.dll")};
  d.parameters.stripEnabled = 1;
  Target swapped;
  d.CopyToSpriteProp(swapped);
  EXPECT_EQ(swapped.imageKey.name, L"pics.dll");
  EXPECT_EQ(swapped.imageKey.number, 6);
  EXPECT_EQ(swapped.overlayKey.number, 5);
  EXPECT_TRUE(swapped.stripEnabled);  // the frames play no part

  ZQ_2D_Sprites_Constructor animated(d);
  animated.overlaySource = TextureRef(0, L"pics.dll");  // id 0: no overlay
  animated.parameters.frameTimes = {0.5f, 0.25f};
  Target t;
  animated.CopyToSpriteProp(t);
  // The key is that of the first frame, while the set behind it holds both frames and their times.
  EXPECT_EQ(t.imageKey.number, 7);
  EXPECT_TRUE(t.overlayKey.name.empty());
  EXPECT_FALSE(t.stripEnabled);
  const TextureSet& set = table_->GetTextureSet(t.imageKey);
  EXPECT_EQ(set.textures.size(), 2u);
  EXPECT_EQ(set.frameTimes, std::vector<float>({0.5f, 0.25f}));

  ZQ_2D_Sprites_Constructor plain;
  plain.imageSource = TextureRef(9, L"pics.dll");
  Target single;
  plain.CopyToSpriteProp(single);
  EXPECT_EQ(single.imageKey.number, 9);
  EXPECT_TRUE(single.overlayKey.name.empty());
}

// A conversion writes into a new Target each time, so the keys cannot be remembered there. If
// every activation keyed the embedded picture again, the table would gain a set each time and the
// sets already loaded would go unused.
TEST_F(Legacy2DSpritesConversion, DocumentPicturesKeepTheirFirstKeys) {
  ZQ_2D_Sprites_Constructor d;
  d.imageSource = Embedded(L"");  // bytes without a file name: an empty-named key
  d.overlaySource = TextureRef(3, L"pics.dll");
  Target first;
  d.CopyToSpriteProp(first);
  const size_t sets = table_->TextureSets().size();
  for (int i = 0; i < 10; ++i) {
    Target again;
    d.CopyToSpriteProp(again);
    EXPECT_EQ(again.imageKey, first.imageKey);
    EXPECT_EQ(again.overlayKey, first.overlayKey);
  }
  EXPECT_EQ(table_->TextureSets().size(), sets);
  // Each texture set has one source entry, so both maps must stay the same size.
  EXPECT_EQ(table_->SourceRefs().size(), sets);

  // Another table gets keys of its own.
  ZQ_DocResManager other;
  CurrentDocResManager = &other;
  Target there;
  d.CopyToSpriteProp(there);
  // The overlay swap puts the embedded picture in overlayKey, so this compares the key that is
  // made afresh.
  EXPECT_NE(there.overlayKey, first.overlayKey);
  EXPECT_EQ(other.SourceRefs().count(there.overlayKey), 1u);
  // Put back before other goes out of scope; otherwise the global would point at a destroyed table
  // until TearDown.
  CurrentDocResManager = table_.get();
}

// An empty name does not mean that there is no key. ResolveTextures must leave such a key alone,
// or the picture set by the conversion would be lost.
TEST_F(Legacy2DSpritesConversion, EmptyNamedKeySurvivesResolving) {
  ZQ_2D_Sprites_Constructor d;
  d.imageSource = Embedded(L"");
  Target t;
  d.CopyToSpriteProp(t);
  ASSERT_TRUE(t.imageKey.name.empty());
  const ResourceKey key = t.imageKey;
  t.ResolveTextures();
  EXPECT_EQ(t.imageKey, key);
  // A version-1 set of pictures without file names, activated twice.
  Target stored;
  stored.frameSources = {Embedded(L""), Embedded(L"")};
  stored.frameTimes = {1.0f, 1.0f};
  stored.ResolveTextures();
  const ResourceKey v1 = stored.imageKey;
  EXPECT_EQ(table_->GetTextureSet(v1).textures.size(), 2u);
  // The frame sources are still there at the second call, so only the key kept from the first one
  // stops a new set from being made.
  stored.ResolveTextures();
  EXPECT_EQ(stored.imageKey, v1);
}

// The kind's description that a record converts into, as its runtime object holds it.
ZQ_BaseSpriteProp* Converted(ZQ_ABObj* object) {
  // A null object or a legacy swarm gives nullptr. The result belongs to the object and is valid
  // only while that lives.
  auto* array = dynamic_cast<ZQ_SpriteArrayObj*>(object);
  return array ? array->Description() : nullptr;
}

// Runs every kind through CreateObject, with one number beyond each end. For 0, 1, 10 and 11 the
// fade switch picks the class; for the others it makes no difference. Classes are held as
// type_info pointers, since type_info cannot be copied.
TEST_F(Legacy2DSpritesConversion, KindsMakeTheirDescriptions) {
  // Expected class for fadeEnabled 0 and 1; empty: a legacy swarm.
  struct Case {
    int kind;
    const std::type_info* off;
    const std::type_info* on;
  };
  const Case cases[] = {
      {-1, nullptr, nullptr},
      {0, &typeid(ZQ_FlowConstructor), &typeid(ZQ_RainConstructor)},
      {1, &typeid(ZQ_FishConstructor), &typeid(ZQ_GhostConstructor)},
      {2, &typeid(ZQ_GodRayConstructor), &typeid(ZQ_GodRayConstructor)},
      {3, &typeid(ZQ_GrassConstructor), &typeid(ZQ_GrassConstructor)},
      {4, &typeid(ZQ_LightingConstructor), &typeid(ZQ_LightingConstructor)},
      {5, nullptr, nullptr},
      {6, &typeid(ZQ_FogConstructor), &typeid(ZQ_FogConstructor)},
      {7, &typeid(ZQ_StatObjConstructor), &typeid(ZQ_StatObjConstructor)},
      {8, &typeid(ZQ_FlowerConstructor), &typeid(ZQ_FlowerConstructor)},
      {9, &typeid(ZQ_SparkleConstructor), &typeid(ZQ_SparkleConstructor)},
      {10, &typeid(ZQ_FlowConstructor), &typeid(ZQ_RainConstructor)},
      {11, &typeid(ZQ_FishConstructor), &typeid(ZQ_GhostConstructor)},
      {12, &typeid(ZQ_BirdConstructor), &typeid(ZQ_BirdConstructor)},
      {13, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (int fade : {0, 1}) {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + " fade " + std::to_string(fade));
      ZQ_2D_Sprites_Constructor d;
      d.parameters.kind = c.kind;
      d.parameters.fadeEnabled = fade;
      d.parameters.count = 2;
      d.parameters.velocity = D3DXVECTOR3(30, -40, 0);
      std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
      ASSERT_NE(object, nullptr);
      const std::type_info* expected = fade ? c.on : c.off;
      if (!expected) {
        EXPECT_NE(dynamic_cast<ZQ_2D_Sprites*>(object.get()), nullptr);
        continue;
      }
      ZQ_BaseSpriteProp* kind = Converted(object.get());
      ASSERT_NE(kind, nullptr);
      // The exact class is compared, because a rain description is also a flow description and a
      // dynamic_cast would accept either.
      EXPECT_EQ(typeid(*kind), *expected);
      EXPECT_EQ(kind->count.value, 2u);
      // CopyToSpriteProp raises the flag for 10 to 12 only; after CreateObject kinds 4 and 9 have
      // it as well.
      EXPECT_EQ(kind->viewFlag, (c.kind >= 9 && c.kind <= 12) || c.kind == 4);
      if (auto* fish = dynamic_cast<ZQ_FishConstructor*>(kind)) {
        // Both components carry over with their sign, so the upward speed stays negative.
        EXPECT_EQ(fish->maxSpeedX, 30.0f);
        EXPECT_EQ(fish->maxSpeedY, -40.0f);
      }
    }
  }
}

// The velocity is split into a length, 10, and a direction, 270. Both fade settings go through the
// same checks, as rain is a flow with additions of its own.
TEST_F(Legacy2DSpritesConversion, FlowAndRainTakeDirectionSpeedAndScales) {
  // An untouched rain description to compare with: the record has no alignment or rotation for
  // rain, so its defaults must survive.
  ZQ_RainConstructor rainDefaults;
  for (int fade : {0, 1}) {
    ZQ_2D_Sprites_Constructor d;
    d.parameters.kind = 0;
    d.parameters.fadeEnabled = fade;
    d.parameters.velocity = D3DXVECTOR3(0, 10, 0);  // straight down
    d.parameters.scaleMin = 0.25f;
    d.parameters.wobbleAmplitude = 6.0f;
    d.parameters.wobbleRate = 0.5f;
    std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
    auto* flow = dynamic_cast<ZQ_FlowConstructor*>(Converted(object.get()));
    ASSERT_NE(flow, nullptr) << fade;
    EXPECT_EQ(flow->flowSpeed, 10.0f);
    EXPECT_EQ(flow->direction.value, 270u);
    EXPECT_EQ(flow->scaleMin, 0.25f);
    EXPECT_EQ(flow->scaleMax, 1.0f);
    EXPECT_FLOAT_EQ(flow->wobbleAmplitude.result, 6.0f);
    EXPECT_FLOAT_EQ(flow->wobbleRate.result, 0.5f);
    // The runtime copy's velocity follows the direction: downwards.
    EXPECT_NEAR(flow->flowVelocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(flow->flowVelocity.y, 10.0f, 1e-3f);
    if (fade) {
      EXPECT_EQ(flow->alignToDirection.value, rainDefaults.alignToDirection.value);
      EXPECT_TRUE(static_cast<ZQ_RainConstructor*>(flow)->rainRotation == rainDefaults.rainRotation);
    }
  }
}

// A still picture does not move, so the velocity's x and y serve as its centre, cut towards zero:
// 80.6 gives 80 and -3.2 gives -3. The turn is brought into 0 to 359: 0.5 is -28 and so 332, and
// -20 is 1145 and so 1145 - 3 * 360 = 65. A mirror value of -1 becomes a flip of 1.
TEST_F(Legacy2DSpritesConversion, StillPicturesTakeCentreTurnAndFlips) {
  struct Case {
    float rotation;
    unsigned degrees;
  };
  for (const Case& c : {Case{0.5f, 332}, Case{-0.5f, 28}, Case{0.0f, 0}, Case{-20.0f, 65}}) {
    for (int kind : {7, 8}) {
      ZQ_2D_Sprites_Constructor d;
      d.parameters.kind = kind;
      d.parameters.rotation = c.rotation;
      d.parameters.velocity = D3DXVECTOR3(80.6f, -3.2f, 0);
      d.parameters.placedFlag = 1;
      d.parameters.mirrorX = -1;
      std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
      auto* still = dynamic_cast<ZQ_StatObjConstructor*>(Converted(object.get()));
      ASSERT_NE(still, nullptr);
      EXPECT_EQ(still->rotation.value, c.degrees) << c.rotation;
      EXPECT_EQ(still->placement.centerX.value, 80);
      EXPECT_EQ(still->placement.centerY.value, -3);
      EXPECT_EQ(still->flipHorizontal.value, 1);
      EXPECT_EQ(still->flipVertical.value, 0);
      // placedFlag is what marks the runtime object as static.
      EXPECT_EQ(static_cast<ZQ_SpriteArrayObj*>(object.get())->isStatic, 1);
    }
  }
}

// The same promise as for repeated conversions, here through the whole of CreateObject, where the
// runtime object holds a description of its own.
TEST_F(Legacy2DSpritesConversion, RepeatedActivationsKeepTheTableSize) {
  ZQ_2D_Sprites_Constructor d;
  d.parameters.kind = 9;
  d.parameters.count = 4;
  d.imageSource = Embedded(L"sparkle.png");
  d.overlaySource = TextureRef(2, L"pics.dll");
  // Kept alive to the end, because kind points into it and is compared in every round.
  std::unique_ptr<ZQ_ABObj> first(d.CreateObject());
  const ZQ_BaseSpriteProp* kind = Converted(first.get());
  ASSERT_NE(kind, nullptr);
  const size_t sets = table_->TextureSets().size();
  for (int i = 0; i < 10; ++i) {
    std::unique_ptr<ZQ_ABObj> again(d.CreateObject());
    EXPECT_EQ(Converted(again.get())->overlayKey, kind->overlayKey);
    EXPECT_EQ(Converted(again.get())->imageKey, kind->imageKey);
  }
  EXPECT_EQ(table_->TextureSets().size(), sets);
}

TEST_F(Legacy2DSpritesConversion, KindFiveBecomesALegacySwarm) {
  for (int kind : {5, 13, -1}) {
    ZQ_2D_Sprites_Constructor d;
    d.parameters.kind = kind;
    d.parameters.count = 3;
    std::unique_ptr<ZQ_ABObj> object(d.CreateObject());
    auto* swarm = dynamic_cast<ZQ_2D_Sprites*>(object.get());
    ASSERT_NE(swarm, nullptr) << kind;
    // The swarm must hold a copy: d is a local and object is destroyed after it, at the end of
    // each round.
    EXPECT_NE(swarm->ownedDescription.get(), &d);
    EXPECT_EQ(swarm->description, swarm->ownedDescription.get());
    EXPECT_EQ(swarm->sprites.size(), 3u);
  }
}

}  // namespace
