/*
 * Holds two process-wide records, the picture's placement on the back buffer and the 2D camera's
 * matrices, each a local static. SetReferenceView looks up the back-buffer size and passes it to
 * SetReferenceViewFor, which does arithmetic only and can fill a separate record.
 */
#include "render/ReferenceView.h"

#include <cstring>

ReferenceView::ReferenceView() { InitScreenQuad(quad); }

ReferenceView& ReferenceView::Instance() {
  static ReferenceView view;
  return view;
}

void SetReferenceViewFor(ReferenceView& view, const ScreenQuad& quad, int32_t w, int32_t h, int32_t W, int32_t H,
                         uint32_t backWidth, uint32_t backHeight) {
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const float bw = static_cast<float>(backWidth);
  const float bh = static_cast<float>(backHeight);
  // A layout of 800 x 600 on a 1600 x 900 buffer gives aspect 1.333 / 1.778 = 0.75, scaleX 2 and
  // scaleY 1.5.
  view.aspect = (fw / fh) / (bw / bh);
  view.scaleX = bw / fw;
  view.scaleY = bh / fh;
  view.quad = quad;
  view.width = W;
  view.height = H;
}

void SetReferenceView(const ScreenQuad& quad, int32_t w, int32_t h, int32_t W, int32_t H) {
  D3DSURFACE_DESC desc;
  GetBackBufferDesc(desc);
  SetReferenceViewFor(ReferenceView::Instance(), quad, w, h, W, H, desc.Width, desc.Height);
}

OrthoCamera& OrthoCamera::Instance() {
  // Zero-filled, with the image-to-screen matrix identity from the start.
  static OrthoCamera camera = [] {
    OrthoCamera c;
    // Must come before the identity, which it would wipe.
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    D3DXMatrixIdentity(&c.imageToScreen);
    return c;
  }();
  return camera;
}

void InitIdentityMatrix() { D3DXMatrixIdentity(&OrthoCamera::Instance().imageToScreen); }

namespace {
// Before the program starts, as the frames read it before any layout.
const bool kCameraReady = (InitIdentityMatrix(), true);
}  // namespace
