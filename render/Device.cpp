/*
 * Holds the global device pointer and a routine that gets a texture ready before its first real
 * use. WarmTexture preloads the texture, then draws with it once and puts back the device state it
 * changed. Without a device only the preload happens.
 */
#include "render/Device.h"

IDirect3DDevice9* CurrentDevice = nullptr;

namespace lv {

namespace {
template <class T>
void ReleaseHeld(T*& p) {
  if (p) p->Release();
  p = nullptr;
}
}  // namespace

void WarmTexture(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture) {
  if (!texture) return;
  texture->PreLoad();
  if (!device) return;

  IDirect3DBaseTexture9* stage0 = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  IDirect3DVertexBuffer9* stream0 = nullptr;
  UINT offset = 0, stride = 0;
  DWORD fvf = 0;
  device->GetTexture(0, &stage0);
  device->GetVertexDeclaration(&declaration);
  device->GetFVF(&fvf);
  device->GetVertexShader(&vertexShader);
  device->GetPixelShader(&pixelShader);
  device->GetStreamSource(0, &stream0, &offset, &stride);

  struct Vertex {
    float x, y, z, rhw, u, v;
  };
  // All three corners coincide, so the triangle has no area and leaves the picture untouched.
  const Vertex point[3] = {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}};
  // Inside a scene of its own, or inside the caller's when one is open.
  const bool began = SUCCEEDED(device->BeginScene());
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetTexture(0, texture);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, point, sizeof(Vertex));
  // BeginScene fails inside an open scene; ending that one here would cut off the caller's
  // drawing.
  if (began) device->EndScene();

  device->SetTexture(0, stage0);
  // An FVF code stands for its own declaration.
  if (fvf)
    device->SetFVF(fvf);
  else
    device->SetVertexDeclaration(declaration);
  device->SetVertexShader(vertexShader);
  device->SetPixelShader(pixelShader);
  // DrawPrimitiveUP clears stream 0, so it has to be restored as well.
  device->SetStreamSource(0, stream0, offset, stride);
  // Each Get call added a reference, which must be given back.
  ReleaseHeld(stage0);
  ReleaseHeld(declaration);
  ReleaseHeld(vertexShader);
  ReleaseHeld(pixelShader);
  ReleaseHeld(stream0);
}

}  // namespace lv
