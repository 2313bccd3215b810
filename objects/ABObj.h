#pragma once
// The runtime object base and the renderer interface an effect hands to its objects.
// An object draws itself by calling the renderer operation for its own kind, so one
// object is drawn differently under different effects.
#include <windows.h>

#include <cstdint>

class ZQ_ABObj_Constructor;
class ZQ_ABObj;
class ZQ_SpriteArrayObj;
class ZQ_2D_Sprites;
template <class V>
class ZQ_SimpleMesh;
template <class V>
class ZQ_IndexedMesh;
template <class M>
class SurfaceTexture;
namespace DX_V {
struct ColorP;
struct PNT;
}  // namespace DX_V

class ZQ_ABRender {
 public:
  using ColorQuad = ZQ_SimpleMesh<DX_V::ColorP>;
  using ArrayMesh = SurfaceTexture<ZQ_IndexedMesh<DX_V::PNT>>;

  virtual ~ZQ_ABRender() {}
  // Highlight of an object's area; only the low byte of state is the state flag.
  virtual void RenderHighlight(ColorQuad& area, bool isStatic, int32_t state) = 0;
  virtual void RenderSpriteArray(ZQ_SpriteArrayObj& object) = 0;
  // The mesh of a 3D-in-2D array; its child frames place the copies.
  virtual void Render3DArray(ArrayMesh& mesh) = 0;
  virtual void Render2DSprites(ZQ_2D_Sprites& object) = 0;
};

class ZQ_ABObj {
 public:
  ZQ_ABObj() = default;
  ZQ_ABObj(const ZQ_ABObj&) = delete;
  ZQ_ABObj& operator=(const ZQ_ABObj&) = delete;
  virtual ~ZQ_ABObj() {}
  virtual void Render(ZQ_ABRender& renderer) = 0;
  virtual void RenderHighlight(ZQ_ABRender& renderer, int32_t state) = 0;
  // t: clock time in seconds.
  virtual void Update(float t) = 0;
  virtual void Restart() = 0;
  virtual bool HitTest(POINT) { return false; }
  virtual int Activate();

  // The description this object was made from; who owns it is the derived class's business.
  ZQ_ABObj_Constructor* description = nullptr;
};
