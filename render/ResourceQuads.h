#pragma once
// Quad builders that load their pictures through the resource cache. Inline so that the
// render code itself does not link the cache.
#include "document/ResourceManager.h"
#include "render/QuadBuilders.h"
#include "render/SafeRelease.h"

// Program image 0 with one level (id 0 names no picture, so the quad ends without
// texture), then a fresh white quad on corners.
inline void SetTexturedQuadFromImage0(TexturedQuad& quad, const ScreenQuad& corners) {
  SafeRelease(&quad.texture);
  IDirect3DTexture9* texture = nullptr;
  LoadTextureResource(0, false, &texture);
  SetTexturedQuad(quad, texture, corners);
  SafeRelease(&texture);
}

// The program's picture imageId as a V8U8 bump map on an inset bump quad.
inline void SetInsetBumpQuad(BumpQuad& quad, const ScreenQuad& corners, uint32_t imageId) {
  SafeRelease(&quad.texture);
  IDirect3DTexture9* bump = nullptr;
  LoadBumpTextureResource(imageId, &bump);
  BuildBumpQuad(quad, corners, bump);
  SafeRelease(&bump);
}

// The flame quad's program pictures, one level each.
constexpr uint32_t kFlamePictureIds[2] = {7, 8};

// Program pictures 7 and 8 from CurrentResourceManager on a w x h flame quad.
inline void SetupFlameQuad(FlameQuad& quad, float w, float h) {
  IDirect3DTexture9* first = nullptr;
  IDirect3DTexture9* second = nullptr;
  ResourceManager::GetTextureById(CurrentResourceManager, kFlamePictureIds[0], &first, false);
  ResourceManager::GetTextureById(CurrentResourceManager, kFlamePictureIds[1], &second, false);
  BuildFlameQuad(quad, w, h, first, second);
  SafeRelease(&first);
  SafeRelease(&second);
}
