// Where the flame band stands and the time its shaders scroll with, without a device.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/LayoutMath.h"

namespace {

TEST(FlameBand, PlacementTable) {
  const float kFarBelow = -4294967295.0f * 1080.0f / 200.0f;  // paramA -1 read unsigned
  const struct {
    const char* what;
    lv::PixelRect picture;  // back-buffer pixels
    uint32_t layoutW, layoutH, backW, backH, imgW, imgH;
    bool wide;
    float offset;
    float scale, unit, width, centre, base;  // base: y of the band's foot, upwards from the bottom
  } table[] = {
      {"1280x800 fitted on 1920x1080", {96, 0, 1824, 1080}, 1920, 1080, 1920, 1080, 1280, 800, false, 0,
       1.35f, 180, 1440, 960, 0},
      {"the same, wide", {96, 0, 1824, 1080}, 1920, 1080, 1920, 1080, 1280, 800, true, 0,
       1.35f, 180, 2160, 960, 0},
      {"1280x800 on 1280x1024: on the picture's bottom edge", {0, 112, 1280, 912}, 1280, 1024, 1280, 1024, 1280,
       800, false, 0, 1, 800.0f * 100 / 600, 8 * 800.0f * 100 / 600, 640, 112},
      {"stretched", {0, 0, 1920, 1080}, 1920, 1080, 1920, 1080, 1280, 800, false, 0,
       1.5f, 200, 1600, 960, 0},
      {"offset 100 lowers by half the height", {96, 0, 1824, 1080}, 1920, 1080, 1920, 1080, 1280, 800, false, 100,
       1.35f, 180, 1440, 960, -540},
      {"paramA -1: far below the screen", {96, 0, 1824, 1080}, 1920, 1080, 1920, 1080, 1280, 800, false,
       4294967295.0f, 1.35f, 180, 1440, 960, kFarBelow},
      {"no picture size: a sixth of the screen", {0, 0, 1920, 1080}, 1920, 1080, 1920, 1080, 0, 0, false, 0,
       1, 180, 1440, 960, 0},
      {"layout half the back buffer", {96, 0, 1824, 1080}, 960, 540, 1920, 1080, 1280, 800, false, 0,
       0.675f, 90, 720, 480, 0},
  };
  for (const auto& c : table) {
    const lv::FlameBand b = lv::ComputeFlameBand(c.picture, c.layoutW, c.layoutH, c.backW, c.backH, c.imgW, c.imgH,
                                                 c.wide, c.offset);
    const auto Within = [](float actual, float expected) {
      return std::fabs(actual - expected) <= 1e-4f * std::fmax(1.0f, std::fabs(expected));
    };
    EXPECT_TRUE(Within(b.pictureScale, c.scale)) << c.what << ": s " << b.pictureScale;
    EXPECT_TRUE(Within(b.unit, c.unit)) << c.what << ": k " << b.unit;
    // The flame quad is 8 x 4 units standing on y = 0, centred on x = 0.
    EXPECT_TRUE(Within(8 * b.scaleX, c.width)) << c.what << ": width " << 8 * b.scaleX;
    EXPECT_TRUE(Within(4 * b.scaleY, 4 * c.unit)) << c.what << ": height " << 4 * b.scaleY;
    EXPECT_TRUE(Within(b.x, c.centre)) << c.what << ": centre " << b.x;
    EXPECT_TRUE(Within(b.y, c.base)) << c.what << ": base " << b.y;
    EXPECT_TRUE(std::isfinite(b.scaleX) && std::isfinite(b.y)) << c.what;
  }
}

TEST(FlameShaderTime, WrapsAtTheLayersCommonPeriod) {
  EXPECT_FLOAT_EQ(lv::FlameShaderTime(12.5f), 2.5f);
  EXPECT_FLOAT_EQ(lv::FlameShaderTime(1000003.0f), 3.0f);
  EXPECT_FLOAT_EQ(lv::FlameShaderTime(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(lv::FlameShaderTime(7.25f), 7.25f);
  // The wrap shows no jump: each layer's speed turns a whole number of times in 10 s.
  for (float speed : {1.3f, 2.1f, 2.3f}) {
    const double turns = double(speed) * 10.0;
    EXPECT_LT(std::fabs(turns - std::round(turns)), 1e-5) << "speed " << speed;
  }
}

}  // namespace
