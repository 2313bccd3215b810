#pragma once
// Picture and letterbox geometry of an effect's layout, and the 2D camera matrices,
// computed without a device.
#include <d3dx9math.h>

#include <cstdint>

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

}  // namespace lv
