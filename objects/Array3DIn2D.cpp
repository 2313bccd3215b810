/*
 * Describes a scene object that shows many moving copies of one textured mesh, and runs it. The
 * description reads and writes its fields and makes the runtime object on a private copy of
 * itself. That object loads texture and mesh, then hangs one child frame per copy under the mesh
 * frame, each with its own controller. Update sets the time and refreshes the frames, and Render
 * hands the mesh to the renderer.
 */
#include "objects/Array3DIn2D.h"

#include <utility>

#include "document/ClassRegistry.h"
#include "document/ResourceManager.h"
#include "render/QuadLimits.h"

namespace {

const wchar_t kClassName[] = L"ZQ_3D_in_2D_array_Constructor";
const bool registered = RegisterReaderAtStartup<ZQ_3D_in_2D_array_Constructor>(kClassName);

// The buffers' vertices are position, normal and one texture coordinate pair.
constexpr uint32_t kMeshVertexSize = 32;

}  // namespace

// ---- ZQ_3D_in_2D_array_Constructor

ZQ_3D_in_2D_array_Constructor::ZQ_3D_in_2D_array_Constructor(const ZQ_3D_in_2D_array_Constructor& o)
    : ZQ_ABObj_Constructor(o),
      liveObject(o.liveObject),
      meshSource(o.meshSource),
      textureSource(o.textureSource),
      copyCount(o.copyCount),
      motion(o.motion) {}

// The fields after the class name and version must keep the order in which ReadFields takes them,
// with the base section last.
void ZQ_3D_in_2D_array_Constructor::WriteTo(ZQ_IOF_Virtual& stream) {
  stream.WriteString(kClassName);
  stream.WriteInt(1);
  stream.WriteString(name);
  stream.WriteUInt(copyCount);
  stream.WriteTextureRef(meshSource);
  stream.WriteTextureRef(textureSource);
  stream.WriteUInt(motion.copySize);
  stream.WriteUInt(motion.speed);
  stream.WriteUInt(motion.wobbleAmplitude);
  stream.WriteUInt(motion.wobbleRate);
  stream.WriteUInt(motion.spinRate);
  stream.WriteUInt(motion.directionDegrees);
  ZQ_ABObj_Constructor::WriteSection(stream);
}

ZQ_ABObj* ZQ_3D_in_2D_array_Constructor::CreateObject() {
  std::unique_ptr<ZQ_3D_in_2D_array_Constructor> copy(new ZQ_3D_in_2D_array_Constructor(*this));
  // The object owns the copy from its first member on, also when its constructor throws; the
  // allocation comes before the argument (C++17), so a failed allocation leaves it here.
  return new ZQ_3D_in_2D_array(copy.release());
}

void ZQ_3D_in_2D_array_Constructor::AddPictureRefs(std::vector<const TextureRef*>& out) const {
  out.push_back(&textureSource);
}

void ZQ_3D_in_2D_array_Constructor::LoadMeshesAhead() const {
  // A source with id 0 is not loaded ahead; the object's constructor asks for it later.
  if (meshSource.resId == 0) return;
  MeshResource mesh;
  GetMeshById(kMeshVertexSize, meshSource, CurrentResourceManager, mesh);
}

void ZQ_3D_in_2D_array_Constructor::ReadFields(ZQ_IOF_Virtual& stream) {
  stream.ReadString(name);
  stream.ReadUInt(copyCount);
  stream.ReadTextureRef(meshSource);
  stream.ReadTextureRef(textureSource);
  stream.ReadUInt(motion.copySize);
  stream.ReadUInt(motion.speed);
  stream.ReadUInt(motion.wobbleAmplitude);
  stream.ReadUInt(motion.wobbleRate);
  stream.ReadUInt(motion.spinRate);
  uint32_t degrees = 0;
  stream.ReadUInt(degrees);
  motion.SetDirection(degrees);
}

// ---- ZQ_3D_in_2D_array

ZQ_3D_in_2D_array::ZQ_3D_in_2D_array(ZQ_3D_in_2D_array_Constructor* copy) : ownedDescription(copy) {
  description = copy;
  copy->liveObject = this;

  TextureInfo texture;
  ResourceManager::GetTexture(copy->textureSource, CurrentResourceManager, texture);
  mesh.SetTexture(texture.texture);

  // The mesh takes over the references the cache gave out.
  MeshResource source;
  GetMeshById(kMeshVertexSize, copy->meshSource, CurrentResourceManager, source);
  mesh.vertexBuffer = std::exchange(source.vertexBuffer, nullptr);
  mesh.vertexCount = source.vertexCount;
  mesh.indexBuffer = std::exchange(source.indexBuffer, nullptr);
  mesh.triangleCount = source.faceCount;
  mesh.primitiveType = D3DPT_TRIANGLELIST;
  mesh.radius = source.radius;
  mesh.centre = source.centre;

  // This comes last because each new copy takes its offset from mesh.centre and its motion from
  // ownedDescription.
  SetCopyCount(copy->copyCount);
}

ZQ_3D_in_2D_array::~ZQ_3D_in_2D_array() = default;

void ZQ_3D_in_2D_array::SetCopyCount(uint32_t n) {
  n = lv::CapQuadCount(n);
  while (copies.size() < n) {
    copies.push_back(std::unique_ptr<ZQ_Frame>(new ZQ_Frame()));
    ZQ_Frame& added = *copies.back();
    mesh.AddChild(&added);
    // Every controller gets the address of the same motion block, the one in this object's own
    // description copy.
    added.controller.reset(new ZQ_LeafFallAnim(&ownedDescription->motion));
    added.controller->SetTime(0.0f);
    // The mesh is centred on the copy's origin.
    D3DXMatrixTranslation(&added.rest, -mesh.centre.x, -mesh.centre.y, -mesh.centre.z);
  }
  while (copies.size() > n) {
    // The mesh's child list and copies run in the same order, so both lose their first entry. The
    // child pointer goes first, before the frame it points to is deleted. Going from 3 copies to 1
    // keeps the newest.
    mesh.children.erase(mesh.children.begin());
    copies.erase(copies.begin());
  }
}

void ZQ_3D_in_2D_array::Render(ZQ_ABRender& renderer) { renderer.Render3DArray(mesh); }

void ZQ_3D_in_2D_array::Update(float t) {
  // The time is set before the walk over the frames, so that whatever reads AnimationTime during
  // it sees t.
  AnimationTime = t;
  mesh.UpdateTransforms(nullptr);
}
