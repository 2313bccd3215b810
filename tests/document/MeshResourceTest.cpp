// Meshes of the cache: .X bytes to position/normal/uv vertices and 16-bit indices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "document/ResourceManager.h"
#include "support/DeviceFixture.h"
#include "TextureFixtures.h"

using namespace texfix;

namespace {

// Matches a 32-byte vertex: 12 bytes of position, 12 of normal and 8 of uv. Buffer contents are
// copied straight into it, so the order of the members matters.
struct Vertex32 {
  float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(Vertex32) == 32, "position, normal, one uv pair");

std::string QuadText() {
  std::vector<uint8_t> b = ReadFileBytes(lvtest::TestFilePath(L"quad.x"));
  return std::string(b.begin(), b.end());
}

// The module name is kept next to the bytes so that a test can offer both sources at once and see
// which one is used.
TextureRef MeshBytesRef(int32_t id, const std::string& text, const std::wstring& module = L"") {
  TextureRef ref(id, module);
  ref.SetBytes(text.data(), static_cast<uint32_t>(text.size()));
  return ref;
}

std::vector<Vertex32> ReadVertices(const MeshResource& mesh) {
  std::vector<Vertex32> out(mesh.vertexCount);
  void* p = nullptr;
  // A missing buffer or a failed lock gives an empty vector, which the caller's size check reports
  // instead of comparing zeroed vertices.
  if (!mesh.vertexBuffer || FAILED(mesh.vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) return {};
  std::memcpy(out.data(), p, out.size() * sizeof(Vertex32));
  mesh.vertexBuffer->Unlock();
  return out;
}

std::vector<uint16_t> ReadIndices(const MeshResource& mesh) {
  // Three indices per face at two bytes each; two faces give 6 indices and 12 bytes.
  std::vector<uint16_t> out(size_t(mesh.faceCount) * 3);
  void* p = nullptr;
  if (!mesh.indexBuffer || FAILED(mesh.indexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) return {};
  std::memcpy(out.data(), p, out.size() * 2);
  mesh.indexBuffer->Unlock();
  return out;
}

// What a failed load must leave behind: no buffers, zero counts and zeroed bounds.
void ExpectEmpty(const MeshResource& mesh) {
  EXPECT_EQ(mesh.vertexBuffer, nullptr);
  EXPECT_EQ(mesh.indexBuffer, nullptr);
  EXPECT_EQ(mesh.vertexCount, 0u);
  EXPECT_EQ(mesh.faceCount, 0u);
  EXPECT_EQ(mesh.radius, 0.0f);
  EXPECT_EQ(mesh.centre.x, 0.0f);
}

class MeshResourceTest : public CacheTest {};

// The quad of "tarnvel.dll" and the same text carried as bytes.
TEST_F(MeshResourceTest, QuadFixtureBuffersAndBounds) {
  struct Case {
    const char* what;
    TextureRef ref;
  };
  // The two cases share one cache that is keyed by id, so the bytes need an id of their own; with
  // kMeshId they would get the first case's mesh back.
  Case cases[] = {{"module resource", TextureRef(kMeshId, L"tarnvel.dll")}, {"bytes", MeshBytesRef(41, QuadText())}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshResource mesh;
    GetMeshById(32, c.ref, cache(), mesh);
    ASSERT_NE(mesh.vertexBuffer, nullptr);
    ASSERT_NE(mesh.indexBuffer, nullptr);
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.faceCount, 2u);
    // The corners lie at x 1 or 3, y 1 or -1 and z 2. The centre is (2, 0, 2), and each corner is
    // sqrt(1 + 1), about 1.414, away from it.
    EXPECT_NEAR(mesh.radius, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(mesh.centre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(mesh.centre.y, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.centre.z, 2.0f, 1e-5f);

    D3DVERTEXBUFFER_DESC vd;
    ASSERT_HRESULT_SUCCEEDED(mesh.vertexBuffer->GetDesc(&vd));
    EXPECT_EQ(vd.Size, 4u * 32u);
    EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);
    // In Direct3D 9 an FVF of 0 means that the buffer was created without a fixed vertex format
    // code.
    EXPECT_EQ(vd.FVF, 0u);
    D3DINDEXBUFFER_DESC id;
    ASSERT_HRESULT_SUCCEEDED(mesh.indexBuffer->GetDesc(&id));
    EXPECT_EQ(id.Size, 2u * 6u);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    EXPECT_EQ(id.Pool, D3DPOOL_MANAGED);

    // Every vertex keeps its position and uv; normals were computed (the quad faces z).
    std::vector<Vertex32> v = ReadVertices(mesh);
    ASSERT_EQ(v.size(), 4u);
    // Vertices are checked by their values and not by index, so the loader may reorder them. The
    // uv follows from the position: x 1 has u 0, and y 1 has v 0.
    for (const Vertex32& p : v) {
      EXPECT_TRUE(p.x == 1.0f || p.x == 3.0f);
      EXPECT_TRUE(p.y == 1.0f || p.y == -1.0f);
      EXPECT_EQ(p.z, 2.0f);
      EXPECT_EQ(p.u, p.x == 1.0f ? 0.0f : 1.0f);
      EXPECT_EQ(p.v, p.y == 1.0f ? 0.0f : 1.0f);
      // Only the size of z counts, so a normal towards either side of the quad is accepted.
      EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-5f);
    }
    std::vector<uint16_t> idx = ReadIndices(mesh);
    ASSERT_EQ(idx.size(), 6u);
    for (uint16_t i : idx) EXPECT_LT(i, 4u);
  }
}

TEST_F(MeshResourceTest, DamagedOrMissingBytesGiveAnEmptyMesh) {
  const std::string quad = QuadText();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"no bytes", ""},
      {"header only", "xof 0303txt 0032\n"},
      {"cut in half", quad.substr(0, quad.size() / 2)},
      {"garbage after the header", "xof 0303txt 0032\nMesh { 4; 1.0;;; } } {{ 7 \x01\x02"},
      {"not a mesh file", std::string(200, '\x5a')},
      {"face index out of range", "xof 0303txt 0032\nMesh M {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n"
                                  " 1;\n 3;0,1,9;;\n}\n"},
  };
  // Each case needs a new id because the cache remembers failures too; with a shared id, later
  // cases would get the first result without being parsed.
  int32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshResource mesh;
    TextureRef ref = MeshBytesRef(id++, c.bytes);
    GetMeshById(32, ref, cache(), mesh);
    ExpectEmpty(mesh);
    // The loader itself reports the failure.
    MeshResource direct;
    // Called directly, without the cache, because GetMeshById returns no error code.
    EXPECT_TRUE(FAILED(LoadMeshFromMemory(ref.data.get(), ref.size, 32, direct)));
    ExpectEmpty(direct);
  }
  // A missing module resource is the same as no bytes.
  MeshResource missing;
  GetMeshById(32, TextureRef(77, L"tarnvel.dll"), cache(), missing);
  ExpectEmpty(missing);
}

TEST_F(MeshResourceTest, MeshesAreKeyedByIdAloneAndShared) {
  // On its own, "lvmarker.dll" 40 is a tetrahedron.
  {
    // A separate manager keeps the tetrahedron out of the cache under test, where it would
    // otherwise occupy kMeshId before the quad is asked for.
    ResourceManagerHolder other;
    ResourceManager::Create(other);
    MeshResource tetra;
    GetMeshById(32, TextureRef(kMeshId, L"lvmarker.dll"), other.get(), tetra);
    EXPECT_EQ(tetra.vertexCount, 4u);
    EXPECT_EQ(tetra.faceCount, 4u);
  }
  MeshResource quad, second, third;
  // The first request decides what the id stands for. The later ones differ in module, bytes and
  // vertex size, yet get the quad's buffers, and a single entry remains.
  GetMeshById(32, TextureRef(kMeshId, L"tarnvel.dll"), cache(), quad);
  GetMeshById(32, TextureRef(kMeshId, L"lvmarker.dll"), cache(), second);
  GetMeshById(16, MeshBytesRef(kMeshId, "damaged"), cache(), third);
  ASSERT_NE(quad.vertexBuffer, nullptr);
  EXPECT_EQ(second.vertexBuffer, quad.vertexBuffer);
  EXPECT_EQ(second.indexBuffer, quad.indexBuffer);
  EXPECT_EQ(second.faceCount, 2u);
  EXPECT_EQ(third.vertexBuffer, quad.vertexBuffer);
  EXPECT_EQ(cache()->MeshCount(), 1u);
}

// Id 0 is no key: byte meshes without an id each load from their own bytes, uncached.
TEST_F(MeshResourceTest, MeshesWithoutAnIdLoadFromTheirOwnBytes) {
  const std::vector<uint8_t> tetraBytes = ReadFileBytes(lvtest::TestFilePath(L"tetra.x"));
  const std::string tetraText(tetraBytes.begin(), tetraBytes.end());
  MeshResource failed, quad, tetra, again;
  // The failing mesh goes first: were it remembered under id 0, the quad after it would come back
  // empty.
  GetMeshById(32, MeshBytesRef(0, "xof 0303txt 0032\n"), cache(), failed);
  GetMeshById(32, MeshBytesRef(0, QuadText()), cache(), quad);
  GetMeshById(32, MeshBytesRef(0, tetraText, L"tarnvel.dll"), cache(), tetra);
  GetMeshById(32, MeshBytesRef(0, QuadText()), cache(), again);
  ExpectEmpty(failed);
  ASSERT_NE(quad.vertexBuffer, nullptr);
  EXPECT_EQ(quad.faceCount, 2u);
  EXPECT_EQ(tetra.faceCount, 4u);  // from the bytes, not from the module
  EXPECT_EQ(again.faceCount, 2u);
  // Both meshes are still alive here, so different pointers prove two separate loads and not a
  // reused address.
  EXPECT_NE(again.vertexBuffer, quad.vertexBuffer);
  EXPECT_EQ(cache()->MeshCount(), 0u);
  // One reference each, the caller's.
  quad.vertexBuffer->AddRef();
  EXPECT_EQ(quad.vertexBuffer->Release(), 1u);
}

TEST_F(MeshResourceTest, FailedMeshesAreNotLoadedAgain) {
  MeshResource first, second;
  GetMeshById(32, MeshBytesRef(55, "xof 0303txt 0032\n"), cache(), first);
  ExpectEmpty(first);
  // These bytes are valid, but id 55 already stands for a failure, so they are not tried. The
  // failed entry counts as a mesh of the cache.
  GetMeshById(32, MeshBytesRef(55, QuadText()), cache(), second);
  ExpectEmpty(second);
  EXPECT_EQ(cache()->MeshCount(), 1u);
}

TEST_F(MeshResourceTest, CopiesHoldReferencesOfTheirOwn) {
  MeshResource a;
  GetMeshById(32, TextureRef(kMeshId, L"tarnvel.dll"), cache(), a);
  ASSERT_NE(a.vertexBuffer, nullptr);
  IDirect3DVertexBuffer9* vb = a.vertexBuffer;
  vb->AddRef();
  // The count with the cache and a as holders; later checks compare against it, so the test
  // doesn't depend on its absolute value.
  const ULONG withCacheAndA = vb->Release();
  {
    MeshResource b;
    // Copy goes from a into b and adds one reference per buffer.
    a.Copy(b);
    vb->AddRef();
    EXPECT_EQ(vb->Release(), withCacheAndA + 1);
    // Gives up b's reference and clears its pointers. The check after the scope would find a lower
    // count if b's destructor released the buffer a second time.
    b.Release();
    EXPECT_EQ(b.vertexBuffer, nullptr);
    EXPECT_EQ(b.vertexCount, 0u);
  }
  vb->AddRef();
  EXPECT_EQ(vb->Release(), withCacheAndA);
}

TEST_F(MeshResourceTest, MeshesNeedingThirtyTwoBitIndicesFail) {
  // 65538 vertices cannot be named by 16-bit indices (Wine loads such a mesh without the
  // 32-bit flag, native D3DX with it).
  const unsigned n = 65538;
  std::string text = "xof 0303txt 0032\nMesh Big {\n" + std::to_string(n) + ";\n";
  for (unsigned i = 0; i < n; ++i) {
    // Spreads the vertices over a grid 256 wide, so no two positions are equal; the last one,
    // 65537, lies at (1, 256).
    text += std::to_string(i % 256) + ".0;" + std::to_string(i / 256) + ".0;0.0;";
    // In the text format a comma separates list items and a semicolon closes the list, so the last
    // item ends differently.
    text += i + 1 < n ? ",\n" : ";\n";
  }
  const unsigned faces = n / 3;
  text += std::to_string(faces) + ";\n";
  for (unsigned f = 0; f < faces; ++f) {
    text += "3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) + ";";
    text += f + 1 < faces ? ",\n" : ";\n";
  }
  text += "}\n";
  MeshResource mesh;
  EXPECT_TRUE(FAILED(LoadMeshFromMemory(text.data(), static_cast<uint32_t>(text.size()), 32, mesh)));
  ExpectEmpty(mesh);
}

TEST_F(MeshResourceTest, AVertexSizeBeyondTheVertexFormatFails) {
  const std::string quad = QuadText();
  MeshResource mesh;
  // The quad's vertices have 32 bytes, so a request for 36 has no data for the last four and must
  // be refused.
  EXPECT_TRUE(FAILED(LoadMeshFromMemory(quad.data(), static_cast<uint32_t>(quad.size()), 36, mesh)));
  ExpectEmpty(mesh);
  // The same bytes and the same mesh object succeed with 32, so the size alone caused the failure,
  // and a failed load leaves the object usable.
  ASSERT_HRESULT_SUCCEEDED(LoadMeshFromMemory(quad.data(), static_cast<uint32_t>(quad.size()), 32, mesh));
  EXPECT_EQ(mesh.vertexCount, 4u);
}

}  // namespace
