#pragma once
// The most quads one vertex/index buffer pair holds: 4 x 16383 vertices still fit
// 16-bit indices, and no byte size computed from it can overflow.
#include <cstdint>

namespace lv {

constexpr uint32_t kMaxQuadsPerChunk = 16383;

inline uint32_t CapQuadCount(uint64_t n) {
  return n > kMaxQuadsPerChunk ? kMaxQuadsPerChunk : static_cast<uint32_t>(n);
}

}  // namespace lv
