#pragma once
// Where the background picture lies on the screen, and the 2D camera. One of each for
// the whole process: every layout overwrites them.
#include <d3dx9.h>

#include <cstdint>

#include "render/ScreenQuad.h"

struct ReferenceView {
  float aspect = 0.0f;  // (w / h) / (back-buffer width / back-buffer height)
  float scaleX = 0.0f;  // back-buffer width / w
  float scaleY = 0.0f;  // back-buffer height / h
  ScreenQuad quad;      // the picture on the back buffer, in back-buffer pixels
  int32_t width = 0;    // the picture's own size (the reference size)
  int32_t height = 0;

  ReferenceView();
  // The process's record, made on first use.
  static ReferenceView& Instance();
};

// Stores the layout: quad laid out for w x h (the back-buffer size), picture W x H.
void SetReferenceView(const ScreenQuad& quad, int32_t w, int32_t h, int32_t W, int32_t H);
// The same with the back-buffer size given.
void SetReferenceViewFor(ReferenceView& view, const ScreenQuad& quad, int32_t w, int32_t h, int32_t W, int32_t H,
                         uint32_t backWidth, uint32_t backHeight);

struct OrthoCamera {
  D3DXMATRIX imageToScreen;  // identity until the first layout
  D3DXMATRIX world;
  D3DXMATRIX view;
  D3DXMATRIX projection;

  // The process's camera block.
  static OrthoCamera& Instance();
};

// Sets the image-to-screen matrix of the process's camera to identity.
void InitIdentityMatrix();
