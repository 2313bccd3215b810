/*
 * Works out rectangles, matrices, alphas and texture coordinates by plain arithmetic and keeps no
 * state, so calls may come in any order. Inputs mix back-buffer pixels with layout or view units,
 * and the camera and flame code rescale the first to the second. Both of these also branch on
 * whether the picture's top edge is exactly zero.
 */
#include "effects/LayoutMath.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "render/Truncation.h"

namespace lv {

BarRects ComputeBarRects(float L, float T, float R, float B) {
  BarRects b;
  // The added pixel makes up for the fraction that truncation drops, so no gap opens beside the
  // picture. A picture from x = 100 to 700 gets a left bar from 0 to 101 and a right one from 700
  // to 801.
  b.left = {0.0f, 0.0f, static_cast<float>(TruncToInt32(L) + 1), static_cast<float>(TruncToInt32(B - T))};
  b.right = {b.left.x0 + R, b.left.y0, b.left.x1 + R, b.left.y1};
  b.top = {0.0f, 0.0f, static_cast<float>(TruncToInt32(R - L)), static_cast<float>(TruncToInt32(T) + 1)};
  b.bottom = {b.top.x0, b.top.y0 + B, b.top.x1, b.top.y1 + B};
  return b;
}

namespace {
// Pixel centres i + 0.5 with a <= i + 0.5 < b, clipped to [0, size).
bool SpanCoversCentres(float a, float b, uint32_t size) {
  // Negated so that a NaN edge is rejected along with an empty or reversed span.
  if (!(a < b)) return false;
  // Pixel i counts when a - 0.5 <= i < b - 0.5. From 0.6 to 1.4 both ceilings are 1 and no centre
  // is hit; from 0.5 to 1.0 they are 0 and 1, so pixel 0 is.
  const double first = std::max(0.0, std::ceil(static_cast<double>(a) - 0.5));
  const double end = std::min(static_cast<double>(size), std::ceil(static_cast<double>(b) - 0.5));
  return first < end;
}
}  // namespace

bool RectCoversPixels(const PixelRect& r, uint32_t width, uint32_t height) {
  return SpanCoversCentres(r.x0, r.x1, width) && SpanCoversCentres(r.y0, r.y1, height);
}

LayoutSize EffectivePictureSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t screenWidth,
                                uint32_t screenHeight) {
  if (pictureWidth == 0 || pictureHeight == 0) return {screenWidth, screenHeight};
  return {pictureWidth, pictureHeight};
}

OrthoMatrices ComputeOrthoMatrices(float viewWidth, float viewHeight, float quadLeft, float quadTop,
                                   uint32_t imageWidth, uint32_t imageHeight, bool stretch, uint32_t backWidth,
                                   uint32_t backHeight) {
  OrthoMatrices m;
  D3DXMatrixIdentity(&m.world);
  const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&m.view, &eye, &at, &up);
  // Bottom is viewHeight and top is 0, so y runs downwards as in screen pixels.
  D3DXMatrixOrthoOffCenterLH(&m.projection, 0, viewWidth, viewHeight, 0, -5000, 5000);

  const float W = static_cast<float>(backWidth), H = static_cast<float>(backHeight);
  const float iw = static_cast<float>(imageWidth), ih = static_cast<float>(imageHeight);
  float s;
  // Bars above and below mean that the width sets the scale, otherwise the height does. W and H
  // cancel out but must not be zero.
  if (quadTop != 0)
    s = (viewWidth / W) * (W / iw);
  else
    s = (viewHeight / H) * (H / ih);
  D3DXMATRIX scaling, translation;
  D3DXMatrixScaling(&scaling, s, s, 1);
  D3DXMatrixTranslation(&translation, quadLeft / (W / viewWidth), quadTop / (H / viewHeight), 0);
  D3DXMatrixMultiply(&m.imageToScreen, &scaling, &translation);
  // Turns an x scale of viewHeight / ih into viewWidth / iw, which relies on quadTop having been
  // zero.
  if (stretch) m.imageToScreen._11 *= (ih / viewHeight) * viewWidth / iw;
  return m;
}

uint32_t HighlightAlpha(float t, bool isStatic, bool stateFlag) {
  if (isStatic) {
    if (stateFlag) return 255;
    const float s = std::sin(2.5f * t);
    return static_cast<uint32_t>(TruncToInt32(207.0f * s * s + 48.0f));
  }
  // The integer division maps 48..255 to 96..165. Squaring halves the sine's period, to about 0.63
  // s here and 1.26 s for a static object.
  const float s = std::sin(5.0f * t);
  return static_cast<uint32_t>(TruncToInt32(207.0f * s * s + 48.0f) / 3 + 80);
}

FlameBand ComputeFlameBand(const PixelRect& picture, uint32_t layoutWidth, uint32_t layoutHeight, uint32_t backWidth,
                           uint32_t backHeight, uint32_t pictureWidth, uint32_t pictureHeight, bool wide,
                           float heightOffset) {
  const LayoutSize image = EffectivePictureSize(pictureWidth, pictureHeight, layoutWidth, layoutHeight);
  const float W = static_cast<float>(layoutWidth), H = static_cast<float>(layoutHeight);
  // Back-buffer pixels to layout units; an axis without a back buffer is taken as 1.
  const float sx = backWidth ? W / static_cast<float>(backWidth) : 1.0f;
  const float sy = backHeight ? H / static_cast<float>(backHeight) : 1.0f;
  FlameBand b;
  if (picture.y0 == 0.0f)
    b.pictureScale = sx * (picture.x1 - picture.x0) / static_cast<float>(image.width);
  else
    b.pictureScale = sy * (picture.y1 - picture.y0) / static_cast<float>(image.height);
  // A displayed height of 600 gives a unit of 100, so the flame quad becomes 800 x 400, or 1200 x
  // 400 when wide.
  b.unit = (static_cast<float>(image.height) * 100.0f / 600.0f) * b.pictureScale;
  b.scaleX = b.unit * (wide ? 1.5f : 1.0f);
  b.scaleY = b.unit;
  b.x = W / 2.0f;
  // The gap above the picture stands in for the one below it, as for a vertically centred picture.
  b.y = sy * picture.y0 - heightOffset * H / 200.0f;
  return b;
}

float FlameShaderTime(float t) { return static_cast<float>(std::fmod(static_cast<double>(t), 10.0)); }

ScreenQuad MirrorQuad(const ScreenQuad& quad, float L) {
  const float T = quad.corners[1].y, B = quad.corners[0].y;
  const float vT = quad.corners[1].v, vB = quad.corners[0].v;
  const float g = 1.0f - L;
  const float topY = B - g * (B - T);
  const float topV = vT - g * (vT - vB);
  // With T = 0, B = 600, v from 0 to 1 and L = 0.25, topY is 150, topV 0.75, h 1/3, m 300 and
  // bottomV 0.5; the shift of 300 then puts the strip at 450 to 600. Above L = 0.5, bottomV passes
  // beyond vT.
  const float k = (1.0f - 2.0f * L) / g;
  const float h = 1.0f - k;
  const float m = topY - h * (topY - B);
  const float bottomV = topV - h * (topV - vT);
  // Shifted down so that the bottom edge stays at B.
  const float d = B - m;
  ScreenQuad out = quad;
  for (int c : {1, 3}) {
    out.corners[c].y = topY + d;
    out.corners[c].v = topV;
  }
  for (int c : {0, 2}) {
    out.corners[c].y = m + d;
    out.corners[c].v = bottomV;
  }
  return out;
}

}  // namespace lv
