#pragma once
// The lake's ripple normal map, built from a grey height picture. D3DX's normal-map
// builder writes nothing under Wine and D3DX cannot load into V8U8, so every platform
// builds the map here, without a render target.
#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace lv {

// U, V pairs (row by row, -127..127) of the normal map of a width x height height field
// given as bytes. Each height r is first flattened towards 128 by
//   r' = r + (128 - r) x f x (1 - (y + 0.5) / height)
// with f = flattening held to 0..1 (row 0 is the waterline side, flattened most); then
// dx, dy are central differences of r' / 255 with wrap, over 2;
// N = normalise(-amplitude dx, -amplitude dy, 1), U = round(127 N.x), V = round(127 N.y).
// Empty when a size is 0 or heights holds fewer than width x height bytes.
std::vector<int8_t> LakeNormalMapTexels(const std::vector<uint8_t>& heights, uint32_t width, uint32_t height,
                                        float amplitude, float flattening);

// A new one-level managed V8U8 texture of the picture's top-level size holding the normal
// map of the picture's red channel (a grey picture's grey). Null for a null picture or on
// failure; the caller owns the result.
IDirect3DTexture9* BuildLakeNormalMap(IDirect3DTexture9* picture, float amplitude, float flattening);

}  // namespace lv
