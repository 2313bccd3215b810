#pragma once
// The renderer an effect object hands its slide's objects: each object calls the
// operation for its kind, and the effect family decides how that kind is drawn.
#include "objects/ABObj.h"

class ZQ_LightBase;

// Shared draw routine of the sprite-array objects (every family uses it, some wrap it).
void DrawSpriteArrayObject(ZQ_SpriteArrayObj& object);

// One renderer per effect object, owned by it. The primary template is the plain
// family's behaviour; families that draw a kind differently specialise that member.
template <class X>
class ZQ_ABRenderImpl : public ZQ_ABRender {
 public:
  explicit ZQ_ABRenderImpl(X* owner) : owner_(owner) {}

  void RenderHighlight(ColorQuad& area, bool isStatic, int32_t state) override {
    owner_->DrawHighlight(area, isStatic, owner_, state);
  }
  void RenderSpriteArray(ZQ_SpriteArrayObj& object) override { DrawSpriteArrayObject(object); }
  // The 3D-in-2D arrays and the legacy 2D sprites bring their draw routines with them.
  void Render3DArray(ArrayMesh&) override {}
  void Render2DSprites(ZQ_2D_Sprites&) override {}

  X* Owner() const { return owner_; }

 private:
  X* owner_;
};
