#pragma once
// Test support: a real windowed HAL Direct3D 9 device on a hidden window, published
// as CurrentDevice, and a read-back of its back buffer.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lvtest {

// A hidden window with a windowed HAL device: A8R8G8B8-compatible back buffer of the
// chosen size, D24S8 depth buffer, software vertex processing, FPU preserved.
class TestDevice {
 public:
  TestDevice() = default;
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  // Creates the device and makes it CurrentDevice. False (with a reason) on failure.
  bool Create(unsigned width, unsigned height, std::string* why = nullptr);
  // IDirect3DDevice9::Reset with the parameters of Create; fails while any default-pool
  // resource or held surface is still referenced.
  HRESULT Reset();
  void Release();

  IDirect3DDevice9* device() const { return device_; }
  IDirect3D9* d3d() const { return d3d_; }
  HWND window() const { return hwnd_; }
  unsigned width() const { return width_; }
  unsigned height() const { return height_; }

 private:
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  HWND hwnd_ = nullptr;
  unsigned width_ = 0, height_ = 0;
  D3DPRESENT_PARAMETERS params_ = {};
};

// A frame read back from a render target: 32-bit pixels 0xAARRGGBB, row by row.
struct Pixels {
  unsigned width = 0, height = 0;
  std::vector<uint32_t> argb;

  bool empty() const { return argb.empty(); }
  uint32_t At(unsigned x, unsigned y) const { return argb[size_t(y) * width + x]; }
  // Writes an RGB PNG; false when the file cannot be written.
  bool SavePng(const std::wstring& path) const;
  // Mean of each channel over a rectangle [x0,x1) x [y0,y1), as 0xRRGGBB-ordered floats.
  void MeanRgb(unsigned x0, unsigned y0, unsigned x1, unsigned y1, float rgb[3]) const;
};

// GetRenderTargetData of back buffer 0 into a system-memory surface, then LockRect.
// Empty on failure.
Pixels ReadBackBuffer(IDirect3DDevice9* device);

// Each of R, G and B within tolerance (alpha is ignored).
bool RgbNear(uint32_t actual, uint32_t expected, int tolerance);

// Where failure pictures go: <test executable folder>\failures\<test name>-<tag>.png.
std::wstring FailurePicturePath(const std::string& tag);

// A pixel check; on failure the frame is saved as a PNG and its path is in the message.
::testing::AssertionResult PixelNear(const Pixels& frame, unsigned x, unsigned y, uint32_t expected,
                                     int tolerance);
// Saves the frame beside the failures and returns its path as text, for messages.
std::string SaveFrameForFailure(const Pixels& frame, const std::string& tag);

// A test with a device ready in SetUp (256 x 256 unless the test chooses another size
// before SetUp through the constructor). Skips nothing: a missing device fails.
class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(unsigned width = 256, unsigned height = 256) : width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override;
  IDirect3DDevice9* dev() const { return device_.device(); }
  Pixels Frame() const { return ReadBackBuffer(device_.device()); }

  TestDevice device_;
  unsigned width_, height_;
};

// Folder of the running test executable, with a trailing backslash.
std::wstring ExecutableFolder();
// ExecutableFolder() + name.
std::wstring TestFilePath(const std::wstring& name);
std::string Narrow(const std::wstring& s);

}  // namespace lvtest
