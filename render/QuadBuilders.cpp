/*
 * Creates and fills the small vertex buffers of colour, textured, bump, flame and lake quads.
 * Plain writers work on a vertex array, and the mesh functions run them on a locked buffer. The
 * creating functions make a new buffer and fill it whole; the updating ones change some fields and
 * leave the others, so they need a creating call first. Without a buffer of sufficient size, or
 * when the lock fails, an update leaves the mesh unchanged.
 */
#include "render/QuadBuilders.h"

#include "document/ResourceManager.h"
#include "render/AreaAverage.h"
#include "render/Truncation.h"

namespace {

constexpr D3DCOLOR kOpaqueWhite = 0xffffffff;
constexpr float kInset = 0.01f;

// Runs write(vertices) on the locked buffer when it holds at least n vertices; a buffer
// already locked by the caller is written in place and left locked.
template <class Mesh, class Write>
bool WithVertices(Mesh& mesh, uint32_t n, Write write) {
  // Both tests are needed: CreateVertexBuffer stores the vertex count even when it then fails to
  // make a buffer.
  if (!mesh.vertexBuffer || mesh.vertexCount < n) return false;
  // Remembered before locking, because LockVertices also returns true for a buffer that the caller
  // had locked.
  const bool wasLocked = mesh.vertices != nullptr;
  if (!mesh.LockVertices()) return false;
  write(mesh.vertices);
  if (!wasLocked) mesh.UnlockVertices();
  return true;
}

template <class Mesh>
bool CreateQuadBuffer(Mesh& mesh) {
  const HRESULT hr = mesh.CreateVertexBuffer(4);
  // A strip of four vertices makes two triangles. Both fields are set even on failure, so callers
  // must go by the returned value.
  mesh.primitiveType = D3DPT_TRIANGLESTRIP;
  mesh.primitiveCount = 2;
  return SUCCEEDED(hr);
}

}  // namespace

uint8_t AlphaByte(float value) { return lv::TruncLow8(static_cast<double>(value * 255.0f)); }

void WriteColorQuadPositions(const ScreenQuad& corners, DX_V::ColorP* v) {
  for (int k = 0; k < 4; ++k) {
    v[k].x = corners.corners[k].x;
    v[k].y = corners.corners[k].y;
    v[k].z = 0.0f;
    // The corner's z is carried as rhw, while the depth written is always 0.
    v[k].rhw = corners.corners[k].z;
  }
}

void WriteQuadColor(DX_V::ColorP* v, D3DCOLOR colour) {
  for (int k = 0; k < 4; ++k) v[k].diffuse = colour;
}

void WriteQuadRgb(DX_V::ColorP* v, uint32_t rgb) {
  // Keeps each vertex's own alpha: 0x80112233 with rgb 0xff445566 becomes 0x80445566.
  for (int k = 0; k < 4; ++k) v[k].diffuse = (v[k].diffuse & 0xff000000u) | (rgb & 0x00ffffffu);
}

// a and b are the bottom left and right alphas, c and d the top left and right, so the middle two
// change places to match the vertex order. The colour bits are kept.
void WriteQuadCornerAlphas(DX_V::ColorP* v, float a, float b, float c, float d) {
  // Corner order is bottom-left, top-left, bottom-right, top-right.
  const float alphas[4] = {a, c, b, d};
  for (int k = 0; k < 4; ++k)
    v[k].diffuse = (v[k].diffuse & 0x00ffffffu) | (static_cast<uint32_t>(AlphaByte(alphas[k])) << 24);
}

// Leaves the diffuse colour alone, so moving a quad does not lose its tint; a new buffer needs
// WriteTexturedQuadColor as well.
void WriteTexturedQuadCorners(const ScreenQuad& corners, DX_V::TexColorP* v) {
  for (int k = 0; k < 4; ++k) {
    const ScreenQuadCorner& c = corners.corners[k];
    v[k].x = c.x;
    v[k].y = c.y;
    v[k].z = 0.0f;
    v[k].rhw = c.z;
    v[k].u = c.u;
    v[k].v = c.v;
  }
}

void WriteTexturedQuadColor(DX_V::TexColorP* v, D3DCOLOR colour) {
  for (int k = 0; k < 4; ++k) v[k].diffuse = colour;
}

void WriteBumpQuadCorners(const ScreenQuad& corners, DX_V::Tex2ColorP* v) {
  // The bump map is never sampled at its 0 edges.
  static const float kFirst[4][2] = {{kInset, 1.0f}, {kInset, kInset}, {1.0f, 1.0f}, {1.0f, kInset}};
  // The first texture coordinates are fixed per corner; the second set comes from the given quad.
  for (int k = 0; k < 4; ++k) {
    const ScreenQuadCorner& c = corners.corners[k];
    v[k].x = c.x;
    v[k].y = c.y;
    v[k].z = 0.0f;
    v[k].rhw = c.z;
    v[k].u1 = kFirst[k][0];
    v[k].v1 = kFirst[k][1];
    v[k].u2 = c.u;
    v[k].v2 = c.v;
  }
}

void WriteLakePlaneDefaults(DX_V::PTex2* v) {
  // There is no index buffer, so the two triangles repeat their shared points: vertex 3 equals
  // vertex 0 and vertex 4 equals vertex 2.
  static const DX_V::PTex2 kPlane[6] = {
      {-1000.0f, -500.0f, 10.0f, 0.0f, 0.7f, 0.0f, 0.0f}, {-1000.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 0.7f},
      {1000.0f, 0.0f, 1000.0f, 1.0f, 0.0f, 1.0f, 0.7f},   {-1000.0f, -500.0f, 10.0f, 0.0f, 0.7f, 0.0f, 0.0f},
      {1000.0f, 0.0f, 1000.0f, 1.0f, 0.0f, 1.0f, 0.7f},   {1000.0f, -500.0f, 10.0f, 1.0f, 0.7f, 1.0f, 0.0f},
  };
  for (int k = 0; k < 6; ++k) v[k] = kPlane[k];
}

void WriteLakePlaneCorners(const ScreenQuad& corners, DX_V::PTex2* v) {
  // Triangles top-left, bottom-left, bottom-right and top-left, bottom-right, top-right.
  static const int kOrder[6] = {1, 0, 2, 1, 2, 3};
  // Only the position and the second coordinate set change here; WriteLakePlaneTexCoords owns the
  // first set.
  for (int k = 0; k < 6; ++k) {
    const ScreenQuadCorner& c = corners.corners[kOrder[k]];
    v[k].x = c.x;
    v[k].y = c.y;
    v[k].z = 0.0f;
    v[k].u2 = c.u;
    v[k].v2 = c.v;
  }
}

void WriteLakePlaneTexCoords(float t, DX_V::PTex2* v) {
  // The vertex order is that of WriteLakePlaneCorners. With t = 0.5 both coordinates run from 0.01
  // at the top left to 0.5 at the bottom right.
  const float uv[6][2] = {{kInset, kInset}, {kInset, t}, {t, t}, {kInset, kInset}, {t, t}, {t, kInset}};
  for (int k = 0; k < 6; ++k) {
    v[k].u1 = uv[k][0];
    v[k].v1 = uv[k][1];
  }
}

void WriteFlameQuad(float w, float h, DX_V::PT* v) {
  // The quad stands on y = 0, centred on x = 0: w = 4 and h = 6 span -2..2 and 0..6. Its vertices
  // go top left, top right, bottom left, bottom right, unlike the screen quads, and v stops at
  // 0.95, short of the texture's last rows.
  const float half = w / 2.0f;
  v[0] = {-half, h, 0.0f, 0.0f, 0.0f};
  v[1] = {half, h, 0.0f, 1.0f, 0.0f};
  v[2] = {-half, 0.0f, 0.0f, 0.0f, 0.95f};
  v[3] = {half, 0.0f, 0.0f, 1.0f, 0.95f};
}

// --- colour quads ---

void SetColorQuad(ColorQuad& quad, D3DCOLOR colour, const ScreenQuad& corners) {
  // Each call replaces the buffer; for a quad that already exists, the position and colour updates
  // below avoid that.
  if (!CreateQuadBuffer(quad)) return;
  WithVertices(quad, 4, [&](DX_V::ColorP* v) {
    WriteColorQuadPositions(corners, v);
    WriteQuadColor(v, colour);
  });
}

void WriteColorQuadPositions(const ScreenQuad& corners, ColorQuad& quad) {
  WithVertices(quad, 4, [&](DX_V::ColorP* v) { WriteColorQuadPositions(corners, v); });
}

void SetQuadRgb(ColorQuad& quad, uint32_t rgb) {
  WithVertices(quad, 4, [&](DX_V::ColorP* v) { WriteQuadRgb(v, rgb); });
}

void SetQuadCornerAlphas(ColorQuad& quad, float a, float b, float c, float d) {
  WithVertices(quad, 4, [&](DX_V::ColorP* v) { WriteQuadCornerAlphas(v, a, b, c, d); });
}

// --- textured quads ---

void SetTexturedQuad(TexturedQuad& quad, IDirect3DTexture9* texture, const ScreenQuad& corners) {
  // Set before the buffer is made, so the quad holds its texture even if creation fails.
  quad.SetTexture(texture);
  if (!CreateQuadBuffer(quad)) return;
  WithVertices(quad, 4, [&](DX_V::TexColorP* v) {
    WriteTexturedQuadCorners(corners, v);
    WriteTexturedQuadColor(v, kOpaqueWhite);
  });
}

void SetFittedTexturedQuad(TexturedQuad& quad, const TextureInfo& picture) {
  D3DSURFACE_DESC desc;
  GetBackBufferDesc(desc);
  ScreenQuad corners;
  MakeFittedQuad(corners, picture.width, picture.height, static_cast<int32_t>(desc.Width),
                 static_cast<int32_t>(desc.Height));
  SetTexturedQuad(quad, picture.texture, corners);
}

void UpdateQuadCorners(TexturedQuad& quad, const ScreenQuad& corners) {
  WithVertices(quad, 4, [&](DX_V::TexColorP* v) { WriteTexturedQuadCorners(corners, v); });
}

void WriteTexturedQuadCorners(const ScreenQuad& corners, TexturedQuad& quad) { UpdateQuadCorners(quad, corners); }

// --- bump quad ---

void BuildBumpQuad(BumpQuad& quad, const ScreenQuad& corners, IDirect3DTexture9* bumpTexture) {
  const bool created = CreateQuadBuffer(quad);
  quad.SetTexture(bumpTexture);
  if (!created) return;
  WithVertices(quad, 4, [&](DX_V::Tex2ColorP* v) {
    WriteBumpQuadCorners(corners, v);
    // A new buffer's contents are undefined, and WriteBumpQuadCorners does not touch the colour.
    for (int k = 0; k < 4; ++k) v[k].diffuse = 0;
  });
}

uint32_t ResizedCopySize(int32_t shift) {
  // The held range gives sizes from 128 to 2048: shift 3 gives 1024, -2 gives 128 and 9 gives
  // 2048.
  const int32_t s = shift < 0 ? 0 : (shift > 4 ? 4 : shift);
  return 128u << s;
}

void SetResizedSecondTexture(int32_t shift, BumpQuad& quad, IDirect3DTexture9* texture) {
  const UINT size = ResizedCopySize(shift);
  // The copy is made before the old second texture is released, so that texture may itself be the
  // source. A null result leaves the quad without a second texture.
  IDirect3DTexture9* copy = lv::CopyTextureAreaAveraged(size, size, texture, D3DFMT_UNKNOWN);
  SafeRelease(&quad.secondTexture);
  quad.secondTexture = copy;  // the copy's own reference
}

// --- lake plane ---

HRESULT CreateLakePlane(LakePlane& plane) {
  const HRESULT hr = plane.CreateVertexBuffer(6);
  plane.primitiveType = D3DPT_TRIANGLELIST;
  plane.primitiveCount = 2;
  // The type and count above are set either way; the caller learns of a missing buffer from hr.
  if (FAILED(hr)) return hr;
  WithVertices(plane, 6, [](DX_V::PTex2* v) { WriteLakePlaneDefaults(v); });
  return hr;
}

void SetLakePlaneCorners(LakePlane& plane, const ScreenQuad& corners) {
  WithVertices(plane, 6, [&](DX_V::PTex2* v) { WriteLakePlaneCorners(corners, v); });
}

void SetLakePlaneTexCoords(LakePlane& plane, float t) {
  WithVertices(plane, 6, [&](DX_V::PTex2* v) { WriteLakePlaneTexCoords(t, v); });
}

// --- flame quad ---

void BuildFlameQuad(FlameQuad& quad, float w, float h, IDirect3DTexture9* texture, IDirect3DTexture9* second) {
  quad.SetTexture(texture);
  quad.SetSecondTexture(second);
  if (!CreateQuadBuffer(quad)) return;
  WithVertices(quad, 4, [&](DX_V::PT* v) { WriteFlameQuad(w, h, v); });
}

// Sets neither vertex format nor vertex shader, unlike BindTexturedQuad, so the caller must have
// both in place before drawing.
void BindFlameQuad(const FlameQuad& quad) {
  if (!CurrentDevice) return;
  CurrentDevice->SetTexture(0, quad.texture);
  CurrentDevice->SetStreamSource(0, quad.vertexBuffer, 0, sizeof(DX_V::PT));
  // Stages 1 to 3 all sample the same second texture.
  for (DWORD stage = 1; stage <= 3; ++stage) CurrentDevice->SetTexture(stage, quad.secondTexture);
}
