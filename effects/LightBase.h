#pragma once
// The common first part of every effect object: the background picture as a screen
// quad, the four black letterbox bars, the screen size, the stretch flag and the
// renderer the slide's objects draw themselves through.
#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/ArchiveStream.h"
#include "document/ResourceManager.h"
#include "render/MeshLayers.h"
#include "render/ScreenQuad.h"
#include "render/VertexFormats.h"

class ZQ_ABObj;
class ZQ_ABRender;

class ZQ_LightBase {
 public:
  using ColorQuad = ::ColorQuad;
  using TexturedQuad = ::TexturedQuad;

  // Marker pictures of a highlight: the four corners, then the moving object's marker.
  static constexpr uint32_t kMarkerIds[5] = {54, 55, 56, 57, 61};

  ZQ_LightBase();
  ~ZQ_LightBase();
  ZQ_LightBase(const ZQ_LightBase&) = delete;
  ZQ_LightBase& operator=(const ZQ_LightBase&) = delete;

  // The picture of that name (an empty name or "[blank]": the shared fallback picture)
  // on the background quad, then the bars and markers.
  void LoadBackground(const std::wstring& fileName);
  void CreateBarsAndMarkers();
  // The slide's picture becomes the background; the caller lays out again.
  void SetBackgroundTexture(const EmbeddedFile& file);
  // Layout of picture and bars for a screen of width x height.
  void Resize(uint32_t width, uint32_t height);
  // The picture's rectangle in back-buffer pixels for a screen of width x height: the
  // whole screen when stretched (or without a picture size), else fitted and centred.
  ScreenQuad PictureQuad(uint32_t width, uint32_t height) const;
  void Layout(const ScreenQuad& quad, uint32_t width, uint32_t height);
  // The four bars around a picture's quad: the left and top ones reach one pixel into it.
  static void PlaceBars(const ScreenQuad& picture, ColorQuad& left, ColorQuad& right, ColorQuad& top,
                        ColorQuad& bottom);
  void SetDefaultStates();
  void DrawBackground();
  // A colour quad blended by its alpha: bars, the fade quad, a highlight area.
  void DrawBar(ColorQuad& quad);
  void RenderObjects(const std::vector<ZQ_ABObj*>& objects);
  void DrawHighlight(ColorQuad& quad, bool isStatic, ZQ_LightBase* owner, int32_t state);

  // The picture size the layout works with (the screen's when no picture loaded).
  uint32_t LayoutPictureWidth() const;
  uint32_t LayoutPictureHeight() const;

  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DVertexDeclaration9* vertexDeclaration = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  bool stretch = false;
  TexturedQuad backgroundQuad;
  TextureInfo background;
  ColorQuad leftBar, rightBar, topBar, bottomBar;
  IDirect3DTexture9* markers[5] = {};
  uint32_t screenWidth = 0, screenHeight = 0;
  ZQ_ABRender* renderer = nullptr;
};

// The plain effect object: the base with the plain renderer, which its constructor makes.
class ZQ_NoEffectLight : public ZQ_LightBase {
 public:
  // A new plain effect with its renderer and the named background.
  static ZQ_NoEffectLight* Create(const std::wstring& backgroundName);

 protected:
  ZQ_NoEffectLight();
};
