#pragma once
// The vertex records of the scene code. Each record's byte layout matches its FVF code,
// which the static_asserts below check.
#include <windows.h>
#include <d3d9.h>

#include <cstddef>

namespace DX_V {

// Bytes a vertex of the given FVF code takes (positions, normal, colours and 2D texture sets).
constexpr unsigned FvfSize(DWORD fvf) {
  unsigned size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size += 12; break;
    case D3DFVF_XYZRHW: size += 16; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return size;
}

// Pre-transformed colour vertex: colour quads (bars, fade quad, overlays).
struct ColorP {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;  // 0x44
  static constexpr DWORD kDrawFvf = kFvf;
};

// Pre-transformed textured vertex: textured quads and quad chunks.
struct TexColorP {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
  static constexpr DWORD kDrawFvf = kFvf;
};

// Pre-transformed vertex with two texture sets: the lake's bump quad.
struct Tex2ColorP {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u1, v1;
  float u2, v2;
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // 0x244
  static constexpr DWORD kDrawFvf = kFvf;
};

// Untransformed vertex with two texture sets: the lake plane.
struct PTex2 {
  float x, y, z;
  float u1, v1;
  float u2, v2;
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_TEX2;  // 0x202
  static constexpr DWORD kDrawFvf = kFvf;
};

// Untransformed textured vertex: the flame quad (drawn through a vertex declaration).
struct PT {
  float x, y, z;
  float u, v;
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_TEX1;  // 0x102
  static constexpr DWORD kDrawFvf = kFvf;
};

// Untransformed coloured, textured vertex: sprite arrays.
struct PCT {
  float x, y, z;
  D3DCOLOR diffuse;
  float u, v;
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
  static constexpr DWORD kDrawFvf = kFvf;
};

// Mesh vertex with normal: buffers come from the mesh loader without an FVF and are
// drawn as position, normal, one texture set.
struct PNT {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
  static constexpr DWORD kFvf = 0;
  static constexpr DWORD kDrawFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
};

// Underwater quad: position, normal, two texture sets.
struct PNTex2 {
  float x, y, z;
  float nx, ny, nz;
  float u1, v1;
  float u2, v2;
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;  // 0x212
  static constexpr DWORD kDrawFvf = kFvf;
};

// Water grid: position, normal, colour, one texture set.
struct PNCT {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
  float u, v;
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152
  static constexpr DWORD kDrawFvf = kFvf;
};

static_assert(sizeof(ColorP) == 20 && ColorP::kFvf == 0x44 && FvfSize(ColorP::kFvf) == sizeof(ColorP), "ColorP");
static_assert(sizeof(TexColorP) == 28 && TexColorP::kFvf == 0x144 && FvfSize(TexColorP::kFvf) == sizeof(TexColorP),
              "TexColorP");
static_assert(sizeof(Tex2ColorP) == 36 && Tex2ColorP::kFvf == 0x244 &&
                  FvfSize(Tex2ColorP::kFvf) == sizeof(Tex2ColorP),
              "Tex2ColorP");
static_assert(sizeof(PTex2) == 28 && PTex2::kFvf == 0x202 && FvfSize(PTex2::kFvf) == sizeof(PTex2), "PTex2");
static_assert(sizeof(PT) == 20 && PT::kFvf == 0x102 && FvfSize(PT::kFvf) == sizeof(PT), "PT");
static_assert(sizeof(PCT) == 24 && PCT::kFvf == 0x142 && FvfSize(PCT::kFvf) == sizeof(PCT), "PCT");
static_assert(sizeof(PNT) == 32 && PNT::kFvf == 0 && PNT::kDrawFvf == 0x112 && FvfSize(PNT::kDrawFvf) == sizeof(PNT),
              "PNT");
static_assert(sizeof(PNTex2) == 40 && PNTex2::kFvf == 0x212 && FvfSize(PNTex2::kFvf) == sizeof(PNTex2), "PNTex2");
static_assert(sizeof(PNCT) == 36 && PNCT::kFvf == 0x152 && FvfSize(PNCT::kFvf) == sizeof(PNCT), "PNCT");
static_assert(offsetof(TexColorP, diffuse) == 16 && offsetof(TexColorP, u) == 20, "TexColorP layout");
static_assert(offsetof(PCT, diffuse) == 12 && offsetof(PCT, u) == 16, "PCT layout");
static_assert(offsetof(PNCT, diffuse) == 24, "PNCT layout");

}  // namespace DX_V
