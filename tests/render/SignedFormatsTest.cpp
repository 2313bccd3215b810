/*
 * Checks the conversion of unsigned colour channels to the signed texel formats V8U8 and V16U16.
 * The channel functions are tested on their own first, then serve as the expected values for whole
 * surface copies. Each copy test builds a small source texture, copies it into a new texture of
 * the wanted format and reads the locked texels back. A copy to an ordinary colour format must
 * come out unchanged.
 */
#include "render/SignedFormats.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "support/DeviceFixture.h"

namespace {

TEST(SignedFormats, ChannelMapping) {
  struct Case {
    uint8_t c;
    int s8, s16;
  } cases[] = {
      {0, -127, -32767}, {255, 127, 32767}, {127, 0, -128}, {128, 0, 128}, {192, 64, 16576}, {64, -63, -16319},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(lv::UnsignedToSigned8(k.c), k.s8) << int(k.c);
    EXPECT_EQ(lv::UnsignedToSigned16(k.c), k.s16) << int(k.c);
  }
}

class SignedCopyTest : public lvtest::DeviceTest {
 protected:
  // A 4x2 A8R8G8B8 texture whose texel x has red 64x and green 255 - 64x (clamped).
  IDirect3DTexture9* MakeSource() {
    IDirect3DTexture9* tex = nullptr;
    EXPECT_HRESULT_SUCCEEDED(D3DXCreateTexture(dev(), 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex));
    D3DLOCKED_RECT lr;
    EXPECT_HRESULT_SUCCEEDED(tex->LockRect(0, &lr, nullptr, 0));
    for (int y = 0; y < 2; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (int x = 0; x < 4; ++x) {
        // Red runs 0, 64, 128, 255 and green 255, 191, 127, 0, so both ends of the range are
        // covered. The last column is 255, where 64 * 3 would give 192.
        uint32_t r = x == 3 ? 255 : 64 * x, g = 255 - r;
        row[x] = 0xff000000u | (r << 16) | (g << 8) | 0x33;
      }
    }
    tex->UnlockRect(0);
    return tex;
  }

  // Copies the source picture into a new 4x2 texture of the format; returns its level 0.
  IDirect3DSurface9* CopyInto(IDirect3DTexture9* src, D3DFORMAT format) {
    IDirect3DTexture9* dst = nullptr;
    if (FAILED(D3DXCreateTexture(dev(), 4, 2, 1, 0, format, D3DPOOL_MANAGED, &dst))) return nullptr;
    IDirect3DSurface9 *s = nullptr, *d = nullptr;
    src->GetSurfaceLevel(0, &s);
    dst->GetSurfaceLevel(0, &d);
    // The surface keeps its texture alive, so the texture pointer can be dropped here. The caller
    // owns the returned surface, and releasing it frees the texture as well.
    dst->Release();
    EXPECT_HRESULT_SUCCEEDED(lv::LoadSurfaceFromSurfaceSigned(d, s, D3DX_FILTER_POINT));
    s->Release();
    return d;
  }
};

TEST_F(SignedCopyTest, CopiesRedToUAndGreenToV) {
  IDirect3DTexture9* src = MakeSource();
  ASSERT_NE(src, nullptr);
  for (D3DFORMAT format : {D3DFMT_V8U8, D3DFMT_V16U16}) {
    IDirect3DSurface9* d = CopyInto(src, format);
    ASSERT_NE(d, nullptr);
    D3DLOCKED_RECT lr;
    ASSERT_HRESULT_SUCCEEDED(d->LockRect(&lr, nullptr, D3DLOCK_READONLY));
    for (int y = 0; y < 2; ++y) {
      // Pitch counts bytes, so the row is found on a byte pointer before texels are read from it.
      const uint8_t* row = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch;
      for (int x = 0; x < 4; ++x) {
        uint8_t r = x == 3 ? 255 : uint8_t(64 * x), g = uint8_t(255 - r);
        if (format == D3DFMT_V8U8) {
          // A V8U8 texel is two bytes, U first and then V, which puts red in the lower byte.
          EXPECT_EQ(int8_t(row[2 * x]), lv::UnsignedToSigned8(r)) << x;
          EXPECT_EQ(int8_t(row[2 * x + 1]), lv::UnsignedToSigned8(g)) << x;
        } else {
          // A V16U16 texel is two 16-bit values, so texel x starts at element 2 * x, again with U
          // first.
          const int16_t* t = reinterpret_cast<const int16_t*>(row) + 2 * x;
          EXPECT_EQ(t[0], lv::UnsignedToSigned16(r)) << x;
          EXPECT_EQ(t[1], lv::UnsignedToSigned16(g)) << x;
        }
      }
    }
    d->UnlockRect();
    d->Release();
  }
  src->Release();
}

TEST_F(SignedCopyTest, OtherFormatsGoToD3DX) {
  IDirect3DTexture9* src = MakeSource();
  IDirect3DSurface9* d = CopyInto(src, D3DFMT_A8R8G8B8);
  ASSERT_NE(d, nullptr);
  D3DLOCKED_RECT lr;
  ASSERT_HRESULT_SUCCEEDED(d->LockRect(&lr, nullptr, D3DLOCK_READONLY));
  // Texel 1 has red 64 = 0x40, green 191 = 0xbf and the constant blue 0x33. The mask leaves alpha
  // out.
  EXPECT_EQ(static_cast<const uint32_t*>(lr.pBits)[1] & 0xffffff, 0x40bf33u);
  d->UnlockRect();
  // A null destination must be reported as an error code. The surface is unlocked first, as it
  // serves as the source here.
  EXPECT_EQ(lv::LoadSurfaceFromSurfaceSigned(nullptr, d, D3DX_FILTER_POINT), D3DERR_INVALIDCALL);
  d->Release();
  src->Release();
}

}  // namespace
