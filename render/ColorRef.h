#pragma once
// Colours are stored as COLORREF (0x00BBGGRR) and drawn as 0x00RRGGBB: one rule for every
// place that converts them.
#include <cstdint>

namespace lv {

// The stored colour's red, green and blue as 0x00RRGGBB; the unused top byte is dropped.
constexpr uint32_t ColorRefToRgb(uint32_t colorRef) {
  return (colorRef & 0xFFu) << 16 | (colorRef & 0xFF00u) | (colorRef >> 16 & 0xFFu);
}

}  // namespace lv
