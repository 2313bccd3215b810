#pragma once
// Facts about the picture and mesh fixtures (tests/document/fixtures) and small helpers of
// the texture and mesh tests.
#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/ArchiveStream.h"
#include "document/ResourceManager.h"
#include "support/DeviceFixture.h"
#include "support/PngWriter.h"

namespace texfix {

struct Picture {
  unsigned width, height;
  uint32_t rgb;  // 0xRRGGBB
};

// "DDS" pictures of "tarnvel.dll" (a module without code).
constexpr Picture kTarnvel5{24, 12, 0x2040ff};
constexpr Picture kTarnvel29{30, 10, 0xff8000};
constexpr Picture kTarnvel31{48, 24, 0x00c000};
constexpr Picture kTarnvel34{36, 18, 0xc000c0};
// "DDS" 31 of "lvmarker.dll" (a module whose DllMain leaves a marker file).
constexpr Picture kMarker31{12, 36, 0x804020};
// The test executable's own "DDS" pictures.
constexpr Picture kExe2{64, 32, 0xff0000};
constexpr Picture kExe3{20, 12, 0x40c000};  // for the signed bump format
constexpr Picture kExe7{16, 64, 0x00ff00};
constexpr Picture kExe8{32, 16, 0x0000ff};
// Picture files beside the test executable.
constexpr Picture kFilePng{20, 10, 0xffff00};
constexpr Picture kFileJpg{22, 11, 0x00ffff};
constexpr Picture kFileBmp{26, 13, 0xff00ff};
constexpr Picture kFileTga{28, 14, 0x808080};
// Pictures carried as bytes, made by the tests.
constexpr Picture kBytesA{10, 6, 0x3060a0};
constexpr Picture kBytesB{14, 8, 0xa06030};

// Mesh resource id in both modules: a quad in "tarnvel.dll", a tetrahedron in "lvmarker.dll".
constexpr int32_t kMeshId = 40;

inline std::vector<uint8_t> PngBytes(const Picture& p) {
  return lvtest::EncodePng(p.width, p.height, std::vector<uint32_t>(size_t(p.width) * p.height, 0xff000000u | p.rgb));
}

inline TextureRef BytesRef(const Picture& p, int32_t resId = 0, const std::wstring& module = L"",
                           const std::wstring& fileName = L"") {
  TextureRef ref(resId, module);
  std::vector<uint8_t> bytes = PngBytes(p);
  ref.SetBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ref.fileName = fileName;
  return ref;
}

inline TextureRef FileRef(const std::wstring& path) {
  TextureRef ref;
  ref.fileName = path;
  return ref;
}

inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(f, nullptr);
  bytes.resize(size);
  DWORD got = 0;
  if (size && !ReadFile(f, bytes.data(), size, &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(f);
  return bytes;
}

// Colour 0xRRGGBB of the middle texel of level 0 (0xffffffff when it cannot be read).
inline uint32_t MiddleTexel(IDirect3DTexture9* tex) {
  if (!tex) return 0xffffffffu;
  D3DSURFACE_DESC desc;
  if (FAILED(tex->GetLevelDesc(0, &desc))) return 0xffffffffu;
  D3DLOCKED_RECT lr;
  if (FAILED(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return 0xffffffffu;
  const uint8_t* row = static_cast<const uint8_t*>(lr.pBits) + size_t(lr.Pitch) * (desc.Height / 2);
  uint32_t rgb = 0xffffffffu;
  const unsigned x = desc.Width / 2;
  switch (desc.Format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      rgb = reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
      break;
    case D3DFMT_R8G8B8: {
      const uint8_t* p = row + 3 * x;
      rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      break;
    }
    case D3DFMT_L8: {  // grey pictures
      const uint32_t l = row[x];
      rgb = (l << 16) | (l << 8) | l;
      break;
    }
    default:
      break;
  }
  tex->UnlockRect(0);
  return rgb;
}

inline bool RgbClose(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int ca = int((a >> shift) & 0xff), cb = int((b >> shift) & 0xff);
    if (ca - cb > tolerance || cb - ca > tolerance) return false;
  }
  return true;
}

// A test with a device and a fresh cache published as CurrentResourceManager.
class CacheTest : public lvtest::DeviceTest {
 protected:
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    ResourceManager::Create(cache_);
    CurrentResourceManager = cache_.get();
  }
  void TearDown() override {
    cache_.reset();
    lvtest::DeviceTest::TearDown();
  }
  ResourceManager* cache() const { return cache_.get(); }

  ResourceManagerHolder cache_;
};

}  // namespace texfix
