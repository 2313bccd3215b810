/*
 * Prepares the fixed pipeline for drawing one textured quad, and does nothing without a current
 * device.
 */
#include "render/MeshLayers.h"

void BindTexturedQuad(const TexturedQuad& quad) {
  if (!CurrentDevice) return;
  CurrentDevice->SetTexture(0, quad.texture);
  CurrentDevice->SetVertexShader(nullptr);
  CurrentDevice->SetFVF(DX_V::TexColorP::kFvf);
  CurrentDevice->SetStreamSource(0, quad.vertexBuffer, 0, sizeof(DX_V::TexColorP));
}
