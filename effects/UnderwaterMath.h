#pragma once
// Arithmetic of the underwater mode, without a device: the wave pattern of the bump
// texture, the scene texture's height, the scene quad's corners and its scrolling waves.
#include <array>
#include <cstdint>

#include "render/ScreenQuad.h"

namespace lv {

// Side of the square bump texture, in texels.
constexpr uint32_t kUnderwaterBumpSize = 512;
// Width of the scene texture the background and objects are drawn into.
constexpr uint32_t kSceneTargetWidth = 1024;
// Half the side of the scene quad: a little more than the camera sees at z = 0.
constexpr float kSceneQuadHalf = 54.7f;

struct BumpTexel {
  int8_t u = 0, v = 0;
};

// The texel at column i, row j: (64 cos, 64 sin) of an angle that turns once along
// every 512 texels of i + j, so the pattern runs in diagonal bands and tiles.
BumpTexel UnderwaterBumpTexel(uint32_t i, uint32_t j);

// Height of the scene texture for a picture of imgW x imgH: 1024 wide with the
// picture's shape, limited to 1..maxHeight (the device's largest texture height).
// Callers pass the layout picture size, so a missing picture has the screen's shape.
uint32_t SceneTargetHeight(uint32_t imgW, uint32_t imgH, uint32_t maxHeight);

struct QuadPoint {
  float x = 0, y = 0;
};

// The scene quad's four positions in buffer order for the picture rectangle P on a
// layout of W x H: vertex 0 from P's top-left corner, 1 bottom-left, 2 top-right,
// 3 bottom-right, each mapped to -54.7..54.7 across the layout. W and H are not 0.
std::array<QuadPoint, 4> SceneQuadPositions(const ScreenQuad& P, uint32_t W, uint32_t H);

// The bump texture's coordinates of the four vertices at effect time t. The waves move a
// quarter of the texture per second and repeat every 4 seconds; the phase is kept below
// one so the coordinates stay small however long the saver runs.
std::array<QuadPoint, 4> UnderwaterWaveCoords(float t);

// Width of the reference layout: 1000 units high with the back buffer's shape; 0 for a
// back buffer without height.
int32_t UnderwaterReferenceWidth(uint32_t backWidth, uint32_t backHeight);

}  // namespace lv
