/*
 * Turns a grey picture into a two-channel signed normal map. The picture's pixels are read back
 * and reduced to one height byte each, the slopes are computed on plain arrays, and the result is
 * copied row by row into a new texture. The arithmetic needs no device; only the outer function
 * does.
 */
#include "render/NormalMap.h"

#include <d3dx9.h>

#include <algorithm>
#include <cmath>

#include "render/AreaAverage.h"
#include "render/Device.h"
#include "render/SafeRelease.h"

namespace lv {

namespace {

// For n within -1..1 the result stays within -127..127, so the cast cannot overflow; -0.7071 gives
// -90.
int8_t NormalComponent(float n) { return int8_t(std::lround(127.0f * n)); }

}  // namespace

std::vector<int8_t> LakeNormalMapTexels(const std::vector<uint8_t>& heights, uint32_t width, uint32_t height,
                                        float amplitude, float flattening) {
  if (!width || !height || heights.size() < size_t(width) * height) return {};
  const float f = flattening > 0.0f ? (flattening < 1.0f ? flattening : 1.0f) : 0.0f;
  std::vector<float> level(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    // Sampled at the row's middle: with f = 1 and height 4, row 0 gets a share of 0.875 and row 3
    // gets 0.125. A height of 0 in row 0 then becomes 112 before the division by 255.
    const float share = f * (1.0f - (float(y) + 0.5f) / float(height));
    for (uint32_t x = 0; x < width; ++x) {
      const float r = heights[size_t(y) * width + x];
      level[size_t(y) * width + x] = (r + (128.0f - r) * share) / 255.0f;
    }
  }
  auto at = [&](uint32_t x, uint32_t y) { return level[size_t(y) * width + x]; };
  std::vector<int8_t> texels(size_t(width) * height * 2);
  for (uint32_t y = 0; y < height; ++y) {
    // Adding height before subtracting 1 keeps the unsigned value from wrapping below zero: row 0
    // of 4 gives 3.
    const uint32_t up = (y + height - 1) % height, down = (y + 1) % height;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t left = (x + width - 1) % width, right = (x + 1) % width;
      const float dx = (at(right, y) - at(left, y)) / 2.0f;
      const float dy = (at(x, down) - at(x, up)) / 2.0f;
      const float nx = -amplitude * dx, ny = -amplitude * dy;
      // The constant 1 is the z component; it keeps the length at 1 or more, so flat ground
      // divides cleanly.
      const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
      int8_t* t = &texels[(size_t(y) * width + x) * 2];
      t[0] = NormalComponent(nx / length);
      t[1] = NormalComponent(ny / length);
    }
  }
  return texels;
}

IDirect3DTexture9* BuildLakeNormalMap(IDirect3DTexture9* picture, float amplitude, float flattening) {
  IDirect3DDevice9* device = CurrentDevice;
  if (!picture || !device) return nullptr;
  // The red channel of the top level (a grey L8 picture reads as R = G = B).
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  if (!ReadTopLevelPixels(picture, pixels, width, height)) return nullptr;
  std::vector<uint8_t> heights(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) heights[i] = uint8_t(pixels[i] >> 16);
  const std::vector<int8_t> texels = LakeNormalMapTexels(heights, width, height, amplitude, flattening);
  if (texels.empty()) return nullptr;

  IDirect3DTexture9* map = nullptr;
  if (FAILED(D3DXCreateTexture(device, width, height, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &map)) || !map)
    return nullptr;
  D3DSURFACE_DESC made;
  D3DLOCKED_RECT r;
  // D3DX may round the size; the map is only of use at the picture's own.
  if (FAILED(map->GetLevelDesc(0, &made)) || made.Width != width || made.Height != height ||
      FAILED(map->LockRect(0, &r, nullptr, 0))) {
    SafeRelease(&map);
    return nullptr;
  }
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are found by Pitch, which may be larger than the width x 2 bytes copied.
    int8_t* row = reinterpret_cast<int8_t*>(static_cast<uint8_t*>(r.pBits) + size_t(y) * r.Pitch);
    std::copy_n(&texels[size_t(y) * width * 2], width * 2, row);
  }
  map->UnlockRect(0);
  return map;
}

}  // namespace lv
