#pragma once
// A rectangle on its way to the screen, and the routines that place it on the back buffer.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>

struct TextureInfo;  // document/ResourceManager.h

// One corner: x, y in pixels; z is written as the reciprocal w of pre-transformed
// vertices; u, v texture coordinates.
struct ScreenQuadCorner {
  float x, y, z, u, v;
};

// Corners always in the order bottom-left, top-left, bottom-right, top-right (y downwards).
struct ScreenQuad {
  ScreenQuadCorner corners[4];
};
static_assert(sizeof(ScreenQuad) == 20 * sizeof(float), "twenty floats");

// All x, y 0, all z 1, texture coordinates (0,1) (0,0) (1,1) (1,0).
ScreenQuad& InitScreenQuad(ScreenQuad& quad);
// The rectangle (0, 0)-(w, h).
ScreenQuad& MakeQuad(ScreenQuad& quad, int32_t w, int32_t h);
// The whole back buffer of CurrentDevice.
ScreenQuad& MakeBackBufferQuad(ScreenQuad& quad);
// The picture fitted inside W x H keeping its aspect, centred. A picture of zero size
// (a failed load) is laid out as the rectangle W x H itself.
ScreenQuad& MakeFittedQuad(ScreenQuad& quad, uint32_t pictureWidth, uint32_t pictureHeight, int32_t W, int32_t H);
ScreenQuad& MakeFittedQuad(ScreenQuad& quad, const TextureInfo& picture, int32_t W, int32_t H);
// Scales x by back-buffer width / w and y by back-buffer height / h (float divisions);
// an axis with a size of 0, or no back buffer, is left alone.
ScreenQuad& ScaleQuadToBackBuffer(ScreenQuad& quad, int32_t w, int32_t h);
// The same with the back-buffer size given (the pure part, for callers that already know it).
ScreenQuad& ScaleQuad(ScreenQuad& quad, int32_t w, int32_t h, uint32_t backWidth, uint32_t backHeight);

// Description of back buffer 0 of swap chain 0 of CurrentDevice; zeroed on failure.
HRESULT GetBackBufferDesc(D3DSURFACE_DESC& out);

// A new managed texture of width x height in format (D3DFMT_UNKNOWN lets D3DX choose)
// holding source's top level filtered into it, with every mip level filled; null for a
// null source or on failure. The caller owns the result.
IDirect3DTexture9* CopyTextureResized(UINT width, UINT height, IDirect3DTexture9* source, D3DFORMAT format);
