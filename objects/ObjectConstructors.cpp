/*
 * Implements the shared part of object descriptions: their stream sections, an area held both as
 * pixel edges and as fractions of the reference size, and the settings of sprite effects. Sections
 * nest, the sprite section holding the view section and that one the base section, so readers and
 * writers must keep the same field order. Pixel edits reach the fractions through the links made
 * in BindArea, and the getters and the screen quad work from the fractions. For a sprite,
 * CreateObject turns picture sources into texture keys before it builds the runtime object on a
 * clone.
 */
#include "objects/ObjectConstructors.h"

#include <cmath>

#include "document/DocResManager.h"
#include "objects/ABObj.h"
#include "objects/Particle.h"
#include "objects/ReferenceAccess.h"
#include "objects/SceneRandom.h"
#include "objects/SpriteArray.h"
#include "render/QuadLimits.h"
#include "render/Truncation.h"

namespace {

const wchar_t kConstructorTag[] = L"ZQ_ABObj_Constructor";
const wchar_t kViewTag[] = L"ZQ_ViewObjCtrl";
const wchar_t kSpriteTag[] = L"ZQ_BaseSpriteProp";

// The tag is read only to move past it and is not compared. Callers that have a single layout
// leave version null.
void SkipHeader(ZQ_IOF_Virtual& stream, int32_t* version = nullptr) {
  std::wstring tag;
  int32_t v = 0;
  stream.ReadString(tag);
  stream.ReadInt(v);
  if (version) *version = v;
}

// fraction x size in single precision.
float Scaled(float fraction, int size) { return fraction * static_cast<float>(size); }

// Multiplies and divides by the size again in single precision, so the result differs from the
// fraction by float rounding at most; it does not round to whole pixels. A size of 0 would divide
// by zero, so the fraction is returned as it is.
float SnappedFraction(float fraction, int size) {
  if (size == 0) return fraction;
  return Scaled(fraction, size) / static_cast<float>(size);
}

void WriteKey(ZQ_IOF_Virtual& stream, const ResourceKey& key) {
  stream.WriteString(key.name);
  stream.WriteInt64(key.number);
}

}  // namespace

int ZQ_ABObj::Activate() { return description ? description->OnActivate(this) : 0; }

// ---- ZQ_ABObj_Constructor

void ZQ_ABObj_Constructor::ReadSection(ZQ_IOF_Virtual& stream) {
  SkipHeader(stream);
  stream.ReadString(name);
}

void ZQ_ABObj_Constructor::WriteSection(ZQ_IOF_Virtual& stream) const {
  stream.WriteString(kConstructorTag);
  stream.WriteInt(1);
  stream.WriteString(name);
}

// ---- ZQ_ViewObjCtrl

ZQ_ViewObjCtrl::ZQ_ViewObjCtrl() { BindArea(); }

// The pixel area starts fresh and is filled from the copied fractions by BindArea. The links are
// made anew as well, since each one points at the object that owns it.
ZQ_ViewObjCtrl::ZQ_ViewObjCtrl(const ZQ_ViewObjCtrl& o)
    : ZQ_ABObj_Constructor(o),
      area(),
      viewFlag(o.viewFlag),
      areaLeft(o.areaLeft),
      areaRight(o.areaRight),
      areaTop(o.areaTop),
      areaBottom(o.areaBottom) {
  BindArea();
}

void ZQ_ViewObjCtrl::BindArea() {
  // Must come before the binds: Bind calls its setter at once, and edges still at 0 would
  // overwrite the fractions with 0. The round trip leaves fractions on whole pixels: 0.3333 of 800
  // is 266.64, truncated to 266, which gives back 0.3325.
  SyncPixelArea();
  // False because the list is a member of this object and must not delete it.
  links.SetOwner(this, false);
  using Link = ZQ_FunLightCtrl<int, ZQ_ViewObjCtrl>;
  Link::Bind(links, &ZQ_ViewObjCtrl::SetAreaLeft, area.left);
  Link::Bind(links, &ZQ_ViewObjCtrl::SetAreaRight, area.right);
  Link::Bind(links, &ZQ_ViewObjCtrl::SetAreaTop, area.top);
  Link::Bind(links, &ZQ_ViewObjCtrl::SetAreaBottom, area.bottom);
}

void ZQ_ViewObjCtrl::SyncPixelArea() {
  const int w = lv::ReferenceWidth(), h = lv::ReferenceHeight();
  // Each edge's binding may rewrite its fraction, so read each fraction just before use.
  area.left.SetValue(lv::TruncToInt32(Scaled(areaLeft, w)), nullptr);
  area.right.SetValue(lv::TruncToInt32(Scaled(areaRight, w)), nullptr);
  area.top.SetValue(lv::TruncToInt32(Scaled(areaTop, h)), nullptr);
  area.bottom.SetValue(lv::TruncToInt32(Scaled(areaBottom, h)), nullptr);
}

// The four setters turn pixels into a fraction, 200 of 800 giving 0.25. While the reference size
// is 0 the old fraction stays.
void ZQ_ViewObjCtrl::SetAreaLeft(int pixels) {
  const int w = lv::ReferenceWidth();
  if (w != 0) areaLeft = static_cast<float>(pixels) / static_cast<float>(w);
}
void ZQ_ViewObjCtrl::SetAreaRight(int pixels) {
  const int w = lv::ReferenceWidth();
  if (w != 0) areaRight = static_cast<float>(pixels) / static_cast<float>(w);
}
void ZQ_ViewObjCtrl::SetAreaTop(int pixels) {
  const int h = lv::ReferenceHeight();
  if (h != 0) areaTop = static_cast<float>(pixels) / static_cast<float>(h);
}
void ZQ_ViewObjCtrl::SetAreaBottom(int pixels) {
  const int h = lv::ReferenceHeight();
  if (h != 0) areaBottom = static_cast<float>(pixels) / static_cast<float>(h);
}

// Computed from the fractions and not from the pixel area, so the results follow the current
// reference size and need not be whole numbers.
float ZQ_ViewObjCtrl::GetAreaLeft() const { return Scaled(areaLeft, lv::ReferenceWidth()); }
float ZQ_ViewObjCtrl::GetAreaRight() const { return Scaled(areaRight, lv::ReferenceWidth()); }
float ZQ_ViewObjCtrl::GetAreaTop() const { return Scaled(areaTop, lv::ReferenceHeight()); }
float ZQ_ViewObjCtrl::GetAreaBottom() const { return Scaled(areaBottom, lv::ReferenceHeight()); }

void ZQ_ViewObjCtrl::GetAreaEdges(float* left, float* right, float* top, float* bottom) const {
  const int w = lv::ReferenceWidth(), h = lv::ReferenceHeight();
  *left = Scaled(areaLeft, w);
  *right = Scaled(areaRight, w);
  *top = Scaled(areaTop, h);
  *bottom = Scaled(areaBottom, h);
}

D3DXVECTOR3 ZQ_ViewObjCtrl::RandomPointInArea() const {
  const float l = GetAreaLeft(), r = GetAreaRight(), t = GetAreaTop(), b = GetAreaBottom();
  const float x = l + lv::Rand01() * (r - l);
  const float y = t + lv::Rand01() * (b - t);
  return D3DXVECTOR3(x, y, 0.0f);
}

// Moves each edge inwards by half the particle's size so that the whole particle fits. If it is
// larger than the area the bounds swap: for 0 to 100 and a half width of 80, x falls between 80
// and 20.
D3DXVECTOR3 ZQ_ViewObjCtrl::RandomPointInAreaInset(const Particle& p) const {
  float lo = GetAreaLeft() + p.halfWidth, hi = GetAreaRight() - p.halfWidth;
  const float x = lo + lv::Rand01() * (hi - lo);
  lo = GetAreaTop() + p.halfHeight;
  hi = GetAreaBottom() - p.halfHeight;
  const float y = lo + lv::Rand01() * (hi - lo);
  return D3DXVECTOR3(x, y, 0.0f);
}

ScreenQuad& ZQ_ViewObjCtrl::GetScreenQuad(ScreenQuad& out) {
  float sl, sr, st, sb;
  lv::ReferenceStage(&sl, &sr, &st, &sb);
  const int w = lv::ReferenceWidth(), h = lv::ReferenceHeight();
  // On a stage from -4 to 4, a left fraction of 0.25 gives -4 + 8 x 0.25 = -2.
  const float xL = sl + (sr - sl) * SnappedFraction(areaLeft, w);
  const float xR = sl + (sr - sl) * SnappedFraction(areaRight, w);
  const float yT = st + (sb - st) * SnappedFraction(areaTop, h);
  const float yB = st + (sb - st) * SnappedFraction(areaBottom, h);
  lv::SetScreenQuadCorners(out, xL, yT, xR, yB);
  return out;
}

bool ZQ_ViewObjCtrl::HitTest(float, float) { return false; }

void ZQ_ViewObjCtrl::ReadSection(ZQ_IOF_Virtual& stream) {
  SkipHeader(stream);
  ReadFields(stream);
}

void ZQ_ViewObjCtrl::ReadFields(ZQ_IOF_Virtual& stream) {
  // The pixel edges are stored without notifying the links, so the fractions read next stand as
  // stored and are not recomputed from the edges.
  area.Read(stream);
  stream.ReadFloat(areaLeft);
  stream.ReadFloat(areaRight);
  stream.ReadFloat(areaTop);
  stream.ReadFloat(areaBottom);
  stream.ReadBool(viewFlag);
  // The base section follows this section's own fields; reading it earlier would shift everything
  // after it.
  ZQ_ABObj_Constructor::ReadSection(stream);
}

void ZQ_ViewObjCtrl::WriteSection(ZQ_IOF_Virtual& stream) const {
  stream.WriteString(kViewTag);
  stream.WriteInt(1);
  WriteFields(stream);
}

void ZQ_ViewObjCtrl::WriteFields(ZQ_IOF_Virtual& stream) const {
  area.Write(stream);
  stream.WriteFloat(areaLeft);
  stream.WriteFloat(areaRight);
  stream.WriteFloat(areaTop);
  stream.WriteFloat(areaBottom);
  stream.WriteBool(viewFlag);
  ZQ_ABObj_Constructor::WriteSection(stream);
}

// ---- ZQ_BaseSpriteProp

ZQ_BaseSpriteProp::ZQ_BaseSpriteProp() {
  // Maps a transparency in percent to an alpha: 0 gives 255, 40 gives 255 - 102 = 153, and 100
  // gives about 0.
  transparency.scale = -2.55f;
  transparency.offset = 255.0f;
  // Needed because SetValue returns early when the value is already 0, which would leave a result
  // computed with the old scale and offset.
  transparency.OnParamChanged(nullptr);
  transparency.SetValue(0, nullptr);
  count.value = 1;
  speed.value = 50;
  blend.value = 0;
  color.value = 0xFFFFFF;
}

// Limits only what is used for drawing; the stored count keeps its full value.
unsigned ZQ_BaseSpriteProp::SpriteCount() const { return lv::CapQuadCount(count.value); }

void ZQ_BaseSpriteProp::UpdateSpeed(float t) {
  // The absolute value keeps the clock running forwards when t jumps back, and the cap stops a
  // long pause from becoming one big leap. A speed of 50 is normal pace, as 50 x 0.02 = 1. A jump
  // of 2 at speed 100 adds 0.2 x 100 x 0.02 = 0.4.
  float step = std::fabs(t - lastTime);
  if (step > 0.2f) step = 0.2f;
  step = step * static_cast<float>(speed.value) * 0.02f;
  timeStep = step;
  clock = clock + step;
  lastTime = t;
}

void ZQ_BaseSpriteProp::ResolveTextures() {
  // A named image key means that the pictures were resolved or read as keys already.
  if (!imageKey.name.empty()) return;
  // Without a texture table there is nothing to key the pictures in: keep the sources
  // for a later call, and draw without pictures meanwhile.
  ZQ_DocResManager* table = CurrentDocResManager;
  if (!table) return;
  // A picture of the document without a file name is keyed by an empty name: such a key
  // is kept, only frame sources make a new one.
  if (!frameSources.empty()) imageKey = table->KeyForTextureRefs(frameSources, frameTimes);
  if (overlaySource.resId != 0) overlayKey = table->KeyForTextureRef(overlaySource);
  // The sources are spent once keyed. Emptying them also keeps a later call from replacing an
  // image key whose name is empty.
  frameSources.clear();
  frameTimes.clear();
}

// Hands out pointers into this description, valid only until ResolveTextures clears the frame
// sources or the description is destroyed.
void ZQ_BaseSpriteProp::AddPictureRefs(std::vector<const TextureRef*>& out) const {
  if (!imageKey.name.empty()) return;
  for (const TextureRef& ref : frameSources) out.push_back(&ref);
  if (overlaySource.resId != 0) out.push_back(&overlaySource);
}

ZQ_ABObj* ZQ_BaseSpriteProp::CreateObject() {
  // Done before cloning so that the clone carries the keys and later objects reuse them.
  ResolveTextures();
  return new ZQ_SpriteArrayObj(Clone());
}

void ZQ_BaseSpriteProp::UpdateColor(Particle& p) const {
  const unsigned long c = color.value;
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // Held to a byte: a fade above 1 must not wrap to a dim alpha at the brightest point.
  const uint32_t a = lv::TruncClamp8(static_cast<float>(AlphaByte()) * p.fade);
  // The setting has red in its low byte while the particle wants alpha, red, green, blue from the
  // top down: 0x0000FF at full alpha becomes 0xFFFF0000.
  p.color = (a << 24) | (r << 16) | (g << 8) | b;
}

void ZQ_BaseSpriteProp::ReadSection(ZQ_IOF_Virtual& stream) {
  int32_t version = 0;
  SkipHeader(stream, &version);
  ReadFields(stream, version);
}

void ZQ_BaseSpriteProp::ReadFields(ZQ_IOF_Virtual& stream, int32_t version) {
  ZQ_ViewObjCtrl::ReadSection(stream);
  stream.ReadUInt(count.value);
  stream.ReadUInt(speed.value);
  stream.ReadUInt(size.value);
  stream.ReadUInt(transparency.value);
  uint32_t word = 0;
  stream.ReadDword(word);
  blend.value = static_cast<int>(word);
  int32_t tint = 0;
  stream.ReadInt(tint);
  color.value = static_cast<uint32_t>(tint);
  stream.ReadFloat(fadeSpeed);
  stream.ReadFloat(fadeMin);
  stream.ReadFloat(fadeMax);
  stream.ReadFloat(scaleMin);
  stream.ReadFloat(scaleMax);
  // Version 1 carries the picture sources themselves, and its frame times at the very end; any
  // other version carries two texture keys in their place.
  if (version == 1) {
    ReadStreamTextureRefList(stream, frameSources);
    TextureRef overlay;
    stream.ReadTextureRef(overlay);
    overlaySource = std::move(overlay);
  } else {
    ReadResourceKey(stream, imageKey);
    ReadResourceKey(stream, overlayKey);
  }
  stream.ReadUInt(reservedCount);
  stream.ReadFloat(reservedRate);
  stream.ReadUInt(stripFrames);
  stream.ReadFloat(stripRate);
  stream.ReadBool(stripEnabled);
  if (version == 1) ReadStreamFloatList(stream, frameTimes);
}

void ZQ_BaseSpriteProp::WriteSection(ZQ_IOF_Virtual& stream) const {
  stream.WriteString(kSpriteTag);
  // Version 2 holds keys only, so picture sources have to be resolved before writing for their
  // pictures to be included.
  stream.WriteInt(2);
  WriteFields(stream);
}

// Mirrors the branch of ReadFields for versions other than 1; a field added here needs its
// counterpart there at the same position.
void ZQ_BaseSpriteProp::WriteFields(ZQ_IOF_Virtual& stream) const {
  ZQ_ViewObjCtrl::WriteSection(stream);
  stream.WriteUInt(count.value);
  stream.WriteUInt(speed.value);
  stream.WriteUInt(size.value);
  stream.WriteUInt(transparency.value);
  stream.WriteDword(static_cast<uint32_t>(blend.value));
  stream.WriteInt(static_cast<int32_t>(color.value));
  stream.WriteFloat(fadeSpeed);
  stream.WriteFloat(fadeMin);
  stream.WriteFloat(fadeMax);
  stream.WriteFloat(scaleMin);
  stream.WriteFloat(scaleMax);
  WriteKey(stream, imageKey);
  WriteKey(stream, overlayKey);
  stream.WriteUInt(reservedCount);
  stream.WriteFloat(reservedRate);
  stream.WriteUInt(stripFrames);
  stream.WriteFloat(stripRate);
  stream.WriteBool(stripEnabled);
}
