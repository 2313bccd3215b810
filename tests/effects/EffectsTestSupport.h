#pragma once
// Helpers of the effects tests: documents made with the document writer, a runner
// started on them, one drawn frame, and the fade quad's alpha.
#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/DocumentWriter.h"

class ScreenRunner;
struct SceneDocument;

namespace lvfx {

// A picture file of one colour (0xAARRGGBB) as PNG bytes.
lvdoc::StoredFile SolidPicture(unsigned width, unsigned height, uint32_t argb, const std::string& name = "pic.png");

// A plain slide with that background and the three times as decimal texts.
lvdoc::StoredSlide PlainSlide(const lvdoc::StoredFile& background, int fadeIn, int display, int fadeOut,
                              int32_t effectKind = 0);

// The settings the runner reads live under a key of the tests' own; stretch as given.
void UseTestSettings(bool stretch);

// Starts runner at now on the document's bytes.
void StartOn(ScreenRunner& runner, const lvdoc::Bytes& document, float now);

// Clears to clearColour, then draws the runner's effect as the application does.
void DrawFrame(IDirect3DDevice9* device, ScreenRunner& runner, D3DCOLOR clearColour = 0xff00ff00);

// Alpha byte of each vertex of the runner's fade quad; empty when it has no buffer.
std::vector<unsigned> FadeAlphas(ScreenRunner& runner);

// Render target 0 is the swap chain's back buffer (not an off-screen target).
bool RenderTargetIsBackBuffer(IDirect3DDevice9* device);
// The texture bound to a stage, for comparison only (no reference is kept).
IDirect3DBaseTexture9* BoundTexture(IDirect3DDevice9* device, DWORD stage);

// The embedded default scene of the built Lumenvale.scr; empty when it is not built.
std::vector<uint8_t> DefaultSceneBytes();

// Steps the runner's clock, slide change by slide change, to the first slide of the effect kind
// and on to the middle of its display time, which it returns; a negative time when the
// document has no slide of that kind.
float PlayToSlideOfKind(ScreenRunner& runner, int32_t effectKind);
// The same for the slide of that index; a negative time when there is no such slide.
float PlayToSlide(ScreenRunner& runner, uint32_t index);

// A texture-table set under (key, 1) of one 16 x 16 picture of one colour.
lvdoc::StoredTextureSet PictureSet(const std::u16string& key, uint32_t argb);

// One sprite of the tests' own kind "LvTestCentreSprite", which stands still at the centre of
// its area, drawn from the set (key, 1).
lvdoc::StoredObject CentreSprite(const std::u16string& key, uint32_t size, uint32_t blend = 0);
// True once that kind is in the class registry.
bool CentreSpriteRegistered();

}  // namespace lvfx
