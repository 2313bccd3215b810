#pragma once
// The glass ball's arithmetic, apart from the device: lens settings, the texels of its
// textures, the backdrop's share of the screen, the endless scroll and the sway, and the
// lens camera's offsets and texture matrix.
#include <d3dx9.h>

#include <cstdint>

namespace lv {

struct GlassBallLens {
  float distance = -600.0f;  // camera z of the lens pass
  float zoom = 1.0f;
  float swayAmplitude = 0.0f;
};
// From setting c (lens distance and zoom), setting a (zoom, sway) and the backdrop's
// vertical fraction of the screen.
GlassBallLens GlassBallLensSettings(uint32_t c, uint32_t a, float verticalFraction);

// The lens bump map: a hemisphere of radius 128 on the centre of 256 x 256; (U, V) the
// slopes to the right and lower neighbour as atan x 16297.4658 (the last column none).
struct BumpTexel {
  int16_t u = 0, v = 0;
};
BumpTexel GlassBallBumpTexel(int i, int j);

// The mask's alpha at (i, j) of 1024 x 1024: 0 inside the circle of radius 508, 255 outside.
uint8_t GlassBallMaskAlpha(int i, int j);

// Row j (0..255) of the gradient from the top to the bottom COLORREF, as 0x00RRGGBB with alpha 0.
uint32_t GlassBallGradientTexel(uint32_t topColour, uint32_t bottomColour, int row);

// One mip level from the level above: each texel the rounded average of its 2 x 2 block (a
// dimension of 1 averages the texels it has). Pitches in texels.
void AverageMipLevel(const uint32_t* above, uint32_t aboveWidth, uint32_t aboveHeight, uint32_t abovePitch,
                     uint32_t* level, uint32_t levelPitch);

// The backdrop's share of the screen without its bars, from the backdrop rectangle's left,
// top, right and bottom edges.
struct BackdropFractions {
  float horizontal = 1.0f, vertical = 1.0f;
};
BackdropFractions GlassBallBackdropFractions(float left, float top, float right, float bottom);

// The process-wide scroll clock that every glass ball of every screen shares.
struct GlassBallScrollClock {
  float offset = 0.0f;         // kept in [0, 2): f and the sway repeat every 2
  float lastAdvanceTime = 0.0f;
  bool lastAdvanceSet = false;
};
GlassBallScrollClock& GlassBallScrollState();
// Tests only: the clock as at program start.
void ResetGlassBallScrollState();
// Steps the clock to time t at the scroll speed (scroll modes other than 0).
void AdvanceGlassBallScroll(GlassBallScrollClock& clock, float t, float scrollSpeed);

// Where the two copies of the scrolled picture meet, as a fraction of the screen width:
// mode 1 frac(-offset / 2), mode 2 frac(offset / 2).
float GlassBallScrollSplit(int32_t scrollMode, float offset);
// The ping-pong sway: a triangle wave from 1 over -1 back to 1 every 2 of offset.
float GlassBallSway(float offset);

// imgW / imgH in integers, as the lens camera takes it; a picture without height, or taller
// than wide (0), counts as 1.
uint32_t GlassBallPictureRatio(uint32_t imgW, uint32_t imgH);

// The lens camera's ball translation and texture offsets.
struct LensCameraInputs {
  float lensDistance, zoom, swayAmplitude, sway;
  uint32_t a;
  float ballOffsetX, ballOffsetY;
  bool pictureBackdrop;  // backdrop mode 1
  float horizontalFraction, verticalFraction;
  float layoutWidth, layoutHeight;  // W, H
  float backWidth, backHeight;      // Wd, Hd
  uint32_t pictureRatio;            // q
};
struct LensCameraOffsets {
  float x = 0, y = 0;    // world translation
  float ex = 0, ey = 0;  // texture offsets
  float rz = 0;          // zoom of the texture mapping
};
LensCameraOffsets GlassBallLensCameraOffsets(const LensCameraInputs& in, bool lensPass);

// The stage-1 texture matrix from the second projection, the eye's distance and the offsets.
D3DXMATRIX GlassBallTextureMatrix(const D3DXMATRIX& projection2, float eyeDistance, const LensCameraOffsets& o);

}  // namespace lv
