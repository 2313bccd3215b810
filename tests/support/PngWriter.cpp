/*
 * Lays pixels out as PNG scanlines, wraps them uncompressed in a zlib stream and frames that
 * stream with checksummed chunks. Saving to disk first checks that the picture has a size and
 * enough pixels; a direct call to the encoder leaves that to the caller.
 */
#include "support/PngWriter.h"

#include <windows.h>

namespace lvtest {
namespace {

// The table is filled on the first call. Inverting crc on entry and exit lets an earlier result be
// passed back in to continue over more bytes.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 24));
  v.push_back(uint8_t(x >> 16));
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  // Taken after the length is written, because the checksum covers the type and data but not the
  // length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> EncodePng(unsigned width, unsigned height, const std::vector<uint32_t>& argb, bool withAlpha) {
  const unsigned channels = withAlpha ? 4 : 3;
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (1 + width * channels));
  for (unsigned y = 0; y < height; ++y) {
    // Filter type 0 opens each row, so the samples after it are stored unchanged.
    raw.push_back(0);
    for (unsigned x = 0; x < width; ++x) {
      uint32_t c = argb[size_t(y) * width + x];
      raw.push_back(uint8_t(c >> 16));
      raw.push_back(uint8_t(c >> 8));
      raw.push_back(uint8_t(c));
      if (withAlpha) raw.push_back(uint8_t(c >> 24));
    }
  }
  // zlib stream of stored blocks.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // A stored block holds at most 65535 bytes: 100000 raw bytes become blocks of 65535 and 34465,
  // only the second marked last. The body runs once even when raw is empty, since the stream needs
  // a final block.
  do {
    size_t len = raw.size() - pos;
    if (len > 65535) len = 65535;
    bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    // Low byte first, then the complement, unlike the big-endian Put32 fields.
    z.push_back(uint8_t(len));
    z.push_back(uint8_t(len >> 8));
    z.push_back(uint8_t(~len));
    z.push_back(uint8_t(~len >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
    pos += len;
  } while (pos < raw.size());
  // Adler-32 runs over the raw bytes only, without the block headers.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, width);
  Put32(ihdr, height);
  ihdr.push_back(8);
  ihdr.push_back(withAlpha ? 6 : 2);
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

bool WriteRgbPng(const std::wstring& path, unsigned width, unsigned height, const std::vector<uint32_t>& argb,
                 bool withAlpha) {
  if (width == 0 || height == 0 || argb.size() < size_t(width) * height) return false;
  std::vector<uint8_t> png = EncodePng(width, height, argb, withAlpha);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(f, png.data(), DWORD(png.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == png.size();
}

}  // namespace lvtest
