// The quad builders that load their pictures through the resource cache, on a device:
// the buffers they write, the textures they bind and the references they leave.
#include <gtest/gtest.h>

#include <vector>

#include "document/ResourceManager.h"
#include "render/ResourceQuads.h"
#include "render/ScreenQuad.h"
#include "support/DeviceFixture.h"
#include "TextureFixtures.h"

using namespace texfix;

namespace {

// References held on an interface, read without changing them.
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Corners with distinct positions, depths and picture coordinates.
ScreenQuad Corners() {
  ScreenQuad q;
  InitScreenQuad(q);
  const ScreenQuadCorner c[4] = {
      {10, 90, 1.0f, 0.0f, 0.75f}, {10, 20, 0.5f, 0.0f, 0.0f}, {80, 90, 1.0f, 0.5f, 0.75f}, {80, 20, 0.25f, 0.5f, 0.0f}};
  for (int k = 0; k < 4; ++k) q.corners[k] = c[k];
  return q;
}

template <class V, class Mesh>
std::vector<V> ReadVertices(const Mesh& mesh) {
  std::vector<V> v;
  if (!mesh.vertexBuffer) return v;
  D3DVERTEXBUFFER_DESC desc;
  mesh.vertexBuffer->GetDesc(&desc);
  void* p = nullptr;
  if (FAILED(mesh.vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) return v;
  const V* first = static_cast<const V*>(p);
  v.assign(first, first + desc.Size / sizeof(V));
  mesh.vertexBuffer->Unlock();
  return v;
}

// A texture of the test's own, held by the test, to see what a builder does with the old one.
IDirect3DTexture9* OwnTexture(IDirect3DDevice9* device) {
  IDirect3DTexture9* t = nullptr;
  device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
  return t;
}

class ResourceQuadsTest : public CacheTest {};

TEST_F(ResourceQuadsTest, ImageZeroQuadIsAWhiteQuadWithoutTexture) {
  TexturedQuad quad;
  IDirect3DTexture9* old = OwnTexture(dev());
  ASSERT_NE(old, nullptr);
  quad.SetTexture(old);
  ASSERT_EQ(References(old), 2u);
  const ScreenQuad corners = Corners();
  SetTexturedQuadFromImage0(quad, corners);
  EXPECT_EQ(quad.texture, nullptr);  // id 0 names no picture
  EXPECT_EQ(References(old), 1u);    // the old texture was let go
  old->Release();

  EXPECT_EQ(quad.primitiveType, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(quad.primitiveCount, 2u);
  const std::vector<DX_V::TexColorP> v = ReadVertices<DX_V::TexColorP>(quad);
  ASSERT_EQ(v.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const ScreenQuadCorner& c = corners.corners[k];
    EXPECT_EQ(v[k].x, c.x) << k;
    EXPECT_EQ(v[k].y, c.y) << k;
    EXPECT_EQ(v[k].z, 0.0f) << k;
    EXPECT_EQ(v[k].rhw, c.z) << k;
    EXPECT_EQ(v[k].u, c.u) << k;
    EXPECT_EQ(v[k].v, c.v) << k;
    EXPECT_EQ(v[k].diffuse, 0xffffffffu) << k;
  }
}

TEST_F(ResourceQuadsTest, InsetBumpQuadHoldsTheOnlyReferenceOnItsSignedPicture) {
  BumpQuad quad;
  IDirect3DTexture9* old = OwnTexture(dev());
  ASSERT_NE(old, nullptr);
  quad.SetTexture(old);
  const ScreenQuad corners = Corners();
  SetInsetBumpQuad(quad, corners, 3);
  EXPECT_EQ(References(old), 1u);
  old->Release();
  ASSERT_NE(quad.texture, nullptr);
  EXPECT_EQ(References(quad.texture), 1u);  // the quad's own: the loader keeps none
  D3DSURFACE_DESC desc;
  ASSERT_HRESULT_SUCCEEDED(quad.texture->GetLevelDesc(0, &desc));
  EXPECT_EQ(desc.Format, D3DFMT_V8U8);
  EXPECT_EQ(desc.Width, 32u);  // picture 3 is 20 x 12
  EXPECT_EQ(desc.Height, 16u);
  EXPECT_EQ(quad.secondTexture, nullptr);

  const std::vector<DX_V::Tex2ColorP> v = ReadVertices<DX_V::Tex2ColorP>(quad);
  ASSERT_EQ(v.size(), 4u);
  // The bump map is sampled inside its 0 edges; the second set follows the corners.
  const float inset[4][2] = {{0.01f, 1.0f}, {0.01f, 0.01f}, {1.0f, 1.0f}, {1.0f, 0.01f}};
  for (int k = 0; k < 4; ++k) {
    const ScreenQuadCorner& c = corners.corners[k];
    EXPECT_EQ(v[k].x, c.x) << k;
    EXPECT_EQ(v[k].y, c.y) << k;
    EXPECT_EQ(v[k].rhw, c.z) << k;
    EXPECT_EQ(v[k].diffuse, 0u) << k;
    EXPECT_EQ(v[k].u1, inset[k][0]) << k;
    EXPECT_EQ(v[k].v1, inset[k][1]) << k;
    EXPECT_EQ(v[k].u2, c.u) << k;
    EXPECT_EQ(v[k].v2, c.v) << k;
  }

  // Built again: the first picture goes with the quad's reference; a missing id leaves none.
  IDirect3DTexture9* first = quad.texture;
  first->AddRef();
  SetInsetBumpQuad(quad, corners, 3);
  EXPECT_NE(quad.texture, first);
  EXPECT_EQ(first->Release(), 0u);
  SetInsetBumpQuad(quad, corners, 99);
  EXPECT_EQ(quad.texture, nullptr);
}

TEST_F(ResourceQuadsTest, FlameQuadTakesPicturesSevenAndEightAndBindsStagesOneToThree) {
  {
    FlameQuad quad;
    SetupFlameQuad(quad, 40.0f, 30.0f);
    ASSERT_NE(quad.texture, nullptr);
    ASSERT_NE(quad.secondTexture, nullptr);
    // Both come from the cache, which keeps one reference of its own.
    IDirect3DTexture9* cached7 = nullptr;
    IDirect3DTexture9* cached8 = nullptr;
    ResourceManager::GetTextureById(cache(), 7, &cached7, false);
    ResourceManager::GetTextureById(cache(), 8, &cached8, false);
    EXPECT_EQ(quad.texture, cached7);
    EXPECT_EQ(quad.secondTexture, cached8);
    cached7->Release();
    cached8->Release();
    EXPECT_EQ(References(quad.texture), 2u);
    EXPECT_EQ(References(quad.secondTexture), 2u);
    EXPECT_EQ(quad.texture->GetLevelCount(), 1u);
    EXPECT_TRUE(RgbClose(MiddleTexel(quad.texture), kExe7.rgb, 2));
    EXPECT_TRUE(RgbClose(MiddleTexel(quad.secondTexture), kExe8.rgb, 2));

    const std::vector<DX_V::PT> v = ReadVertices<DX_V::PT>(quad);
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][5] = {
        {-20, 30, 0, 0, 0}, {20, 30, 0, 1, 0}, {-20, 0, 0, 0, 0.95f}, {20, 0, 0, 1, 0.95f}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(v[k].x, expected[k][0]) << k;
      EXPECT_EQ(v[k].y, expected[k][1]) << k;
      EXPECT_EQ(v[k].z, expected[k][2]) << k;
      EXPECT_EQ(v[k].u, expected[k][3]) << k;
      EXPECT_EQ(v[k].v, expected[k][4]) << k;
    }

    BindFlameQuad(quad);
    IDirect3DBaseTexture9* bound[4] = {};
    for (DWORD stage = 0; stage < 4; ++stage) dev()->GetTexture(stage, &bound[stage]);
    EXPECT_EQ(bound[0], quad.texture);
    for (DWORD stage = 1; stage <= 3; ++stage) EXPECT_EQ(bound[stage], quad.secondTexture) << stage;
    for (IDirect3DBaseTexture9*& b : bound) SafeRelease(&b);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 99, stride = 0;
    ASSERT_HRESULT_SUCCEEDED(dev()->GetStreamSource(0, &stream, &offset, &stride));
    EXPECT_EQ(stream, quad.vertexBuffer);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(stride, 20u);
    SafeRelease(&stream);
    // Binding and unbinding leave the references as they were.
    for (DWORD stage = 0; stage < 4; ++stage) dev()->SetTexture(stage, nullptr);
    dev()->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(References(quad.texture), 2u);
    EXPECT_EQ(References(quad.secondTexture), 2u);
  }
  // The quad gone, the cache alone holds them.
  IDirect3DTexture9* cached7 = nullptr;
  ResourceManager::GetTextureById(cache(), 7, &cached7, false);
  ASSERT_NE(cached7, nullptr);
  EXPECT_EQ(cached7->Release(), 1u);
}

TEST_F(ResourceQuadsTest, FlameQuadWithoutACacheHasNoPictures) {
  CurrentResourceManager = nullptr;
  FlameQuad quad;
  SetupFlameQuad(quad, 40.0f, 30.0f);
  EXPECT_EQ(quad.texture, nullptr);
  EXPECT_EQ(quad.secondTexture, nullptr);
  EXPECT_EQ(ReadVertices<DX_V::PT>(quad).size(), 4u);
}

}  // namespace
