#pragma once
// Copies into the signed bump formats V8U8 and V16U16. Wine's D3DX does not convert
// into them, so every platform uses this one conversion and draws alike: the source is
// resampled by D3DX into A8R8G8B8, then red becomes U and green V, each unsigned channel
// c mapped from [0, 1] to [-1, 1] (c / 255 x 2 - 1) and scaled to the signed range with
// rounding to nearest.
#include <d3d9.h>

#include <cstdint>

namespace lv {

bool IsSignedBumpFormat(D3DFORMAT format);

// The signed value of one unsigned 8-bit channel in V8U8 (-127..127) and V16U16 (-32767..32767).
int8_t UnsignedToSigned8(uint8_t c);
int16_t UnsignedToSigned16(uint8_t c);

// Like D3DXLoadSurfaceFromSurface(dst, null, null, src, null, null, filter, 0) for a
// destination of format V8U8 or V16U16 (any other destination is passed to D3DX as is).
HRESULT LoadSurfaceFromSurfaceSigned(IDirect3DSurface9* dst, IDirect3DSurface9* src, DWORD filter);

// The same from image file bytes in memory (D3DXLoadSurfaceFromFileInMemory).
HRESULT LoadSurfaceFromMemorySigned(IDirect3DSurface9* dst, const void* bytes, UINT size, DWORD filter);

}  // namespace lv
