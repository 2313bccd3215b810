/*
 * Loads a slide's background, lays it out with its letterbox bars and draws it, the bars and the
 * object highlights through the current Direct3D 9 device. Loading comes first, then a layout
 * through Resize, and only then drawing, because the layout gives the quads their real positions
 * and sets up the 2D camera. The draw calls share the device's states: each sets what it needs and
 * puts back only part of it, so their order matters. Without a device they return at once.
 */
#include "effects/LightBase.h"

#include <memory>
#include <sys/timeb.h>

#include <cmath>
#include <cstring>

#include "effects/ABRenderImpl.h"
#include "effects/LayoutMath.h"
#include "effects/MutableLight.h"
#include "objects/ABObj.h"
#include "render/Device.h"
#include "render/QuadBuilders.h"
#include "render/ReferenceView.h"
#include "render/SafeRelease.h"
#include "render/Truncation.h"

namespace {

// The quad of an axis-aligned pixel rectangle, pre-transformed (rhw 1).
ScreenQuad RectQuad(const lv::PixelRect& r) {
  ScreenQuad q;
  InitScreenQuad(q);
  // Corners run bottom-left, top-left, bottom-right, top-right, the order a triangle strip needs.
  // y grows downwards, so y1 is the bottom edge.
  q.corners[0].x = r.x0;
  q.corners[0].y = r.y1;
  q.corners[1].x = r.x0;
  q.corners[1].y = r.y0;
  q.corners[2].x = r.x1;
  q.corners[2].y = r.y1;
  q.corners[3].x = r.x1;
  q.corners[3].y = r.y0;
  return q;
}

}  // namespace

// Before C++17 a static constexpr array that is indexed at run time needs this definition outside
// the class, or linking fails.
constexpr uint32_t ZQ_LightBase::kMarkerIds[5];

ZQ_LightBase::ZQ_LightBase() { backgroundQuad.primitiveType = D3DPT_TRIANGLESTRIP; }

// The renderer is created by a derived constructor but owned here, so a derived class must not
// delete it as well.
ZQ_LightBase::~ZQ_LightBase() {
  delete renderer;
  renderer = nullptr;
  for (auto& m : markers) SafeRelease(&m);
  SafeRelease(&vertexShader);
  SafeRelease(&vertexDeclaration);
  SafeRelease(&pixelShader);
}

// Falls back to the screen size when no picture is loaded, so the result depends on screenWidth
// and screenHeight being up to date.
uint32_t ZQ_LightBase::LayoutPictureWidth() const {
  return lv::EffectivePictureSize(background.width, background.height, screenWidth, screenHeight).width;
}
uint32_t ZQ_LightBase::LayoutPictureHeight() const {
  return lv::EffectivePictureSize(background.width, background.height, screenWidth, screenHeight).height;
}

void ZQ_LightBase::LoadBackground(const std::wstring& fileName) {
  EmbeddedFile file;
  file.fileName = fileName;
  TextureInfo info;
  file.Resolve(info);
  background = info;
  SetFittedTexturedQuad(backgroundQuad, background);
  CreateBarsAndMarkers();
}

// The bars are opaque black and all start from the same quad; PlaceBars moves them to their edges
// later, so a layout must run before they are drawn.
void ZQ_LightBase::CreateBarsAndMarkers() {
  ScreenQuad full;
  MakeBackBufferQuad(full);
  SetColorQuad(leftBar, 0xff000000, full);
  SetColorQuad(rightBar, 0xff000000, full);
  SetColorQuad(topBar, 0xff000000, full);
  SetColorQuad(bottomBar, 0xff000000, full);
  // The index matters to DrawHighlight: textures 0 to 3 mark the corners of a static object, and 4
  // marks every corner of a moving one. The destructor releases them.
  for (int i = 0; i < 5; ++i) ResourceManager::GetTextureById(CurrentResourceManager, kMarkerIds[i], &markers[i], true);
}

// Swaps the picture without a new layout. If the new picture has another size, the quad, bars and
// camera still fit the old one until Resize runs.
void ZQ_LightBase::SetBackgroundTexture(const EmbeddedFile& file) {
  TextureInfo info;
  file.Resolve(info);
  background = info;
  backgroundQuad.SetTexture(background.texture);
}

void ZQ_LightBase::Resize(uint32_t width, uint32_t height) {
  screenWidth = width;
  screenHeight = height;
  Layout(PictureQuad(width, height), width, height);
}

// The quad is built in layout units and then scaled, so it leaves here in back-buffer pixels,
// which Layout and PlaceBars expect. A missing picture takes the stretch path, since there is no
// size to fit.
ScreenQuad ZQ_LightBase::PictureQuad(uint32_t width, uint32_t height) const {
  ScreenQuad quad;
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  if (stretch || background.width == 0 || background.height == 0)
    MakeQuad(quad, w, h);
  else
    MakeFittedQuad(quad, background, w, h);
  ScaleQuadToBackBuffer(quad, w, h);
  return quad;
}

void ZQ_LightBase::Layout(const ScreenQuad& quad, uint32_t width, uint32_t height) {
  UpdateQuadCorners(backgroundQuad, quad);
  // Stored before the picture size is asked for, because LayoutPictureWidth and
  // LayoutPictureHeight fall back to these members. With the old values, a light without a picture
  // would be laid out for the previous screen.
  screenWidth = width;
  screenHeight = height;
  const uint32_t pw = LayoutPictureWidth(), ph = LayoutPictureHeight();
  SetReferenceView(quad, static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(pw),
                   static_cast<int32_t>(ph));
  PlaceBars(quad, leftBar, rightBar, topBar, bottomBar);
  // The camera is a shared instance, not part of this light, so the light laid out last decides
  // what it shows.
  SetupOrthoCamera(OrthoCamera::Instance(), static_cast<float>(width), static_cast<float>(height), quad, pw, ph, stretch);
}

void ZQ_LightBase::PlaceBars(const ScreenQuad& picture, ColorQuad& left, ColorQuad& right, ColorQuad& top,
                             ColorQuad& bottom) {
  const lv::BarRects bars =
      lv::ComputeBarRects(picture.corners[0].x, picture.corners[1].y, picture.corners[3].x, picture.corners[2].y);
  // Zeroed first: if the description is not filled in, the target counts as 0 x 0, no rectangle
  // covers a pixel and no bar is drawn.
  D3DSURFACE_DESC desc = {};
  GetBackBufferDesc(desc);
  const struct {
    const lv::PixelRect& rect;
    ColorQuad& quad;
  } placed[] = {{bars.left, left}, {bars.right, right}, {bars.top, top}, {bars.bottom, bottom}};
  // The primitive count is set anew at each layout, so a bar dropped at one size comes back at
  // another. With the picture's right edge at 800 on a buffer 800 wide, the right bar starts past
  // the last pixel centre, 799.5, and gets 0.
  for (const auto& bar : placed) {
    WriteColorQuadPositions(RectQuad(bar.rect), bar.quad);
    // A bar beside or beyond the back buffer is not drawn at all.
    if (bar.quad.vertexBuffer) bar.quad.primitiveCount = lv::RectCoversPixels(bar.rect, desc.Width, desc.Height) ? 2 : 0;
  }
}

void ZQ_LightBase::SetDefaultStates() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // Coordinates outside 0..1 fold back into the picture: a v of -0.5, as lv::MirrorQuad gives for
  // L = 0.75 on a full picture, reads the row at 0.5.
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // The device keeps the last value written to a state, so these later writes win: stage 0 ends up
  // showing the texture alone, with the diffuse colour as its unused second argument.
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // Only the blend factors are chosen here; blending itself is switched on and off around the
  // draws that need it.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void ZQ_LightBase::DrawBackground() {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  BindTexturedQuad(backgroundQuad);
  d->DrawPrimitive(backgroundQuad.primitiveType, 0, backgroundQuad.primitiveCount);
  // Depth writes stay on after this call although SetDefaultStates turns them off, so later draws
  // can't count on the default.
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void ZQ_LightBase::DrawBar(ColorQuad& quad) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Colour and alpha come from the vertices, so a texture that is still bound does not show. This
  // relies on stage 0 selecting its first colour argument, as SetDefaultStates leaves it.
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d->SetVertexShader(nullptr);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d->SetStreamSource(0, quad.vertexBuffer, 0, sizeof(DX_V::ColorP));
  // A quad that can change no pixel (a clear fade, a bar off the screen) holds no primitives;
  // its states are set all the same, so what follows sees the same device.
  if (quad.primitiveCount) d->DrawPrimitive(quad.primitiveType, 0, quad.primitiveCount);
  // Back to the texture, or the next textured draw would show the vertex colour instead.
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void ZQ_LightBase::RenderObjects(const std::vector<ZQ_ABObj*>& objects) {
  if (!renderer) return;
  for (ZQ_ABObj* o : objects)
    if (o) o->Render(*renderer);
}

namespace {

float CalendarSeconds() {
  struct _timeb now;
  _ftime(&now);
  // The remainder is taken before the cast to float: whole calendar seconds are so large that a
  // float would step by 128 s, while below 1000 its steps are under a tenth of a millisecond.
  return static_cast<float>(static_cast<double>(now.time % 1000) + now.millitm / 1000.0);
}

}  // namespace

void ZQ_LightBase::DrawHighlight(ColorQuad& quad, bool isStatic, ZQ_LightBase* owner, int32_t state) {
  IDirect3DDevice9* d = CurrentDevice;
  if (!d) return;
  if (!owner) owner = this;
  // Must come before the states below, because DrawBar ends by turning blending off.
  if (!isStatic) DrawBar(quad);
  d->SetVertexShader(nullptr);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // The quad's four corner vertices are reused as points, so each marker is centred on a corner.
  d->SetStreamSource(0, quad.vertexBuffer, 0, sizeof(DX_V::ColorP));
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The marker's own alpha is multiplied by the texture factor, which carries the pulse.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
  d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
  const float pointSize = 60.0f;
  DWORD pointSizeBits;
  // SetRenderState takes a DWORD but reads the bits of a float here. A numeric cast would pass the
  // integer 60, which as a float is almost zero.
  std::memcpy(&pointSizeBits, &pointSize, sizeof pointSizeBits);
  d->SetRenderState(D3DRS_POINTSIZE, pointSizeBits);

  // Only the low byte of state counts, so 0x100 is the same as clear. The alpha stays within 255
  // and fits the top byte: 48 gives 0x30ffffff.
  const uint32_t alpha = lv::HighlightAlpha(CalendarSeconds(), isStatic, (state & 0xff) != 0);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, (alpha << 24) | 0xffffff);
  if (!isStatic) {
    d->SetTexture(0, owner->markers[4]);
    d->DrawPrimitive(D3DPT_POINTLIST, 0, 4);
  } else {
    // Corner order of the quad: bottom-left, top-left, bottom-right, top-right.
    const struct {
      UINT corner;
      int marker;
    } points[] = {{1, 0}, {3, 1}, {2, 2}, {0, 3}};
    // Each corner needs its own texture and so its own draw of one point; markers 0 to 3 go
    // clockwise from the top left.
    for (const auto& p : points) {
      d->SetTexture(0, owner->markers[p.marker]);
      d->DrawPrimitive(D3DPT_POINTLIST, p.corner, 1);
    }
  }
  // Only the second arguments and blending are put back; point sprites, culling and the depth test
  // stay as set above.
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// Every effect object of the plain family gets the plain renderer from here.
ZQ_NoEffectLight::ZQ_NoEffectLight() { renderer = new ZQ_ABRenderImpl<ZQ_NoEffectLight>(this); }

// The caller owns the returned light and must call Resize before drawing, as nothing is laid out
// yet.
ZQ_NoEffectLight* ZQ_NoEffectLight::Create(const std::wstring& backgroundName) {
  // Owned until built, so a failed build leaks nothing.
  std::unique_ptr<ZQ_NoEffectLight> light(new ZQ_NoEffectLight());
  light->LoadBackground(backgroundName);
  return light.release();
}
