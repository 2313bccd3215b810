/*
 * Turns slide settings, pixel positions and layout numbers into the values the glass ball draws
 * with; nothing here touches a device. The scroll clock is the only state kept between calls:
 * AdvanceGlassBallScroll steps its offset, which GlassBallScrollSplit and GlassBallSway can then
 * turn into a seam position and a swing. Lens distance, zoom and sway amplitude feed
 * GlassBallLensCameraOffsets, whose result GlassBallTextureMatrix takes.
 */
#include "effects/GlassBallMath.h"

#include <cmath>

#include "render/Truncation.h"

namespace lv {

GlassBallLens GlassBallLensSettings(uint32_t c, uint32_t a, float verticalFraction) {
  const double cf = static_cast<float>(c), af = static_cast<float>(a), sv = verticalFraction;
  // The single-precision constants widened to double.
  const double k1105 = 1.1050000190734863, k0385 = 0.38499999046325684, k105 = 1.0499999523162842;
  GlassBallLens lens;
  // The divisor runs from 0.25 at c = 0, so c itself cannot make it zero, but verticalFraction
  // must not be 0. With a fraction of 1, c = 0 gives -2400 and c = 100 gives -600.
  lens.distance = static_cast<float>(-600.0 / (cf * 0.75 / 100.0 + 0.25) / sv);
  lens.zoom = static_cast<float>(((cf * sv / 100.0 * k1105 + k0385) * k105) * (af / 100.0 + 1.0));
  lens.swayAmplitude = static_cast<float>(af * 0.125 / 100.0 + 0.125);
  return lens;
}

namespace {

float HemisphereHeight(int x, int y) {
  // 16384 is 128 squared; outside the circle the height is 0, which keeps the root's argument from
  // going negative.
  const int d = (x - 128) * (x - 128) + (y - 128) * (y - 128);
  return d <= 16384 ? std::sqrt(static_cast<float>(16384 - d)) : 0.0f;
}

int16_t Slope(float here, float there) {
  // The arctangent stays within a quarter turn, so the product stays within about 25600 either way
  // and fits 16 bits. A surface falling towards the neighbour gives a positive slope.
  return static_cast<int16_t>(TruncToInt32(std::atan(here - there) * 16297.4658203125f));
}

}  // namespace

BumpTexel GlassBallBumpTexel(int i, int j) {
  BumpTexel t;
  if (i >= 255) return t;  // the last column gets no slope
  const float h = HemisphereHeight(i, j);
  t.u = Slope(h, HemisphereHeight(i + 1, j));
  t.v = Slope(h, HemisphereHeight(i, j + 1));
  return t;
}

uint8_t GlassBallMaskAlpha(int i, int j) {
  const int d = (i - 512) * (i - 512) + (j - 512) * (j - 512);
  // 258064 is 508 squared, and the rim counts as inside: (1020, 512) gives 0, (1021, 512) gives
  // 255.
  return d <= 258064 ? 0 : 255;
}

uint32_t GlassBallGradientTexel(uint32_t topColour, uint32_t bottomColour, int row) {
  uint32_t texel = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const int c0 = static_cast<int>((topColour >> (8 * channel)) & 0xFF);
    const int c1 = static_cast<int>((bottomColour >> (8 * channel)) & 0xFF);
    const float value = static_cast<float>(c0) + static_cast<float>(row) / 255.0f * static_cast<float>(c1 - c0);
    // COLORREF has red in the low byte; the texel has it in bits 16-23.
    texel |= static_cast<uint32_t>(TruncLow8(value)) << (16 - 8 * channel);
  }
  return texel;
}

void AverageMipLevel(const uint32_t* above, uint32_t aboveWidth, uint32_t aboveHeight, uint32_t abovePitch,
                     uint32_t* level, uint32_t levelPitch) {
  const uint32_t w = aboveWidth > 1 ? aboveWidth / 2 : 1, h = aboveHeight > 1 ? aboveHeight / 2 : 1;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // A dimension of 1 reads its one texel twice, so the divisor stays 4. With an odd size the
      // last column or row is dropped: width 5 gives 2 texels from columns 0 to 3.
      const uint32_t x0 = aboveWidth > 1 ? 2 * x : 0, y0 = aboveHeight > 1 ? 2 * y : 0;
      const uint32_t x1 = aboveWidth > 1 ? x0 + 1 : x0, y1 = aboveHeight > 1 ? y0 + 1 : y0;
      const uint32_t texels[4] = {above[y0 * abovePitch + x0], above[y0 * abovePitch + x1],
                                  above[y1 * abovePitch + x0], above[y1 * abovePitch + x1]};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (uint32_t t : texels) sum += (t >> shift) & 0xFF;
        out |= ((sum + 2) / 4) << shift;
      }
      level[y * levelPitch + x] = out;
    }
}

BackdropFractions GlassBallBackdropFractions(float left, float top, float right, float bottom) {
  BackdropFractions f;
  const float width = right - left, height = bottom - top;
  // The left margin is counted twice, standing for the right one too. Edges 100 and 1100 give 1000
  // / (1000 + 202), about 0.83; a left edge of -1 gives exactly 1.
  const float horizontal = width + 2.0f * static_cast<float>(TruncToInt32(left) + 1);
  const float vertical = height + 2.0f * static_cast<float>(TruncToInt32(top) + 1);
  f.horizontal = horizontal != 0 ? width / horizontal : 1.0f;
  f.vertical = vertical != 0 ? height / vertical : 1.0f;
  return f;
}

GlassBallScrollClock& GlassBallScrollState() {
  static GlassBallScrollClock clock;
  return clock;
}

void ResetGlassBallScrollState() { GlassBallScrollState() = GlassBallScrollClock(); }

void AdvanceGlassBallScroll(GlassBallScrollClock& clock, float t, float scrollSpeed) {
  // The first call only records the time, so its step is zero whatever t is.
  if (!clock.lastAdvanceSet) {
    clock.lastAdvanceTime = t;
    clock.lastAdvanceSet = true;
  }
  // The picture repeats every 2 of offset: reducing keeps a long run's steps as fine as its first.
  double offset = static_cast<double>(clock.offset) +
                  (static_cast<double>(t) - clock.lastAdvanceTime) * scrollSpeed * 0.0625;
  offset = std::fmod(offset, 2.0);
  // fmod keeps the sign, so -0.5 becomes 1.5; a NaN fails both comparisons and restarts at 0.
  if (!(offset >= 0)) offset = offset < 0 ? offset + 2.0 : 0.0;
  clock.offset = static_cast<float>(offset);
  // A double just below 2 can round up to 2.0f, which would leave the range.
  if (clock.offset >= 2.0f) clock.offset = 0.0f;
  clock.lastAdvanceTime = t;
}

namespace {
float Frac(float x) { return x - std::floor(x); }
}  // namespace

float GlassBallScrollSplit(int32_t scrollMode, float offset) {
  // Offset 0.5 puts the seam at 0.75 in mode 1 and at 0.25 in any other mode.
  return scrollMode == 1 ? Frac(-offset * 0.5f) : Frac(offset * 0.5f);
}

float GlassBallSway(float offset) { return 2.0f * std::fabs(2.0f * Frac(offset * 0.5f) - 1.0f) - 1.0f; }

uint32_t GlassBallPictureRatio(uint32_t imgW, uint32_t imgH) {
  if (imgH == 0) return 1;
  const uint32_t q = imgW / imgH;
  return q == 0 ? 1 : q;
}

LensCameraOffsets GlassBallLensCameraOffsets(const LensCameraInputs& in, bool lensPass) {
  LensCameraOffsets o;
  // Offsets grow with the camera's distance: -600 leaves them as they are, -1200 doubles them.
  const float k = -in.lensDistance / 600.0f;
  o.x = in.ballOffsetX * k;
  o.y = in.ballOffsetY * k;
  if (in.pictureBackdrop) {
    o.y = o.y * in.verticalFraction;
    const float aspect = in.layoutHeight != 0 ? in.layoutWidth / in.layoutHeight : 1.0f;
    o.x = o.x * aspect * in.horizontalFraction;
  }
  // This must follow the backdrop scaling, since ex and ey are taken from the scaled x and y.
  // Outside the lens pass both stay 0.
  if (lensPass) {
    o.rz = in.zoom;
    const float s = in.swayAmplitude * in.sway;
    const float z = 1.5f - static_cast<float>(in.a) * 0.02f * 0.5f;
    const float across = in.backWidth * static_cast<float>(in.pictureRatio);
    o.ex = s - (across != 0 ? o.x * z / across : 0.0f);
    o.ey = in.backHeight != 0 ? z * o.y / in.backHeight : 0.0f;
  } else {
    o.rz = in.verticalFraction;
  }
  return o;
}

D3DXMATRIX GlassBallTextureMatrix(const D3DXMATRIX& p2, float eyeDistance, const LensCameraOffsets& o) {
  const float zt = eyeDistance * o.rz;
  const float w = p2._33 * zt + p2._34;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  m._11 = w != 0 ? 0.5f * p2._11 / w : 0.0f;
  m._21 = 0;
  m._31 = 0;
  // Adding 0.5 puts the origin at the texture's middle. Only the horizontal offset is wrapped into
  // [0, 1).
  m._41 = Frac(o.ex) + 0.5f;
  m._12 = 0;
  m._22 = w != 0 ? -0.5f * p2._22 / w : 0.0f;
  m._32 = 0;
  m._42 = o.ey + 0.5f;
  return m;
}

}  // namespace lv
