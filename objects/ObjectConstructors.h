#pragma once
// The description bases stored in the scene document: a named description that creates
// a runtime object, one that holds an area on the background picture, and the
// description of a sprite swarm with its clock.
#include <d3dx9math.h>

#include <string>
#include <vector>

#include "document/ArchiveStream.h"
#include "objects/MediaParam.h"
#include "objects/MediaRectangle.h"

class ZQ_ABObj;
struct Particle;
struct ScreenQuad;

class ZQ_ABObj_Constructor : public ZQ_IOF_Item {
 public:
  ZQ_ABObj_Constructor() = default;
  ZQ_ABObj_Constructor(const ZQ_ABObj_Constructor& o) : ZQ_IOF_Item(), name(o.name) {}
  ZQ_ABObj_Constructor& operator=(const ZQ_ABObj_Constructor&) = delete;
  ~ZQ_ABObj_Constructor() override {}

  void WriteTo(ZQ_IOF_Virtual& stream) override { ZQ_ABObj_Constructor::WriteSection(stream); }
  // A new runtime object, owned by the caller.
  virtual ZQ_ABObj* CreateObject() = 0;
  virtual void Reserved3(int) {}
  virtual int Reserved4(int) { return 0; }
  virtual int Reserved5() { return 0; }
  virtual int OnActivate(ZQ_ABObj*) { return 0; }
  // What CreateObject loads through the screen's caches, so that it can be loaded ahead of a
  // slide change: the picture references it may load (more is harmless), and the meshes,
  // loaded into CurrentResourceManager. Neither draws a random number.
  virtual void AddPictureRefs(std::vector<const TextureRef*>&) const {}
  virtual void LoadMeshesAhead() const {}

  // Tag and version (ignored), then the name.
  void ReadSection(ZQ_IOF_Virtual& stream);
  void WriteSection(ZQ_IOF_Virtual& stream) const;

  std::wstring name;
};

// An area on the background picture, held as fractions of the reference size (what the
// behaviour uses) and as a pixel rectangle kept in step with them through bindings.
class ZQ_ViewObjCtrl : public ZQ_ABObj_Constructor {
 public:
  ZQ_ViewObjCtrl();
  // Name, fractions and flag are copied; the pixel rectangle is derived afresh.
  ZQ_ViewObjCtrl(const ZQ_ViewObjCtrl& o);
  // The links go first (members in reverse order), then the area, then the name.
  ~ZQ_ViewObjCtrl() override {}

  void WriteTo(ZQ_IOF_Virtual& stream) override { ZQ_ViewObjCtrl::WriteSection(stream); }
  virtual ScreenQuad& GetScreenQuad(ScreenQuad& out);
  virtual bool HitTest(float x, float y);

  void BindArea();
  void SyncPixelArea();
  void SetAreaLeft(int pixels);
  void SetAreaRight(int pixels);
  void SetAreaTop(int pixels);
  void SetAreaBottom(int pixels);
  float GetAreaLeft() const;
  float GetAreaRight() const;
  float GetAreaTop() const;
  float GetAreaBottom() const;
  // The four edges at once (the reference size read once), for kinds that test every edge
  // of every sprite each frame.
  void GetAreaEdges(float* left, float* right, float* top, float* bottom) const;

  // Two draws, x then y.
  D3DXVECTOR3 RandomPointInArea() const;
  // The area shrunk by the particle's half sizes as they are (signed).
  D3DXVECTOR3 RandomPointInAreaInset(const Particle& p) const;

  void ReadSection(ZQ_IOF_Virtual& stream);
  void ReadFields(ZQ_IOF_Virtual& stream);
  void WriteSection(ZQ_IOF_Virtual& stream) const;
  void WriteFields(ZQ_IOF_Virtual& stream) const;

  MediaRectangle area;
  bool viewFlag = false;
  float areaLeft = 0.0f;
  float areaRight = 1.0f;
  float areaTop = 0.0f;
  float areaBottom = 1.0f;
  ParamLinkList links;
};

// The description of a sprite swarm; each kind supplies how a sprite starts and moves.
class ZQ_BaseSpriteProp : public ZQ_ViewObjCtrl {
 public:
  ZQ_BaseSpriteProp();
  ZQ_BaseSpriteProp(const ZQ_BaseSpriteProp& o) = default;
  ~ZQ_BaseSpriteProp() override {}

  void WriteTo(ZQ_IOF_Virtual& stream) override { ZQ_BaseSpriteProp::WriteSection(stream); }
  // Resolves the pictures, then a sprite array on a clone (which it owns).
  ZQ_ABObj* CreateObject() override;
  // The frame and overlay pictures while they are not yet keyed in the texture table.
  void AddPictureRefs(std::vector<const TextureRef*>& out) const override;

  virtual void InitParticle(Particle&) {}
  virtual void UpdateParticle(Particle&) {}
  // A new description of the same class, owned by the caller.
  virtual ZQ_BaseSpriteProp* Clone() = 0;

  // Advances the description clock to the real clock time t.
  void UpdateSpeed(float t);
  // Version-1 picture sources become keys of the current texture table.
  void ResolveTextures();
  // The particle's colour from the tint, the alpha byte and its fade (alpha held to 0..255).
  void UpdateColor(Particle& p) const;
  // The sprite count as used for buffers, particles and updates (at most one chunk).
  unsigned SpriteCount() const;
  // Frames of the strip; a stored 0 counts as 1.
  unsigned StripFrameCount() const { return stripFrames == 0 ? 1u : stripFrames; }
  // The alpha byte from the transparency view.
  unsigned char AlphaByte() const { return transparency.result; }

  void ReadSection(ZQ_IOF_Virtual& stream);
  void ReadFields(ZQ_IOF_Virtual& stream, int32_t version);
  // Read chain of a kind without fields of its own (the class registry calls it).
  void ReadEntry(ZQ_IOF_Virtual& stream, int32_t) { ZQ_BaseSpriteProp::ReadSection(stream); }
  void WriteSection(ZQ_IOF_Virtual& stream) const;
  void WriteFields(ZQ_IOF_Virtual& stream) const;

  MediaParamT<unsigned> count;
  MediaParamT<unsigned> speed;
  MediaParamT<unsigned> size;
  UINTSclaleTo<unsigned char> transparency;
  MediaParamT<int> blend;
  MediaColor color;
  float fadeSpeed = 0.0f;
  float fadeMin = 0.0f;
  float fadeMax = 1.0f;
  float scaleMin = 1.0f;
  float scaleMax = 1.0f;
  ResourceKey imageKey;
  ResourceKey overlayKey;
  uint32_t reservedCount = 1;
  float reservedRate = 0.0f;
  uint32_t stripFrames = 1;
  float stripRate = 0.0f;
  bool stripEnabled = false;
  std::vector<float> frameTimes;
  std::vector<TextureRef> frameSources;
  TextureRef overlaySource;
  float timeStep = 0.0f;
  float clock = 0.0f;
  float lastTime = 0.0f;
};
