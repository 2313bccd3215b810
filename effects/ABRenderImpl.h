#pragma once
// The renderer an effect object hands its slide's objects: each object calls the
// operation for its kind, and the effect family decides how that kind is drawn.
#include "objects/ABObj.h"

// Shared draw routines of the object kinds (every family uses them, some wrap them).
void DrawSpriteArrayObject(ZQ_SpriteArrayObj& object);
// The mesh once per child frame, each copy with both windings; its own frame is not drawn.
void Draw3DArrayObject(ZQ_ABRender::ArrayMesh& mesh);
// The legacy swarm's common states around its own two passes.
void Draw2DSpritesObject(ZQ_2D_Sprites& object);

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
  void Render3DArray(ArrayMesh& mesh) override { Draw3DArrayObject(mesh); }
  void Render2DSprites(ZQ_2D_Sprites& object) override { Draw2DSpritesObject(object); }

  X* Owner() const { return owner_; }

 private:
  X* owner_;
};
