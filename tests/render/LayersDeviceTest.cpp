// Mesh layers and quad builders on a real device: what they draw, and the references
// they hold.
#include <gtest/gtest.h>

#include "render/Device.h"
#include "render/MeshLayers.h"
#include "render/QuadBuilders.h"
#include "render/ScreenQuad.h"
#include "support/DeviceFixture.h"

namespace {

// COM has no call that only reads the count, but Release returns what remains after undoing the
// AddRef. The result includes the test's own reference.
ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class LayersDeviceTest : public lvtest::DeviceTest {
 protected:
  // The device is created by the base SetUp, so that has to run first. Without lighting the vertex
  // colours pass through unchanged, without culling the winding of a quad does not matter, and
  // without the depth test each draw reaches the target. Point filtering keeps the texels of a 2 x
  // 2 texture as sharp blocks.
  void SetUp() override {
    DeviceTest::SetUp();
    dev()->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev()->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }

  // Colour and alpha are both taken from the vertices, so neither a texture nor an earlier stage
  // setting has a say. Blending is left as the caller set it, and the quad must already have its
  // vertex buffer.
  void DrawColorQuad(const ColorQuad& q) {
    dev()->SetTexture(0, nullptr);
    dev()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev()->SetVertexShader(nullptr);
    dev()->SetFVF(DX_V::ColorP::kFvf);
    dev()->SetStreamSource(0, q.vertexBuffer, 0, sizeof(DX_V::ColorP));
    dev()->BeginScene();
    dev()->DrawPrimitive(q.primitiveType, 0, q.primitiveCount);
    dev()->EndScene();
  }

  // A managed A8R8G8B8 texture of 2 x 2 texels: top-left, top-right, bottom-left, bottom-right.
  IDirect3DTexture9* MakeTexture(const uint32_t texels[4]) {
    IDirect3DTexture9* t = nullptr;
    // The caller owns the returned reference and must release it; null means that creation failed.
    if (FAILED(dev()->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT r;
    if (SUCCEEDED(t->LockRect(0, &r, nullptr, 0))) {
      for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch);
        row[0] = texels[2 * y];
        row[1] = texels[2 * y + 1];
      }
      t->UnlockRect(0);
    }
    return t;
  }
};

TEST_F(LayersDeviceTest, FadeQuadBlendsAsComputed) {
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
  ColorQuad fade;
  ScreenQuad corners;
  SetColorQuad(fade, 0xff000000, MakeBackBufferQuad(corners));
  // 0.5 x 255 = 127.5 is cut to 127, the figure used below. The alphas go into the existing
  // vertices, so SetColorQuad has to come first.
  SetQuadCornerAlphas(fade, 0.5f, 0.5f, 0.5f, 0.5f);
  dev()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawColorQuad(fade);
  // Alpha 127 of black over red: 255 x (1 - 127/255) = 128.
  lvtest::Pixels frame = Frame();
  // The second point lies close to the bottom-left corner, which shows that the quad covers the
  // target to its edges and not just the middle.
  EXPECT_TRUE(lvtest::PixelNear(frame, 128, 128, 0x800000, 2));
  EXPECT_TRUE(lvtest::PixelNear(frame, 2, 253, 0x800000, 2));
}

TEST_F(LayersDeviceTest, CornerAlphasReachTheirCorners) {
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffff, 1.0f, 0);
  ColorQuad q;
  ScreenQuad corners;
  SetColorQuad(q, 0xff000000, MakeBackBufferQuad(corners));
  // Bottom-left opaque, the others clear.
  SetQuadCornerAlphas(q, 1.0f, 0.0f, 0.0f, 0.0f);
  dev()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawColorQuad(q);
  lvtest::Pixels frame = Frame();
  // A pixel just inside a corner already has an interpolated alpha, slightly away from the
  // corner's own value, hence the tolerance of 12.
  EXPECT_TRUE(lvtest::PixelNear(frame, 1, 254, 0x000000, 12)) << "bottom-left";
  EXPECT_TRUE(lvtest::PixelNear(frame, 1, 1, 0xffffff, 12)) << "top-left";
  EXPECT_TRUE(lvtest::PixelNear(frame, 254, 254, 0xffffff, 12)) << "bottom-right";
  EXPECT_TRUE(lvtest::PixelNear(frame, 254, 1, 0xffffff, 12)) << "top-right";
}

// Four different colours make a flipped, mirrored or rotated picture show up, as each sample sits
// in the centre of its own quadrant of the 256 x 256 target.
TEST_F(LayersDeviceTest, TexturedQuadShowsThePictureUpright) {
  const uint32_t texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
  IDirect3DTexture9* tex = MakeTexture(texels);
  ASSERT_NE(tex, nullptr);
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  {
    // The inner scope destroys the quad before the count is read again, so the drop from 2 to 1
    // comes from its destructor.
    TexturedQuad quad;
    ScreenQuad corners;
    SetTexturedQuad(quad, tex, MakeBackBufferQuad(corners));
    EXPECT_EQ(RefCount(tex), 2u) << "the quad holds one reference of its own";
    EXPECT_EQ(quad.primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(quad.primitiveCount, 2u);
    dev()->BeginScene();
    BindTexturedQuad(quad);
    dev()->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
    dev()->EndScene();
  }
  EXPECT_EQ(RefCount(tex), 1u) << "released with the quad";
  lvtest::Pixels frame = Frame();
  EXPECT_TRUE(lvtest::PixelNear(frame, 64, 64, 0xff0000, 2));
  EXPECT_TRUE(lvtest::PixelNear(frame, 192, 64, 0x00ff00, 2));
  EXPECT_TRUE(lvtest::PixelNear(frame, 64, 192, 0x0000ff, 2));
  EXPECT_TRUE(lvtest::PixelNear(frame, 192, 192, 0xffff00, 2));
  tex->Release();
}

TEST_F(LayersDeviceTest, TexturedQuadWithoutTextureStillDraws) {
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  TexturedQuad quad;
  ScreenQuad corners;
  // Only the top-left quarter is covered, so the sample at 192, 192 must still show the clear
  // colour.
  MakeQuad(corners, 128, 128);
  SetTexturedQuad(quad, nullptr, corners);
  ASSERT_NE(quad.vertexBuffer, nullptr);
  EXPECT_EQ(quad.texture, nullptr);
  dev()->SetTexture(0, nullptr);
  dev()->BeginScene();
  BindTexturedQuad(quad);
  dev()->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
  dev()->EndScene();
  lvtest::Pixels frame = Frame();
  EXPECT_TRUE(lvtest::PixelNear(frame, 64, 64, 0xffffff, 2)) << "white vertices, no texture";
  EXPECT_TRUE(lvtest::PixelNear(frame, 192, 192, 0x000000, 0));
}

TEST_F(LayersDeviceTest, RebuildingReleasesTheOldBuffer) {
  ColorQuad q;
  ScreenQuad corners;
  MakeQuad(corners, 10, 10);
  SetColorQuad(q, 0xff00ff00, corners);
  IDirect3DVertexBuffer9* first = q.vertexBuffer;
  ASSERT_NE(first, nullptr);
  // This extra reference keeps the old buffer alive through the rebuild. The Release below then
  // returns 0 if the quad has dropped its own reference, and 1 if it has leaked it. Comparing
  // addresses would prove nothing, since a new buffer may get the address of a freed one.
  first->AddRef();
  SetColorQuad(q, 0xff00ff00, corners);
  EXPECT_NE(q.vertexBuffer, nullptr);
  EXPECT_EQ(first->Release(), 0u) << "the quad let go of its first buffer";

  LakePlane plane;
  ASSERT_HRESULT_SUCCEEDED(CreateLakePlane(plane));
  IDirect3DVertexBuffer9* planeBuffer = plane.vertexBuffer;
  // The same check as for the quad: the test's reference must be the last one after the plane is
  // built a second time.
  planeBuffer->AddRef();
  // Two separate triangles of three vertices each, as a list shares none between them.
  EXPECT_EQ(plane.vertexCount, 6u);
  EXPECT_EQ(plane.primitiveType, D3DPT_TRIANGLELIST);
  CreateLakePlane(plane);
  EXPECT_EQ(planeBuffer->Release(), 0u);
}

TEST_F(LayersDeviceTest, WritersReadBackThroughTheBuffer) {
  ColorQuad q;
  ScreenQuad corners;
  MakeQuad(corners, 40, 30);
  SetColorQuad(q, 0x80102030, corners);
  SetQuadRgb(q, 0x00abcdef);
  // The middle two alphas cross over: the second argument goes to vertex 2 and the third to vertex
  // 1. Fractions are cut, so 0.5 gives 0x7f and 0.25 gives 63.75, stored as 0x3f. The colour
  // written just before must stay as it is.
  SetQuadCornerAlphas(q, 1.0f, 0.0f, 0.5f, 0.25f);
  ASSERT_TRUE(q.LockVertices());
  const uint32_t expected[4] = {0xffabcdef, 0x7fabcdef, 0x00abcdef, 0x3fabcdef};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(q.vertices[k].diffuse, expected[k]) << k;
  EXPECT_EQ(q.vertices[2].x, 40.0f);
  EXPECT_EQ(q.vertices[0].y, 30.0f);
  q.UnlockVertices();
  // The pointer is valid only between lock and unlock, and null afterwards marks the mesh as not
  // locked.
  EXPECT_EQ(q.vertices, nullptr);

  LakePlane plane;
  ASSERT_HRESULT_SUCCEEDED(CreateLakePlane(plane));
  SetLakePlaneTexCoords(plane, 0.5f);
  ASSERT_TRUE(plane.LockVertices());
  EXPECT_EQ(plane.vertices[2].u1, 0.5f);
  EXPECT_EQ(plane.vertices[5].v1, 0.01f);
  EXPECT_EQ(plane.vertices[5].x, 1000.0f);
  plane.UnlockVertices();
}

// Each writer has to cope with a mesh that never got a vertex buffer: it returns without a crash,
// creates no buffer and leaves no lock pointer behind.
TEST_F(LayersDeviceTest, WritersWithoutBufferWriteNothing) {
  ColorQuad empty;
  SetQuadRgb(empty, 0x123456);
  SetQuadCornerAlphas(empty, 1, 1, 1, 1);
  TexturedQuad none;
  ScreenQuad corners;
  UpdateQuadCorners(none, InitScreenQuad(corners));
  LakePlane plane;
  SetLakePlaneCorners(plane, corners);
  EXPECT_EQ(empty.vertices, nullptr);
  EXPECT_EQ(none.vertexBuffer, nullptr);
  // A 4-vertex writer on a smaller buffer leaves it alone.
  ZQ_SimpleMesh<DX_V::ColorP> small;
  // Two vertices are fewer than the four that the writer would fill, so writing would run past the
  // end of the buffer.
  ASSERT_HRESULT_SUCCEEDED(small.CreateVertexBuffer(2));
  SetQuadRgb(small, 0x123456);
  EXPECT_EQ(small.vertices, nullptr);
}

// Counts include the one reference the test holds on each texture, so 2 means that the quad holds
// exactly one.
TEST_F(LayersDeviceTest, TextureReferencesAreOwnedOnce) {
  const uint32_t texels[4] = {0, 0, 0, 0};
  IDirect3DTexture9* a = MakeTexture(texels);
  IDirect3DTexture9* b = MakeTexture(texels);
  ASSERT_TRUE(a && b);
  {
    BumpQuad quad;
    quad.SetTexture(a);
    quad.SetTexture(a);  // the held texture again: no change
    quad.SetSecondTexture(b);
    EXPECT_EQ(RefCount(a), 2u);
    EXPECT_EQ(RefCount(b), 2u);
    BumpQuad moved(std::move(quad));
    // The source must be emptied by the move, otherwise both destructors would release the same
    // reference.
    EXPECT_EQ(quad.texture, nullptr);
    EXPECT_EQ(RefCount(a), 2u) << "a move hands the reference over";
    // The slot drops a and takes b. With b now in both slots, its count is the test's reference
    // plus two.
    moved.SetTexture(b);
    EXPECT_EQ(RefCount(a), 1u);
    EXPECT_EQ(RefCount(b), 3u);
  }
  // Leaving the scope gives back both references on b, one for each slot.
  EXPECT_EQ(RefCount(b), 1u);
  EXPECT_EQ(a->Release(), 0u);
  EXPECT_EQ(b->Release(), 0u);
}

TEST_F(LayersDeviceTest, BackBufferDescAndQuad) {
  D3DSURFACE_DESC desc;
  ASSERT_HRESULT_SUCCEEDED(GetBackBufferDesc(desc));
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);
  ScreenQuad q;
  MakeBackBufferQuad(q);
  EXPECT_EQ(q.corners[2].x, 256.0f);
  EXPECT_EQ(q.corners[2].y, 256.0f);
  MakeQuad(q, 128, 64);
  // The factors differ by axis, 256 / 128 = 2 across and 256 / 64 = 4 down, so mixing up width and
  // height would miss the corner.
  ScaleQuadToBackBuffer(q, 128, 64);
  EXPECT_EQ(q.corners[2].x, 256.0f);
  EXPECT_EQ(q.corners[2].y, 256.0f);

  IDirect3DDevice9* saved = CurrentDevice;
  // Without a device the call must fail and also clear the description, which still holds 256 from
  // the success above. The global is put back before the test ends, because other code reaches the
  // device through it.
  CurrentDevice = nullptr;
  EXPECT_EQ(GetBackBufferDesc(desc), E_FAIL);
  EXPECT_EQ(desc.Width, 0u);
  CurrentDevice = saved;
}

TEST_F(LayersDeviceTest, CopyTextureResized) {
  EXPECT_EQ(CopyTextureResized(64, 64, nullptr, D3DFMT_A8R8G8B8), nullptr);

  IDirect3DTexture9* src = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dev()->CreateTexture(40, 20, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &src, nullptr));
  D3DLOCKED_RECT r;
  ASSERT_HRESULT_SUCCEEDED(src->LockRect(0, &r, nullptr, 0));
  for (int y = 0; y < 20; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch);
    // A single colour throughout means that filtering cannot alter it, so the levels can be
    // compared exactly after the resize.
    for (int x = 0; x < 40; ++x) row[x] = 0xffc86432;
  }
  src->UnlockRect(0);

  IDirect3DTexture9* copy = CopyTextureResized(128, 128, src, D3DFMT_X8R8G8B8);
  ASSERT_NE(copy, nullptr);
  // Halving 128 down to 1 gives 8 levels, so the last index is 7.
  EXPECT_EQ(copy->GetLevelCount(), 8u) << "a full chain";
  D3DSURFACE_DESC desc;
  copy->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 128u);
  EXPECT_EQ(desc.Height, 128u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // Every level holds the picture, the smallest too.
  for (DWORD level : {0u, 3u, 7u}) {
    ASSERT_HRESULT_SUCCEEDED(copy->LockRect(level, &r, nullptr, D3DLOCK_READONLY));
    // The top byte of X8R8G8B8 has no defined content, so it is masked out of the comparison.
    EXPECT_EQ(*static_cast<uint32_t*>(r.pBits) & 0xffffffu, 0xc86432u) << "level " << level;
    copy->UnlockRect(level);
  }
  EXPECT_EQ(copy->Release(), 0u);

  // D3DFMT_UNKNOWN leaves the choice of format to the callee, so the test asks only that a real
  // one came out.
  IDirect3DTexture9* chosen = CopyTextureResized(64, 64, src, D3DFMT_UNKNOWN);
  ASSERT_NE(chosen, nullptr);
  chosen->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_NE(desc.Format, D3DFMT_UNKNOWN);
  chosen->Release();

  IDirect3DTexture9* bump = CopyTextureResized(32, 32, src, D3DFMT_V8U8);
  ASSERT_NE(bump, nullptr);
  bump->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_V8U8);
  // Red 200 and green 100 become U 72 and V -27, on the smallest level as well.
  for (DWORD level : {DWORD(0), bump->GetLevelCount() - 1}) {
    ASSERT_HRESULT_SUCCEEDED(bump->LockRect(level, &r, nullptr, D3DLOCK_READONLY));
    const int8_t* uv = static_cast<const int8_t*>(r.pBits);
    EXPECT_EQ(uv[0], 72) << "level " << level;
    EXPECT_EQ(uv[1], -27) << "level " << level;
    bump->UnlockRect(level);
  }
  bump->Release();
  // All three copies are gone by now, and the count of 0 shows that the test held the last
  // reference.
  EXPECT_EQ(src->Release(), 0u) << "the copy keeps no reference on its source";
}

// The shift picks the side as 128 shifted left, whatever the shape or size of the source: shift 1
// turns 2 x 2 texels into 256 x 256.
TEST_F(LayersDeviceTest, ResizedSecondTextureIsSquareAndReplacesTheOld) {
  const uint32_t texels[4] = {0xff808080, 0xff808080, 0xff808080, 0xff808080};
  IDirect3DTexture9* src = MakeTexture(texels);
  ASSERT_NE(src, nullptr);
  BumpQuad quad;
  SetResizedSecondTexture(1, quad, src);
  ASSERT_NE(quad.secondTexture, nullptr);
  IDirect3DTexture9* first = quad.secondTexture;
  // Held by the test so that the old copy can still be asked for its count once the quad has
  // replaced it.
  first->AddRef();
  D3DSURFACE_DESC desc;
  first->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);
  SetResizedSecondTexture(-3, quad, src);  // a garbage shift is held to the smallest copy
  ASSERT_NE(quad.secondTexture, nullptr);
  quad.secondTexture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 128u);
  EXPECT_EQ(first->Release(), 0u) << "the previous copy was released";
  // A null source clears the slot instead of keeping the previous copy.
  SetResizedSecondTexture(0, quad, nullptr);
  EXPECT_EQ(quad.secondTexture, nullptr);
  src->Release();
}

}  // namespace
