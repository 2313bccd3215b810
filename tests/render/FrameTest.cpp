/*
 * Checks how a tree of frames turns resting matrices into local and world ones, and who owns the
 * controllers that animate it. UpdateTransforms starts from the root: a frame without a controller
 * takes its rest matrix, a controller writes local instead, and a child's rest is multiplied by
 * its parent's local. World is local followed by the camera's image-to-screen matrix. That camera
 * is one shared instance, so a test that changes it has to put it back. A frame owns its
 * controller but not its children.
 */
#include "render/Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "render/MeshLayers.h"
#include "render/QuadBatch.h"
#include "render/ReferenceView.h"

namespace {

// Compares element by element with an absolute tolerance, since products of matrices carry
// rounding errors that exact equality would reject.
bool Near(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a(r, c) - b(r, c)) > tolerance) return false;
  return true;
}

// Writes a translation that moves on with every call, and counts itself out.
class Stepper : public ZQ_AnimationBase {
 public:
  // The optional counter belongs to the test and must outlive the stepper. It rises here and falls
  // in the destructor, so it shows how many controllers still exist.
  explicit Stepper(int* alive = nullptr) : alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~Stepper() override {
    if (alive_) --*alive_;
  }
  void Animate(ZQ_Frame& frame) override {
    ++calls;
    // The result depends on the call count, 20 down after the first call and 40 after the second,
    // so a skipped or doubled call changes the matrix.
    D3DXMatrixTranslation(&frame.local, 10.0f, 20.0f * calls, 0.0f);
  }
  int calls = 0;

 private:
  int* alive_;
};

// Restores the process camera after a test changes it.
class CameraGuard {
 public:
  CameraGuard() : saved_(OrthoCamera::Instance().imageToScreen) {}
  // Runs on leaving the scope, also when a failed ASSERT returns early, so later tests find the
  // old camera.
  ~CameraGuard() { OrthoCamera::Instance().imageToScreen = saved_; }

 private:
  D3DXMATRIX saved_;
};

static_assert(!std::is_copy_constructible<ZQ_Frame>::value, "one owner per controller");
static_assert(!std::is_copy_constructible<TexturedQuad>::value, "one owner per reference");
static_assert(!std::is_copy_assignable<ZQ_IndexedMesh<DX_V::PNT>>::value, "one owner per reference");
// A vector that grows copies its elements if their move might throw, and chunks are meant to be
// moved.
static_assert(std::is_nothrow_move_constructible<QuadChunk>::value, "chunks move when the list grows");

TEST(Frame, RootWithoutControllerTakesRest) {
  ZQ_Frame f;
  D3DXMatrixRotationZ(&f.rest, 0.5f);
  f.UpdateTransforms(nullptr);
  EXPECT_TRUE(f.local == f.rest);
  EXPECT_TRUE(f.world == f.rest) << "identity image-to-screen before any layout";
}

TEST(Frame, RepeatedUpdatesDoNotAccumulate) {
  ZQ_Frame parent, child;
  D3DXMatrixTranslation(&parent.rest, 3.0f, 0.0f, 0.0f);
  D3DXMatrixScaling(&child.rest, 2.0f, 2.0f, 2.0f);
  parent.AddChild(&child);
  // Local is rebuilt from rest on each pass. If it were multiplied onto its old value, the parent
  // would stand at 9 instead of 3 after three passes.
  for (int i = 0; i < 3; ++i) parent.UpdateTransforms(nullptr);
  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &child.rest, &parent.rest);
  EXPECT_TRUE(Near(parent.local, parent.rest));
  EXPECT_TRUE(Near(child.local, expected));
}

TEST(Frame, ChildUnderAnimatedParent) {
  ZQ_Frame root, child;
  auto* stepper = new Stepper;
  root.controller.reset(stepper);
  D3DXMatrixRotationZ(&child.rest, 1.0f);
  root.AddChild(&child);
  root.UpdateTransforms(nullptr);
  D3DXMATRIX t, expected;
  D3DXMatrixTranslation(&t, 10.0f, 20.0f, 0.0f);
  D3DXMatrixMultiply(&expected, &child.rest, &t);  // child rest first, then the parent's
  EXPECT_TRUE(Near(root.local, t));
  EXPECT_TRUE(Near(child.local, expected));

  // The controller computes afresh each time: its second translation, not the sum.
  root.UpdateTransforms(nullptr);
  D3DXMatrixTranslation(&t, 10.0f, 40.0f, 0.0f);
  EXPECT_EQ(stepper->calls, 2);
  EXPECT_TRUE(Near(root.local, t));
}

TEST(Frame, WorldAppliesImageToScreenLast) {
  CameraGuard guard;
  D3DXMATRIX scale, move;
  D3DXMatrixScaling(&scale, 2.0f, 0.5f, 1.0f);
  D3DXMatrixTranslation(&move, 100.0f, 50.0f, 0.0f);
  D3DXMatrixMultiply(&OrthoCamera::Instance().imageToScreen, &scale, &move);

  ZQ_Frame root, child;
  D3DXMatrixTranslation(&root.rest, 10.0f, 10.0f, 0.0f);
  D3DXMatrixTranslation(&child.rest, 1.0f, 2.0f, 0.0f);
  root.AddChild(&child);
  root.UpdateTransforms(nullptr);
  // A point at the child's origin: (11, 12) in picture pixels, then scaled and moved.
  D3DXVECTOR3 origin(0, 0, 0), out;
  D3DXVec3TransformCoord(&out, &origin, &child.world);
  // 11 x 2 + 100 = 122 and 12 x 0.5 + 50 = 56. Moving before scaling would give 222 and 31.
  EXPECT_NEAR(out.x, 122.0f, 1e-4f);
  EXPECT_NEAR(out.y, 56.0f, 1e-4f);
  D3DXVec3TransformCoord(&out, &origin, &child.local);
  EXPECT_NEAR(out.x, 11.0f, 1e-4f) << "local stays in picture pixels";
}

TEST(Frame, AddedChildTakesBoundsAndSurvivesItsParent) {
  int alive = 0;
  // Allocated by the test and deleted by it below, because the parent's destructor leaves its
  // children alone.
  auto* child = new ZQ_Frame;
  child->controller.reset(new Stepper(&alive));
  {
    ZQ_Frame parent;
    parent.controller.reset(new Stepper(&alive));
    parent.radius = 4.0f;
    parent.centre = D3DXVECTOR3(1, 2, 3);
    parent.AddChild(child);
    EXPECT_EQ(child->radius, 4.0f);
    EXPECT_EQ(child->centre.z, 3.0f);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 1) << "the parent's controller went with it, the child's stays";
  child->UpdateTransforms(nullptr);  // still usable
  delete child;
  EXPECT_EQ(alive, 0);
}

TEST(Frame, MovedFrameKeepsOneController) {
  int alive = 0;
  ZQ_Frame a;
  a.controller.reset(new Stepper(&alive));
  ZQ_Frame b(std::move(a));
  EXPECT_EQ(a.controller, nullptr);
  ASSERT_NE(b.controller, nullptr);
  // Assigning an empty frame must destroy the controller that b took over, which brings the count
  // to 0.
  b = ZQ_Frame();
  EXPECT_EQ(alive, 0);
}

TEST(SafeRelease, NullHolderAndNullPointer) {
  IUnknown* p = nullptr;
  SafeRelease(&p);
  EXPECT_EQ(p, nullptr);
  SafeRelease<IUnknown>(nullptr);
}

}  // namespace
