/*
 * Gives tests a real Direct3D 9 device on a hidden window and turns what it draws into pixels that
 * can be compared or saved. DeviceTest creates the device in SetUp and releases it in TearDown,
 * and in between the device is published through the global CurrentDevice. ReadBackBuffer copies a
 * frame into a Pixels value, which stays usable after the device is gone. PixelNear checks one
 * pixel of it and, when the colour is wrong, saves the frame under a name built from the running
 * test.
 */
#include "support/DeviceFixture.h"

#include <cstdio>

#include "render/Device.h"
#include "support/PngWriter.h"

namespace lvtest {

namespace {
const wchar_t kWindowClass[] = L"LumenvaleTestDeviceWindow";

// A class name can be registered only once in a process, so the static flag makes later calls do
// nothing. The flag has no lock, so devices are to be created from one thread.
void RegisterTestWindowClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
  done = true;
}

// The text takes 10 characters and a terminator, which fits the buffer. D3DERR_INVALIDCALL, for
// example, becomes 0x8876086c.
std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lx", static_cast<unsigned long>(hr));
  return buf;
}
}  // namespace

TestDevice::~TestDevice() { Release(); }

bool TestDevice::Create(unsigned width, unsigned height, std::string* why) {
  // Lets Create be called again on the same object: the old device and window go first.
  Release();
  // Every failure path ends here, so a half-built device is cleaned up and the object is left
  // empty. The reason is optional, and why may be null.
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    Release();
    return false;
  };
  RegisterTestWindowClass();
  // The style has no WS_VISIBLE, so the window stays hidden. A windowed device can render to its
  // back buffer all the same.
  hwnd_ = CreateWindowExW(0, kWindowClass, L"test device", WS_POPUP, 0, 0, int(width), int(height), nullptr,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) return fail("CreateWindowExW failed");
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d_) return fail("Direct3DCreate9 failed");
  // A reference to the member, not a local copy, so Reset can later use the same parameters.
  D3DPRESENT_PARAMETERS& pp = params_;
  pp = {};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = hwnd_;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  // Present does not wait for the screen's refresh, which keeps the tests quick.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // D3DCREATE_FPU_PRESERVE keeps the calling thread's floating-point precision. Without it,
  // Direct3D 9 may switch the thread to single precision and change the results of double
  // arithmetic in the tests.
  HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd_,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp, &device_);
  if (FAILED(hr) || !device_) return fail("CreateDevice failed: " + Hex(hr));
  width_ = width;
  height_ = height;
  CurrentDevice = device_;
  return true;
}

HRESULT TestDevice::Reset() {
  if (!device_) return D3DERR_INVALIDCALL;
  // Direct3D may write into the structure it is given, so Reset gets a copy and the stored
  // parameters stay as they were.
  D3DPRESENT_PARAMETERS pp = params_;
  return device_->Reset(&pp);
}

// Goes in reverse order of creation and clears each pointer, so a second call, such as the
// destructor's after TearDown, does nothing.
void TestDevice::Release() {
  if (device_) {
    // The global is cleared only if it still names this device; another TestDevice may have
    // published its own since.
    if (CurrentDevice == device_) CurrentDevice = nullptr;
    device_->Release();
    device_ = nullptr;
  }
  if (d3d_) {
    d3d_->Release();
    d3d_ = nullptr;
  }
  if (hwnd_) {
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

Pixels ReadBackBuffer(IDirect3DDevice9* device) {
  Pixels out;
  if (!device) return out;
  IDirect3DSurface9* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return out;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  IDirect3DSurface9* sys = nullptr;
  // GetRenderTargetData needs a system-memory surface of the same size and format as its source.
  // The copy is needed because the back buffer was not created as lockable.
  if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &sys,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(back, sys))) {
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      out.width = desc.Width;
      out.height = desc.Height;
      out.argb.resize(size_t(desc.Width) * desc.Height);
      for (unsigned y = 0; y < desc.Height; ++y) {
        // Pitch is in bytes and can exceed width * 4, so each row's start is found by byte offset
        // before the cast to pixels.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
        for (unsigned x = 0; x < desc.Width; ++x) out.argb[size_t(y) * desc.Width + x] = row[x];
      }
      sys->UnlockRect();
    }
  }
  if (sys) sys->Release();
  // A back buffer reference left open here would make a later Reset of the device fail.
  back->Release();
  return out;
}

bool Pixels::SavePng(const std::wstring& path) const { return WriteRgbPng(path, width, height, argb); }

// The rectangle is clipped to the frame, and only pixels really visited are counted in n. If none
// are left, the means are 0 and no division takes place.
void Pixels::MeanRgb(unsigned x0, unsigned y0, unsigned x1, unsigned y1, float rgb[3]) const {
  double s[3] = {0, 0, 0};
  size_t n = 0;
  for (unsigned y = y0; y < y1 && y < height; ++y)
    for (unsigned x = x0; x < x1 && x < width; ++x) {
      uint32_t c = At(x, y);
      s[0] += (c >> 16) & 0xff;
      s[1] += (c >> 8) & 0xff;
      s[2] += c & 0xff;
      ++n;
    }
  for (int i = 0; i < 3; ++i) rgb[i] = n ? float(s[i] / double(n)) : 0.0f;
}

bool RgbNear(uint32_t a, uint32_t b, int tol) {
  // The shifts 0, 8 and 16 pick blue, green and red, so the alpha byte at 24 is never compared.
  // With a tolerance of 2, 0x40 and 0x42 match but 0x40 and 0x43 do not.
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d < -tol || d > tol) return false;
  }
  return true;
}

std::wstring ExecutableFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  // When the call fails, n is 0 and the path is empty. No slash is then found, and the function
  // returns an empty string.
  std::wstring p(buf, n);
  size_t slash = p.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

std::wstring TestFilePath(const std::wstring& name) { return ExecutableFolder() + name; }

std::string Narrow(const std::wstring& s) {
  if (s.empty()) return std::string();
  // The first call only asks for the number of bytes and the second one fills them in. The length
  // is passed explicitly, so no terminator is counted. Empty text returns earlier because a length
  // of 0 is an error for this function.
  int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.c_str(), int(s.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring FailurePicturePath(const std::string& tag) {
  std::wstring folder = ExecutableFolder() + L"failures\\";
  // The result is ignored because the call also fails when the folder already exists.
  CreateDirectoryW(folder.c_str(), nullptr);
  std::string name = "frame";
  if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name = std::string(info->test_suite_name()) + "." + info->name();
  if (!tag.empty()) name += "-" + tag;
  // Parameterized test names contain slashes, which would otherwise be read as folders. These
  // characters are not allowed in Windows file names.
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      c = '_';
  // Widens byte by byte, which is correct for ASCII names only.
  std::wstring wname(name.begin(), name.end());
  return folder + wname + L".png";
}

std::string SaveFrameForFailure(const Pixels& frame, const std::string& tag) {
  std::wstring path = FailurePicturePath(tag);
  if (!frame.SavePng(path)) return "(frame could not be saved)";
  return "frame saved as " + Narrow(path);
}

::testing::AssertionResult PixelNear(const Pixels& frame, unsigned x, unsigned y, uint32_t expected, int tol) {
  // The frame and the bounds are checked first because At indexes the vector without a check of
  // its own.
  if (frame.empty()) return ::testing::AssertionFailure() << "no frame was read back";
  if (x >= frame.width || y >= frame.height)
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") outside the " << frame.width << "x"
                                         << frame.height << " frame";
  uint32_t got = frame.At(x, y);
  if (RgbNear(got, expected, tol)) return ::testing::AssertionSuccess();
  char buf[128];
  std::snprintf(buf, sizeof buf, "pixel (%u,%u) is %06x, expected %06x within %d; ", x, y, got & 0xffffff,
                expected & 0xffffff, tol);
  char tag[32];
  // The position becomes part of the file name, so failures at different pixels in one test do not
  // overwrite each other: pixel (12, 34) gives the tag 12_34.
  std::snprintf(tag, sizeof tag, "%u_%u", x, y);
  return ::testing::AssertionFailure() << buf << SaveFrameForFailure(frame, tag);
}

void DeviceTest::SetUp() {
  std::string why;
  // A fatal failure here skips the test body, so tests can use dev() without checking it for null.
  ASSERT_TRUE(device_.Create(width_, height_, &why)) << why;
}

void DeviceTest::TearDown() { device_.Release(); }

}  // namespace lvtest
