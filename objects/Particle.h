#pragma once
// The state of one sprite of a sprite array, and the set-up and edge tests its kinds share.
#include <d3d9.h>
#include <d3dx9math.h>

#include <cmath>

class ZQ_BaseSpriteProp;
class ZQ_ViewObjCtrl;

namespace lv {
// Half sizes of a picture of the given aspect (height / width) whose longer side is twice
// half; an aspect that is not a number sizes like a tall picture.
inline void HalvesByAspect(float half, float aspect, float& halfWidth, float& halfHeight) {
  if (aspect < 1.0f) {
    halfWidth = half;
    halfHeight = half * aspect;
  } else {
    halfHeight = half;
    halfWidth = half / aspect;
  }
}
}  // namespace lv

struct Particle {
  D3DXVECTOR3 drift{0, 0, 0};
  D3DXVECTOR3 velocity{0, 0, 0};
  D3DXVECTOR3 position{0, 0, 0};
  float scale = 1.0f;
  D3DXMATRIX matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Negative half sizes mirror the picture.
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  // Picture height / width (of one strip frame when the strip is on).
  float aspect = 1.0f;
  D3DXVECTOR3 axisX{1, 0, 0};
  D3DXVECTOR3 axisY{0, 1, 0};
  float fade = 1.0f;
  float lastEventTime = 0.0f;
  D3DCOLOR color = 0;
  float fadeSpeed = 0.0f;

  // Default set-up before a kind's own: one random draw (the scale).
  static void Init(Particle& p, const ZQ_BaseSpriteProp& description);
  // Half sizes from scale x size and the aspect, so the longer side is scale x size.
  static void SizeByAspect(Particle& p, unsigned size);
  // Top-left corner of an unmirrored quad.
  static D3DXVECTOR3 Corner(const Particle& p);

  // Wholly outside the description's area.
  static bool IsPastLeft(const Particle& p, const ZQ_ViewObjCtrl& d);
  static bool IsPastRight(const Particle& p, const ZQ_ViewObjCtrl& d);
  static bool IsPastTop(const Particle& p, const ZQ_ViewObjCtrl& d);
  static bool IsPastBottom(const Particle& p, const ZQ_ViewObjCtrl& d);
  // Reaching over an edge, with the half sizes' signs.
  static bool CrossesTop(const Particle& p, const ZQ_ViewObjCtrl& d);
  static bool CrossesBottom(const Particle& p, const ZQ_ViewObjCtrl& d);
  static bool CrossesRight(const Particle& p, const ZQ_ViewObjCtrl& d);

  // The same tests against an edge already read (in reference pixels), for kinds that test
  // several edges of one sprite every frame.
  static bool IsPastLeft(const Particle& p, float left) { return left > p.position.x + std::fabs(p.halfWidth); }
  static bool IsPastRight(const Particle& p, float right) { return right < p.position.x - std::fabs(p.halfWidth); }
  static bool IsPastTop(const Particle& p, float top) { return top > p.position.y + std::fabs(p.halfHeight); }
  static bool IsPastBottom(const Particle& p, float bottom) { return bottom < p.position.y - std::fabs(p.halfHeight); }
  static bool CrossesTop(const Particle& p, float top) { return top > p.position.y - p.halfHeight; }
  static bool CrossesBottom(const Particle& p, float bottom) { return bottom < p.position.y + p.halfHeight; }
  static bool CrossesRight(const Particle& p, float right) { return right < p.position.x + p.halfWidth; }
};
