/*
 * Gives a fresh sprite its neutral state and derives its half sizes from the picture's aspect and
 * a random scale. The edge tests taking a description read one area edge and pass it to the float
 * overloads, so both forms agree.
 */
#include "objects/Particle.h"

#include <cmath>

#include "document/DocResManager.h"
#include "objects/ObjectConstructors.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteArray.h"

void Particle::Init(Particle& p, const ZQ_BaseSpriteProp& d) {
  p.drift = D3DXVECTOR3(0, 0, 0);
  p.velocity = D3DXVECTOR3(0, 0, 0);
  p.position = D3DXVECTOR3(0, 0, 0);
  float aspect = lv::PictureAspect(d.imageKey);
  // A frame is one n-th of the strip's width: a 400 x 100 strip of 4 frames has aspect 0.25, each
  // frame 1.
  if (d.stripEnabled) aspect = aspect * static_cast<float>(d.StripFrameCount());
  p.aspect = aspect;
  p.axisX = D3DXVECTOR3(1, 0, 0);
  p.axisY = D3DXVECTOR3(0, 1, 0);
  p.position = D3DXVECTOR3(100, 100, 0);
  p.scale = d.scaleMin + lv::Rand01() * (d.scaleMax - d.scaleMin);
  // Must come after scale and aspect are set, since both feed the half sizes. Scale 0.5, size 200
  // and aspect 0.5 give half sizes 50 and 25.
  SizeByAspect(p, d.size.value);
}

void Particle::SizeByAspect(Particle& p, unsigned size) {
  lv::HalvesByAspect((p.scale * static_cast<float>(size)) * 0.5f, p.aspect, p.halfWidth, p.halfHeight);
}

D3DXVECTOR3 Particle::Corner(const Particle& p) {
  return p.position - p.axisX * p.halfWidth - p.axisY * p.halfHeight;
}

bool Particle::IsPastLeft(const Particle& p, const ZQ_ViewObjCtrl& d) { return IsPastLeft(p, d.GetAreaLeft()); }
bool Particle::IsPastRight(const Particle& p, const ZQ_ViewObjCtrl& d) { return IsPastRight(p, d.GetAreaRight()); }
bool Particle::IsPastTop(const Particle& p, const ZQ_ViewObjCtrl& d) { return IsPastTop(p, d.GetAreaTop()); }
bool Particle::IsPastBottom(const Particle& p, const ZQ_ViewObjCtrl& d) { return IsPastBottom(p, d.GetAreaBottom()); }
bool Particle::CrossesTop(const Particle& p, const ZQ_ViewObjCtrl& d) { return CrossesTop(p, d.GetAreaTop()); }
bool Particle::CrossesBottom(const Particle& p, const ZQ_ViewObjCtrl& d) { return CrossesBottom(p, d.GetAreaBottom()); }
bool Particle::CrossesRight(const Particle& p, const ZQ_ViewObjCtrl& d) { return CrossesRight(p, d.GetAreaRight()); }
