#pragma once
// What the scene objects read of the process-wide reference view.
struct ScreenQuad;

namespace lv {
// The background picture's size in its own pixels (0 before the first layout).
int ReferenceWidth();
int ReferenceHeight();
// Where the picture lies on the back buffer: left, right, top and bottom.
void ReferenceStage(float* left, float* right, float* top, float* bottom);
void ReferenceScale(float* x, float* y);
// InitScreenQuad, then the rectangle's corners in ScreenQuad order.
void SetScreenQuadCorners(ScreenQuad& q, float left, float top, float right, float bottom);
}  // namespace lv
