/*
 * Draws three kinds of slide object on CurrentDevice with fixed-function states, and does nothing
 * when there is no device. The object supplies geometry, transforms and textures, while two
 * helpers set the camera matrices and the blending that both sprite kinds share. Device states
 * outlive a call, so each routine turns blending off before it returns, and the sprite array also
 * puts back the destination blend and colour operation it changed.
 */
#include "effects/ABRenderImpl.h"

#include "objects/Legacy2DSpriteRuntime.h"
#include "objects/ObjectConstructors.h"
#include "objects/SpriteArray.h"
#include "render/Device.h"
#include "render/ReferenceView.h"
#include "render/SafeRelease.h"

namespace {
// The 2D camera's world, view and projection matrices.
void SetCameraTransforms(IDirect3DDevice9* d) {
  const OrthoCamera& camera = OrthoCamera::Instance();
  d->SetTransform(D3DTS_WORLD, &camera.world);
  d->SetTransform(D3DTS_VIEW, &camera.view);
  d->SetTransform(D3DTS_PROJECTION, &camera.projection);
}

// Sprites of both families: both faces, blended, the picture times the vertex colour.
void SetBlendedSpriteStates(IDirect3DDevice9* d) {
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}
}  // namespace

void DrawSpriteArrayObject(ZQ_SpriteArrayObj& object) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  SetCameraTransforms(d);
  // Replaces the world matrix that SetCameraTransforms has just set, so it has to come after that
  // call.
  d->SetTransform(D3DTS_WORLD, &object.world);

  SetBlendedSpriteStates(d);

  const ZQ_BaseSpriteProp* description = object.Description();
  const int blend = description ? description->blend.value : 0;
  IDirect3DTexture9* overlay = object.GetOverlayTexture();
  // With an overlay the base pass stays on normal alpha blending. A blend of 1 therefore gives ONE
  // here without an overlay, but INVSRCALPHA here and ONE in the second pass with one.
  d->SetRenderState(D3DRS_DESTBLEND, (!overlay && blend != 0) ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);

  // A count of 0 (or a failed creation) leaves no buffers: nothing to draw.
  const bool drawable = object.vertexBuffer && object.indexBuffer && object.triangleCount > 0;
  d->SetTexture(0, object.CurrentTexture());
  object.SetStreams();
  if (drawable) d->DrawIndexedPrimitive(object.primitiveType, 0, 0, object.vertexCount, 0, object.triangleCount);

  if (overlay) {
    // The overlay shows its own colours without the vertex tint. The alpha operation stays at
    // MODULATE, so the vertex alpha still fades it.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTexture(0, overlay);
    if (blend == 1) d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (drawable) d->DrawIndexedPrimitive(object.primitiveType, 0, 0, object.vertexCount, 0, object.triangleCount);
    // Gives back the reference that GetOverlayTexture handed out.
    SafeRelease(&overlay);
  }

  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void Draw3DArrayObject(ZQ_ABRender::ArrayMesh& mesh) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  SetCameraTransforms(d);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTexture(0, mesh.texture);
  mesh.SetStreams();
  const bool drawable = mesh.vertexBuffer && mesh.indexBuffer && mesh.triangleCount > 0;
  for (ZQ_Frame* child : mesh.children) {
    if (!child || !drawable) continue;
    d->SetTransform(D3DTS_WORLD, &child->world);
    // Culling splits the mesh into two draws, one for each winding, so the faces of one side are
    // blended before those of the other whatever order the index buffer has.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->DrawIndexedPrimitive(mesh.primitiveType, 0, 0, mesh.vertexCount, 0, mesh.triangleCount);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->DrawIndexedPrimitive(mesh.primitiveType, 0, 0, mesh.vertexCount, 0, mesh.triangleCount);
  }
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void Draw2DSpritesObject(ZQ_2D_Sprites& object) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  SetBlendedSpriteStates(d);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  object.Draw();
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
