#pragma once
// Arithmetic of the lake mode that needs no device: the lake level of a slide, the shore
// band, the tint alphas, the turning bump matrix and the tint colour.
#include <cstdint>

#include "render/ColorRef.h"

namespace lv {

// Fraction of the picture height the lake covers: (100 - paramA) x 0.005 with paramA held
// to -99..100 first, so the level stays within 0..0.995 (34 gives 0.33, 0 half, 100 none).
float LakeLevelForParam(int32_t paramA);

// Vertical offset from the waterline to the upper edge of the shore tint, in back-buffer
// pixels (negative: above): -int(lakeHeight / pictureHeight x band / level), the band of
// picture pixels at the picture's scale on the screen; a quotient within float error of a
// whole number counts as that number. 0 without a lake or picture height.
int32_t ShoreBandOffset(float lakeHeight, uint32_t pictureHeight, int32_t band, float level);

// Corner alphas (0..1) of the two tints: the lake tint from tintLevel at its bottom edge to
// tintLevel x (1 - tintFade) at the waterline, the shore tint from that at the waterline to
// 0 at its upper edge. Each held to 0..1, so the alpha byte never wraps.
struct LakeTintAlphas {
  float lakeBottom, waterline, shoreTop;
};
LakeTintAlphas LakeTintAlphasFor(float tintLevel, float tintFade);

// The bump-environment matrix at effect time t: a rotation by 4.5 t radians scaled by 0.04.
struct BumpMatrix {
  float m00, m01, m10, m11;
};
BumpMatrix LakeBumpMatrix(float t);


}  // namespace lv
