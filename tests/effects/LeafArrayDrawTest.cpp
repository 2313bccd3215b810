// 3D-in-2D arrays from a document's object list, played by a runner and drawn on a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectsTestSupport.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "objects/Array3DIn2D.h"
#include "objects/SceneRandom.h"
#include "support/DeviceFixture.h"
#include "support/ObjectWriters.h"

namespace {

constexpr uint32_t kBlue = 0xff0000ff, kRed = 0xffff0000;

std::string FileText(const wchar_t* name) {
  std::string text;
  // Binary mode hands the bytes over unchanged. A file that cannot be opened gives an empty
  // string, which shows up later as a mesh without its triangles.
  FILE* f = _wfopen(lvtest::TestFilePath(name).c_str(), L"rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// A flat bar 8 units wide and 2 high around the origin.
const char kBarMesh[] =
    "xof 0303txt 0032\n"
    "Mesh Bar {\n 4;\n -4.0;-1.0;0.0;,\n -4.0;1.0;0.0;,\n 4.0;-1.0;0.0;,\n 4.0;1.0;0.0;;\n"
    " 2;\n 3;0,1,2;,\n 3;2,1,3;;\n"
    " MeshTextureCoords {\n  4;\n  0.0;1.0;,\n  0.0;0.0;,\n  1.0;1.0;,\n  1.0;0.0;;\n }\n}\n";

// Falling copies, 64 pixels across, that do not spin or swing, of a red picture.
lvdoc::StoredObject Leaves(uint32_t copies, const std::string& meshText, int32_t meshId) {
  lvdoc::StoredArrayFields f;
  f.name = u"leaves";
  f.copyCount = copies;
  f.meshSource.resId = meshId;
  f.meshSource.file.fileName = u"leaf.x";
  f.meshSource.file.bytes.assign(meshText.begin(), meshText.end());
  f.textureSource.file = lvfx::SolidPicture(16, 16, kRed, "leaf.png");
  // 64 is the mesh's diagonal on screen: a square gets sides of 64 / 1.414 = 45 pixels, and the 8
  // x 2 bar becomes 62 x 15.
  f.copySize = 64;
  // Without spin and wobble a copy only moves along its direction, and 270 degrees is straight
  // down the screen, so its place at any time can be worked out by hand.
  f.spinRate = 0;
  f.wobbleAmplitude = 0;
  f.directionDegrees = 270;
  return lvdoc::ArrayObject(f);
}

// The draws of one copy at (x, y) on the 256 x 192 picture: slowest fall, turns 1 to 3 at
// +7 degrees, turns 4 and 5 at 0.
std::vector<int> CopyAt(float x, float y) {
  // Inverts the placement, which maps a draw of 0 to 32767 onto the picture's width or height;
  // adding 0.5 rounds to the nearest draw. x = 128 gives 16384, which places the copy at 128.004.
  // One copy takes exactly 16 draws, so the list must keep that length or the next copy would read
  // shifted values.
  return {static_cast<int>(x / 256.0f * 32767.0f + 0.5f), static_cast<int>(y / 192.0f * 32767.0f + 0.5f),
          16384, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

class LeafArrayDraw : public lvtest::DeviceTest {
 protected:
  // The target has the picture's size, so picture coordinates, copy positions and frame pixels are
  // the same numbers.
  LeafArrayDraw() : lvtest::DeviceTest(256, 192) {}

  // Starts a one-slide document with these objects; the copies are placed by draws.
  void Start(std::vector<lvdoc::StoredObject> objects, std::vector<int> draws) {
    lvfx::UseTestSettings(false);
    lvdoc::StoredDocument d;
    lvdoc::StoredSlide slide = lvfx::PlainSlide(lvfx::SolidPicture(256, 192, kBlue), 0, 10, 0);
    slide.objects = std::move(objects);
    d.slides.push_back(slide);
    // The count is taken before the vector is moved away. Loading must use up exactly this many
    // draws; a different number would mean that the copies were not placed as the test planned.
    const size_t expected = draws.size();
    // The script lives only until Start returns, so it covers the placing of the copies and not
    // the later updates.
    lv::ScriptedRandom script(std::move(draws));
    lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
    EXPECT_EQ(static_cast<size_t>(script.DrawCount()), expected);
  }
  lvtest::Pixels DrawAt(float t) {
    runner.Update(t);
    lvfx::DrawFrame(dev(), runner);
    return Frame();
  }
  ZQ_3D_in_2D_array& Array(size_t i) {
    // The cast is unchecked: the object at this index must be an array. Callers assert the object
    // count first.
    return *static_cast<ZQ_3D_in_2D_array*>(runner.Effect()->Objects().at(i));
  }
  ScreenRunner runner;
};

TEST_F(LeafArrayDraw, EveryCopyShowsItsPictureAndFallsAfterAnUpdate) {
  std::vector<int> draws;
  const float at[3][2] = {{48, 40}, {128, 100}, {208, 60}};
  for (const auto& p : at) {
    const std::vector<int> one = CopyAt(p[0], p[1]);
    // Draws are joined in the order of the copies, 16 for each, so copy i takes its place from
    // at[i].
    draws.insert(draws.end(), one.begin(), one.end());
  }
  Start({Leaves(3, FileText(L"quad.x"), 31)}, draws);
  ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
  ZQ_3D_in_2D_array& array = Array(0);
  ASSERT_EQ(array.copies.size(), 3u);
  ASSERT_NE(array.mesh.texture, nullptr);
  EXPECT_EQ(array.mesh.triangleCount, 2u);

  lvtest::Pixels f = DrawAt(0.0f);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const unsigned x = unsigned(array.Copy(i).X()), y = unsigned(array.Copy(i).Y());
    EXPECT_NEAR(array.Copy(i).X(), at[i][0], 0.01f);
    EXPECT_TRUE(lvtest::PixelNear(f, x, y, kRed, 8));
    // The square reaches about 22 pixels from its centre, so probes 14 away are inside it even
    // with the small starting turns.
    EXPECT_TRUE(lvtest::PixelNear(f, x, y + 14, kRed, 8));
    EXPECT_TRUE(lvtest::PixelNear(f, x + 14, y, kRed, 8));
  }
  EXPECT_TRUE(lvtest::PixelNear(f, 88, 70, kBlue, 8));   // between the copies
  EXPECT_TRUE(lvtest::PixelNear(f, 168, 80, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 128, 170, kBlue, 8));

  // 0.2 s at the slowest fall: 2500 x 0.07 x 0.2 = 35 pixels down.
  f = DrawAt(0.2f);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(array.Copy(i).Y(), at[i][1] + 35.0f, 0.05f);
    EXPECT_TRUE(lvtest::PixelNear(f, unsigned(at[i][0]), unsigned(at[i][1] + 35), kRed, 8));
    // Five pixels above the old centre was red in the first frame. The square's top edge is now
    // about 12 pixels below the old centre, so the background must show there again.
    EXPECT_TRUE(lvtest::PixelNear(f, unsigned(at[i][0]), unsigned(at[i][1] - 5), kBlue, 8));
  }
}

TEST_F(LeafArrayDraw, NoCopiesOrAFailedMeshDrawNothing) {
  struct Case {
    const char* what;
    lvdoc::StoredObject object;
    size_t draws;
  };
  // An array without copies draws no random numbers. One whose mesh fails still places its three
  // copies and uses 3 x 16 = 48, which the count in Start confirms.
  const Case cases[] = {
      {"copy count 0", Leaves(0, FileText(L"quad.x"), 32), 0},
      {"mesh that does not load", Leaves(3, "xof 0303txt 0032\n", 33), 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> draws;
    for (size_t i = 0; i < c.draws / 16; ++i) {
      const std::vector<int> one = CopyAt(40.0f + 80.0f * i, 96);
      draws.insert(draws.end(), one.begin(), one.end());
    }
    Start({c.object}, draws);
    ASSERT_EQ(runner.Effect()->Objects().size(), 1u);
    DrawAt(0.0f);
    const lvtest::Pixels f = DrawAt(0.1f);
    // The probes are 16 pixels apart, much closer than the 45-pixel side of a drawn square, so a
    // copy that did appear would be hit.
    for (unsigned x = 8; x < 256; x += 16)
      for (unsigned y = 8; y < 192; y += 16) ASSERT_TRUE(lvtest::PixelNear(f, x, y, kBlue, 8)) << x << "," << y;
  }
}

TEST_F(LeafArrayDraw, TwoMeshesWithoutAnIdDrawTheirOwnShapes) {
  std::vector<int> draws = CopyAt(64, 96);
  const std::vector<int> second = CopyAt(192, 96);
  draws.insert(draws.end(), second.begin(), second.end());
  // Both arrays have mesh id 0 but different mesh texts. The second must get its own vertex buffer
  // instead of sharing the first one's.
  Start({Leaves(1, FileText(L"quad.x"), 0), Leaves(1, kBarMesh, 0)}, draws);
  ASSERT_EQ(runner.Effect()->Objects().size(), 2u);
  EXPECT_NE(Array(0).mesh.vertexBuffer, Array(1).mesh.vertexBuffer);
  const lvtest::Pixels f = DrawAt(0.0f);
  // The square: 45 pixels each way.
  EXPECT_TRUE(lvtest::PixelNear(f, 64, 96, kRed, 8));
  // The probes 15 pixels above and below the centre tell the shapes apart: the square reaches 22
  // pixels and is red there, the bar only about 8 and shows the background.
  EXPECT_TRUE(lvtest::PixelNear(f, 64, 96 - 15, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 64, 96 + 15, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 64 - 15, 96, kRed, 8));
  // The bar: 62 pixels wide, 15 high.
  EXPECT_TRUE(lvtest::PixelNear(f, 192, 96, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 192 - 22, 96, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 192 + 22, 96, kRed, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 192, 96 - 15, kBlue, 8));
  EXPECT_TRUE(lvtest::PixelNear(f, 192, 96 + 15, kBlue, 8));
}

// Autumn colours: red well above green, green well above blue (the scene's pictures have none).
bool LeafColoured(uint32_t argb) {
  const int r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  // Whole-number ratios: green under 55 % and blue under 35 % of red. With red 200, green must
  // stay below 110 and blue below 70; greys fail because their channels are equal.
  return r > 120 && g * 100 < r * 55 && b * 100 < r * 35;
}

class DefaultSceneLeaves : public lvtest::DeviceTest {
 protected:
  DefaultSceneLeaves() : lvtest::DeviceTest(512, 384) {}
  ScreenRunner runner;
};

// The glade's leaves come from a class-name list, the night city's from a GUID-form list.
TEST_F(DefaultSceneLeaves, LeafSlidesOfBothListFormsShowLeavesThatMove) {
  const lvdoc::Bytes scene = lvfx::DefaultSceneBytes();
  ASSERT_FALSE(scene.empty()) << "build Lumenvale.scr first";
  lvfx::UseTestSettings(false);
  for (const bool guidForm : {false, true}) {
    SCOPED_TRACE(guidForm ? "GUID form" : "class-name form");
    lvfx::StartOn(runner, scene, 0.0f);
    const SceneDocument& doc = runner.Document();
    // slideCount stands for "not found" and also keeps the search going, so the first slide with
    // an array in the wanted list form wins. A nonzero legacyObjectCount marks the GUID form.
    uint32_t index = doc.slideCount;
    for (uint32_t k = 0; k < doc.slideCount && index == doc.slideCount; ++k)
      for (const auto& object : doc.slides[k].objects)
        if ((doc.slides[k].legacyObjectCount != 0) == guidForm &&
            dynamic_cast<ZQ_3D_in_2D_array_Constructor*>(object.get()))
          index = k;
    ASSERT_LT(index, doc.slideCount) << "no slide of leaves";
    float now = lvfx::PlayToSlide(runner, index);
    ASSERT_EQ(runner.SlideIndex(), index);

    // Plays on in steps of 0.05 s to time t, then marks the leaf-coloured pixels of the frame. It
    // advances the shared clock, so calls must go forwards in time. The first call passes the
    // current time and draws without an update.
    auto leafMask = [&](float t, lvtest::Pixels* f) {
      while (now < t) runner.Update(now += 0.05f);
      lvfx::DrawFrame(dev(), runner);
      *f = Frame();
      std::vector<bool> mask(f->argb.size());
      for (size_t i = 0; i < mask.size(); ++i) mask[i] = LeafColoured(f->argb[i]);
      return mask;
    };
    lvtest::Pixels first, second;
    const std::vector<bool> before = leafMask(now, &first);
    const std::vector<bool> after = leafMask(now + 1.0f, &second);
    size_t leafBefore = 0, leafAfter = 0, gone = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      leafBefore += before[i];
      leafAfter += after[i];
      // Counts pixels that lost their leaf colour. Scenery of a similar colour that stands still
      // is in both masks and adds nothing here, so only movement can bring this above half of the
      // first count.
      gone += before[i] && !after[i];
    }
    EXPECT_GT(leafBefore, 300u) << lvtest::SaveFrameForFailure(first, "before");
    EXPECT_GT(leafAfter, 300u) << lvtest::SaveFrameForFailure(second, "after");
    // In a second every leaf moves by several of its own sizes.
    EXPECT_GT(gone * 2, leafBefore) << lvtest::SaveFrameForFailure(second, "after");
  }
}

}  // namespace
