/*
 * Loads images into surfaces, converting by hand when the destination is V8U8 or V16U16. Both
 * public loaders test the destination's format and pass other formats straight to D3DX. For signed
 * ones they give LoadSigned a lambda with their own D3DX call; it runs that on a temporary surface
 * and converts the result texel by texel.
 */
#include "render/SignedFormats.h"

#include <d3dx9.h>

#include <cmath>

namespace lv {

bool IsSignedBumpFormat(D3DFORMAT format) { return format == D3DFMT_V8U8 || format == D3DFMT_V16U16; }

// 0 gives -127 and 255 gives 127; 127 and 128 both round to 0 (about -0.498 and 0.498). -128 is
// never produced.
int8_t UnsignedToSigned8(uint8_t c) {
  const float s = float(c) / 255.0f * 2.0f - 1.0f;
  return static_cast<int8_t>(std::lround(s * 127.0f));
}

// Here the middle stays split: 127 gives -128 and 128 gives 128, so no input yields exactly 0.
int16_t UnsignedToSigned16(uint8_t c) {
  const float s = float(c) / 255.0f * 2.0f - 1.0f;
  return static_cast<int16_t>(std::lround(s * 32767.0f));
}

namespace {

// Loads through D3DX into a system-memory A8R8G8B8 surface of dst's size, then converts.
template <class Load>
HRESULT LoadSigned(IDirect3DSurface9* dst, Load load) {
  // Only for the two signed formats: the else branch below writes four bytes per texel for
  // whatever is not V8U8.
  D3DSURFACE_DESC desc;
  HRESULT hr = dst->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  IDirect3DDevice9* device = nullptr;
  hr = dst->GetDevice(&device);
  if (FAILED(hr) || !device) return FAILED(hr) ? hr : E_FAIL;
  IDirect3DSurface9* tmp = nullptr;
  hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &tmp, nullptr);
  // GetDevice added a reference; dropping it before the check covers the failure path too.
  device->Release();
  if (FAILED(hr)) return hr;
  hr = load(tmp);
  if (SUCCEEDED(hr)) {
    D3DLOCKED_RECT in, out;
    hr = tmp->LockRect(&in, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
      hr = dst->LockRect(&out, nullptr, 0);
      if (SUCCEEDED(hr)) {
        for (UINT y = 0; y < desc.Height; ++y) {
          // Rows are stepped by each surface's own Pitch, which may exceed width times texel size.
          const uint32_t* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(in.pBits) + y * in.Pitch);
          uint8_t* row = static_cast<uint8_t*>(out.pBits) + y * out.Pitch;
          for (UINT x = 0; x < desc.Width; ++x) {
            // Texels are 0xAARRGGBB words; blue and alpha are dropped. 0xFF80FF00 gives r = 128
            // and g = 255, stored in V8U8 as U 0, V 127.
            const uint8_t r = uint8_t(src[x] >> 16), g = uint8_t(src[x] >> 8);
            if (desc.Format == D3DFMT_V8U8) {
              row[2 * x] = uint8_t(UnsignedToSigned8(r));
              row[2 * x + 1] = uint8_t(UnsignedToSigned8(g));
            } else {
              int16_t* texel = reinterpret_cast<int16_t*>(row) + 2 * x;
              texel[0] = UnsignedToSigned16(r);
              texel[1] = UnsignedToSigned16(g);
            }
          }
        }
        dst->UnlockRect();
      }
      tmp->UnlockRect();
    }
  }
  tmp->Release();
  return hr;
}

}  // namespace

HRESULT LoadSurfaceFromSurfaceSigned(IDirect3DSurface9* dst, IDirect3DSurface9* src, DWORD filter) {
  if (!dst || !src) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  HRESULT hr = dst->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  if (!IsSignedBumpFormat(desc.Format))
    return D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, filter, 0);
  // Capturing by reference is fine, as LoadSigned runs the lambda before it returns.
  return LoadSigned(dst, [&](IDirect3DSurface9* tmp) {
    return D3DXLoadSurfaceFromSurface(tmp, nullptr, nullptr, src, nullptr, nullptr, filter, 0);
  });
}

HRESULT LoadSurfaceFromMemorySigned(IDirect3DSurface9* dst, const void* bytes, UINT size, DWORD filter) {
  if (!dst || !bytes || !size) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  HRESULT hr = dst->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  if (!IsSignedBumpFormat(desc.Format))
    return D3DXLoadSurfaceFromFileInMemory(dst, nullptr, nullptr, bytes, size, nullptr, filter, 0, nullptr);
  return LoadSigned(dst, [&](IDirect3DSurface9* tmp) {
    return D3DXLoadSurfaceFromFileInMemory(tmp, nullptr, nullptr, bytes, size, nullptr, filter, 0, nullptr);
  });
}

}  // namespace lv
