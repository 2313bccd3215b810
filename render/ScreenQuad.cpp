/*
 * Builds screen rectangles, fits or scales them to the back buffer, and makes resized texture
 * copies. The Make... routines reset the quad through InitScreenQuad and then let SetCorners place
 * it, while the Scale... routines multiply positions already there. Back-buffer sizes are read
 * afresh through GetBackBufferDesc, so a quad does not follow a later size change by itself.
 */
#include "render/ScreenQuad.h"

#include <d3dx9.h>

#include "document/ResourceManager.h"
#include "render/Device.h"
#include "render/SafeRelease.h"
#include "render/SignedFormats.h"

namespace {

// (x0, y0) is the top-left and (x1, y1) the bottom-right corner. Only x and y are written, so z
// and the texture coordinates must already be set.
void SetCorners(ScreenQuad& quad, float x0, float y0, float x1, float y1) {
  quad.corners[0].x = x0;
  quad.corners[0].y = y1;
  quad.corners[1].x = x0;
  quad.corners[1].y = y0;
  quad.corners[2].x = x1;
  quad.corners[2].y = y1;
  quad.corners[3].x = x1;
  quad.corners[3].y = y0;
}

}  // namespace

ScreenQuad& InitScreenQuad(ScreenQuad& quad) {
  static const float kUv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) quad.corners[k] = {0.0f, 0.0f, 1.0f, kUv[k][0], kUv[k][1]};
  return quad;
}

ScreenQuad& MakeQuad(ScreenQuad& quad, int32_t w, int32_t h) {
  InitScreenQuad(quad);
  SetCorners(quad, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  return quad;
}

ScreenQuad& MakeBackBufferQuad(ScreenQuad& quad) {
  D3DSURFACE_DESC desc;
  // On failure the description is zeroed, and the quad collapses to the point (0, 0).
  GetBackBufferDesc(desc);
  InitScreenQuad(quad);
  SetCorners(quad, 0.0f, 0.0f, static_cast<float>(desc.Width), static_cast<float>(desc.Height));
  return quad;
}

ScreenQuad& MakeFittedQuad(ScreenQuad& quad, uint32_t pictureWidth, uint32_t pictureHeight, int32_t W, int32_t H) {
  // A failed load has no size; its aspect would be NaN.
  if (pictureWidth == 0 || pictureHeight == 0) return MakeQuad(quad, W, H);
  const float fw = static_cast<float>(W);
  const float fh = static_cast<float>(H);
  const float a = static_cast<float>(pictureHeight) / static_cast<float>(pictureWidth);
  float wq, hq, x0, y0;
  // A picture taller in proportion than the target fills the height, otherwise the width. Into
  // 1600 x 900, a 1000 x 1000 picture (a = 1 > 0.5625) becomes 900 x 900 at x0 = 350; a 2000 x
  // 1000 one (a = 0.5) becomes 1600 x 800 at y0 = 50.
  if (a > fh / fw) {
    hq = fh;
    wq = fh / a;
    x0 = (fw - wq) * 0.5f;
    y0 = 0.0f;
  } else {
    wq = fw;
    hq = fw * a;
    x0 = 0.0f;
    y0 = (fh - hq) * 0.5f;
  }
  InitScreenQuad(quad);
  SetCorners(quad, x0, y0, x0 + wq, y0 + hq);
  return quad;
}

ScreenQuad& MakeFittedQuad(ScreenQuad& quad, const TextureInfo& picture, int32_t W, int32_t H) {
  return MakeFittedQuad(quad, picture.width, picture.height, W, H);
}

ScreenQuad& ScaleQuad(ScreenQuad& quad, int32_t w, int32_t h, uint32_t backWidth, uint32_t backHeight) {
  const bool scaleX = w != 0;
  const bool scaleY = h != 0;
  const float sx = scaleX ? static_cast<float>(backWidth) / static_cast<float>(w) : 1.0f;
  const float sy = scaleY ? static_cast<float>(backHeight) / static_cast<float>(h) : 1.0f;
  for (ScreenQuadCorner& c : quad.corners) {
    if (scaleX) c.x *= sx;
    if (scaleY) c.y *= sy;
  }
  return quad;
}

ScreenQuad& ScaleQuadToBackBuffer(ScreenQuad& quad, int32_t w, int32_t h) {
  D3DSURFACE_DESC desc;
  // Scaling by the zeroed size would collapse the quad, so it is returned as it came.
  if (FAILED(GetBackBufferDesc(desc))) return quad;
  return ScaleQuad(quad, w, h, desc.Width, desc.Height);
}

HRESULT GetBackBufferDesc(D3DSURFACE_DESC& out) {
  // Cleared first, so that the early returns below also leave zeros.
  out = D3DSURFACE_DESC{};
  if (!CurrentDevice) return E_FAIL;
  IDirect3DSurface9* surface = nullptr;
  HRESULT hr = CurrentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
  if (FAILED(hr) || !surface) return FAILED(hr) ? hr : E_FAIL;
  hr = surface->GetDesc(&out);
  if (FAILED(hr)) out = D3DSURFACE_DESC{};
  // GetBackBuffer added a reference; while one is held, the device cannot be reset.
  SafeRelease(&surface);
  return hr;
}

IDirect3DTexture9* CopyTextureResized(UINT width, UINT height, IDirect3DTexture9* source, D3DFORMAT format) {
  if (!source || !CurrentDevice) return nullptr;
  IDirect3DTexture9* copy = nullptr;
  // A level count of 0 asks for the full mip chain down to 1 x 1.
  if (FAILED(D3DXCreateTexture(CurrentDevice, width, height, 0, 0, format, D3DPOOL_MANAGED, &copy)) || !copy)
    return nullptr;
  IDirect3DSurface9* from = nullptr;
  HRESULT hr = source->GetSurfaceLevel(0, &from);
  // Every level is filtered from the source: unfilled lower levels would hold whatever
  // the allocation held, and a minified copy samples them. Through the signed-format
  // loader, so bump formats convert alike everywhere.
  const DWORD levels = copy->GetLevelCount();
  for (DWORD level = 0; SUCCEEDED(hr) && level < levels; ++level) {
    IDirect3DSurface9* to = nullptr;
    hr = copy->GetSurfaceLevel(level, &to);
    if (SUCCEEDED(hr)) hr = lv::LoadSurfaceFromSurfaceSigned(to, from, D3DX_FILTER_TRIANGLE);
    SafeRelease(&to);
  }
  SafeRelease(&from);
  // Also nulls copy, so a partly filled texture is never returned.
  if (FAILED(hr)) SafeRelease(&copy);
  return copy;
}
