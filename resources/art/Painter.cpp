// Paints the program's pictures: TGA files (OUT ending in .tga) or PAM files that the
// make-*.sh scripts turn into JPEG and PNG with ImageMagick.
// Host tool: g++ -O2 -std=c++17 Painter.cpp -o painter
//   painter NAME OUT.tga|OUT.pam     NAME one of the pictures listed in main()
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Picture with 1 (grey), 3 (RGB) or 4 (RGBA) channels of doubles in 0..1.
struct Picture {
  int w, h, channels;
  std::vector<double> px;
  Picture(int width, int height, int ch) : w(width), h(height), channels(ch), px(size_t(width) * height * ch) {}
  double* At(int x, int y) { return &px[(size_t(y) * w + x) * channels]; }
  void Set(int x, int y, Rgb c, double a = 1) {
    double* p = At(x, y);
    p[0] = c.r;
    if (channels >= 3) {
      p[1] = c.g;
      p[2] = c.b;
    }
    if (channels == 4) p[3] = a;
  }
  Rgb Get(int x, int y) {
    double* p = At(x, y);
    return channels >= 3 ? Rgb{p[0], p[1], p[2]} : Rgb{p[0], p[0], p[0]};
  }
};

bool WritePam(const Picture& p, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const char* tuple = p.channels == 1 ? "GRAYSCALE" : (p.channels == 3 ? "RGB" : "RGB_ALPHA");
  std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", p.w, p.h, p.channels, tuple);
  std::vector<uint8_t> bytes(p.px.size());
  for (size_t i = 0; i < p.px.size(); ++i) bytes[i] = uint8_t(std::lround(Clamp01(p.px[i]) * 255));
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

// Uncompressed TGA, origin bottom-left: grey (type 3) for one channel, else BGR(A) (type 2).
bool WriteTga(const Picture& p, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const int bpp = p.channels * 8;
  const uint8_t header[18] = {0, 0, uint8_t(p.channels == 1 ? 3 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              uint8_t(p.w & 255), uint8_t(p.w >> 8), uint8_t(p.h & 255), uint8_t(p.h >> 8),
                              uint8_t(bpp), uint8_t(p.channels == 4 ? 8 : 0)};
  std::fwrite(header, 1, sizeof(header), f);
  std::vector<uint8_t> row(size_t(p.w) * p.channels);
  for (int y = p.h - 1; y >= 0; --y) {
    const double* src = &p.px[size_t(y) * p.w * p.channels];
    for (int x = 0; x < p.w; ++x) {
      const double* s = src + size_t(x) * p.channels;
      uint8_t* d = &row[size_t(x) * p.channels];
      auto q = [](double v) { return uint8_t(std::lround(Clamp01(v) * 255)); };
      if (p.channels == 1) {
        d[0] = q(s[0]);
      } else {
        d[0] = q(s[2]);
        d[1] = q(s[1]);
        d[2] = q(s[0]);
        if (p.channels == 4) d[3] = q(s[3]);
      }
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

// Deterministic hash noise.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
double Hash01(uint32_t x, uint32_t y, uint32_t seed) { return (Hash(x, y, seed) & 0xffffff) / double(0xffffff); }

// Value noise on a lattice that wraps every `period` cells (period 0: no wrap).
double ValueNoise(double x, double y, uint32_t seed, int period = 0) {
  const double fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  auto cell = [&](int cx, int cy) {
    if (period > 0) {
      cx = ((cx % period) + period) % period;
      cy = ((cy % period) + period) % period;
    }
    return Hash01(uint32_t(cx), uint32_t(cy), seed);
  };
  const double a = cell(ix, iy), b = cell(ix + 1, iy), c = cell(ix, iy + 1), d = cell(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum, 0..1 roughly centred on 0.5.
double Fbm(double x, double y, uint32_t seed, int octaves, int period = 0) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + o * 101, period);
    norm += amp;
    amp *= 0.5;
    x *= 2;
    y *= 2;
    if (period) period *= 2;
  }
  return sum / norm;
}

// ---------------------------------------------------------------- effect pictures

// Lake ripples: a grey height map of wide, low waves that tiles seamlessly.
Picture LakeRipples() {
  const int n = 256;
  Picture p(n, n, 1);
  struct Wave {
    int kx, ky;
    double amp, phase;
  };
  const Wave waves[] = {{1, 3, 1.0, 0.3}, {-2, 5, 0.7, 1.9}, {3, 7, 0.5, 4.1}, {-1, 9, 0.45, 2.6},
                        {4, 11, 0.3, 0.8}, {-5, 13, 0.25, 5.2}, {2, 17, 0.2, 3.3}, {0, 21, 0.15, 1.1}};
  double total = 0;
  for (const Wave& w : waves) total += w.amp;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double u = double(x) / n, v = double(y) / n;
      double s = 0;
      for (const Wave& w : waves) s += w.amp * std::sin(2 * kPi * (w.kx * u + w.ky * v) + w.phase);
      s /= total;
      const double grain = Fbm(u * 16, v * 16, 11, 3, 16) - 0.5;
      p.At(x, y)[0] = Clamp01(0.5 + 0.42 * s + 0.25 * grain);
    }
  return p;
}

// Flames: tongues standing on the bottom edge, white-yellow at the base through orange to
// deep red at the tips; fully transparent in the top rows and the outer tenth of the columns.
Picture Flames() {
  const int w = 1024, h = 256;
  Picture p(w, h, 4);
  struct Stop {
    double t;
    Rgb c;
  };
  const Stop ramp[] = {{0.0, Hex(0x4a0400)}, {0.22, Hex(0x9c1200)}, {0.45, Hex(0xe84a04)},
                       {0.65, Hex(0xff8c14)}, {0.82, Hex(0xffcf48)}, {0.93, Hex(0xfff2a8)}, {1.0, Hex(0xfffdf0)}};
  auto colour = [&](double t) {
    for (size_t i = 1; i < sizeof(ramp) / sizeof(ramp[0]); ++i)
      if (t <= ramp[i].t) return Mix(ramp[i - 1].c, ramp[i].c, (t - ramp[i - 1].t) / (ramp[i].t - ramp[i - 1].t));
    return ramp[6].c;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w;
      const double up = double(h - 1 - y) / h;  // 0 at the bottom row
      // Tongues lean and curl as they rise.
      const double sx = u + 0.012 * std::sin(up * 11 + u * 23) + 0.006 * std::sin(up * 23 - u * 41) +
                        0.01 * up * (Fbm(u * 8, up * 3, 5, 3) - 0.5);
      const double ta = std::pow(std::fabs(std::sin(kPi * (sx * 9 + 0.35 * std::sin(sx * 7)))), 1.4);
      const double tb = std::pow(std::fabs(std::sin(kPi * (sx * 19 + 0.2))), 2.2);
      double edge = Clamp01((u - 0.1) / 0.16) * Clamp01((0.9 - u) / 0.16);
      edge = edge * edge * (3 - 2 * edge);
      const double height = (0.2 + 0.47 * ta + 0.16 * tb) * (0.35 + 0.65 * edge);  // at most 0.83
      double f = up >= height ? 0 : 1 - up / height;
      f = std::pow(f, 0.75) * edge;
      // A little inner flicker so the tongues are not flat.
      const double flicker = 0.88 + 0.12 * Fbm(u * 30, up * 10, 9, 2);
      const double t = Clamp01(f * flicker);
      const double alpha = (u <= 0.1 || u >= 0.9 || up >= 0.85 || t <= 0) ? 0 : Smooth(0, 0.42, t);
      p.Set(x, y, colour(t), alpha);
    }
  return p;
}

// Grey noise: smooth, seamless, mean 128.
Picture FlameNoise() {
  const int n = 512;
  Picture p(n, n, 1);
  double sum = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double v = Fbm(x * 6.0 / n, y * 6.0 / n, 23, 3, 6);
      p.At(x, y)[0] = v;
      sum += v;
    }
  // Stretch around the mean to a useful contrast, centred on 128/255.
  const double mean = sum / (double(n) * n);
  double var = 0;
  for (double v : p.px) var += (v - mean) * (v - mean);
  const double sd = std::sqrt(var / p.px.size());
  for (double& v : p.px) v = (v - mean) * (0.16 / sd);
  // Quantised values must average 128: nudge the offset until they do.
  double offset = 128.0 / 255;
  for (int round = 0; round < 20; ++round) {
    long long total = 0;
    for (double v : p.px) total += std::lround(Clamp01(v + offset) * 255);
    const double qmean = double(total) / p.px.size();
    if (std::fabs(qmean - 128) < 0.01) break;
    offset += (128 - qmean) / 255;
  }
  for (double& v : p.px) v = Clamp01(v + offset);
  return p;
}


// ---------------------------------------------------------------- scene pictures

// Star field: sparse points of varied brightness and a faint tint.
Rgb Stars(int x, int y, uint32_t seed, double density) {
  Rgb sum;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int cx = (x >> 2) + dx, cy = (y >> 2) + dy;
      const uint32_t hsh = Hash(uint32_t(cx), uint32_t(cy), seed);
      if ((hsh & 0xffff) / 65535.0 > density) continue;
      const double sx = cx * 4 + ((hsh >> 16) & 3) + 0.5, sy = cy * 4 + ((hsh >> 18) & 3) + 0.5;
      const double d2 = (x + 0.5 - sx) * (x + 0.5 - sx) + (y + 0.5 - sy) * (y + 0.5 - sy);
      const double mag = std::pow(Hash01(uint32_t(cx), uint32_t(cy), seed + 7), 3.0);
      const double size = 0.35 + 0.9 * mag;
      const double k = std::exp(-d2 / (size * size)) * (0.25 + 0.75 * mag);
      const double tint = Hash01(uint32_t(cx), uint32_t(cy), seed + 9);
      sum = sum + Mix(Hex(0xbcd4ff), Hex(0xfff0d8), tint) * k;
    }
  return sum;
}

// A ridge line: height in 0..1 along x (fractal, with a few big shapes).
double Ridge(double x, uint32_t seed, double roughness) {
  return Fbm(x * 3, 0.5, seed, 6) * (1 - roughness) + Fbm(x * 24, 1.5, seed + 3, 4) * roughness;
}

Picture MoonlitLake() {
  const int w = 1920, h = 1080;
  Picture p(w, h, 3);
  const double horizon = 0.64 * h;
  const double moonX = 0.72 * w, moonY = 0.2 * h, moonR = 0.045 * h;
  auto sky = [&](double x, double y) {
    const double t = Clamp01(y / horizon);
    Rgb c = Mix(Hex(0x03081a), Hex(0x0d2446), Smooth(0, 1, t));
    c = Mix(c, Hex(0x2f5a78), Smooth(0.6, 1.0, t) * 0.7);
    const double dm = std::hypot(x - moonX, y - moonY) / moonR;
    c = c + Hex(0x9fb8d8) * (0.55 * std::exp(-dm * 0.35) + 0.25 * std::exp(-dm * 0.08));
    const double cloud = Smooth(0.52, 0.8, Fbm(x / 380.0, y / 90.0, 41, 6)) * Smooth(0.2 * horizon, 0.55 * horizon, y);
    c = Mix(c, Hex(0x5f7896) * (0.4 + 0.9 * std::exp(-dm * 0.12)), cloud * 0.55);
    c = c + Stars(int(x), int(y), 17, 0.07) * (1 - cloud) * Smooth(horizon, 0.35 * horizon, y);
    if (dm < 1) {
      const double crater = Fbm(x / 18.0, y / 18.0, 77, 4);
      const double limb = std::sqrt(1 - dm * dm);
      c = Mix(c, Hex(0xf4f1e4) * (0.78 + 0.22 * limb) * (0.86 + 0.22 * crater), Smooth(1.0, 0.96, dm));
    }
    return c;
  };
  // Everything above the waterline: sky, two mountain ranges lit on the moon's side, pines.
  auto land = [&](double x, double y) {
    Rgb c = sky(x, y);
    const double u = x / double(w);
    auto farHeight = [&](double uu, double rough) {
      return (0.05 + 0.6 * std::pow(Ridge(uu * 1.3, 3, rough), 2.0)) * h * 0.5;
    };
    const double far = horizon - farHeight(u, 0.18);
    if (y > far) {
      // Moonlit snow on the high ground, patchy, fading down the slopes.
      const double snow = Smooth(0.35, 0.65, Fbm(x / 40.0, y / 14.0, 71, 4));
      const double lit = (0.35 + 0.65 * snow) * std::exp(-(y - far) / (0.06 * h)) *
                         (0.6 + 0.4 * std::exp(-std::fabs(x - moonX) / (0.5 * w)));
      Rgb rock = Mix(Hex(0x1a2f4a), Hex(0x2a4662), Smooth(far, horizon, y));
      rock = rock + Hex(0x8aa4c4) * (0.35 * lit);
      c = Mix(c, rock, 0.95);
    }
    const double near = horizon - (0.03 + 0.14 * Ridge(u + 7, 5, 0.35)) * h * 0.42;
    if (y > near) c = Mix(Hex(0x0b1626), Hex(0x17293d), Smooth(near, horizon, y) * 0.6);
    const double pine = horizon - h * 0.018 -
                        h * 0.05 * std::pow(std::fabs(std::sin(x / 9.0 + 3 * Fbm(x / 60.0, 0, 8, 2))), 3) *
                            Smooth(0.35, 0.6, Fbm(x / 200.0, 2, 9, 3));
    if (y > pine) c = Hex(0x050b14);
    return c + Hex(0x6d8aa6) * (0.16 * std::exp(-(horizon - y) / (0.03 * h)));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c;
      if (y < horizon) {
        c = land(x, y);
      } else {
        // Water: the scene mirrored, darker, broken by ripples, with the moon's glitter path.
        const double depth = (y - horizon) / (h - horizon);
        const double ripple = Fbm(x / (160.0 * (0.3 + depth)), y / (5.0 + 28 * depth), 55, 5);
        const double my = horizon - 1 - (y - horizon) * (1 + 0.08 * (ripple - 0.5));
        c = land(x + (ripple - 0.5) * 40 * depth, std::max(0.0, my)) * 0.5;
        c = Mix(c, Hex(0x040a16), 0.15 + 0.35 * depth);
        const double path = std::exp(-std::pow((x - moonX) / (0.03 * w + 0.12 * w * depth), 2));
        const double glint = Smooth(0.55, 0.75, Fbm(x / 14.0, y / (2.0 + 6 * depth), 66, 3));
        c = c + Hex(0xdfe8f4) * (path * glint * (0.9 - 0.4 * depth));
      }
      p.Set(x, y, c);
    }
  return p;
}

Picture SunsetSea() {
  const int w = 1600, h = 1200;
  Picture p(w, h, 3);
  const double horizon = 0.6 * h;
  const double sunX = 0.42 * w, sunY = horizon + 0.01 * h, sunR = 0.06 * h;
  auto sky = [&](double x, double y, bool disc) {
    const double t = Clamp01(y / horizon);
    Rgb c = Mix(Hex(0x1d1446), Hex(0x6b2a6e), Smooth(0.0, 0.55, t));
    c = Mix(c, Hex(0xe0604a), Smooth(0.45, 0.85, t));
    c = Mix(c, Hex(0xffc16a), Smooth(0.8, 1.0, t));
    const double ds = std::hypot(x - sunX, (y - sunY) * 1.2) / sunR;
    c = c + Hex(0xffb060) * (0.5 * std::exp(-ds * 0.25));
    // Faint rays fanning out from the sun.
    const double angle = std::atan2(sunY - y, x - sunX);
    c = c + Hex(0xffa860) * (0.07 * Smooth(0.45, 0.8, Fbm(angle * 9, 0.5, 93, 3)) * std::exp(-ds * 0.06));
    // Long clouds lit from below: dark bodies with glowing lower edges.
    const double band = Fbm(x / 520.0, y / 55.0, 91, 6);
    const double cloud = Smooth(0.5, 0.72, band) * Smooth(0.05 * h, 0.25 * h, y) * Smooth(horizon, 0.7 * horizon, y);
    const double below = Fbm(x / 520.0, (y - 6) / 55.0, 91, 6);
    const double rim = Clamp01((band - below) * 12) * cloud;
    const Rgb lit = Mix(Hex(0x3a1c4a), Hex(0xff8a5a), Smooth(0.3, 1, t)) * (0.7 + 0.6 * std::exp(-ds * 0.1));
    c = Mix(c, lit, cloud * 0.8);
    c = c + Hex(0xffb070) * (rim * 0.5 * (0.5 + std::exp(-ds * 0.08)));
    // High wisps catching the last light.
    const double wisp = Smooth(0.6, 0.8, Fbm(x / 900.0 + y / 3000.0, y / 30.0, 95, 5)) * Smooth(0.35 * h, 0.08 * h, y);
    c = Mix(c, Hex(0xd88aa8), wisp * 0.35);
    if (disc && ds < 1) c = Mix(c, Hex(0xfff3c8), Smooth(1.0, 0.9, ds));
    return c;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c;
      if (y < horizon) {
        c = sky(x, y, true);
      } else {
        const double depth = (y - horizon) / (h - horizon);
        const double wave = Fbm(x / (90.0 * (0.2 + depth)), y / (3.0 + 22 * depth), 12, 5);
        c = sky(x, horizon - (y - horizon) * 0.6, false) * (0.55 - 0.25 * depth);
        c = Mix(c, Hex(0x1a0e2e), 0.25 + 0.45 * depth) * (0.8 + 0.4 * wave);
        const double path = std::exp(-std::pow((x - sunX) / (0.05 * w + 0.25 * w * depth), 2));
        const double glint = Smooth(0.58, 0.78, Fbm(x / 10.0, y / (1.5 + 5 * depth), 13, 3));
        c = c + Hex(0xffd28a) * (path * glint * (1.1 - 0.6 * depth));
      }
      p.Set(x, y, c);
    }
  return p;
}

Picture AuroraForest() {
  const int w = 2048, h = 1024;
  Picture p(w, h, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      Rgb c = Mix(Hex(0x020611), Hex(0x0a1f2c), Smooth(0.0, 0.8, v));
      c = c + Stars(x, y, 29, 0.09) * 0.9;
      // Curtains: a wavy lower edge, brightest there, with rays rising from it.
      for (int k = 0; k < 2; ++k) {
        const double base = k == 0 ? 0.44 + 0.1 * std::sin(u * 7.0 + 1.3) + 0.05 * std::sin(u * 17.0) + 0.04 * (Fbm(u * 4, 0, 3, 4) - 0.5)
                                   : 0.27 + 0.06 * std::sin(u * 4.0 + 4.0) + 0.03 * std::sin(u * 13.0 + 2);
        const double above = base - v;  // > 0 above the lower edge
        const double rays = 0.4 + 0.6 * Fbm(u * 90 + 6 * std::sin(u * 5 + k), v * 2.0, 21 + k, 3);
        const double body = Smooth(-0.05, 0.02, above) * std::exp(-std::max(0.0, above) / (k ? 0.1 : 0.17));
        const double glow = body * rays * (0.5 + 0.7 * Fbm(u * 6, 3 + k, 22, 3));
        const Rgb hue = k ? Mix(Hex(0x9a4cff), Hex(0xff5ab4), Smooth(0.0, 0.12, above))
                          : Mix(Hex(0x34ff9a), Hex(0x7a4cff), Smooth(0.06, 0.32, above));
        c = c + hue * (glow * (k ? 0.35 : 0.85)) + hue * (0.06 * std::exp(-std::fabs(above) / 0.08));
      }
      // Snowy hills and pines.
      const double hill = 0.8 - 0.07 * Ridge(u, 4, 0.2);
      if (v > hill) c = Mix(Hex(0x36505f), Hex(0x9fb9c6), Smooth(hill, 1.0, v) * 0.45) + Hex(0x0c3a2a) * 0.35;
      for (int layer = 0; layer < 2; ++layer) {
        const double spacing = layer ? 56.0 : 30.0;
        const double shift = layer ? 0 : 13;
        const double cell = std::floor((x + shift) / spacing);
        const double jitter = Hash01(uint32_t(cell), uint32_t(layer), 61);
        const double gap = Hash01(uint32_t(cell), uint32_t(layer), 62);
        const double cx = (cell + 0.3 + 0.4 * Hash01(uint32_t(cell), uint32_t(layer), 63)) * spacing - shift;
        const double tall = (layer ? 0.3 : 0.13) * (0.45 + 0.8 * jitter) * h;
        const double ground = (layer ? 1.0 : 0.86) * h - 0.03 * h * Ridge(u + layer, 4 + layer, 0.2);
        const double top = ground - tall;
        if (gap > (layer ? 0.25 : 0.15) && y > top && y < ground) {
          const double f = (y - top) / tall;
          const double saw = 0.6 + 0.4 * std::fmod(f * 6 + jitter, 1.0);
          if (std::fabs(x + 0.5 - cx) < spacing * 0.42 * f * saw + 1.0) c = layer ? Hex(0x020608) : Hex(0x0a1a20);
        }
      }
      p.Set(x, y, c);
    }
  return p;
}


// A meadow at dusk framed by trees, with fireflies over the grass.
Picture FireflyGlade() {
  const int w = 1200, h = 1200;
  Picture p(w, h, 3);
  const double horizon = 0.68 * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      Rgb c = Mix(Hex(0x0e1c3a), Hex(0x3b4f7a), Smooth(0.0, 0.5, v));
      c = Mix(c, Hex(0xd88a4a), Smooth(0.45, 0.68, v) * 0.85);
      c = Mix(c, Hex(0xffc878), Smooth(0.62, 0.68, v) * 0.6);
      c = c + Stars(x, y, 43, 0.05) * Smooth(0.35, 0.05, v);
      // Thin clouds lit from below near the horizon.
      const double cloud = Smooth(0.55, 0.75, Fbm(x / 300.0, y / 40.0, 47, 5)) * Smooth(0.2, 0.5, v) * Smooth(0.66, 0.5, v);
      c = Mix(c, Mix(Hex(0x6a4a6a), Hex(0xffa070), Smooth(0.3, 0.62, v)), cloud * 0.6);
      // Distant hills in haze.
      const double hills = horizon - (0.03 + 0.05 * Ridge(u + 3, 12, 0.2)) * h;
      if (y > hills) c = Mix(c, Hex(0x3a3550), 0.75 * Smooth(hills, hills + 4, y));
      // Meadow: dark, with blades of grass against the sky near its edge.
      const double grass = horizon + 0.012 * h * std::sin(u * 40) - 0.02 * h * std::pow(Hash01(uint32_t(x / 3), 0, 51), 6.0);
      if (y > grass) {
        const double d = (y - horizon) / (h - horizon);
        c = Mix(Hex(0x1a2016), Hex(0x0a0e08), Smooth(0, 1, d)) + Hex(0x302818) * (0.6 * std::exp(-d * 6));
        c = c * (0.85 + 0.3 * Fbm(x / 6.0, y / 30.0, 52, 3));
      }
      // Trees at both sides, partly outside the frame: trunks and crowns of several lobes.
      for (int side = 0; side < 2; ++side) {
        const double dx = (side ? 1 - u : u);  // distance from the frame edge
        const double lobes[5][3] = {{0.02, 0.16, 0.16}, {0.16, 0.08, 0.12}, {0.2, 0.24, 0.11}, {0.08, 0.34, 0.13},
                                    {0.24, 0.4, 0.07}};
        double crown = 1;
        for (const auto& l : lobes)
          crown = std::min(crown, std::hypot(dx - l[0] - 0.02 * side, (v - l[1]) * 1.05) - l[2]);
        crown -= 0.035 * (Fbm(u * 28, v * 28, 55 + side, 4) - 0.5);
        const double trunkHalf = 0.022 + 0.03 * Smooth(0.75, 1.0, v) + 0.004 * std::sin(v * 40);
        const bool trunk = std::fabs(dx - 0.07) < trunkHalf && v > 0.3;
        const bool branch = v > 0.3 && v < 0.5 && std::fabs((v - 0.3) * 0.6 - (dx - 0.07)) < 0.008 && dx > 0.07 && dx < 0.2;
        if (crown < 0 || trunk || branch) c = Hex(0x05070a);
      }
      // Mist over the meadow.
      const double mist = std::exp(-std::fabs(y - horizon - 0.04 * h) / (0.03 * h)) * Fbm(x / 200.0, y / 25.0, 57, 4);
      c = Mix(c, Hex(0xb89a90), mist * 0.35);
      // Fireflies: warm points with a soft glow.
      for (int dy = -2; dy <= 2; ++dy)
        for (int dxi = -2; dxi <= 2; ++dxi) {
          const int cellX = x / 24 + dxi, cellY = y / 24 + dy;
          if (cellY * 24 < horizon - 0.18 * h) continue;
          const uint32_t hsh = Hash(uint32_t(cellX), uint32_t(cellY), 59);
          if ((hsh & 0xff) > 22) continue;
          const double fx = cellX * 24 + ((hsh >> 8) % 24), fy = cellY * 24 + ((hsh >> 16) % 24);
          const double r2 = ((x - fx) * (x - fx) + (y - fy) * (y - fy)) / 4.0;
          c = c + Hex(0xffd060) * (std::exp(-r2) * 0.9 + std::exp(-r2 / 30.0) * 0.25);
        }
      p.Set(x, y, c);
    }
  return p;
}

// A night valley under stars, a warm glow rising from below the frame onto the hills and the
// smoke; the ground along the lower edge is dark, so flames can stand on it.
Picture EmberNight() {
  const int w = 1620, h = 1080;
  Picture p(w, h, 3);
  const double horizon = 0.62 * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      // Glow of a fire below the bottom edge, centred and strongest low down.
      const double glow = std::exp(-std::pow((u - 0.5) / 0.32, 2)) * std::exp(-(1 - v) / 0.3);
      Rgb c = Mix(Hex(0x02040c), Hex(0x0c1428), Smooth(0.0, 0.62, v));
      c = c + Stars(x, y, 83, 0.08) * Smooth(0.55, 0.1, v) * (1 - 0.8 * glow);
      // Smoke drifting up from the fire, lit warm from below.
      const double smoke = Smooth(0.5, 0.78, Fbm(x / 260.0 + v * 0.8, y / 120.0, 85, 5)) *
                           std::exp(-std::pow((u - 0.5 + 0.15 * (1 - v)) / 0.28, 2)) * Smooth(0.05, 0.5, v);
      c = Mix(c, Hex(0x3a2a2a) + Hex(0xff7a30) * (0.5 * glow), smoke * 0.6);
      // Two ranges of hills; their slopes facing the fire catch its light.
      const double far = horizon - (0.05 + 0.9 * std::pow(Ridge(u * 1.1 + 2, 86, 0.2), 2.0)) * h * 0.45;
      if (y > far)
        c = Mix(Hex(0x141c30), Hex(0x1a1c28), Smooth(far, horizon, y)) +
            Hex(0xff8a40) * (0.25 * glow * Smooth(far, horizon + 0.1 * h, y));
      const double near = horizon + 0.06 * h - (0.02 + 0.5 * std::pow(Ridge(u + 9, 87, 0.35), 2.0)) * h * 0.5;
      if (y > near) {
        const double d = Clamp01((y - near) / (h - near));
        // Rough dark ground: warm near the fire's side, black along the lower edge.
        c = Mix(Hex(0x15120f), Hex(0x040302), Smooth(0.2, 0.9, d)) * (0.8 + 0.4 * Fbm(x / 8.0, y / 20.0, 88, 3));
        c = c + Hex(0xff6a20) * (0.22 * glow * (1 - Smooth(0.6, 1.0, d)));
      }
      // Pines along the near ridge, black against the glow.
      const double pine = near - h * 0.012 -
                          h * 0.07 * std::pow(std::fabs(std::sin(x / 11.0 + 3 * Fbm(x / 70.0, 0, 89, 2))), 3) *
                              Smooth(0.4, 0.65, Fbm(x / 240.0, 2, 90, 3));
      if (y > pine && y <= near) c = Hex(0x030406);
      p.Set(x, y, c);
    }
  return p;
}

// A snowy village under a dawn sky, 1280x1024 (5:4): the glass ball's slide.
Picture WinterVillage() {
  const int w = 1280, h = 1024;
  Picture p(w, h, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      Rgb c = Mix(Hex(0x1b2a5a), Hex(0xf2a36b), Smooth(0.05, 0.62, v));
      c = Mix(c, Hex(0xffe2b0), 0.5 * std::exp(-std::hypot(u - 0.7, (v - 0.6) * 1.6) * 6));
      c = c + Stars(x, y, 41, 0.05) * (0.8 * (1 - Smooth(0.0, 0.35, v)));
      const double far = 0.6 - 0.08 * Ridge(u * 1.3, 7, 0.3);
      if (v > far) c = Mix(Hex(0x8a90b8), Hex(0xc9cde6), Smooth(far, 0.75, v) * 0.6);
      const double near = 0.74 - 0.05 * Ridge(u * 0.8 + 2, 9, 0.25);
      if (v > near) c = Mix(Hex(0xdfe7f5), Hex(0xffffff), Smooth(near, 1.0, v) * 0.7) * (0.92 + 0.08 * Fbm(u * 40, v * 40, 5, 3));
      // Houses on the near slope: walls, snowy roofs and lit windows.
      for (int k = 0; k < 7; ++k) {
        const double cx = 0.1 + 0.13 * k + 0.03 * Hash01(k, 1, 71), base = near + 0.06 + 0.04 * Hash01(k, 2, 72);
        const double hw = 0.035 + 0.015 * Hash01(k, 3, 73), hh = 0.05 + 0.02 * Hash01(k, 4, 74);
        const double dx = std::fabs(u - cx), top = base - hh;
        if (v < base && v > top && dx < hw) {
          c = Mix(Hex(0x5a3a2a), Hex(0x7a5238), Hash01(k, 5, 75));
          const double wx = std::fmod((u - cx + hw) / (hw * 2) * 3, 1.0), wy = (v - top) / hh;
          if (wx > 0.3 && wx < 0.7 && wy > 0.35 && wy < 0.7) c = Hex(0xffd27a);
        }
        if (v <= top && v > top - hw * 0.9 * (1.28) && dx < hw * 1.15 - (top - v) * 1.2) c = Hex(0xf4f7ff);
      }
      p.Set(x, y, c);
    }
  return p;
}

// The glass ball's decorations, white-on-alpha: a soft window reflection up and left, a faint
// rim light down and right, and a wooden stand whose top half is clear so the ball shows.
Picture BallHighlightA() {
  const int n = 256;
  Picture p(n, n, 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x + 0.5) / n - 0.32, dy = (y + 0.5) / n - 0.28;
      const double spot = std::exp(-(dx * dx / 0.006 + dy * dy / 0.003));
      p.Set(x, y, Hex(0xffffff), Clamp01(spot * 0.75));
    }
  return p;
}

Picture BallHighlightB() {
  const int n = 256;
  Picture p(n, n, 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x + 0.5) / n - 0.5, dy = (y + 0.5) / n - 0.5;
      const double r = std::hypot(dx, dy);
      const double rim = std::exp(-std::pow((r - 0.47) / 0.02, 2)) * Smooth(-0.2, 0.5, dx + dy);
      p.Set(x, y, Hex(0xffffff), Clamp01(rim * 0.45));
    }
  return p;
}

Picture BallStand() {
  const int w = 256, h = 104;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      const double half = 0.3 + 0.17 * Smooth(0.38, 1.0, v);  // widening towards the foot
      const bool body = v > 0.38 && std::fabs(u - 0.5) < half;
      Rgb c = Mix(Hex(0x3a2214), Hex(0x6e4326), 0.5 + 0.5 * std::sin(u * 60 + 8 * Fbm(u * 3, v * 8, 9, 3)));
      if (v > 0.38 && v < 0.45) c = Hex(0xd8b25a);  // the brass rim under the ball
      c = c * (0.75 + 0.25 * Smooth(0.3, 0.0, std::fabs(u - 0.45)));
      p.Set(x, y, c, body ? 1.0 : 0.0);
    }
  return p;
}

// Round sprites: a soft glowing star and a warm firefly, white-on-alpha so colour can tint them.
Picture Sparkle() {
  const int n = 64;
  Picture p(n, n, 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x + 0.5 - n / 2.0) / (n / 2.0), dy = (y + 0.5 - n / 2.0) / (n / 2.0);
      const double r = std::hypot(dx, dy);
      const double core = std::exp(-r * r * 40);
      const double halo = std::exp(-r * 4.5) * 0.55;
      const double rays = (std::exp(-std::fabs(dx) * 30) + std::exp(-std::fabs(dy) * 30)) * std::exp(-r * 2.2) * 0.6;
      const double a = Clamp01(core + halo + rays) * Smooth(1.0, 0.85, r);
      p.Set(x, y, Mix(Hex(0xcfe2ff), Hex(0xffffff), Clamp01(core * 2)), a);
    }
  return p;
}

Picture Firefly() {
  const int n = 32;
  Picture p(n, n, 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double r = std::hypot(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0) / (n / 2.0);
      const double a = Clamp01(std::exp(-r * r * 22) + 0.5 * std::exp(-r * 3.5)) * Smooth(1.0, 0.8, r);
      p.Set(x, y, Mix(Hex(0xffb84a), Hex(0xfffbe0), std::exp(-r * r * 22)), a);
    }
  return p;
}

// ---------------------------------------------------------------- glyph rain

// A city at night under a large moon, 16:10: bright moon, lit windows and a glowing street on
// dark, so glyphs as bright as the picture under them trace its shapes.
Picture NightCity() {
  const int w = 1280, h = 800;
  Picture p(w, h, 3);
  const double moonX = 0.7 * w, moonY = 0.26 * h, moonR = 0.15 * h;
  struct Tower {
    double x0, x1, top;
    uint32_t seed;
    int layer;
  };
  std::vector<Tower> towers;
  for (int layer = 0; layer < 2; ++layer) {
    double x = -30;
    for (uint32_t i = 0; x < w; ++i) {
      const double width = (layer ? 60 : 40) + 90 * Hash01(i, uint32_t(layer), 301);
      const double height = (layer ? 0.22 + 0.3 * Hash01(i, uint32_t(layer), 304)
                                   : 0.35 + 0.35 * Hash01(i, uint32_t(layer), 304)) * h;
      towers.push_back({x, x + width, h - height, Hash(i, uint32_t(layer), 303), layer});
      x += width + (layer ? 10 : 3) + 30 * Hash01(i, uint32_t(layer), 302);
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = y / double(h);
      Rgb c = Mix(Hex(0x02040c), Hex(0x1a2a48), Smooth(0.0, 0.9, v));
      c = c + Stars(x, y, 71, 0.05) * 0.6 * Smooth(0.7, 0.2, v);
      const double dm = std::hypot(x - moonX, y - moonY) / moonR;
      c = c + Hex(0x8fa8c8) * (0.35 * std::exp(-dm * 0.6) + 0.12 * std::exp(-dm * 0.15));
      if (dm < 1) {
        const double crater = Fbm(x / 22.0, y / 22.0, 73, 4);
        c = Mix(c, Hex(0xfff6e4) * (0.82 + 0.25 * crater), Smooth(1.0, 0.97, dm));
      }
      for (const Tower& t : towers) {
        if (x < t.x0 || x >= t.x1 || y < t.top) continue;
        c = t.layer ? Hex(0x04060c) : Hex(0x0b1222);
        // Windows: a grid of small panes, some lit in warm or cool light.
        const int wx = int(x - t.x0) - 5, wy = int(y - t.top) - 6;
        if (wx >= 0 && wy >= 0 && x < t.x1 - 5 && wx % 12 < 8 && wy % 16 < 11) {
          const uint32_t pane = Hash(uint32_t(wx / 12), uint32_t(wy / 16), t.seed);
          if ((pane & 0xff) < (t.layer ? 110u : 70u)) {
            const Rgb light = (pane >> 8) & 1 ? Hex(0xffd890) : Hex(0xcfe4ff);
            c = light * ((t.layer ? 0.75 : 0.45) + 0.25 * ((pane >> 9 & 0xff) / 255.0));
          }
        }
      }
      c = c + Hex(0xff9a50) * (0.6 * std::exp(-(h - 1 - y) / (0.08 * h)));
      p.Set(x, y, c);
    }
  return p;
}

// The strip of glyph slots the glyph rain draws from: 32 slots of 32 x 30 pixels, each a few
// strokes between points of a small lattice, white on transparent.
Picture GlyphStrip() {
  const int w = 32, slotH = 30, slots = 32;
  Picture p(w, slotH * slots, 4);
  // Lattice points of a slot: 3 columns, 4 rows inside a margin.
  auto point = [&](int i, double& px, double& py) {
    px = 7 + 9 * (i % 3);
    py = 4 + 7.3 * (i / 3);
  };
  // Strokes between neighbouring points (right, down, down-right, down-left).
  std::vector<std::pair<int, int>> edges;
  for (int i = 0; i < 12; ++i) {
    const int col = i % 3, row = i / 3;
    if (col < 2) edges.push_back({i, i + 1});
    if (row < 3) edges.push_back({i, i + 3});
    if (col < 2 && row < 3) edges.push_back({i, i + 4});
    if (col > 0 && row < 3) edges.push_back({i, i + 2});
  }
  for (int k = 0; k < slots; ++k) {
    std::vector<std::pair<int, int>> strokes;
    for (size_t e = 0; e < edges.size(); ++e)
      if (Hash(uint32_t(k), uint32_t(e), 401) % 100 < 22) strokes.push_back(edges[e]);
    // Every glyph has a spine: a vertical run or a top bar.
    if (k % 2) {
      strokes.push_back({1, 4});
      strokes.push_back({4, 7});
    } else {
      strokes.push_back({0, 1});
      strokes.push_back({1, 2});
    }
    for (int y = 0; y < slotH; ++y)
      for (int x = 0; x < w; ++x) {
        double nearest = 1e9;
        for (const auto& s : strokes) {
          double ax, ay, bx, by;
          point(s.first, ax, ay);
          point(s.second, bx, by);
          const double dx = bx - ax, dy = by - ay;
          const double t = Clamp01(((x + 0.5 - ax) * dx + (y + 0.5 - ay) * dy) / (dx * dx + dy * dy));
          nearest = std::min(nearest, std::hypot(x + 0.5 - ax - t * dx, y + 0.5 - ay - t * dy));
        }
        p.Set(x, k * slotH + y, Hex(0xffffff), Clamp01(2.0 - nearest));
      }
  }
  return p;
}

// An autumn leaf for the falling-leaf mesh (resources/scene/leaf.x): its texture coordinates
// are u = (x + 1) / 2, v = 0.5 - y over the mesh's outline, whose half-width is given at five
// stations along the midrib. The picture keeps just inside that outline and is clear outside.
Picture Leaf() {
  const int n = 64;
  const double stations[5][2] = {{-1, 0}, {-0.5, 0.36}, {0, 0.45}, {0.5, 0.34}, {1, 0}};
  auto outline = [&](double x) {
    for (int i = 0; i < 4; ++i)
      if (x <= stations[i + 1][0]) {
        const double t = (x - stations[i][0]) / (stations[i + 1][0] - stations[i][0]);
        return stations[i][1] + t * (stations[i + 1][1] - stations[i][1]);
      }
    return 0.0;
  };
  Picture p(n, n, 4);
  for (int py = 0; py < n; ++py)
    for (int px = 0; px < n; ++px) {
      const double x = 2 * (px + 0.5) / n - 1, y = 0.5 - (py + 0.5) / n;
      const double half = outline(x) * 0.92 - 0.02;
      const double inside = half - std::fabs(y);
      const double a = half > 0 ? Smooth(0.0, 0.035, inside) : 0.0;
      const double across = half > 0 ? Clamp01(std::fabs(y) / half) : 1.0;
      Rgb c = Mix(Hex(0xe0702a), Hex(0xc8401c), Smooth(0.0, 0.7, across));
      c = Mix(c, Hex(0x8a2412), Smooth(0.75, 1.0, across));
      c = Mix(c, Hex(0x9c2a16), Smooth(0.2, 1.0, x) * 0.5);
      // Midrib and side veins, slanting towards the tip.
      const double vein = std::fabs(std::fmod(x - std::fabs(y) * 1.3 + 4.0, 0.28) - 0.14);
      c = Mix(c, Hex(0xea8a3c), (1 - Smooth(0.008, 0.02, std::fabs(y))) * 0.8);
      c = Mix(c, Hex(0xe27c34), (1 - Smooth(0.004, 0.016, 0.14 - vein)) * 0.45 * Smooth(0.05, 0.15, std::fabs(y)));
      c = c * (0.9 + 0.2 * Fbm(px * 0.2, py * 0.2, 71, 3));
      p.Set(px, py, c, a);
    }
  return p;
}

// Drifting sprites, white-on-alpha so colour can tint them: a soft light ray brightest a
// little below its middle and gone soon after, a rain streak with a faint tail above its head, a six-armed
// snowflake.
Picture Ray() {
  const int w = 64, h = 256;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h;
      const double across = std::exp(-u * u * 28) * Smooth(0.5, 0.42, std::fabs(u));
      const double along = Smooth(0.0, 0.5, v) * Smooth(0.7, 0.58, v);
      p.Set(x, y, Hex(0xffffff), Clamp01(across * std::pow(along, 0.6)));
    }
  return p;
}

Picture Raindrop() {
  const int w = 8, h = 64;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h;
      const double across = std::exp(-u * u * 40);
      const double along = std::pow(v, 1.6) * Smooth(1.0, 0.9, v);
      p.Set(x, y, Hex(0xffffff), Clamp01(across * along * 1.2));
    }
  return p;
}

Picture Snowflake() {
  const int n = 32;
  Picture p(n, n, 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x + 0.5 - n / 2.0) / (n / 2.0), dy = (y + 0.5 - n / 2.0) / (n / 2.0);
      const double r = std::hypot(dx, dy);
      double arms = 0;
      for (int k = 0; k < 3; ++k) {
        const double a = k * kPi / 3;
        const double along = dx * std::cos(a) + dy * std::sin(a), off = -dx * std::sin(a) + dy * std::cos(a);
        arms = std::max(arms, std::exp(-off * off * 400) * Smooth(0.9, 0.6, std::fabs(along)));
      }
      const double core = std::exp(-r * r * 30);
      const double a = Clamp01(arms * 0.9 + core + 0.25 * std::exp(-r * 3)) * Smooth(1.0, 0.85, r);
      p.Set(x, y, Hex(0xffffff), a);
    }
  return p;
}

// Wandering and still sprites. A fish facing right (mirrored when it swims left), silvery
// and dusky; a white wisp of a ghost; a gull in two frames side by side (wings up, wings
// down); a white puff of fog; a white forked lightning bolt with a glow; a grass blade
// standing on its foot; a rowboat seen from the side; a flower on its stem.
Picture Fish() {
  const int w = 64, h = 32;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h - 0.5;
      // Body: an ellipse from u 0.22 to 0.97; tail: a fork from u 0 to 0.28.
      const double body = std::pow((u - 0.6) / 0.37, 2) + std::pow(v / 0.3, 2);
      const double tail = u < 0.3 ? std::fabs(v) - (0.3 - u) * 1.3 : 1;
      const bool in = body < 1 || (tail < 0 && std::fabs(v) > 0.04 * (0.3 - u) / 0.3);
      const double edge = Smooth(1.0, 0.8, body);
      Rgb c = Mix(Hex(0x8fa3b8), Hex(0x2d3a4a), Smooth(-0.3, 0.25, -v));  // light belly, dark back
      if (std::hypot((u - 0.86) * 2, v + 0.05) < 0.05) c = Hex(0x0a0a0a);  // eye
      p.Set(x, y, c, in ? (body < 1 ? std::max(edge, 0.8) : 0.85) : 0);
    }
  return p;
}

Picture Ghost() {
  const int n = 64;
  Picture p(n, n, 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double u = (x + 0.5) / n - 0.5, v = (y + 0.5) / n;
      // A round head over a body that widens and frays into wisps at the bottom.
      const double halfWidth = v < 0.35 ? std::sqrt(std::max(0.0, 0.09 - std::pow(v - 0.35, 2))) : 0.3 + 0.06 * (v - 0.35);
      const double fray = v > 0.7 ? 0.1 * (1 + std::sin(u * 40 + v * 6)) : 0;
      double a = Smooth(halfWidth + 0.04, halfWidth - 0.06, std::fabs(u)) * Smooth(1.0, 0.72, v + fray);
      a *= 0.55 + 0.45 * std::exp(-std::pow((v - 0.3) / 0.25, 2));
      // Two dark eyes.
      if (std::hypot(std::fabs(u) - 0.09, v - 0.3) < 0.045) a *= 0.25;
      p.Set(x, y, Hex(0xffffff), Clamp01(a));
    }
  return p;
}

Picture BirdStrip() {
  const int fw = 64, h = 32;
  Picture p(2 * fw, h, 4);
  for (int frame = 0; frame < 2; ++frame)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < fw; ++x) {
        const double u = (x + 0.5) / fw - 0.5, v = (y + 0.5) / h - 0.5;
        // Wings: a bent line up (frame 0) or down (frame 1) from the body, thinning outwards.
        const double lift = frame == 0 ? -0.35 : 0.3;
        const double wing = v - lift * std::pow(std::fabs(u) * 2, 1.3) * (std::fabs(u) < 0.25 ? 0.6 : 1.0);
        const double thick = 0.07 * (1 - std::fabs(u) * 1.6);
        const double body = std::hypot(u / 0.12, v / 0.09);
        const double a = std::max(Smooth(thick + 0.03, thick, std::fabs(wing)) * (std::fabs(u) < 0.48 ? 1 : 0),
                                  Smooth(1.0, 0.8, body));
        p.Set(frame * fw + x, y, Hex(0x1c1c24), a);
      }
  return p;
}

Picture Fog() {
  const int w = 256, h = 128;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
      const double r = std::hypot(u * 2, v * 2);
      const double cloud = Fbm(x / 40.0, y / 24.0, 61, 5);
      p.Set(x, y, Hex(0xffffff), Clamp01(Smooth(1.0, 0.3, r) * (0.35 + 0.9 * cloud) * 0.7));
    }
  return p;
}

Picture Lightning() {
  const int w = 64, h = 256;
  Picture p(w, h, 4);
  // The bolt's x at each row: a random walk from the top, and a fork from a third of the way.
  std::vector<double> main(h), fork(h);
  double x = w / 2.0, f = 0;
  for (int y = 0; y < h; ++y) {
    x += (Hash01(uint32_t(y / 9), 1, 67) - 0.5) * 3.2;
    x = std::min(std::max(x, 12.0), w - 12.0);
    main[y] = x;
    if (y == h / 3) f = x;
    if (y > h / 3) f += 0.5 + (Hash01(uint32_t(y / 7), 2, 71) - 0.5) * 2.5;
    fork[y] = f;
  }
  for (int y = 0; y < h; ++y)
    for (int xi = 0; xi < w; ++xi) {
      const double d = std::fabs(xi + 0.5 - main[y]);
      double a = std::exp(-d * d / 1.5) + 0.35 * std::exp(-d / 6);
      if (y > h / 3 && y < 0.8 * h) {
        const double df = std::fabs(xi + 0.5 - fork[y]);
        a = std::max(a, (std::exp(-df * df / 0.8) + 0.2 * std::exp(-df / 5)) * Smooth(0.8 * h, 0.55 * h, y));
      }
      a *= Smooth(0.0, 12.0, y) * Smooth(h, h - 20.0, y);
      p.Set(xi, y, Mix(Hex(0xc8d8ff), Hex(0xffffff), Clamp01(a)), Clamp01(a));
    }
  return p;
}

Picture Grass() {
  const int w = 16, h = 64;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h;  // v 1 at the foot
      const double half = 0.42 * std::pow(v, 0.8);
      const double a = Smooth(half + 0.08, half - 0.02, std::fabs(u - 0.12 * (1 - v) * (1 - v)));
      p.Set(x, y, Mix(Hex(0x4f7a3a), Hex(0x1b3019), v), a);
    }
  return p;
}

Picture Boat() {
  const int w = 128, h = 64;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h;
      // Hull: from the gunwale at v 0.55 down to a keel curve; a bench and an oar above it.
      const double keel = 0.92 - 0.9 * u * u;
      const bool hull = v > 0.55 - 0.25 * std::pow(std::fabs(u) * 2, 4) && v < keel && std::fabs(u) < 0.48;
      const bool oar = std::fabs((v - 0.62) - (u + 0.05) * 0.55) < 0.02 && u > -0.3 && u < 0.45;
      const bool rower = std::hypot(u + 0.02, (v - 0.36) * 1.3) < 0.07 || (std::fabs(u + 0.02) < 0.06 && v > 0.38 && v < 0.56);
      Rgb c = Hex(0x0c0f16);
      if (hull && v < 0.6) c = Hex(0x5a6a80);  // moonlit gunwale
      p.Set(x, y, c, (hull || oar || rower) ? 1.0 : 0.0);
    }
  return p;
}

Picture Flower() {
  const int w = 32, h = 64;
  Picture p(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h;
      const double dx = u, dy = (v - 0.2) * 2;
      const double r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
      const double petals = 0.3 + 0.12 * std::cos(5 * angle);
      Rgb c = Hex(0x2f5a2a);
      double a = Smooth(0.05, 0.025, std::fabs(u)) * Smooth(0.25, 0.3, v);  // stem
      const double leaf = std::hypot((u - 0.12) / 0.14, (v - 0.65) / 0.05);
      if (leaf < 1) a = 1;
      if (r < petals) {
        c = r < 0.1 ? Hex(0xf2c230) : Mix(Hex(0xe8a0c8), Hex(0xc04a88), r / petals);
        a = Smooth(petals, petals - 0.03, r);
      }
      p.Set(x, y, c, Clamp01(a));
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: painter NAME OUT.tga|OUT.pam\n");
    return 2;
  }
  const std::string name = argv[1];
  const std::vector<std::pair<std::string, std::function<Picture()>>> pictures = {
      {"lake-ripples", LakeRipples},
      {"flames", Flames},
      {"flame-noise", FlameNoise},
      {"moonlit-lake", MoonlitLake},
      {"sunset-sea", SunsetSea},
      {"aurora-forest", AuroraForest},
      {"firefly-glade", FireflyGlade},
      {"ember-night", EmberNight},
      {"winter-village", WinterVillage},
      {"ball-highlight-a", BallHighlightA},
      {"ball-highlight-b", BallHighlightB},
      {"ball-stand", BallStand},
      {"sparkle", Sparkle},
      {"firefly", Firefly},
      {"night-city", NightCity},
      {"glyph-strip", GlyphStrip},
      {"leaf", Leaf},
      {"ray", Ray},
      {"raindrop", Raindrop},
      {"snowflake", Snowflake},
      {"fish", Fish},
      {"ghost", Ghost},
      {"bird", BirdStrip},
      {"fog", Fog},
      {"lightning", Lightning},
      {"grass", Grass},
      {"boat", Boat},
      {"flower", Flower},
  };
  const std::string out = argv[2];
  const bool tga = out.size() > 4 && out.compare(out.size() - 4, 4, ".tga") == 0;
  for (const auto& [n, paint] : pictures)
    if (n == name) return (tga ? WriteTga(paint(), argv[2]) : WritePam(paint(), argv[2])) ? 0 : 1;
  std::fprintf(stderr, "painter: unknown picture %s\n", name.c_str());
  return 2;
}
