#pragma once
// Typed bytes of a stored record for golden tests: little-endian words, raw bytes, short
// ASCII strings in their stored encodings.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace lvtest {

struct Golden {
  std::vector<uint8_t> bytes;
  Golden& I(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Golden& B(std::initializer_list<uint8_t> raw) {
    bytes.insert(bytes.end(), raw);
    return *this;
  }
  // The UTF-16 units of the text.
  Golden& Units(const char* text) {
    for (; *text; ++text) B({static_cast<uint8_t>(*text), 0x00});
    return *this;
  }
  // Markers, one length byte (below 255), the units.
  Golden& S(const char* text) {
    B({0xFF, 0xFE, 0xFF, static_cast<uint8_t>(std::strlen(text))});
    return Units(text);
  }
  // uint32 length, the units, int32 version.
  Golden& Header(const char* tag, uint32_t version) {
    I(static_cast<uint32_t>(std::strlen(tag)));
    Units(tag);
    return I(version);
  }
};

}  // namespace lvtest
