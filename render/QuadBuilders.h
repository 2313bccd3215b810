#pragma once
// Builders of the system's quads and planes. Each vertex writer works on a plain array
// (the W... routines); the Set... routines create or lock the layer's buffer and call
// them. A writer whose buffer is missing, too small or fails to lock writes nothing.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "render/MeshLayers.h"
#include "render/ScreenQuad.h"
#include "render/VertexFormats.h"

struct TextureInfo;  // document/ResourceManager.h

// Alpha byte of a 0..1 value: low 8 bits of value x 255, truncated.
uint8_t AlphaByte(float value);

// --- writers on plain arrays (four vertices in corner order unless said otherwise) ---
// x, y of corner k, z 0, rhw = the corner's z.
void WriteColorQuadPositions(const ScreenQuad& corners, DX_V::ColorP* v);
void WriteQuadColor(DX_V::ColorP* v, D3DCOLOR colour);
// Keeps each alpha byte, takes rgb's low 24 bits.
void WriteQuadRgb(DX_V::ColorP* v, uint32_t rgb);
// Keeps each colour's low 24 bits; alphas: corner 0 a, corner 2 b, corner 1 c, corner 3 d.
void WriteQuadCornerAlphas(DX_V::ColorP* v, float a, float b, float c, float d);
// Positions and u, v of each corner; colours untouched.
void WriteTexturedQuadCorners(const ScreenQuad& corners, DX_V::TexColorP* v);
void WriteTexturedQuadColor(DX_V::TexColorP* v, D3DCOLOR colour);
// Positions; first set fixed with 0 edges inset to 0.01; second set = the corners' u, v.
void WriteBumpQuadCorners(const ScreenQuad& corners, DX_V::Tex2ColorP* v);
// The lake plane's six vertices as created.
void WriteLakePlaneDefaults(DX_V::PTex2* v);
// Six positions (z 0) and second coordinates from corners 1, 0, 2, 1, 2, 3.
void WriteLakePlaneCorners(const ScreenQuad& corners, DX_V::PTex2* v);
// First coordinates (0.01,0.01) (0.01,t) (t,t) (0.01,0.01) (t,t) (t,0.01).
void WriteLakePlaneTexCoords(float t, DX_V::PTex2* v);
// The flame quad of width w standing on y = 0 with height h.
void WriteFlameQuad(float w, float h, DX_V::PT* v);

// --- colour quads ---
// A fresh 4-vertex strip with the corners, every vertex the colour.
void SetColorQuad(ColorQuad& quad, D3DCOLOR colour, const ScreenQuad& corners);
void WriteColorQuadPositions(const ScreenQuad& corners, ColorQuad& quad);
void SetQuadRgb(ColorQuad& quad, uint32_t rgb);
void SetQuadCornerAlphas(ColorQuad& quad, float a, float b, float c, float d);

// --- textured quads ---
// A fresh 4-vertex strip, opaque white, with its own reference on texture (null allowed).
void SetTexturedQuad(TexturedQuad& quad, IDirect3DTexture9* texture, const ScreenQuad& corners);
// The picture's texture on MakeFittedQuad of the picture into the back buffer.
void SetFittedTexturedQuad(TexturedQuad& quad, const TextureInfo& picture);
// Locks the existing buffer and writes the corners only.
void UpdateQuadCorners(TexturedQuad& quad, const ScreenQuad& corners);
// Rewrites the corners of the quad's buffer in place, as UpdateQuadCorners.
void WriteTexturedQuadCorners(const ScreenQuad& corners, TexturedQuad& quad);

// --- bump quad ---
// A fresh 4-vertex strip with the bump corners, colours 0, the given texture (own reference).
// The loader of the lake's bump picture is SetInsetBumpQuad (render/ResourceQuads.h).
void BuildBumpQuad(BumpQuad& quad, const ScreenQuad& corners, IDirect3DTexture9* bumpTexture);
// Side of the square copy for a size shift: 128 << shift with shift held to 0..4, so the
// largest copy is 2048 square (a 16384-square copy and its mips would not fit a 32-bit
// process, twice over in the managed pool).
uint32_t ResizedCopySize(int32_t shift);
// Second texture = lv::CopyTextureAreaAveraged(ResizedCopySize(shift), square, texture,
// D3DX's choice of format); null source: no second texture.
void SetResizedSecondTexture(int32_t shift, BumpQuad& quad, IDirect3DTexture9* texture);

// --- lake plane ---
// A 6-vertex triangle list of two triangles, as WriteLakePlaneDefaults.
HRESULT CreateLakePlane(LakePlane& plane);
void SetLakePlaneCorners(LakePlane& plane, const ScreenQuad& corners);
void SetLakePlaneTexCoords(LakePlane& plane, float t);

// --- flame quad ---
// A fresh 4-vertex strip; textures as given (own references). The loader of the flame
// pictures is SetupFlameQuad (render/ResourceQuads.h).
void BuildFlameQuad(FlameQuad& quad, float w, float h, IDirect3DTexture9* texture, IDirect3DTexture9* second);
// Texture to stage 0, the buffer with stride 20, the second texture to stages 1 to 3.
void BindFlameQuad(const FlameQuad& quad);
