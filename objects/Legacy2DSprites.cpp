/*
 * Reads legacy sprite records and turns them into running objects. ReadLegacy2DSprites fills the
 * parameters from a stored version up to 11. CreateObject asks KindDescription for the matching
 * newer sprite kind, fills the common values through CopyToSpriteProp and lets that kind build the
 * object; a record without a matching kind runs as ZQ_2D_Sprites. Area edges are stored as
 * fractions of the reference size and offered as pixels through bound parameters. Converted
 * picture keys are kept per resource table, so creating an object again can reuse them.
 */
#include "objects/Legacy2DSprites.h"

#include <algorithm>
#include <cmath>

#include "document/DocResManager.h"
#include "objects/DriftingKinds.h"
#include "objects/Legacy2DSpriteRuntime.h"
#include "objects/ReferenceAccess.h"
#include "objects/StillKinds.h"
#include "objects/WanderingKinds.h"
#include "render/Truncation.h"

namespace {

// Single-precision pi, used in double arithmetic.
constexpr double kPi = static_cast<double>(3.1415927f);

// Cuts off the part below a whole pixel: 0.3333 of 1000 gives 333.
uint32_t PixelsOf(float fraction, int size) { return lv::TruncToUInt32(fraction * static_cast<float>(size)); }

// The fraction of pixels / size; nothing happens while size is 0.
void SetFraction(float& fraction, unsigned pixels, int size) {
  if (size != 0) fraction = static_cast<float>(pixels) / static_cast<float>(size);
}

}  // namespace

// ---- ZQ_2D_Sprites_Constructor

ZQ_2D_Sprites_Constructor::ZQ_2D_Sprites_Constructor() {
  // The defaults must be in place first, because BindAreaPixels reads the area fractions.
  InitParams();
  BindAreaPixels();
}

ZQ_2D_Sprites_Constructor::ZQ_2D_Sprites_Constructor(const ZQ_2D_Sprites_Constructor& o)
    : ZQ_ABObj_Constructor(o), imageSource(o.imageSource), overlaySource(o.overlaySource),
      frameSources(o.frameSources) {
  // The links and converted keys are not copied: the copy binds its own setters below, so its
  // pixel values change its own fractions, and it converts its keys afresh.
  CopyParams(o.parameters);
  BindAreaPixels();
}

ZQ_2D_Sprites_Constructor::~ZQ_2D_Sprites_Constructor() {}

void ZQ_2D_Sprites_Constructor::InitParams() {
  LegacySpriteParams defaults;
  // Kind, velocity and scaleMin survive a reset; all other parameters return to their defaults.
  defaults.kind = parameters.kind;
  defaults.velocity = parameters.velocity;
  defaults.scaleMin = parameters.scaleMin;
  parameters = std::move(defaults);
}

void ZQ_2D_Sprites_Constructor::BindAreaPixels() {
  // Stored directly and before binding, so filling in the pixels does not write rounded values
  // back into the fractions.
  areaLeftPixels.value = GetAreaLeft();
  areaRightPixels.value = GetAreaRight();
  areaTopPixels.value = GetAreaTop();
  areaBottomPixels.value = GetAreaBottom();
  links.SetOwner(this, false);
  using Link = ZQ_FunLightCtrl<unsigned, ZQ_2D_Sprites_Constructor>;
  Link::Bind(links, &ZQ_2D_Sprites_Constructor::SetAreaLeft, areaLeftPixels);
  Link::Bind(links, &ZQ_2D_Sprites_Constructor::SetAreaRight, areaRightPixels);
  Link::Bind(links, &ZQ_2D_Sprites_Constructor::SetAreaTop, areaTopPixels);
  Link::Bind(links, &ZQ_2D_Sprites_Constructor::SetAreaBottom, areaBottomPixels);
}

uint32_t ZQ_2D_Sprites_Constructor::GetAreaLeft() const { return PixelsOf(parameters.areaLeft, lv::ReferenceWidth()); }
uint32_t ZQ_2D_Sprites_Constructor::GetAreaRight() const {
  return PixelsOf(parameters.areaRight, lv::ReferenceWidth());
}
uint32_t ZQ_2D_Sprites_Constructor::GetAreaTop() const { return PixelsOf(parameters.areaTop, lv::ReferenceHeight()); }
uint32_t ZQ_2D_Sprites_Constructor::GetAreaBottom() const {
  return PixelsOf(parameters.areaBottom, lv::ReferenceHeight());
}

void ZQ_2D_Sprites_Constructor::SetAreaLeft(unsigned pixels) {
  SetFraction(parameters.areaLeft, pixels, lv::ReferenceWidth());
}
void ZQ_2D_Sprites_Constructor::SetAreaRight(unsigned pixels) {
  SetFraction(parameters.areaRight, pixels, lv::ReferenceWidth());
}
void ZQ_2D_Sprites_Constructor::SetAreaTop(unsigned pixels) {
  SetFraction(parameters.areaTop, pixels, lv::ReferenceHeight());
}
void ZQ_2D_Sprites_Constructor::SetAreaBottom(unsigned pixels) {
  SetFraction(parameters.areaBottom, pixels, lv::ReferenceHeight());
}

uint32_t ZQ_2D_Sprites_Constructor::GetDirectionDegrees() const {
  // Negating both parts turns the angle half round, and 180 less that angle undoes it with y
  // counted upwards, so the result stays within 0 to 360. Velocity (0, -5) gives 180 - 90 = 90,
  // straight up, and (5, 0) gives 360, the same direction as 0.
  const float a = std::atan2(-parameters.velocity.y, -parameters.velocity.x);
  return lv::TruncToUInt32(180.0 - static_cast<double>(a) * 180.0 / kPi);
}

void ZQ_2D_Sprites_Constructor::SetDirectionDegrees(uint32_t d) {
  const float r = static_cast<float>(static_cast<double>(d) * kPi / 180.0);
  D3DXMatrixRotationZ(&parameters.directionMatrix, r);
  D3DXVECTOR3& v = parameters.velocity;
  // The length is kept and only the direction changes: (3, -4) set to 90 degrees becomes about (0,
  // -5).
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  const D3DXVECTOR4 along(len, 0.0f, 0.0f, 0.0f);
  D3DXVECTOR4 turned;
  D3DXVec4Transform(&turned, &along, &parameters.directionMatrix);
  v.x = turned.x;
  // The matrix turns with y up, while y on the picture runs down.
  v.y = -turned.y;
}

int32_t ZQ_2D_Sprites_Constructor::GetRotationDegrees() const {
  // The sign flips between the stored radians and the degrees: 0.5 gives -28.6, cut to -28.
  return lv::TruncToInt32(static_cast<double>(parameters.rotation) * -180.0 / kPi);
}

bool ZQ_2D_Sprites_Constructor::PictureKeys(ConvertedKeys& out) {
  ZQ_DocResManager* table = CurrentDocResManager;
  if (!table) return false;
  const auto& known = table->SourceRefs();
  const auto kept = convertedKeys.find(table);
  // A key carries a counter value that no other table can hold, so finding it in the
  // table's sources proves the keys are this table's (and not a freed table's at the same
  // address).
  if (kept != convertedKeys.end() && known.count(kept->second.image) &&
      (kept->second.overlay.name.empty() || known.count(kept->second.overlay))) {
    out = kept->second;
    return true;
  }
  ConvertedKeys keys;
  if (overlaySource.resId != 0) {
    // The roles swap here. ZQ_2D_Sprites::Draw puts the overlay source underneath, so it becomes
    // the image and the main picture becomes the overlay. A frame list is not used in this case.
    keys.image = table->KeyForTextureRef(overlaySource);
    keys.overlay = table->KeyForTextureRef(imageSource);
  } else if (!frameSources.empty()) {
    keys.image = table->KeyForTextureRefs(frameSources, parameters.frameTimes);
  } else {
    keys.image = table->KeyForTextureRef(imageSource);
  }
  // Also replaces an entry that failed the test above.
  convertedKeys[table] = keys;
  out = keys;
  return true;
}

// Copies what all kinds share. Most values are stored directly; the kind's own settings come from
// KindDescription, which must have run first.
void ZQ_2D_Sprites_Constructor::CopyToSpriteProp(ZQ_BaseSpriteProp& target) {
  const LegacySpriteParams& p = parameters;
  target.name = name;

  // A negative count is no sprites, not the low bits of a huge one.
  target.count.value = p.count > 0 ? static_cast<unsigned>(p.count) : 0u;
  target.size.value = p.sizeMax;
  target.blend.value = static_cast<uint16_t>(p.blend);
  target.color.value = p.color;

  target.reservedCount = p.stripRows;
  target.reservedRate = p.reservedFloat;
  target.stripFrames = p.stripFrames;
  target.stripRate = p.stripRate;
  target.stripEnabled = p.stripEnabled == 1;

  // An alpha outside 0..255 would give a transparency outside 0..100, whose alpha byte wraps.
  const double t = 100.0 - static_cast<double>(p.alpha) * static_cast<double>(0.39215687f);
  // The factor is 100 / 255 with the sense reversed: alpha 255 gives 0, and alpha 128 gives 49.8,
  // cut to 49.
  const unsigned transparency = lv::TruncToUInt32(std::min(100.0, std::max(0.0, t)));
  if (transparency != target.transparency.value) target.transparency.SetValue(transparency, nullptr);

  // A legacy speed of 1 becomes 50.
  target.speed.value = lv::TruncToUInt32(static_cast<double>(p.speed) * 50.0);

  const int w = lv::ReferenceWidth(), h = lv::ReferenceHeight();
  target.area.left.value = lv::TruncToInt32(p.areaLeft * static_cast<float>(w));
  target.area.right.value = lv::TruncToInt32(p.areaRight * static_cast<float>(w));
  target.area.top.value = lv::TruncToInt32(p.areaTop * static_cast<float>(h));
  target.area.bottom.value = lv::TruncToInt32(p.areaBottom * static_cast<float>(h));
  if (w != 0) {
    // Taken from the whole pixels, not from the stored fraction, so both forms agree: 0.3333 of
    // 1000 is 333 pixels and then 0.333.
    target.areaLeft = static_cast<float>(target.area.left.value) / static_cast<float>(w);
    target.areaRight = static_cast<float>(target.area.right.value) / static_cast<float>(w);
  }
  if (h != 0) {
    target.areaTop = static_cast<float>(target.area.top.value) / static_cast<float>(h);
    target.areaBottom = static_cast<float>(target.area.bottom.value) / static_cast<float>(h);
  }

  ConvertedKeys keys;
  // Without a current table the target keeps the keys it has.
  if (PictureKeys(keys)) {
    target.imageKey = keys.image;
    target.overlayKey = keys.overlay;
  }
  // The frames have gone into the image key by now, so the strip must not run as well.
  if (overlaySource.resId == 0 && !frameSources.empty()) target.stripEnabled = false;

  if (p.fadeEnabled != 0) {
    // Bytes become fractions: 51 gives 0.2. Records without a fade leave the kind's own fade
    // values alone.
    target.fadeMin = static_cast<float>(static_cast<double>(p.fadeMin) / 255.0);
    target.fadeMax = static_cast<float>(static_cast<double>(p.fadeMax) / 255.0);
    target.fadeSpeed = static_cast<float>(static_cast<double>(p.fadeSpeed) * static_cast<double>(3.3f) / 1000.0);
  }
  // Kinds 10 and 11 get the same descriptions as 0 and 1; this flag sets them apart.
  if (p.kind == 10 || p.kind == 11 || p.kind == 12) target.viewFlag = true;
}

namespace {

// Only the still kinds place their picture by a centre, turn it and flip it.
void SetStillPicture(ZQ_StatObjConstructor& still, const ZQ_2D_Sprites_Constructor& d) {
  const LegacySpriteParams& p = d.parameters;
  // For these kinds the velocity holds the centre of the picture, not a movement.
  still.placement.centerX.value = lv::TruncToInt32(p.velocity.x);
  still.placement.centerY.value = lv::TruncToInt32(p.velocity.y);
  still.flipHorizontal.value = p.mirrorX < 0 ? 1 : 0;
  still.flipVertical.value = p.mirrorY < 0 ? 1 : 0;
  // The same turn within one whole turn: -28 becomes 332.
  int32_t degrees = d.GetRotationDegrees() % 360;
  if (degrees < 0) degrees += 360;
  still.rotation.value = static_cast<unsigned>(degrees);
}

template <class Wanderer>
Wanderer* WithTopSpeeds(Wanderer* kind, const LegacySpriteParams& p) {
  // The parts are copied with their signs.
  kind->maxSpeedX = p.velocity.x;
  kind->maxSpeedY = p.velocity.y;
  return kind;
}

// The description of the record's kind with the kind's own settings; null for kind 5 and
// kinds outside the table.
ZQ_BaseSpriteProp* KindDescription(const ZQ_2D_Sprites_Constructor& d) {
  // The caller owns the result. Fading chooses between two classes for some kinds: rain instead of
  // flow, ghost instead of fish.
  const LegacySpriteParams& p = d.parameters;
  switch (p.kind) {
    case 0:
    case 10: {
      ZQ_FlowConstructor* flow = p.fadeEnabled != 0 ? new ZQ_RainConstructor() : new ZQ_FlowConstructor();
      // The flow keeps speed and direction apart, so the velocity splits into its length, 5 for
      // (3, -4), and whole degrees.
      flow->flowSpeed = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y);
      // Stored without notification: the runtime copy derives its velocity afresh.
      flow->direction.value = d.GetDirectionDegrees();
      // The record holds the scaled wobble numbers, so they go in through SetScaledValue and not
      // as the raw value.
      flow->wobbleAmplitude.SetScaledValue(p.wobbleAmplitude);
      flow->wobbleRate.SetScaledValue(p.wobbleRate);
      flow->scaleMin = p.scaleMin;
      flow->scaleMax = 1.0f;
      return flow;
    }
    case 1:
    case 11:
      if (p.fadeEnabled != 0) return WithTopSpeeds(new ZQ_GhostConstructor(), p);
      return WithTopSpeeds(new ZQ_FishConstructor(), p);
    case 2:
      return new ZQ_GodRayConstructor();
    case 3:
      return new ZQ_GrassConstructor();
    case 4:
      return new ZQ_LightingConstructor();
    case 6:
      return new ZQ_FogConstructor();
    case 7: {
      auto* still = new ZQ_StatObjConstructor();
      SetStillPicture(*still, d);
      return still;
    }
    case 8: {
      auto* flower = new ZQ_FlowerConstructor();
      SetStillPicture(*flower, d);
      return flower;
    }
    case 9:
      return new ZQ_SparkleConstructor();
    case 12:
      return WithTopSpeeds(new ZQ_BirdConstructor(), p);
    default:
      return nullptr;
  }
}

}  // namespace

void ZQ_2D_Sprites_Constructor::AddPictureRefs(std::vector<const TextureRef*>& out) const {
  // The pointers lead into this description, so they hold only while it lives and its frame list
  // is unchanged.
  out.push_back(&imageSource);
  for (const TextureRef& ref : frameSources) out.push_back(&ref);
  if (overlaySource.resId != 0) out.push_back(&overlaySource);
}

ZQ_ABObj* ZQ_2D_Sprites_Constructor::CreateObject() {
  const std::unique_ptr<ZQ_BaseSpriteProp> kind(KindDescription(*this));
  // The fallback object owns a copy of its own, so this description stays free to change or go.
  if (!kind) return new ZQ_2D_Sprites(new ZQ_2D_Sprites_Constructor(*this));
  CopyToSpriteProp(*kind);
  // The runtime object works on its own copy; the converted description goes.
  return kind->CreateObject();
}

// ---- reading

namespace {

// Versions 0 and 1 store no sizes; the defaults depend on the count and the picture.
void SetUnstoredSizes(LegacySpriteParams& p, int32_t pictureId) {
  if (p.count == 1) {
    p.sizeMax = 160, p.sizeMin = 160;
  } else if (pictureId == 17) {
    p.sizeMax = 120, p.sizeMin = 60;
  } else {
    p.sizeMax = 12, p.sizeMin = 6;
  }
  // Overrides nothing stored: these versions carry no speed either.
  p.speed = 1.0f;
}

}  // namespace

std::unique_ptr<ZQ_2D_Sprites_Constructor> ReadLegacy2DSprites(ResourceBuffer& buffer) {
  // The fields carry no tags, so each must be read in stored order and under the right version, or
  // everything after it shifts.
  const uint32_t v = buffer.ReadUInt32();
  // The layout of a later version is unknown, so nothing more is read.
  if (v > 11) lv::ThrowMediaError();
  std::unique_ptr<ZQ_2D_Sprites_Constructor> d(new ZQ_2D_Sprites_Constructor());
  LegacySpriteParams& p = d->parameters;
  buffer.ReadArchiveString(d->name);
  p.count = buffer.ReadInt32();
  int32_t pictureId = 0;
  if (v >= 4) {
    buffer.ReadTextureRef(d->imageSource);
  } else {
    // Old records name a picture of the shared library; the file stored beside it is unused.
    pictureId = buffer.ReadInt32();
    EmbeddedFile unused;
    buffer.ReadEmbeddedFile(unused);
    d->imageSource = TextureRef(pictureId, L"tarnvel.dll");
  }
  // Fills x, y and z of the velocity through the address of x.
  ReadVector3(buffer, &p.velocity.x);
  p.scaleMin = buffer.ReadFloat();
  if (v >= 2) {
    p.sizeMax = buffer.ReadUInt32();
    p.sizeMin = buffer.ReadUInt32();
    p.speed = buffer.ReadFloat();
  } else {
    // Four stored bytes are passed over to reach the kind.
    buffer.Take(4);
    SetUnstoredSizes(p, pictureId);
  }
  p.kind = buffer.ReadInt32();
  if (v >= 3) {
    p.alpha = buffer.ReadFloat();
    p.fadeEnabled = buffer.ReadInt32();
    p.reservedInt = buffer.ReadInt32();
    p.fadeSpeed = buffer.ReadFloat();
  }
  if (v >= 5) {
    // From version 5 the alpha is stored a second time, and this later value wins.
    p.alpha = buffer.ReadFloat();
    p.color = buffer.ReadUInt32();
    p.wobbleAmplitude = buffer.ReadFloat();
    p.wobbleRate = buffer.ReadFloat();
  }
  if (v >= 6) {
    p.stripEnabled = buffer.ReadInt32();
    p.stripRows = buffer.ReadUInt32();
    p.reservedFloat = buffer.ReadFloat();
    p.stripFrames = buffer.ReadUInt32();
    p.stripRate = buffer.ReadFloat();
  }
  if (v >= 7) {
    p.fadeMin = buffer.ReadUInt16();
    p.fadeMax = buffer.ReadUInt16();
  }
  if (v >= 8) {
    buffer.ReadTextureRef(d->overlaySource);
    p.blend = buffer.ReadInt16();
  }
  // Version 9 has durations but no frame list; the list follows from version 10.
  if (v >= 9) ReadFloatList(buffer, p.frameTimes);
  if (v >= 10) {
    ResourceStream stream(&buffer);
    ReadStreamTextureRefList(stream, d->frameSources);
  }
  if (v >= 11) {
    p.rotation = buffer.ReadFloat();
    // Zero lets the turn at the end run: (3, -4) points to 53.13 degrees, is cut to 53 and becomes
    // about (3.01, -3.99). Any other value keeps the velocity exactly as read, which matters where
    // SetStillPicture takes it as a centre.
    p.placedFlag = buffer.ReadUInt8();
    p.areaLeft = buffer.ReadFloat();
    p.areaRight = buffer.ReadFloat();
    p.areaTop = buffer.ReadFloat();
    p.areaBottom = buffer.ReadFloat();
    p.mirrorX = buffer.ReadInt32();
    p.mirrorY = buffer.ReadInt32();
  }
  // The stored velocity is turned onto a whole number of degrees.
  if (p.placedFlag == 0) d->SetDirectionDegrees(d->GetDirectionDegrees());
  return d;
}
