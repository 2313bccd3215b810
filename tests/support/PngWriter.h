#pragma once
// A small PNG writer (RGB, stored deflate blocks) for failure pictures and fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace lvtest {

// Pixels are 0xAARRGGBB, row by row; alpha is dropped unless withAlpha.
bool WriteRgbPng(const std::wstring& path, unsigned width, unsigned height, const std::vector<uint32_t>& argb,
                 bool withAlpha = false);
std::vector<uint8_t> EncodePng(unsigned width, unsigned height, const std::vector<uint32_t>& argb,
                               bool withAlpha = false);

}  // namespace lvtest
