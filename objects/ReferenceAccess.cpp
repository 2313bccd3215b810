/*
 * Copies values out of the shared reference view on each call, so callers see its current layout
 * without including its headers, and fills quads in the same corner order that the stage is read
 * in.
 */
#include "objects/ReferenceAccess.h"

#include "render/ReferenceView.h"
#include "render/ScreenQuad.h"

namespace lv {

int ReferenceWidth() { return ReferenceView::Instance().width; }
int ReferenceHeight() { return ReferenceView::Instance().height; }

void ReferenceStage(float* left, float* right, float* top, float* bottom) {
  const ScreenQuad& q = ReferenceView::Instance().quad;
  *left = q.corners[0].x;
  *right = q.corners[3].x;
  *top = q.corners[1].y;
  *bottom = q.corners[2].y;
}

void ReferenceScale(float* x, float* y) {
  *x = ReferenceView::Instance().scaleX;
  *y = ReferenceView::Instance().scaleY;
}

void SetScreenQuadCorners(ScreenQuad& q, float left, float top, float right, float bottom) {
  // Goes first because only x and y are written below; the other corner fields keep what it sets.
  InitScreenQuad(q);
  q.corners[0].x = left, q.corners[0].y = bottom;
  q.corners[1].x = left, q.corners[1].y = top;
  q.corners[2].x = right, q.corners[2].y = bottom;
  q.corners[3].x = right, q.corners[3].y = top;
}

}  // namespace lv
