#pragma once
// The general sprite record of older documents: one description whose kind number says
// which sprite effect it is. When a slide is built it converts into that kind's
// description; kind 5 and unknown kinds become a legacy swarm (Legacy2DSpriteRuntime.h).
#include <d3dx9math.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "document/ArchiveStream.h"
#include "objects/MediaParam.h"
#include "objects/ObjectConstructors.h"

class ZQ_DocResManager;

// Every setting of the record besides its pictures. The legacy runtime and its records
// read those of their own description copy.
struct LegacySpriteParams {
  int32_t kind = 0;
  int32_t count = 0;
  D3DXMATRIX directionMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Reference pixels per second, y downwards.
  D3DXVECTOR3 velocity{0, 0, 0};
  float scaleMin = 0.0f;
  uint32_t sizeMax = 10;
  uint32_t sizeMin = 5;
  float speed = 1.0f;
  float wobbleAmplitude = 0.0f;
  float wobbleRate = 0.0f;
  uint32_t color = 0xFFFFFF;  // 0x00BBGGRR
  int16_t blend = 0;
  float alpha = 255.0f;
  int32_t fadeEnabled = 0;
  int32_t reservedInt = 1;
  float fadeSpeed = 0.0f;
  uint16_t fadeMin = 0;
  uint16_t fadeMax = 255;
  int32_t stripEnabled = 0;
  uint32_t stripFrames = 0;
  float stripRate = 0.0f;
  uint32_t stripRows = 0;
  float reservedFloat = 0.0f;
  std::vector<float> frameTimes;
  float rotation = 0.0f;  // radians, positive clockwise on the screen
  uint8_t placedFlag = 0;
  float areaLeft = 0.0f;
  float areaRight = 1.0f;
  float areaTop = 0.0f;
  float areaBottom = 1.0f;
  int32_t mirrorX = 1;
  int32_t mirrorY = 1;
};

class ZQ_2D_Sprites_Constructor : public ZQ_ABObj_Constructor {
 public:
  ZQ_2D_Sprites_Constructor();
  // Name, pictures and parameters; fresh pixel parameters bound to the copied fractions.
  // The keys of earlier conversions stay with the original.
  ZQ_2D_Sprites_Constructor(const ZQ_2D_Sprites_Constructor& o);
  ~ZQ_2D_Sprites_Constructor() override;

  // The defaults of every parameter but kind, velocity and scaleMin.
  void InitParams();
  void CopyParams(const LegacySpriteParams& from) { parameters = from; }

  // 0..360: 0 (or 360) to the right, 90 up, 180 left, 270 down.
  uint32_t GetDirectionDegrees() const;
  // Turns the velocity to d degrees, keeping its length.
  void SetDirectionDegrees(uint32_t d);
  int32_t GetRotationDegrees() const;

  // The area's edges in reference pixels.
  uint32_t GetAreaLeft() const;
  uint32_t GetAreaRight() const;
  uint32_t GetAreaTop() const;
  uint32_t GetAreaBottom() const;
  void SetAreaLeft(unsigned pixels);
  void SetAreaRight(unsigned pixels);
  void SetAreaTop(unsigned pixels);
  void SetAreaBottom(unsigned pixels);

  // The kind's own description's runtime object, or a legacy swarm.
  ZQ_ABObj* CreateObject() override;
  // Its own pictures, which either the runtime object or the converted kind loads.
  void AddPictureRefs(std::vector<const TextureRef*>& out) const override;
  // The shared settings into a kind's description.
  void CopyToSpriteProp(ZQ_BaseSpriteProp& target);

  TextureRef imageSource;
  TextureRef overlaySource;  // used only with a non-zero resource id
  std::vector<TextureRef> frameSources;
  LegacySpriteParams parameters;
  MediaParamT<unsigned> areaLeftPixels;
  MediaParamT<unsigned> areaRightPixels;
  MediaParamT<unsigned> areaTopPixels;
  MediaParamT<unsigned> areaBottomPixels;
  ParamLinkList links;

  // Keys the first conversion made in each texture table. Pictures carried in the
  // document get a fresh key, texture and copy of their bytes on every call, all kept
  // until the document goes, so later conversions reuse these.
  struct ConvertedKeys {
    ResourceKey image;
    ResourceKey overlay;
  };
  std::map<const ZQ_DocResManager*, ConvertedKeys> convertedKeys;

 private:
  void BindAreaPixels();
  // The picture keys of this record in the current texture table.
  bool PictureKeys(ConvertedKeys& out);
};

// One legacy 2D sprite record, version by version; a version above 11 is the media error.
std::unique_ptr<ZQ_2D_Sprites_Constructor> ReadLegacy2DSprites(ResourceBuffer& buffer);
