/*
 * Computes the matrices of a tree of transform nodes. An update runs from the root down: each node
 * rebuilds its own matrix, combines it with its parent's and hands the result to its children.
 * Nodes hold plain pointers to their children, so a child must outlive its parent's updates.
 */
#include "render/Frame.h"

#include <utility>

#include "render/ReferenceView.h"

ZQ_Frame::ZQ_Frame() {
  D3DXMatrixIdentity(&local);
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&rest);
}

ZQ_Frame::~ZQ_Frame() = default;

ZQ_Frame::ZQ_Frame(ZQ_Frame&& other) noexcept
    : radius(other.radius),
      centre(other.centre),
      local(other.local),
      world(other.world),
      rest(other.rest),
      controller(std::move(other.controller)),
      children(std::move(other.children)) {
  other.children.clear();
}

ZQ_Frame& ZQ_Frame::operator=(ZQ_Frame&& other) noexcept {
  if (this != &other) {
    radius = other.radius;
    centre = other.centre;
    local = other.local;
    world = other.world;
    rest = other.rest;
    controller = std::move(other.controller);
    children = std::move(other.children);
    other.children.clear();
  }
  return *this;
}

void ZQ_Frame::UpdateTransforms(const D3DXMATRIX* parent) {
  // Always start again from the controller or the rest matrix, so updates never accumulate.
  if (controller)
    controller->Animate(*this);
  else
    local = rest;
  if (parent) D3DXMatrixMultiply(&local, &local, parent);
  for (ZQ_Frame* child : children)
    if (child) child->UpdateTransforms(&local);
  // The screen matrix goes into world only; passing it down through local would apply it again at
  // each level.
  D3DXMatrixMultiply(&world, &local, &OrthoCamera::Instance().imageToScreen);
}

// A frame added to itself would make UpdateTransforms recurse without end.
void ZQ_Frame::AddChild(ZQ_Frame* child) {
  if (!child || child == this) return;
  child->radius = radius;
  child->centre = centre;
  children.push_back(child);
}
