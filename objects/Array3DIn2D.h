#pragma once
// Many copies of one small textured .X mesh over the picture (falling leaves): the
// description stored in the scene document and the runtime object made from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/ArchiveStream.h"
#include "objects/ABObj.h"
#include "objects/LeafFall.h"
#include "objects/ObjectConstructors.h"
#include "render/MeshLayers.h"

class ZQ_3D_in_2D_array;

class ZQ_3D_in_2D_array_Constructor : public ZQ_ABObj_Constructor {
 public:
  ZQ_3D_in_2D_array_Constructor() = default;
  ZQ_3D_in_2D_array_Constructor(const ZQ_3D_in_2D_array_Constructor& o);
  ~ZQ_3D_in_2D_array_Constructor() override {}

  void WriteTo(ZQ_IOF_Virtual& stream) override;
  // A runtime object on a copy of this description, owned by the caller.
  ZQ_ABObj* CreateObject() override;
  void AddPictureRefs(std::vector<const TextureRef*>& out) const override;
  // The mesh when it is cached by its id.
  void LoadMeshesAhead() const override;

  // The own fields: name, copy count, the two sources, the motion (the stored direction
  // through SetDirection). The class-name entry and the legacy record share them.
  void ReadFields(ZQ_IOF_Virtual& stream);
  // Own fields, then the base section, whose name replaces the first.
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) {
    ReadFields(stream);
    ZQ_ABObj_Constructor::ReadSection(stream);
  }

  ZQ_3D_in_2D_array* liveObject = nullptr;  // not owned
  TextureRef meshSource;
  TextureRef textureSource;
  uint32_t copyCount = 0;
  StreamAnimParams motion;
};

class ZQ_3D_in_2D_array : public ZQ_ABObj {
 public:
  using Mesh = ZQ_ABRender::ArrayMesh;

  // Takes ownership of the description copy; loads mesh and texture through
  // CurrentResourceManager and makes the copies.
  explicit ZQ_3D_in_2D_array(ZQ_3D_in_2D_array_Constructor* copy);
  ~ZQ_3D_in_2D_array() override;

  void Render(ZQ_ABRender& renderer) override;
  void RenderHighlight(ZQ_ABRender&, int32_t) override {}
  void Update(float t) override;
  void Restart() override {}

  // Adds copies at the back, or removes them from the front, until there are n (at most
  // one quad chunk's worth: the stored count is not trusted with memory).
  void SetCopyCount(uint32_t n);

  ZQ_3D_in_2D_array_Constructor* Description() const { return ownedDescription.get(); }
  // The controller of copy i.
  ZQ_LeafFallAnim& Copy(size_t i) const { return static_cast<ZQ_LeafFallAnim&>(*copies[i]->controller); }

  // Declared so that the description copy goes first, then the copies, then the mesh.
  Mesh mesh;
  std::vector<std::unique_ptr<ZQ_Frame>> copies;  // the mesh frame's children, owned here
  std::unique_ptr<ZQ_3D_in_2D_array_Constructor> ownedDescription;
};
