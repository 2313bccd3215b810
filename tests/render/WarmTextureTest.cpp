/*
 * Checks that lv::WarmTexture can be called between draws without disturbing them. The first test
 * binds a texture, a vertex stream and a vertex format, warms another texture, then compares the
 * bindings, reference counts and pixels with those from before. The second warms a texture, passes
 * a null device and a null texture, and draws the warmed one to see its colour arrive. The device
 * and the frame's pixels come from the fixture.
 */
#include "render/Device.h"

#include <gtest/gtest.h>

#include "support/DeviceFixture.h"

namespace {

using lvtest::DeviceTest;

// Returns null if creation fails; otherwise the caller owns the one reference and must release it.
IDirect3DTexture9* SolidTexture(IDirect3DDevice9* d, uint32_t argb) {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(d->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT r = {};
  if (SUCCEEDED(t->LockRect(0, &r, nullptr, 0))) {
    for (int y = 0; y < 64; ++y) {
      // Pitch counts bytes and may be larger than 64 * 4, so the row is found through a byte
      // pointer before the cast.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch);
      for (int x = 0; x < 64; ++x) row[x] = argb;
    }
    t->UnlockRect(0);
  }
  return t;
}

// COM has no call to read a count, but Release returns the one left after it, so this pair reports
// it unchanged.
ULONG References(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class WarmTextureTest : public DeviceTest {};

// Warming happens between a mode's draws: it must leave the states they rely on, the
// references and the picture exactly as they were.
TEST_F(WarmTextureTest, LeavesStatesReferencesAndPixelsAsTheyWere) {
  IDirect3DDevice9* d = dev();
  IDirect3DTexture9* bound = SolidTexture(d, 0xFF2040C0);
  IDirect3DTexture9* warmed = SolidTexture(d, 0xFFFFFFFF);
  ASSERT_TRUE(bound && warmed);
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_HRESULT_SUCCEEDED(d->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &vb, nullptr));

  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  const lvtest::Pixels before = Frame();

  struct FvfCase {
    DWORD fvf;
    bool declaration;
  };
  // An FVF and a vertex declaration replace each other on the device, so restoring each needs a
  // pass of its own.
  for (const FvfCase& c : {FvfCase{D3DFVF_XYZ | D3DFVF_DIFFUSE, false}, FvfCase{D3DFVF_XYZ | D3DFVF_TEX1, true}}) {
    SCOPED_TRACE(c.declaration ? "vertex declaration" : "FVF");
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (c.declaration) {
      const D3DVERTEXELEMENT9 elements[] = {
          {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
          D3DDECL_END()};
      ASSERT_HRESULT_SUCCEEDED(d->CreateVertexDeclaration(elements, &declaration));
      d->SetVertexDeclaration(declaration);
    } else {
      d->SetFVF(c.fvf);
    }
    d->SetTexture(0, bound);
    // Offset 16 differs from the default 0, so a stream put back without its offset would be
    // noticed.
    d->SetStreamSource(0, vb, 16, 20);
    // Counted after binding, so references the device holds for these bindings are already
    // included.
    const ULONG boundRefs = References(bound), warmedRefs = References(warmed), vbRefs = References(vb);

    lv::WarmTexture(d, warmed);

    IDirect3DBaseTexture9* stage0 = nullptr;
    d->GetTexture(0, &stage0);
    EXPECT_EQ(stage0, bound);
    // GetTexture adds a reference to what it returns; kept, it would make the count compared below
    // one too high.
    if (stage0) stage0->Release();
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0, stride = 0;
    d->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, vb);
    EXPECT_EQ(offset, 16u);
    EXPECT_EQ(stride, 20u);
    if (stream) stream->Release();
    if (c.declaration) {
      IDirect3DVertexDeclaration9* now = nullptr;
      d->GetVertexDeclaration(&now);
      EXPECT_EQ(now, declaration);
      if (now) now->Release();
    } else {
      DWORD fvf = 0;
      d->GetFVF(&fvf);
      EXPECT_EQ(fvf, c.fvf);
    }
    EXPECT_EQ(References(bound), boundRefs);
    EXPECT_EQ(References(warmed), warmedRefs);
    EXPECT_EQ(References(vb), vbRefs);
    d->SetVertexDeclaration(nullptr);
    if (declaration) declaration->Release();
  }

  // Also inside a scene that is already open.
  ASSERT_HRESULT_SUCCEEDED(d->BeginScene());
  lv::WarmTexture(d, warmed);
  d->EndScene();
  const lvtest::Pixels after = Frame();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(after.argb, before.argb);

  // Unbinding comes first so the device lets go of the objects before the test gives up its own
  // references.
  d->SetTexture(0, nullptr);
  d->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
  bound->Release();
  warmed->Release();
}

TEST_F(WarmTextureTest, AWarmedTextureDrawsItsPixels) {
  IDirect3DDevice9* d = dev();
  IDirect3DTexture9* t = SolidTexture(d, 0xFF30A050);
  ASSERT_TRUE(t);
  lv::WarmTexture(d, t);
  lv::WarmTexture(nullptr, t);
  lv::WarmTexture(d, nullptr);
  struct V {
    float x, y, z, rhw, u, v;
  };
  // With rhw the positions are already in pixels. The strip covers 0 to 256 both ways, so the
  // pixel tested at 128, 128 lies in its middle.
  const V quad[4] = {{0, 0, 0, 1, 0, 0}, {256, 0, 0, 1, 1, 0}, {0, 256, 0, 1, 0, 1}, {256, 256, 0, 1, 1, 1}};
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_HRESULT_SUCCEEDED(d->BeginScene());
  d->SetTexture(0, t);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  d->EndScene();
  EXPECT_TRUE(lvtest::PixelNear(Frame(), 128, 128, 0xFF30A050, 2));
  d->SetTexture(0, nullptr);
  t->Release();
}

}  // namespace
