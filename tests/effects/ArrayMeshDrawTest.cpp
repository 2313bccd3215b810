// The 3D-in-2D draw routine: one copy of the mesh per child frame, in picture pixels.
#include <gtest/gtest.h>

#include <memory>

#include "EffectsTestSupport.h"
#include "effects/ABRenderImpl.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "render/MeshLayers.h"
#include "render/ReferenceView.h"
#include "support/DeviceFixture.h"

namespace {

// Draws a small square mesh on a 256 x 192 target and reads pixels back to see where copies
// appeared. BuildSquare supplies the geometry, the child frames supply the positions, and the draw
// runs between BeginScene and EndScene. CurrentResourceManager is set to null first, so that no
// picture changes the scale and mesh units equal pixels.
class ArrayMeshDraw : public lvtest::DeviceTest {
 protected:
  ArrayMeshDraw() : lvtest::DeviceTest(256, 192) {}
};

// A 16 x 16 square from (0, 0), two triangles.
void BuildSquare(ZQ_ABRender::ArrayMesh& mesh) {
  ASSERT_TRUE(SUCCEEDED(mesh.CreateVertexBuffer(4)));
  ASSERT_TRUE(SUCCEEDED(mesh.CreateIndexBuffer(6)));
  mesh.primitiveType = D3DPT_TRIANGLELIST;
  mesh.triangleCount = 2;
  ASSERT_TRUE(mesh.LockVertices());
  const float xy[4][2] = {{0, 16}, {0, 0}, {16, 16}, {16, 0}};
  for (int i = 0; i < 4; ++i) mesh.vertices[i] = DX_V::PNT{xy[i][0], xy[i][1], 0, 0, 0, -1, 0, 0};
  mesh.UnlockVertices();
  ASSERT_TRUE(mesh.LockIndices());
  // The two triangles share the diagonal from (0, 0) to (16, 16), vertices 1 and 2. Swapping that
  // pair in the second triangle keeps the winding equal, so culling treats both alike.
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) mesh.indices[i] = idx[i];
  mesh.UnlockIndices();
}

TEST_F(ArrayMeshDraw, EveryChildFramePlacesOneCopyAndTheMeshFrameNone) {
  lvfx::UseTestSettings(false);
  // No cache, so no picture: laid out as the 256 x 192 screen itself, scale 1.
  CurrentResourceManager = nullptr;
  Slide slide;
  std::unique_ptr<MutableLight> mode(CreateMutableLight(&slide));
  ZQ_ABRender::ArrayMesh mesh;
  BuildSquare(mesh);
  ZQ_Frame children[3];
  const float at[3][2] = {{32, 32}, {128, 96}, {200, 150}};
  for (int i = 0; i < 3; ++i) {
    // Each translation places the square's (0, 0) corner, so the first copy covers 32 to 48 in
    // both directions.
    D3DXMatrixTranslation(&children[i].rest, at[i][0], at[i][1], 0);
    mesh.AddChild(&children[i]);
    children[i].UpdateTransforms(nullptr);
  }
  // A default slide must give the mode without an effect; the renderer below is typed for exactly
  // that effect.
  auto* none = dynamic_cast<MutableNone*>(mode.get());
  ASSERT_NE(none, nullptr);
  ZQ_ABRenderImpl<ZQ_NoEffectLight> renderer(none->Effect());

  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000080, 1.0f, 0);
  ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
  renderer.Render3DArray(mesh);
  dev()->EndScene();
  const lvtest::Pixels f = Frame();
  // Untextured, the copies read as white under Wine; the background stays navy.
  for (const auto& p : at) EXPECT_TRUE(lvtest::PixelNear(f, unsigned(p[0] + 8), unsigned(p[1] + 8), 0xffffffff, 8));
  // A copy drawn at the mesh's own position would cover 0 to 16, with this pixel in its middle.
  // The next point lies clear of all three copies.
  EXPECT_TRUE(lvtest::PixelNear(f, 8, 8, 0xff000080, 8));  // the mesh's own frame
  EXPECT_TRUE(lvtest::PixelNear(f, 100, 20, 0xff000080, 8));
}

TEST_F(ArrayMeshDraw, MeshWithoutChildrenDrawsNothing) {
  CurrentResourceManager = nullptr;
  Slide slide;
  std::unique_ptr<MutableLight> mode(CreateMutableLight(&slide));
  ZQ_ABRender::ArrayMesh mesh;
  BuildSquare(mesh);
  mesh.UpdateTransforms(nullptr);
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000080, 1.0f, 0);
  ASSERT_TRUE(SUCCEEDED(dev()->BeginScene()));
  // Calls the draw routine directly, without a renderer around it. The mesh frame was updated
  // above, so a navy pixel here is not down to a stale transform.
  Draw3DArrayObject(mesh);
  dev()->EndScene();
  EXPECT_TRUE(lvtest::PixelNear(Frame(), 8, 8, 0xff000080, 8));
}

}  // namespace
