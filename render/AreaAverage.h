#pragma once
// Resampling by area average: each target texel is the mean of the source area it covers,
// each source texel weighted by the part of it inside. D3DX's triangle and box filters
// act as point sampling under Wine, so copies that shrink a picture use this everywhere.
#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace lv {

// The 0xAARRGGBB pixels of a srcWidth x srcHeight picture resampled to width x height,
// every channel averaged separately and rounded to nearest. Empty when a size is 0 or
// src holds fewer than srcWidth x srcHeight pixels.
std::vector<uint32_t> AreaAverageResize(const std::vector<uint32_t>& src, uint32_t srcWidth, uint32_t srcHeight,
                                        uint32_t width, uint32_t height);

// The top level of a texture as 0xAARRGGBB pixels, row by row, with its size. A8R8G8B8,
// X8R8G8B8 (alpha 255) and L8 (R = G = B = L) are read directly: Wine's D3DX converts
// slowly (about 0.2 s for 2048 x 2048). Other formats go through D3DX. False on failure.
bool ReadTopLevelPixels(IDirect3DTexture9* texture, std::vector<uint32_t>& out, uint32_t& width, uint32_t& height);

// A new managed texture of width x height in format (D3DFMT_UNKNOWN lets D3DX choose) with
// a full mip chain: the top level is source's top level area-averaged to that size, each
// lower level the area average of the one above. Null for a null source or on failure;
// the caller owns the result.
IDirect3DTexture9* CopyTextureAreaAveraged(UINT width, UINT height, IDirect3DTexture9* source, D3DFORMAT format);

}  // namespace lv
