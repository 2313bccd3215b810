#pragma once
// Transform nodes: the innermost layer of every mesh.
#include <d3dx9.h>

#include <memory>
#include <vector>

class ZQ_Frame;

// Motion controller of a frame: writes the frame's local matrix for the current time.
class ZQ_AnimationBase {
 public:
  ZQ_AnimationBase() = default;
  ZQ_AnimationBase(const ZQ_AnimationBase&) = delete;
  ZQ_AnimationBase& operator=(const ZQ_AnimationBase&) = delete;
  virtual ~ZQ_AnimationBase() = default;

  virtual void Animate(ZQ_Frame& frame) = 0;
  virtual void SetTime(float t) { time = t; }

  float time = 0.0f;
};

// Matrices are row-vector convention: a point p becomes p x M.
class ZQ_Frame {
 public:
  ZQ_Frame();
  // Deletes the controller; the child frames belong to whoever added them.
  ~ZQ_Frame();
  // Move-only: a copy would give the controller two owners.
  ZQ_Frame(const ZQ_Frame&) = delete;
  ZQ_Frame& operator=(const ZQ_Frame&) = delete;
  ZQ_Frame(ZQ_Frame&& other) noexcept;
  ZQ_Frame& operator=(ZQ_Frame&& other) noexcept;

  // local = (controller's or rest matrix) x *parent, then the children with this local,
  // then world = local x OrthoCamera's image-to-screen matrix. parent is null for a root.
  void UpdateTransforms(const D3DXMATRIX* parent);

  // Appends child (not owned) and gives it this frame's bounds.
  void AddChild(ZQ_Frame* child);

  float radius = 0.0f;
  D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
  D3DXMATRIX local;  // own transform; after an update the combined transform
  D3DXMATRIX world;  // combined transform x image-to-screen
  D3DXMATRIX rest;   // own transform when there is no controller
  std::unique_ptr<ZQ_AnimationBase> controller;
  std::vector<ZQ_Frame*> children;
};
