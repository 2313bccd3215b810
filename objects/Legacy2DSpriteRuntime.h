#pragma once
// The legacy swarm: one pre-transformed quad per legacy sprite in one vertex buffer,
// drawn with one indexed draw per picture (an optional second picture underneath), with
// optional animation frames and picture strip. Each sprite may follow a behaviour object
// that gives its velocity and its changes per frame; none is attached in this program.
#include <d3d9.h>
#include <d3dx9math.h>

#include <memory>
#include <vector>

#include "document/ResourceManager.h"
#include "objects/ABObj.h"
#include "objects/Legacy2DSprites.h"
#include "render/QuadBatch.h"

struct LegacySprite;

// The object's frame clock.
class ZQ_UP_AnimationCtrl {
 public:
  explicit ZQ_UP_AnimationCtrl(const LegacySpriteParams& p) : parameters(&p) {}
  virtual ~ZQ_UP_AnimationCtrl() {}
  // A step above one second or backwards is 0.
  virtual void Update(float now);

  float lastTime = 0.0f;
  float timeStep = 0.0f;
  const LegacySpriteParams* parameters;
};

// What moves one legacy sprite. It may change heading, position, alpha, skew, the axes
// and the texture rectangle of its record.
class LegacySpriteBehaviour {
 public:
  explicit LegacySpriteBehaviour(const LegacySpriteParams& p) : parameters(&p) {}
  virtual ~LegacySpriteBehaviour() {}
  virtual void Reset(LegacySprite& record) = 0;
  virtual void AfterUpdate(LegacySprite& record, const ZQ_UP_AnimationCtrl& clock) = 0;
  virtual void Step(LegacySprite& record, float timeStep) = 0;
  virtual void AnimateStrip(LegacySprite& record, float time, float timeStep) = 0;
  // Reference pixels per second for a sprite of the largest size.
  virtual D3DXVECTOR2 Velocity(const D3DXVECTOR3& heading) = 0;

  const LegacySpriteParams* parameters;
};

struct LegacySprite {
  D3DXVECTOR3 drift{0, 0, 0};
  D3DXVECTOR3 heading{0, 0, 0};
  D3DXVECTOR3 position{0, 0, 0};  // centre in reference pixels
  float fadeSpeed = 0.0f;
  float aspect = 1.0f;
  float sizeFactor = 0.0f;  // where the size lies between sizeMin and sizeMax
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  D3DXVECTOR3 axisX{1, 0, 0};
  D3DXVECTOR3 axisY{0, 1, 0};
  float skew = 0.0f;  // sideways shift of the top edge, screen pixels
  float alpha = 255.0f;
  D3DCOLOR color = 0xFFFFFFFF;
  float uMin = 0.01f, uMax = 0.99f, vMin = 0.01f, vMax = 0.99f;
  std::unique_ptr<LegacySpriteBehaviour> behaviour;
  const LegacySpriteParams* params = nullptr;

  // Three draws: the size factor, the alpha (fading records only), the fade speed's sign.
  static void Init(LegacySprite& record, const LegacySpriteParams& p, float aspect);
  static void UpdateSize(LegacySprite& record);
  static void Update(LegacySprite& record, const ZQ_UP_AnimationCtrl& clock);
  // The size relative to the largest; 1 when the largest is 0.
  static float MotionFactor(const LegacySprite& record);
};

class ZQ_2D_Sprites : public QuadChunk, public ZQ_ABObj {
 public:
  // Takes ownership of the description copy.
  explicit ZQ_2D_Sprites(ZQ_2D_Sprites_Constructor* copy);
  ~ZQ_2D_Sprites() override;

  void Render(ZQ_ABRender& renderer) override;
  void RenderHighlight(ZQ_ABRender&, int32_t) override {}
  void Update(float now) override;
  void Restart() override;
  // Only a single placed sprite answers.
  bool HitTest(POINT point) override;

  // Both passes on CurrentDevice with the states Draw2DSpritesObject has set.
  void Draw();
  void InitVertices();

  const LegacySpriteParams& Params() const { return ownedDescription->parameters; }

  std::vector<std::unique_ptr<LegacySprite>> sprites;
  std::unique_ptr<ZQ_2D_Sprites_Constructor> ownedDescription;
  std::unique_ptr<ZQ_UP_AnimationCtrl> clock;
  TextureInfo picture;
  IDirect3DTexture9* secondTexture = nullptr;
  std::vector<TextureInfo> frames;
  int32_t frameIndex = 0;
  float frameSwitchTime = 0.0f;

 private:
  void WriteQuads();
  void AdvanceFrame(float now);
};
