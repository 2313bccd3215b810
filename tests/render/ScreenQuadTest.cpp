/*
 * Checks the arithmetic that lays out pictures on the screen: a quad filling a rectangle, a quad
 * fitted into a target with its aspect kept, and the rescaling of a quad from one layout size to
 * another. The reference view then stores such a quad with the scales and aspect of its layout.
 * The last two cases read the shared ReferenceView and OrthoCamera instances and expect their
 * initial state.
 */
#include "render/ScreenQuad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/ReferenceView.h"

namespace {

// The expected pairs follow the corner order bottom-left, top-left, bottom-right, top-right. Only
// x and y are compared, so callers check z and texture coordinates themselves.
void ExpectCorners(const ScreenQuad& q, const float xy[4][2], float tolerance = 1e-3f) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(q.corners[k].x, xy[k][0], tolerance) << "corner " << k;
    EXPECT_NEAR(q.corners[k].y, xy[k][1], tolerance) << "corner " << k;
  }
}

TEST(ScreenQuad, InitAndMakeQuad) {
  ScreenQuad q;
  MakeQuad(q, 640, 480);
  const float xy[4][2] = {{0, 480}, {0, 0}, {640, 480}, {640, 0}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  ExpectCorners(q, xy, 0.0f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q.corners[k].z, 1.0f);
    EXPECT_EQ(q.corners[k].u, uv[k][0]);
    EXPECT_EQ(q.corners[k].v, uv[k][1]);
  }
}

TEST(ScreenQuad, FittedQuadCases) {
  struct Case {
    uint32_t pw, ph;
    int32_t W, H;
    float xy[4][2];
  };
  // The smaller of the two scales decides. 1280x800 into 1024x768 scales by 0.8 to 1024x640,
  // leaving (768 - 640) / 2 = 64 above and below. 500x1000 scales by 0.768 to 384x768, leaving 320
  // on each side.
  const Case cases[] = {
      // Relatively wider picture: full width, centred vertically.
      {1280, 800, 1024, 768, {{0, 704}, {0, 64}, {1024, 704}, {1024, 64}}},
      {1280, 800, 800, 1280, {{0, 890}, {0, 390}, {800, 890}, {800, 390}}},
      // Same aspect fills the target.
      {640, 480, 1024, 768, {{0, 768}, {0, 0}, {1024, 768}, {1024, 0}}},
      // Relatively taller picture: full height, centred horizontally.
      {500, 1000, 1024, 768, {{320, 768}, {320, 0}, {704, 768}, {704, 0}}},
      // A failed load (no size) takes the layout rectangle.
      {0, 800, 1024, 768, {{0, 768}, {0, 0}, {1024, 768}, {1024, 0}}},
      {1280, 0, 1024, 768, {{0, 768}, {0, 0}, {1024, 768}, {1024, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " into " << c.W << "x" << c.H);
    ScreenQuad q;
    MakeFittedQuad(q, c.pw, c.ph, c.W, c.H);
    ExpectCorners(q, c.xy);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(std::isfinite(q.corners[k].x) && std::isfinite(q.corners[k].y));
      EXPECT_EQ(q.corners[k].z, 1.0f);
    }
  }
}

TEST(ScreenQuad, FittedQuadInZeroTargetIsFinite) {
  ScreenQuad q;
  // A target without size has no usable aspect ratio, since 0 / 0 is not a number. Only finite
  // corners are asked for, not particular ones.
  MakeFittedQuad(q, 640, 480, 0, 0);
  for (const ScreenQuadCorner& c : q.corners) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
}

TEST(ScreenQuad, ScaleUsesFloatDivision) {
  ScreenQuad q;
  MakeQuad(q, 800, 600);
  ScaleQuad(q, 800, 600, 1024, 768);  // 1024 / 800 is 1.28, not 1
  const float scaled[4][2] = {{0, 768}, {0, 0}, {1024, 768}, {1024, 0}};
  ExpectCorners(q, scaled);

  ScreenQuad same;
  MakeQuad(same, 1024, 768);
  // A corner moved off the layout shows that scaling between equal sizes keeps the quad's own
  // values and does not lay it out afresh.
  same.corners[1].x = 17.5f;
  ScaleQuad(same, 1024, 768, 1024, 768);
  EXPECT_EQ(same.corners[1].x, 17.5f);
  EXPECT_EQ(same.corners[0].y, 768.0f);
  EXPECT_EQ(same.corners[0].v, 1.0f);

  ScreenQuad zero;
  MakeQuad(zero, 10, 20);
  ScaleQuad(zero, 0, 10, 1024, 768);  // no size on x: x left alone
  EXPECT_EQ(zero.corners[2].x, 10.0f);
  // The axes are handled apart: y is still scaled by 768 / 10 = 76.8, although x has no source
  // size.
  EXPECT_FLOAT_EQ(zero.corners[2].y, 20.0f * 76.8f);
}

TEST(ReferenceView, StoresScalesAspectQuadAndPictureSize) {
  ReferenceView view;
  ScreenQuad q;
  MakeQuad(q, 1024, 768);
  // The layout size, the picture size and the reference size follow the quad in that order. The
  // picture size is only stored: 1280x800 leaves the scales at 1.
  SetReferenceViewFor(view, q, 1024, 768, 1280, 800, 1024, 768);
  EXPECT_EQ(view.aspect, 1.0f);
  EXPECT_EQ(view.scaleX, 1.0f);
  EXPECT_EQ(view.scaleY, 1.0f);
  EXPECT_EQ(view.width, 1280);
  EXPECT_EQ(view.height, 800);
  EXPECT_EQ(view.quad.corners[2].x, 1024.0f);

  SetReferenceViewFor(view, q, 1600, 900, 1, 2, 1024, 768);
  // The aspect is the layout's ratio over the reference's, here about 1.333. The scales lead from
  // layout to reference, so x has 1024 / 1600 = 0.64.
  EXPECT_NEAR(view.aspect, (16.0f / 9.0f) / (4.0f / 3.0f), 1e-6f);
  EXPECT_FLOAT_EQ(view.scaleX, 0.64f);
  EXPECT_FLOAT_EQ(view.scaleY, 768.0f / 900.0f);
}

TEST(ReferenceView, StartsWithTheInitialQuad) {
  // The instance is shared by the whole process, so this holds only while nothing has stored a
  // layout in it. The test above uses a local view for that reason to matter nowhere.
  const ReferenceView& view = ReferenceView::Instance();
  EXPECT_EQ(view.width, 0);
  EXPECT_EQ(view.scaleX, 0.0f);
  EXPECT_EQ(view.quad.corners[0].v, 1.0f);
  EXPECT_EQ(view.quad.corners[3].u, 1.0f);
  EXPECT_EQ(view.quad.corners[3].z, 1.0f);
}

TEST(OrthoCamera, ImageToScreenIsIdentityBeforeAnyLayout) {
  const OrthoCamera& cam = OrthoCamera::Instance();
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Before a layout only this matrix is usable. The other three are still all zeros, not
  // identities.
  EXPECT_TRUE(cam.imageToScreen == identity);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(cam.world(r, c), 0.0f);
      EXPECT_EQ(cam.view(r, c), 0.0f);
      EXPECT_EQ(cam.projection(r, c), 0.0f);
    }
}

}  // namespace
