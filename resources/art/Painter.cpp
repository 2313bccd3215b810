// Paints the program's pictures as PAM files; the make-*.sh scripts turn them into TGA
// and JPEG with ImageMagick. Host tool: g++ -O2 -std=c++17 Painter.cpp -o painter
//   painter NAME OUT.pam     NAME one of the pictures listed in main()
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: painter NAME OUT.pam\n");
    return 2;
  }
  const std::string name = argv[1];
  const std::vector<std::pair<std::string, std::function<Picture()>>> pictures = {
      {"lake-ripples", LakeRipples},
      {"flames", Flames},
      {"flame-noise", FlameNoise},
  };
  for (const auto& [n, paint] : pictures)
    if (n == name) return WritePam(paint(), argv[2]) ? 0 : 1;
  std::fprintf(stderr, "painter: unknown picture %s\n", name.c_str());
  return 2;
}
