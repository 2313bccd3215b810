/*
 * Shrinks or enlarges pictures by area average and builds mipmapped texture copies from them.
 * CopyTextureAreaAveraged reads the source's top level into a plain array of 32-bit pixels,
 * resamples it for level 0, and makes every further level from the pixels of the one before.
 * AreaAverageResize works one axis at a time with weights from AxisTaps. Surfaces are locked or
 * converted only at the two ends, so the averaging itself needs no device.
 */
#include "render/AreaAverage.h"

#include <d3dx9.h>

#include <cmath>
#include <cstring>

#include "render/Device.h"
#include "render/SafeRelease.h"
#include "render/SignedFormats.h"

namespace lv {

namespace {

// Source texels under target texel i of an axis of n source and m target texels, with the
// share of each (the shares of one target texel add up to 1).
struct Tap {
  uint32_t index;
  float weight;
};
// Three source texels onto two targets give a scale of 1.5. Target 0 covers 0 to 1.5 and takes
// texel 0 with 2/3 and texel 1 with 1/3; target 1 takes texel 1 with 1/3 and texel 2 with 2/3.
// When enlarging, a target inside one texel takes that texel whole.
std::vector<std::vector<Tap>> AxisTaps(uint32_t n, uint32_t m) {
  std::vector<std::vector<Tap>> taps(m);
  const double scale = double(n) / double(m);
  for (uint32_t i = 0; i < m; ++i) {
    const double begin = i * scale, end = (i + 1) * scale;
    // The test against n keeps the index inside the source when rounding pushes the last end
    // slightly past it.
    for (uint32_t j = uint32_t(begin); j < n && double(j) < end; ++j) {
      const double overlap = std::fmin(end, j + 1.0) - std::fmax(begin, double(j));
      if (overlap > 0) taps[i].push_back({j, float(overlap / scale)});
    }
  }
  return taps;
}

// Float weights may add up to slightly more than 1, so the value is clamped before it is narrowed;
// 256 would otherwise wrap to 0.
uint8_t RoundChannel(float c) {
  const long v = std::lround(c);
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Pixels of a lockable 32-bit surface.
bool ReadPixels(IDirect3DSurface9* surface, uint32_t width, uint32_t height, std::vector<uint32_t>& out) {
  D3DLOCKED_RECT r;
  if (FAILED(surface->LockRect(&r, nullptr, D3DLOCK_READONLY))) return false;
  out.resize(size_t(width) * height);
  // Rows are copied singly because Pitch, the distance between rows in bytes, may exceed width x
  // 4. The array has no such gaps.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&out[size_t(y) * width], static_cast<const uint8_t*>(r.pBits) + size_t(y) * r.Pitch, width * 4u);
  surface->UnlockRect();
  return true;
}

// The array must hold at least width x height pixels, since its size is not checked here.
bool WritePixels(IDirect3DSurface9* surface, uint32_t width, uint32_t height, const std::vector<uint32_t>& in) {
  D3DLOCKED_RECT r;
  if (FAILED(surface->LockRect(&r, nullptr, 0))) return false;
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(r.pBits) + size_t(y) * r.Pitch, &in[size_t(y) * width], width * 4u);
  surface->UnlockRect();
  return true;
}

}  // namespace

std::vector<uint32_t> AreaAverageResize(const std::vector<uint32_t>& src, uint32_t srcWidth, uint32_t srcHeight,
                                        uint32_t width, uint32_t height) {
  // This check also covers the index arithmetic below, which assumes a full source and at least
  // one texel on each axis.
  if (!srcWidth || !srcHeight || !width || !height || src.size() < size_t(srcWidth) * srcHeight) return {};
  const auto across = AxisTaps(srcWidth, width), down = AxisTaps(srcHeight, height);
  // Rows first: every source row resampled to the target width, four channels each.
  std::vector<float> rows(size_t(width) * srcHeight * 4, 0.0f);
  for (uint32_t y = 0; y < srcHeight; ++y) {
    const uint32_t* in = &src[size_t(y) * srcWidth];
    float* out = &rows[size_t(y) * width * 4];
    // Channel c is byte c of the pixel: blue, green, red, alpha. Colours are not weighted by
    // alpha, so opaque white and transparent black in equal parts give 0x80808080.
    for (uint32_t x = 0; x < width; ++x)
      for (const Tap& t : across[x])
        for (int c = 0; c < 4; ++c) out[4 * x + c] += t.weight * float((in[t.index] >> (8 * c)) & 0xff);
  }
  std::vector<uint32_t> result(size_t(width) * height);
  std::vector<float> sum(size_t(width) * 4);
  for (uint32_t y = 0; y < height; ++y) {
    // The buffer is reused for each target row and must start from zero. Both passes stay in
    // floats, so a channel is rounded only once, on packing.
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (const Tap& t : down[y]) {
      const float* row = &rows[size_t(t.index) * width * 4];
      for (size_t k = 0; k < sum.size(); ++k) sum[k] += t.weight * row[k];
    }
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= uint32_t(RoundChannel(sum[4 * x + c])) << (8 * c);
      result[size_t(y) * width + x] = p;
    }
  }
  return result;
}

// width and height are already set when a later step fails, so the outputs count only if the
// result is true.
bool ReadTopLevelPixels(IDirect3DTexture9* texture, std::vector<uint32_t>& out, uint32_t& width, uint32_t& height) {
  D3DSURFACE_DESC desc;
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return false;
  width = desc.Width;
  height = desc.Height;
  const D3DFORMAT format = desc.Format;
  if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_L8) {
    D3DLOCKED_RECT r;
    if (FAILED(texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY))) return false;
    out.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(r.pBits) + size_t(y) * r.Pitch;
      uint32_t* to = &out[size_t(y) * width];
      if (format == D3DFMT_L8) {
        // Multiplying by 0x010101 repeats the byte in all three colours: 0x80 becomes 0xff808080.
        for (uint32_t x = 0; x < width; ++x) to[x] = 0xff000000u | (uint32_t(row[x]) * 0x010101u);
      } else {
        std::memcpy(to, row, width * 4u);
        // The top byte of X8R8G8B8 carries no defined value, so it is made opaque here.
        if (format == D3DFMT_X8R8G8B8)
          for (uint32_t x = 0; x < width; ++x) to[x] |= 0xff000000u;
      }
    }
    texture->UnlockRect(0);
    return true;
  }
  IDirect3DDevice9* device = CurrentDevice;
  if (!device) return false;
  IDirect3DSurface9* from = nullptr;
  IDirect3DSurface9* plain = nullptr;
  // A same-size load without filter is exact.
  const bool read =
      SUCCEEDED(texture->GetSurfaceLevel(0, &from)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain,
                                                    nullptr)) &&
      SUCCEEDED(D3DXLoadSurfaceFromSurface(plain, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0)) &&
      ReadPixels(plain, width, height, out);
  // The chain stops at its first failure and leaves the later pointers null; both surfaces are
  // released here on success and failure alike.
  SafeRelease(&plain);
  SafeRelease(&from);
  return read;
}

IDirect3DTexture9* CopyTextureAreaAveraged(UINT width, UINT height, IDirect3DTexture9* source, D3DFORMAT format) {
  IDirect3DDevice9* device = CurrentDevice;
  if (!source || !device) return nullptr;

  std::vector<uint32_t> pixels;
  uint32_t w = 0, h = 0;
  if (!ReadTopLevelPixels(source, pixels, w, h)) return nullptr;

  IDirect3DTexture9* copy = nullptr;
  if (FAILED(D3DXCreateTexture(device, width, height, 0, 0, format, D3DPOOL_MANAGED, &copy)) || !copy) return nullptr;
  bool ok = true;
  // Sizes are taken from the created texture, because D3DXCreateTexture may adjust the requested
  // ones. pixels, w and h always describe the level just made: from a 64 x 64 level 0, level 1
  // averages those 64 x 64 pixels down to 32 x 32.
  for (DWORD level = 0; ok && level < copy->GetLevelCount(); ++level) {
    D3DSURFACE_DESC to;
    ok = SUCCEEDED(copy->GetLevelDesc(level, &to));
    if (!ok) break;
    pixels = AreaAverageResize(pixels, w, h, to.Width, to.Height);
    w = to.Width;
    h = to.Height;
    IDirect3DSurface9* target = nullptr;
    ok = !pixels.empty() && SUCCEEDED(copy->GetSurfaceLevel(level, &target));
    if (ok && (to.Format == D3DFMT_A8R8G8B8 || to.Format == D3DFMT_X8R8G8B8)) {
      ok = WritePixels(target, w, h, pixels);
    } else if (ok) {
      // Other formats through a plain surface and the conversion every copy uses.
      IDirect3DSurface9* plain = nullptr;
      ok = SUCCEEDED(device->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr)) &&
           WritePixels(plain, w, h, pixels) && SUCCEEDED(LoadSurfaceFromSurfaceSigned(target, plain, D3DX_FILTER_NONE));
      SafeRelease(&plain);
    }
    SafeRelease(&target);
  }
  // A partly filled copy is given up. SafeRelease must also clear the pointer, as the next line
  // returns it.
  if (!ok) SafeRelease(&copy);
  return copy;
}

}  // namespace lv
