/*
 * Checks the arithmetic that places a picture on the screen, without a device: the bars around it,
 * the size it is laid out with, the camera matrices, the pulsing highlight and the test for
 * rectangles that would draw nothing. Most cases pass hand-worked picture edges straight to one
 * function. The worked cases near the end chain the steps instead: a fitted quad is made first,
 * and its corners feed both the bars and the camera, so the two must agree on where the picture
 * lies. Expected values are in screen pixels with y growing downwards.
 */
#include "effects/LayoutMath.h"

#include "render/ScreenQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using lv::BarRects;
using lv::PixelRect;

// EXPECT_FLOAT_EQ allows only a few units in the last place, so the edges must be practically
// exact. The label tells which bar failed.
void ExpectRect(const PixelRect& r, float x0, float y0, float x1, float y1, const char* what) {
  EXPECT_FLOAT_EQ(r.x0, x0) << what;
  EXPECT_FLOAT_EQ(r.y0, y0) << what;
  EXPECT_FLOAT_EQ(r.x1, x1) << what;
  EXPECT_FLOAT_EQ(r.y1, y1) << what;
}

TEST(BarRects, PictureFittedByHeight) {
  // 640 x 480 fitted into 1280 x 720 spans x 160 to 1120.
  const BarRects b = lv::ComputeBarRects(160, 0, 1120, 720);
  // A side bar is as wide as the gap plus one pixel, so it reaches one pixel into the picture on
  // the left: 160 + 1 = 161. The right bar has the same width and starts at the picture's edge,
  // 1120 + 161 = 1281. Its far end therefore lies one pixel beyond the 1280 screen.
  ExpectRect(b.left, 0, 0, 161, 720, "left");
  ExpectRect(b.right, 1120, 0, 1281, 720, "right");
  // With no gap above, the bar keeps its one extra pixel. Its length is the picture's width
  // counted from 0: 1120 - 160 = 960.
  ExpectRect(b.top, 0, 0, 960, 1, "top");
  ExpectRect(b.bottom, 0, 720, 960, 721, "bottom");
}

TEST(BarRects, PictureFittedByWidth) {
  // 1280 x 800 fitted into 1024 x 768 spans y 64 to 704.
  const BarRects b = lv::ComputeBarRects(0, 64, 1024, 704);
  ExpectRect(b.top, 0, 0, 1024, 65, "top");
  ExpectRect(b.bottom, 0, 704, 1024, 769, "bottom");
  // The same rule with the axes exchanged: the gap of 64 gives bars 65 high, and the side lines
  // are 704 - 64 = 640 long.
  ExpectRect(b.left, 0, 0, 1, 640, "left");
  ExpectRect(b.right, 1024, 0, 1025, 640, "right");
}

TEST(BarRects, StretchedPictureLeavesOnePixelLines) {
  const BarRects b = lv::ComputeBarRects(0, 0, 1280, 720);
  ExpectRect(b.left, 0, 0, 1, 720, "left");
  ExpectRect(b.top, 0, 0, 1280, 1, "top");
  ExpectRect(b.right, 1280, 0, 1281, 720, "right");
  ExpectRect(b.bottom, 0, 720, 1280, 721, "bottom");
}

TEST(BarRects, FractionalEdgesTruncate) {
  const BarRects b = lv::ComputeBarRects(10.75f, 0, 20.5f, 30.9f);
  // Thickness and length are truncated, the picture's edge is not. The left bar is 10 + 1 = 11
  // wide and 30 high. The right one starts at 20.5 and ends at 20.5 + 11 = 31.5. The top one is
  // 20.5 - 10.75 = 9.75 long, cut to 9.
  ExpectRect(b.left, 0, 0, 11, 30, "left");
  ExpectRect(b.right, 20.5f, 0, 31.5f, 30, "right");
  ExpectRect(b.top, 0, 0, 9, 1, "top");
}

TEST(EffectivePictureSize, ZeroSizedPictureIsLaidOutAsTheScreen) {
  EXPECT_EQ(lv::EffectivePictureSize(0, 0, 1280, 720).width, 1280u);
  EXPECT_EQ(lv::EffectivePictureSize(0, 0, 1280, 720).height, 720u);
  // One zero side is enough to replace both, so the 400 is dropped as well. Keeping it would mix a
  // picture's width with the screen's height.
  EXPECT_EQ(lv::EffectivePictureSize(400, 0, 1280, 720).width, 1280u);
  EXPECT_EQ(lv::EffectivePictureSize(0, 300, 1280, 720).height, 720u);
  EXPECT_EQ(lv::EffectivePictureSize(400, 300, 1280, 720).width, 400u);
  EXPECT_EQ(lv::EffectivePictureSize(400, 300, 1280, 720).height, 300u);
}

// Where the image-to-screen matrix sends a picture pixel.
D3DXVECTOR2 Map(const D3DXMATRIX& m, float x, float y) {
  D3DXVECTOR3 p(x, y, 0), out;
  // The point is taken as a row vector with w = 1, which is why the translation sits in _41 and
  // _42, and the result is divided by w.
  D3DXVec3TransformCoord(&out, &p, &m);
  return D3DXVECTOR2(out.x, out.y);
}

TEST(OrthoCamera, StretchedPictureScalesAxesApart) {
  // Stretching scales each axis on its own: 1280 / 400 = 3.2 across and 720 / 300 = 2.4 down. The
  // far corner of the picture must land on the far corner of the screen.
  const lv::OrthoMatrices m = lv::ComputeOrthoMatrices(1280, 720, 0, 0, 400, 300, true, 1280, 720);
  EXPECT_NEAR(m.imageToScreen._11, 3.2f, 1e-5f);
  EXPECT_NEAR(m.imageToScreen._22, 2.4f, 1e-5f);
  EXPECT_NEAR(m.imageToScreen._41, 0.0f, 1e-5f);
  EXPECT_NEAR(m.imageToScreen._42, 0.0f, 1e-5f);
  const D3DXVECTOR2 corner = Map(m.imageToScreen, 400, 300);
  EXPECT_NEAR(corner.x, 1280, 1e-3f);
  EXPECT_NEAR(corner.y, 720, 1e-3f);
}

TEST(OrthoCamera, PictureFittedByHeightIsScaledEvenlyAndMovedRight) {
  // Without stretching, the smaller of 3.2 and 2.4 serves both axes. The 400 pixels then take 960
  // of the 1280, and the 160 passed in moves them right, so the far corner is at 160 + 960 = 1120.
  const lv::OrthoMatrices m = lv::ComputeOrthoMatrices(1280, 720, 160, 0, 400, 300, false, 1280, 720);
  EXPECT_NEAR(m.imageToScreen._11, 2.4f, 1e-5f);
  EXPECT_NEAR(m.imageToScreen._22, 2.4f, 1e-5f);
  EXPECT_NEAR(m.imageToScreen._41, 160.0f, 1e-4f);
  EXPECT_NEAR(m.imageToScreen._42, 0.0f, 1e-5f);
  const D3DXVECTOR2 corner = Map(m.imageToScreen, 400, 300);
  EXPECT_NEAR(corner.x, 1120, 1e-3f);
  EXPECT_NEAR(corner.y, 720, 1e-3f);
}

TEST(OrthoCamera, PictureFittedByWidthIsMovedDown) {
  // Here the width limits: 1024 / 1280 = 0.8 is less than 768 / 800 = 0.96. The height becomes
  // 640, and with the offset of 64 the picture ends at 704.
  const lv::OrthoMatrices m = lv::ComputeOrthoMatrices(1024, 768, 0, 64, 1280, 800, false, 1024, 768);
  EXPECT_NEAR(m.imageToScreen._11, 0.8f, 1e-6f);
  EXPECT_NEAR(m.imageToScreen._22, 0.8f, 1e-6f);
  EXPECT_NEAR(m.imageToScreen._42, 64.0f, 1e-4f);
  const D3DXVECTOR2 corner = Map(m.imageToScreen, 1280, 800);
  EXPECT_NEAR(corner.x, 1024, 1e-3f);
  EXPECT_NEAR(corner.y, 704, 1e-3f);
}

TEST(OrthoCamera, ProjectionPutsPixelsOnTheViewWithYDownwards) {
  const lv::OrthoMatrices m = lv::ComputeOrthoMatrices(1280, 720, 0, 0, 1280, 720, false, 1280, 720);
  D3DXMATRIX viewProj;
  // Row vectors need the view on the left of the product. Clip space has y upwards, so the
  // top-left pixel must come out at (-1, 1) and the bottom-right one at (1, -1).
  D3DXMatrixMultiply(&viewProj, &m.view, &m.projection);
  const D3DXVECTOR2 topLeft = Map(viewProj, 0, 0);
  const D3DXVECTOR2 bottomRight = Map(viewProj, 1280, 720);
  EXPECT_NEAR(topLeft.x, -1, 1e-5f);
  EXPECT_NEAR(topLeft.y, 1, 1e-5f);
  EXPECT_NEAR(bottomRight.x, 1, 1e-5f);
  EXPECT_NEAR(bottomRight.y, -1, 1e-5f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_TRUE(m.world == identity);
}

TEST(OrthoCamera, ZeroSizedPictureLaidOutAsScreenHasFiniteMatrix) {
  const lv::LayoutSize size = lv::EffectivePictureSize(0, 0, 800, 600);
  const lv::OrthoMatrices m = lv::ComputeOrthoMatrices(800, 600, 0, 0, size.width, size.height, true, 800, 600);
  // A zero size used directly would put a zero under the scale's division. With the screen's size
  // in its place the scale is 1, and all sixteen elements are checked for infinities and NaN.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(static_cast<const float*>(m.imageToScreen)[i])) << i;
  EXPECT_NEAR(m.imageToScreen._11, 1.0f, 1e-6f);
  EXPECT_NEAR(m.imageToScreen._22, 1.0f, 1e-6f);
}

}  // namespace

namespace {

TEST(HighlightAlpha, StaysInItsRanges) {
  // The minima start above any byte and the maxima at 0, so the first sample replaces them.
  unsigned movingMin = 999, movingMax = 0, staticMin = 999, staticMax = 0;
  for (int i = 0; i < 20000; ++i) {
    // The time is computed from the index rather than summed, so rounding does not build up over
    // the 20 seconds sampled.
    const float t = i * 0.001f;
    const unsigned moving = lv::HighlightAlpha(t, false, false);
    const unsigned still = lv::HighlightAlpha(t, true, false);
    movingMin = std::min(movingMin, moving);
    movingMax = std::max(movingMax, moving);
    staticMin = std::min(staticMin, still);
    staticMax = std::max(staticMax, still);
    ASSERT_EQ(lv::HighlightAlpha(t, true, true), 255u);
  }
  EXPECT_EQ(movingMin, 96u);
  EXPECT_EQ(movingMax, 165u);
  EXPECT_EQ(staticMin, 48u);
  // Samples one millisecond apart can miss the exact peak, so the still highlight may top out at
  // 254 or 255.
  EXPECT_GE(staticMax, 254u);
  EXPECT_LE(staticMax, 255u);
  // Only the low byte of the state is the flag: the caller tests state & 0xff.
  EXPECT_EQ(lv::HighlightAlpha(0.0f, false, true), 96u);
}

}  // namespace


namespace {

// The worked cases end to end: the fitted picture quad, then its bars and camera.
TEST(LayoutWorkedCases, FittedQuadGivesTheBarsAndCamera) {
  const struct {
    uint32_t pw, ph;
    int32_t W, H;
    PixelRect left, right, top, bottom;
    float scale, dx, dy;
  } cases[] = {
      {640, 480, 1280, 720, {0, 0, 161, 720}, {1120, 0, 1281, 720}, {0, 0, 960, 1}, {0, 720, 960, 721}, 1.5f, 160, 0},
      {1280, 800, 1024, 768, {0, 0, 1, 640}, {1024, 0, 1025, 640}, {0, 0, 1024, 65}, {0, 704, 1024, 769}, 0.8f, 0, 64},
      {400, 300, 1280, 720, {0, 0, 161, 720}, {1120, 0, 1281, 720}, {0, 0, 960, 1}, {0, 720, 960, 721}, 2.4f, 160, 0},
  };
  for (const auto& c : cases) {
    ScreenQuad q;
    MakeFittedQuad(q, c.pw, c.ph, c.W, c.H);
    // Left, top, right and bottom are read from corners 0, 1, 3 and 2. The first case scales by
    // the smaller of 2 and 1.5, giving 960 x 720 with (1280 - 960) / 2 = 160 on each side.
    const BarRects b = lv::ComputeBarRects(q.corners[0].x, q.corners[1].y, q.corners[3].x, q.corners[2].y);
    ExpectRect(b.left, c.left.x0, c.left.y0, c.left.x1, c.left.y1, "left");
    ExpectRect(b.right, c.right.x0, c.right.y0, c.right.x1, c.right.y1, "right");
    ExpectRect(b.top, c.top.x0, c.top.y0, c.top.x1, c.top.y1, "top");
    ExpectRect(b.bottom, c.bottom.x0, c.bottom.y0, c.bottom.x1, c.bottom.y1, "bottom");
    // The camera takes the same two corners as the bars, so its translation must equal the gap.
    // The 400 x 300 case has the shape of 640 x 480 and hence the same bars, but a scale of 2.4
    // instead of 1.5.
    const lv::OrthoMatrices m = lv::ComputeOrthoMatrices(float(c.W), float(c.H), q.corners[0].x, q.corners[1].y, c.pw,
                                                         c.ph, false, uint32_t(c.W), uint32_t(c.H));
    EXPECT_NEAR(m.imageToScreen._11, c.scale, 1e-5f) << c.pw << "x" << c.ph;
    EXPECT_NEAR(m.imageToScreen._22, c.scale, 1e-5f);
    EXPECT_NEAR(m.imageToScreen._41, c.dx, 1e-3f);
    EXPECT_NEAR(m.imageToScreen._42, c.dy, 1e-3f);
  }
}

}  // namespace

// A bar or quad that covers no pixel centre of the target is not drawn.
TEST(RectCoversPixelsTest, PixelCentresInsideTheTarget) {
  // Pixel centres lie at half coordinates. A rectangle counts when some centre on the 1280 x 720
  // target is at or after its left and top edges and before its right and bottom ones: a bottom
  // edge at 0.5 misses row 0, while a left edge at 1279.5 takes the last column.
  const struct {
    lv::PixelRect r;
    bool covers;
  } cases[] = {
      {{0, 0, 161, 720}, true},       // a left bar
      {{0, 0, 960, 1}, true},         // a one-pixel top bar
      {{0, 720, 960, 721}, false},    // a bottom bar below the screen
      {{1280, 0, 1281, 720}, false},  // a right bar beyond the screen
      {{0, 0, 0, 720}, false},        // no width
      {{0, 0, 960, 0.5f}, false},     // above the first row's centres
      {{0, 0.4f, 960, 0.6f}, true},   // across the first row's centres
      {{1279.5f, 0, 1290, 1}, true},  // from the last column's centre on: left edges are inside
      {{-5, -5, 0.6f, 0.6f}, true},
      {{10, 10, 5, 20}, false},       // reversed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lv::RectCoversPixels(c.r, 1280, 720), c.covers) << c.r.x0 << "," << c.r.y0 << " " << c.r.x1 << "," << c.r.y1;
  }
}
