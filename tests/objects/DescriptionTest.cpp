/*
 * Checks how a sprite description is read, copied and used. Most reading tests fill a stored
 * section, write it to bytes, read it back through ReadSprite and compare the result with
 * ExpectCommonFields. Reading keeps the stored pixel rectangle and the current alpha, while Clone
 * derives both anew from the fractions, the transparency and the reference size. That size is
 * global state: tests set it with SetReference before they build a description, because the
 * default area is taken from it, and the fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/ArchiveStream.h"
#include "document/ClassRegistry.h"
#include "document/DocResManager.h"
#include "objects/ABObj.h"
#include "objects/ObjectConstructors.h"
#include "objects/Particle.h"
#include "objects/SceneRandom.h"
#include "render/ReferenceView.h"
#include "render/ScreenQuad.h"
#include "ObjectsTestSupport.h"
#include "support/ObjectWriters.h"

namespace {

using lvobj::SetReference;

class TestSprite : public ZQ_BaseSpriteProp {
 public:
  // The implicit copy constructor runs the one of the base, which derives area and alpha again.
  // The caller owns the returned object.
  ZQ_BaseSpriteProp* Clone() override { return new TestSprite(*this); }
};

struct ReferenceReset : ::testing::Test {
  // Runs even after a failed ASSERT, so a reference size cannot leak into the next test.
  void TearDown() override { SetReference(0, 0); }
};

using DescriptionTest = ReferenceReset;

// Reads one section from memory. The number of unread bytes goes to left, which shows whether the
// reader consumed exactly what the writer produced; if reading throws, left keeps its old value.
void ReadSprite(const lvdoc::Bytes& bytes, ZQ_BaseSpriteProp& d, size_t* left = nullptr) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ResourceStream stream(&buffer);
  d.ReadSection(stream);
  if (left) *left = buffer.Remaining();
}

// The pixel edges 10 to 20 cannot come from the fractions 0.5 to 0.75 at the reference sizes used
// here: 1280 wide would give 640 to 960. This tells stored values from derived ones. Neighbouring
// fields differ, so a swapped read order shows up.
lvdoc::StoredSpriteSection ContradictorySection(int32_t version) {
  lvdoc::StoredSpriteSection s;
  s.version = version;
  s.view.left = 10, s.view.right = 20, s.view.top = 30, s.view.bottom = 40, s.view.centerX = 5,
  s.view.centerY = 6;
  s.view.areaLeft = 0.5f, s.view.areaRight = 0.75f, s.view.areaTop = 0.25f, s.view.areaBottom = 1.0f;
  s.view.viewFlag = true;
  s.view.base.name = u"fireflies";
  s.count = 7, s.speed = 60, s.size = 32, s.transparency = 50, s.blend = 1, s.color = 0x00FF8040;
  s.fadeSpeed = 0.5f, s.fadeMin = 0.1f, s.fadeMax = 0.9f, s.scaleMin = 0.5f, s.scaleMax = 2.0f;
  s.reservedCount = 9, s.reservedRate = 1.5f, s.stripFrames = 4, s.stripRate = 8.0f, s.stripEnabled = true;
  return s;
}

void ExpectCommonFields(const ZQ_BaseSpriteProp& d) {
  // The pixel rectangle is kept exactly as stored, though it contradicts the fractions.
  EXPECT_EQ(d.area.left.value, 10);
  EXPECT_EQ(d.area.right.value, 20);
  EXPECT_EQ(d.area.top.value, 30);
  EXPECT_EQ(d.area.bottom.value, 40);
  EXPECT_EQ(d.area.centerX.value, 5);
  EXPECT_EQ(d.area.centerY.value, 6);
  // Exact comparison is fine for the floats, which are stored and read back without arithmetic.
  EXPECT_EQ(d.areaLeft, 0.5f);
  EXPECT_EQ(d.areaRight, 0.75f);
  EXPECT_EQ(d.areaTop, 0.25f);
  EXPECT_EQ(d.areaBottom, 1.0f);
  EXPECT_TRUE(d.viewFlag);
  EXPECT_EQ(d.name, L"fireflies");
  EXPECT_EQ(d.count.value, 7u);
  EXPECT_EQ(d.speed.value, 60u);
  EXPECT_EQ(d.size.value, 32u);
  EXPECT_EQ(d.transparency.value, 50u);
  // A transparency of 50 would give 127 if it were evaluated; 255 is still the default from
  // construction.
  EXPECT_EQ(d.AlphaByte(), 255);  // read without re-evaluating the view
  EXPECT_EQ(d.blend.value, 1);
  EXPECT_EQ(d.color.value, 0x00FF8040ul);
  EXPECT_EQ(d.fadeSpeed, 0.5f);
  EXPECT_EQ(d.fadeMin, 0.1f);
  EXPECT_EQ(d.fadeMax, 0.9f);
  EXPECT_EQ(d.scaleMin, 0.5f);
  EXPECT_EQ(d.scaleMax, 2.0f);
  EXPECT_EQ(d.reservedCount, 9u);
  EXPECT_EQ(d.reservedRate, 1.5f);
  EXPECT_EQ(d.stripFrames, 4u);
  EXPECT_EQ(d.stripRate, 8.0f);
  EXPECT_TRUE(d.stripEnabled);
}

TEST_F(DescriptionTest, ReadsVersionTwoWithKeys) {
  SetReference(1280, 800);
  auto s = ContradictorySection(2);
  s.imageKeyName = u"tarnvel.dll", s.imageKeyNumber = 29;
  // A negative number makes sure that the key number is read as signed.
  s.overlayKeyName = u"over.png", s.overlayKeyNumber = -3;
  lvdoc::ByteWriter w;
  lvdoc::WriteSpriteSection(w, s);
  TestSprite d;
  // Starts at a value other than 0, so the check below cannot pass unless ReadSprite has set it.
  size_t left = 99;
  ReadSprite(w.Data(), d, &left);
  EXPECT_EQ(left, 0u);
  ExpectCommonFields(d);
  EXPECT_EQ(d.imageKey.name, L"tarnvel.dll");
  EXPECT_EQ(d.imageKey.number, 29);
  EXPECT_EQ(d.overlayKey.name, L"over.png");
  EXPECT_EQ(d.overlayKey.number, -3);
  EXPECT_TRUE(d.frameSources.empty());
  EXPECT_TRUE(d.frameTimes.empty());
}

// Version 1 holds image sources and frame times where version 2 holds keys. A source names either
// a resource in a module or a file with its bytes embedded, and both kinds are read here.
TEST_F(DescriptionTest, ReadsVersionOneWithSourcesAndFrameTimes) {
  auto s = ContradictorySection(1);
  lvdoc::StoredTextureRef a, b;
  a.resId = 29, a.moduleName = u"tarnvel.dll";
  b.file.fileName = u"b.png", b.file.bytes = {1, 2, 3};
  s.frameSources = {a, b};
  s.overlaySource.resId = 61, s.overlaySource.moduleName = u"tarnvel.dll";
  s.frameTimes = {0.25f, 0.5f};
  lvdoc::ByteWriter w;
  lvdoc::WriteSpriteSection(w, s);
  TestSprite d;
  size_t left = 99;
  ReadSprite(w.Data(), d, &left);
  EXPECT_EQ(left, 0u);
  ExpectCommonFields(d);
  ASSERT_EQ(d.frameSources.size(), 2u);
  EXPECT_EQ(d.frameSources[0].resId, 29);
  EXPECT_EQ(d.frameSources[0].moduleName, L"tarnvel.dll");
  EXPECT_EQ(d.frameSources[1].fileName, L"b.png");
  EXPECT_EQ(d.frameSources[1].size, 3u);
  EXPECT_EQ(d.overlaySource.resId, 61);
  EXPECT_EQ(d.frameTimes, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_TRUE(d.imageKey.name.empty());
}

// Version 1 is the special case; an unknown number such as 7 is treated like version 2. The zero
// remainder shows that the writer and the reader agree on this.
TEST_F(DescriptionTest, OtherVersionsReadTheKeyForm) {
  auto s = ContradictorySection(7);
  s.imageKeyName = u"k";
  lvdoc::ByteWriter w;
  lvdoc::WriteSpriteSection(w, s);
  TestSprite d;
  size_t left = 99;
  ReadSprite(w.Data(), d, &left);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(d.imageKey.name, L"k");
}

TEST_F(DescriptionTest, TruncatedSectionIsTheMediaError) {
  lvdoc::ByteWriter w;
  lvdoc::WriteSpriteSection(w, ContradictorySection(2));
  // Dropping just the last byte leaves the earlier fields readable, so the error has to come from
  // the very end of the section.
  lvdoc::Bytes cut(w.Data().begin(), w.Data().end() - 1);
  TestSprite d;
  try {
    ReadSprite(cut, d);
    FAIL() << "no error";
  } catch (const lv::MediaError& e) {
    EXPECT_EQ(e.hr, lv::kMediaError);
  }
}

TEST_F(DescriptionTest, CloneRederivesAreaAndAlpha) {
  SetReference(1000, 500);
  lvdoc::ByteWriter w;
  lvdoc::WriteSpriteSection(w, ContradictorySection(2));
  TestSprite d;
  ReadSprite(w.Data(), d);
  std::unique_ptr<ZQ_BaseSpriteProp> c(d.Clone());
  // Fractions times the 1000 x 500 reference: 0.5 * 1000 = 500, 0.75 * 1000 = 750, 0.25 * 500 =
  // 125 and 1.0 * 500 = 500.
  EXPECT_EQ(c->area.left.value, 500);
  EXPECT_EQ(c->area.right.value, 750);
  EXPECT_EQ(c->area.top.value, 125);
  EXPECT_EQ(c->area.bottom.value, 500);
  // 50 percent of 255 is 127.5, cut to 127.
  EXPECT_EQ(c->AlphaByte(), 127);
  EXPECT_EQ(c->name, L"fireflies");
  EXPECT_EQ(c->stripFrames, 4u);
  // The stored description keeps what it read.
  EXPECT_EQ(d.area.left.value, 10);
  EXPECT_EQ(d.AlphaByte(), 255);
}

TEST_F(DescriptionTest, DefaultsAndAreaSnapping) {
  SetReference(1280, 800);
  TestSprite d;
  EXPECT_EQ(d.area.left.value, 0);
  EXPECT_EQ(d.area.right.value, 1280);
  EXPECT_EQ(d.area.top.value, 0);
  EXPECT_EQ(d.area.bottom.value, 800);
  EXPECT_EQ(d.areaLeft, 0.0f);
  EXPECT_EQ(d.areaRight, 1.0f);
  EXPECT_EQ(d.areaTop, 0.0f);
  EXPECT_EQ(d.areaBottom, 1.0f);
  EXPECT_EQ(d.count.value, 1u);
  EXPECT_EQ(d.speed.value, 50u);
  EXPECT_EQ(d.color.value, 0xFFFFFFul);
  EXPECT_EQ(d.AlphaByte(), 255);

  SetReference(1366, 768);
  d.areaLeft = 0.1f;
  std::unique_ptr<ZQ_BaseSpriteProp> c(d.Clone());
  // 0.1 * 1366 is 136.6, cut to pixel 136. The fraction of the copy then moves to 136 / 1366,
  // about 0.0996, so that both forms agree; the source keeps its 0.1.
  EXPECT_EQ(c->area.left.value, 136);
  EXPECT_EQ(c->areaLeft, 136.0f / 1366.0f);
  EXPECT_EQ(d.areaLeft, 0.1f);

  // A later edge change feeds back into its fraction.
  c->area.right.SetValue(683, nullptr);
  EXPECT_EQ(c->areaRight, 0.5f);
}

TEST_F(DescriptionTest, NoReferenceSizeLeavesFractions) {
  SetReference(0, 0);
  TestSprite d;
  d.areaLeft = 0.3f;
  std::unique_ptr<ZQ_BaseSpriteProp> c(d.Clone());
  // Without a width a pixel cannot be turned back into a fraction, so the fraction stays as set,
  // and the pixel edge comes out as 0.
  EXPECT_EQ(c->areaLeft, 0.3f);
  EXPECT_EQ(c->GetAreaLeft(), 0.0f);
}

TEST_F(DescriptionTest, Clock) {
  TestSprite d;
  d.UpdateSpeed(5.0f);  // first step clamps to 0.2
  EXPECT_FLOAT_EQ(d.timeStep, 0.2f);
  EXPECT_FLOAT_EQ(d.clock, 0.2f);
  EXPECT_EQ(d.lastTime, 5.0f);

  // Speed 50 is real time, so 100 doubles the elapsed 0.1 to a step of 0.2.
  d.speed.value = 100;
  d.UpdateSpeed(5.1f);
  EXPECT_NEAR(d.timeStep, 0.2f, 1e-5f);

  // Backwards counts by its absolute difference.
  d.speed.value = 50;
  const float before = d.clock;
  d.UpdateSpeed(5.05f);
  EXPECT_NEAR(d.clock - before, 0.05f, 1e-5f);
  // The jump back from 5.05 to 1.0 counts as 4.05 seconds and is limited to 0.2 like a jump
  // forward.
  d.UpdateSpeed(1.0f);
  EXPECT_NEAR(d.timeStep, 0.2f, 1e-6f);

  d.speed.value = 0;
  const float stopped = d.clock;
  d.UpdateSpeed(1.1f);
  EXPECT_EQ(d.clock, stopped);
  EXPECT_EQ(d.timeStep, 0.0f);
}

TEST_F(DescriptionTest, RandomPointsScriptedDraws) {
  SetReference(1280, 800);
  TestSprite d;
  Particle p;
  p.halfWidth = 50, p.halfHeight = 20;
  {
    // A draw of 0 picks the low end of a range and 32767 the high end, x before y. With the inset
    // x runs from 50 to 1280 - 50 = 1230 and y from 20 to 780. The blocks end one script before
    // the next begins.
    lv::ScriptedRandom r({0, 32767});
    D3DXVECTOR3 a = d.RandomPointInAreaInset(p);
    EXPECT_EQ(a.x, 50.0f);
    EXPECT_EQ(a.y, 780.0f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(r.DrawCount(), 2);
  }
  {
    lv::ScriptedRandom r({32767, 0});
    D3DXVECTOR3 a = d.RandomPointInAreaInset(p);
    EXPECT_EQ(a.x, 1230.0f);
    EXPECT_EQ(a.y, 20.0f);
  }
  {
    // Mirrored: the negative half width widens the range.
    p.halfWidth = -50;
    lv::ScriptedRandom r({0, 0});
    EXPECT_EQ(d.RandomPointInAreaInset(p).x, -50.0f);
  }
  {
    lv::ScriptedRandom r({16384, 8192});
    D3DXVECTOR3 a = d.RandomPointInArea();
    EXPECT_FLOAT_EQ(a.x, 1280.0f * (16384.0f / 32767.0f));
    EXPECT_FLOAT_EQ(a.y, 800.0f * (8192.0f / 32767.0f));
  }
}

TEST_F(DescriptionTest, ScreenQuadOfTheWholeAreaIsTheStage) {
  // A 640 x 480 picture shown on a stage from (160, 0) to (1120, 720). The quad must come out in
  // stage coordinates, with corners in the strip order bottom left, top left, bottom right, top
  // right.
  SetReference(640, 480, 160, 0, 1120, 720);
  TestSprite d;
  ScreenQuad q;
  d.GetScreenQuad(q);
  EXPECT_EQ(q.corners[0].x, 160.0f);
  EXPECT_EQ(q.corners[0].y, 720.0f);
  EXPECT_EQ(q.corners[1].x, 160.0f);
  EXPECT_EQ(q.corners[1].y, 0.0f);
  EXPECT_EQ(q.corners[2].x, 1120.0f);
  EXPECT_EQ(q.corners[2].y, 720.0f);
  EXPECT_EQ(q.corners[3].x, 1120.0f);
  EXPECT_EQ(q.corners[3].y, 0.0f);
  EXPECT_EQ(q.corners[0].u, 0.0f);
  EXPECT_EQ(q.corners[0].v, 1.0f);
  EXPECT_EQ(q.corners[3].u, 1.0f);
  EXPECT_EQ(q.corners[3].v, 0.0f);

  d.areaLeft = 0.25f, d.areaTop = 0.5f;
  d.GetScreenQuad(q);
  // 160 + 0.25 * 960 = 400 and 0.5 * 720 = 360. The fractions were assigned directly, without
  // touching the pixel edges, so the quad is built from the fractions.
  EXPECT_EQ(q.corners[1].x, 400.0f);
  EXPECT_EQ(q.corners[1].y, 360.0f);
}

TEST_F(DescriptionTest, ListEntryReadsThroughTheRegistry) {
  // Static, so repeated runs in one process register the reader once. The name must match the
  // class name written into the list below.
  static const bool registered = RegisterReaderAtStartup<TestSprite>(L"LvTestSprite");
  ASSERT_TRUE(registered);
  auto s = ContradictorySection(2);
  lvdoc::ByteWriter w;
  lvdoc::WriteObjectList(w, {lvdoc::SpriteObject(u"LvTestSprite", 3, s), lvdoc::SpriteObject(u"LvTestSprite", 1, s)});
  ResourceBuffer buffer(w.Data().data(), w.Data().size());
  ResourceStream stream(&buffer);
  DescriptionList list;
  ReadObjectList(stream, list);
  EXPECT_EQ(buffer.Remaining(), 0u);
  ASSERT_EQ(list.size(), 2u);
  // The cast holds because the reader registered under this name creates TestSprite objects.
  for (auto& item : list) ExpectCommonFields(*static_cast<TestSprite*>(item.get()));
}

TEST_F(DescriptionTest, DefaultsOfTheOverridableTests) {
  TestSprite d;
  EXPECT_FALSE(d.HitTest(1, 2));
  EXPECT_EQ(d.OnActivate(nullptr), 0);
}

TEST_F(DescriptionTest, RectangleContainsItsEdges) {
  SetReference(100, 100, 0, 0, 200, 200);  // back buffer twice the picture
  MediaRectangle r;
  r.left.value = 10, r.right.value = 20, r.top.value = 30, r.bottom.value = 40;
  EXPECT_TRUE(r.Contains(20, 60));   // (10, 30)
  EXPECT_TRUE(r.Contains(40, 80));   // (20, 40)
  // Stage points are halved to picture units without rounding: 41 becomes 20.5, just past the
  // right edge, and 59 becomes 29.5, just above the top. Whole-number division would wrongly let
  // the first one in.
  EXPECT_FALSE(r.Contains(41, 80));
  EXPECT_FALSE(r.Contains(30, 59));
  SetReference(100, 100, 0, 0, 0, 200);  // no width: nothing inside
  EXPECT_FALSE(r.Contains(20, 60));
}

}  // namespace
