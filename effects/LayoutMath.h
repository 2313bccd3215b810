#pragma once
// Picture and letterbox geometry of an effect's layout, and the 2D camera matrices,
// computed without a device.
#include <d3dx9math.h>

#include <cstdint>

#include "render/ScreenQuad.h"

namespace lv {

// An axis-aligned rectangle in back-buffer pixels, [x0, x1) x [y0, y1).
struct PixelRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct BarRects {
  PixelRect left, right, top, bottom;
};

// The four letterbox bars around a picture whose quad has left edge L, top T, right R
// and bottom B. The left and top bars reach one pixel into the picture; the right and
// bottom ones start at its edge with the left or top bar's size.
BarRects ComputeBarRects(float left, float top, float right, float bottom);

// Whether a pre-transformed rectangle covers the centre of any pixel of a width x height
// target (the rasteriser's top-left rule); one that does not cannot change a pixel.
bool RectCoversPixels(const PixelRect& r, uint32_t width, uint32_t height);

// The size a layout works with: a picture of zero width or height (none loaded) is laid
// out as the screen itself, so no fitting or camera scale divides by zero.
struct LayoutSize {
  uint32_t width = 0, height = 0;
};
LayoutSize EffectivePictureSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t screenWidth,
                                uint32_t screenHeight);

struct OrthoMatrices {
  D3DXMATRIX imageToScreen, world, view, projection;
};

// The 2D camera for a view of viewWidth x viewHeight on a back buffer of
// backWidth x backHeight, with the picture (imageWidth x imageHeight) placed at the
// quad whose bottom-left corner x is quadLeft and top-left corner y is quadTop.
OrthoMatrices ComputeOrthoMatrices(float viewWidth, float viewHeight, float quadLeft, float quadTop,
                                   uint32_t imageWidth, uint32_t imageHeight, bool stretch, uint32_t backWidth,
                                   uint32_t backHeight);

// Alpha of an object's highlight markers at calendar time t (seconds within the last
// 1000, with milliseconds): a static object with its state flag set shows them fully,
// one without pulses slowly between 48 and 255, a moving one quickly between 96 and 165.
uint32_t HighlightAlpha(float t, bool isStatic, bool stateFlag);

// Where the flame band stands: the world matrix of the flame quad (8 x 4 units, standing
// on y = 0) is Scaling(scaleX, scaleY, 1) x Translation(x, y, 0) in a view of the layout
// size whose y runs upwards from the bottom edge.
struct FlameBand {
  float pictureScale = 0;  // screen pixels per picture pixel
  float unit = 0;          // a sixth of the displayed picture height
  float scaleX = 0, scaleY = 0;
  float x = 0, y = 0;
};

// The band for the picture rectangle (back-buffer pixels: x0 left, y0 top, x1 right, y1
// bottom) of a layout of layoutWidth x layoutHeight on a back buffer of backWidth x
// backHeight: centred, its base on the picture's bottom edge, lowered by heightOffset per
// cent of half the layout height, 1.5 times as wide when wide. A picture of zero size is
// taken as the layout itself, so the band stays finite.
FlameBand ComputeFlameBand(const PixelRect& picture, uint32_t layoutWidth, uint32_t layoutHeight, uint32_t backWidth,
                           uint32_t backHeight, uint32_t pictureWidth, uint32_t pictureHeight, bool wide,
                           float heightOffset);

// The time the flame shaders scroll their noise with. The layers turn 13, 21 and 23 times
// in 10 s, so wrapping at 10 s shows the same flames, while a float step of a large t
// would make them jump.
float FlameShaderTime(float t);

// The lake region of a picture quad for a lake covering fraction L of its height from the
// bottom, showing the band of the same height above it upside down: the top edge at
// y = B - L (B - T) with v = vT + (1 - L)(vB - vT), the bottom edge at B with
// v = vT + (1 - 2L)(vB - vT); x and u stay. Single precision, in the original's order.
// L = 0 gives a region of zero height; L must stay below 1.
ScreenQuad MirrorQuad(const ScreenQuad& quad, float L);

}  // namespace lv
