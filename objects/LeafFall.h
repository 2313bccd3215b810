#pragma once
// Motion of the copies of a 3D-in-2D array: each copy drifts across the whole picture along
// a common direction with a sideways wobble, comes back in on the far side, and tumbles.
#include <d3dx9math.h>

#include <cstdint>

#include "render/Frame.h"

// The motion every copy of one array shares; a plain record.
struct StreamAnimParams {
  StreamAnimParams() { SetDirection(0); }

  // Direction (y downwards on the picture) and side, a quarter turn counter-clockwise.
  void SetDirection(unsigned degrees);

  uint32_t copySize = 0;  // reference pixels across one copy
  uint32_t directionDegrees = 0;
  D3DXVECTOR4 direction{1.0f, 0.0f, 0.0f, 0.0f};
  D3DXVECTOR4 side{0.0f, -1.0f, 0.0f, 0.0f};
  uint32_t speed = 50;
  uint32_t wobbleAmplitude = 0;
  uint32_t wobbleRate = 0;  // 0: the wobble never changes
  uint32_t spinRate = 100;
};

// The clock time for which the controllers are being run; set by each array before its own.
extern float AnimationTime;

// Drift of one copy; the copy's position is the fourth row of translation.
class ZQ_SreamAnim : public ZQ_AnimationBase {
 public:
  // Four draws: x, y, wobble, speed factor.
  explicit ZQ_SreamAnim(const StreamAnimParams* p);

  // Moves the copy for AnimationTime; the frame is not touched.
  void Animate(ZQ_Frame& frame) override;

  float X() const { return translation._41; }
  float Y() const { return translation._42; }

  D3DXMATRIX translation;
  float wobble = 0.0f;  // -1..1
  float lastWobbleChange = 0.0f;
  float speedFactor = 0.0f;  // 0.07..0.13
  float lastTime = 0.0f;
  float timeStep = 0.0f;
  const StreamAnimParams* params = nullptr;
};

// Drift plus tumbling: five (rate, angle) pairs in degrees.
class ZQ_LeafFallAnim : public ZQ_SreamAnim {
 public:
  struct Turn {
    float rate;
    float angle;
  };

  // Sixteen draws: the drift's four, then the turns'.
  explicit ZQ_LeafFallAnim(const StreamAnimParams* p);

  // Moves the copy, then writes the frame's local matrix.
  void Animate(ZQ_Frame& frame) override;

  Turn turns[5];
};

namespace lv {
// copySize / 2 over the bounds radius; 0 when there is no radius to scale.
float LeafScale(uint32_t copySize, float radius);
// The angle less whole turns of 360 degrees (the sign stays).
float WrapDegrees(float degrees);
}  // namespace lv
