/*
 * Checks how the shell chooses, retries and remembers a display mode on one virtual desktop of
 * 1280 by 1024. The fixture takes a DesktopShell up to the enumerated adapters, and each test then
 * adjusts settings or refusals before it calls BuildRenderUnits, which makes the choice.
 * DesktopShell notes the size of each device it is offered, so the tests can compare the whole
 * series of attempts as well as the final mode. Settings pass through a registry key belonging to
 * the test, which lets a second shell find what the first one stored.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "RegistryTestKey.h"
#include "shell/ScreensaverShell.h"

namespace {

using shelltest::RegistryTestKey;
using Size = std::pair<UINT, UINT>;

// A full-screen shell whose created devices can be refused a number of times; it
// records the back-buffer size of every device it is offered.
class DesktopShell : public CScreensaverShell {
 public:
  // The size is noted before the decision, so attempts also lists the refused devices. If the back
  // buffer cannot be read, the zeroed description is recorded as 0 by 0.
  HRESULT AcceptCreatedDevice(IDirect3DDevice9* created) override {
    IDirect3DSurface9* back = nullptr;
    D3DSURFACE_DESC desc = {};
    if (SUCCEEDED(created->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
      back->GetDesc(&desc);
      // GetBackBuffer adds a reference, and holding it would keep a refused device from being
      // freed before the next attempt.
      back->Release();
    }
    attempts.push_back({desc.Width, desc.Height});
    // With a count of 2, the first two devices fail and the third is accepted, leaving the count
    // at 0.
    if (refusalsLeft > 0) {
      --refusalsLeft;
      return E_FAIL;
    }
    return S_OK;
  }
  int refusalsLeft = 0;
  std::vector<Size> attempts;
};

// Wine's virtual desktop at 1280 x 1024 with its list of display modes.
class VirtualDesktop : public ::testing::Test {
 protected:
  // A fatal failure inside Open during SetUp makes the framework skip the test body, so the tests
  // need no check of their own. TearDown still runs.
  void SetUp() override { Open(shell_); }
  void TearDown() override { Close(shell_); }

  void Open(DesktopShell& shell) {
    shell.mode = kModeFullScreen;
    shell.instance = GetModuleHandleW(nullptr);
    // The shell must use the test's own key, since the tests look for stored modes through key_.
    wcscpy(shell.registryKey, key_.Path().c_str());
    shell.depthBuffer = true;
    shell.EnumerateMonitors();
    ASSERT_GE(shell.monitorCount, 1u);
    ASSERT_EQ(S_OK, shell.CreateSaverWindows());
    shell.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, shell.d3d);
    ASSERT_EQ(S_OK, shell.EnumerateDevices());
    ASSERT_GE(shell.adapterCount, 1u);
  }
  void Close(DesktopShell& shell) {
    // The units are released before the windows, because their devices present to those windows.
    shell.ReleaseRenderUnits();
    for (UINT m = 0; m < shell.monitorCount; ++m)
      if (shell.monitors[m].window) DestroyWindow(shell.monitors[m].window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void ReadSettings(DesktopShell& shell) {
    HKEY key = nullptr;
    // RegCreateKeyExW opens the key or creates it, so this also works when the test has stored
    // nothing yet.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key_.Subkey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    shell.ReadScreenSettings(key);
    RegCloseKey(key);
  }
  static Size UnitSize(const RenderUnit& unit) {
    return {unit.presentParams.BackBufferWidth, unit.presentParams.BackBufferHeight};
  }

  // Declared before the shell, so it is destroyed after it and the key outlasts the shell that
  // refers to it.
  RegistryTestKey key_;
  DesktopShell shell_;
};

// Sorted by width and then by height. The comparison is of whole vectors, so a device that lists
// the same modes in another order fails.
const std::vector<Size> kListedModes = {{640, 400},  {640, 480},  {768, 576},  {800, 600},  {1024, 768},
                                        {1152, 864}, {1280, 720}, {1280, 800}, {1280, 960}, {1280, 1024}};

TEST_F(VirtualDesktop, ModeListOfBothDevices) {
  const AdapterInfo& a = *shell_.adapters[0];
  EXPECT_EQ(0, shell_.monitors[0].adapterOrdinal);
  EXPECT_EQ(0, a.monitorIndex);
  EXPECT_EQ(1280u, a.desktopMode.Width);
  EXPECT_EQ(1024u, a.desktopMode.Height);
  ASSERT_EQ(2u, a.deviceCount);
  EXPECT_TRUE(a.hardwareSeen && a.hardwareUsable && a.softwareSeen && a.softwareUsable);
  EXPECT_EQ(D3DDEVTYPE_HAL, a.devices[0].deviceType);
  EXPECT_EQ(D3DDEVTYPE_SW, a.devices[1].deviceType);
  for (UINT d = 0; d < 2; ++d) {
    const DeviceInfo& dev = a.devices[d];
    EXPECT_TRUE(dev.desktopFormatUsable);
    std::vector<Size> sizes;
    for (UINT m = 0; m < dev.modeCount; ++m) {
      sizes.push_back({dev.modes[m].width, dev.modes[m].height});
      EXPECT_EQ(D3DFMT_X8R8G8B8, dev.modes[m].format);
      EXPECT_EQ(D3DFMT_D16, dev.modes[m].depthFormat);  // the first depth format Wine offers
      // Each mode must carry the first behaviour that BehaviorTrialOrder gives for the device's
      // capabilities, before any device has been created with it.
      DWORD order[4];
      BehaviorTrialOrder(dev.caps.DevCaps, order);
      EXPECT_EQ(order[0], dev.modes[m].behavior);
    }
    EXPECT_EQ(kListedModes, sizes);
  }
}

TEST_F(VirtualDesktop, AutomaticChoiceIsTheDesktopSize) {
  ASSERT_EQ(S_OK, shell_.BuildRenderUnits());
  EXPECT_FALSE(shell_.errorPending);
  ASSERT_EQ(1u, shell_.unitCount);
  const RenderUnit& unit = shell_.units[0];
  EXPECT_EQ(D3DDEVTYPE_HAL, unit.deviceType);
  EXPECT_EQ(Size(1280, 1024), UnitSize(unit));
  EXPECT_EQ(D3DFMT_X8R8G8B8, unit.presentParams.BackBufferFormat);
  EXPECT_FALSE(unit.presentParams.Windowed);
  EXPECT_EQ(shell_.monitors[0].window, unit.presentParams.hDeviceWindow);
  EXPECT_EQ(static_cast<UINT>(D3DPRESENT_INTERVAL_ONE), unit.presentParams.PresentationInterval);
  EXPECT_TRUE(unit.created && unit.restored);
  // A single attempt shows that the desktop size was taken at once and not reached through
  // retries.
  EXPECT_EQ((std::vector<Size>{{1280, 1024}}), shell_.attempts);
  // No retry: nothing stored.
  DWORD width = 0;
  EXPECT_FALSE(key_.GetDword(L"Width", &width, L"Screen 1"));
}

TEST_F(VirtualDesktop, DisableHardwareUsesTheSoftwareDevice) {
  key_.SetDword(L"Disable Hardware", 1, L"Screen 1");
  // The settings must be read before the units are built; writing the registry value alone does
  // not change a shell that is already open.
  ReadSettings(shell_);
  ASSERT_TRUE(shell_.adapters[0]->disableHardware);
  ASSERT_EQ(S_OK, shell_.BuildRenderUnits());
  ASSERT_EQ(1u, shell_.unitCount);
  EXPECT_EQ(D3DDEVTYPE_SW, shell_.units[0].deviceType);
  // The widest mode of least height other than 400.
  EXPECT_EQ(Size(640, 480), UnitSize(shell_.units[0]));
}

TEST_F(VirtualDesktop, DisableHardwareWithoutSoftwareLeavesTheScreenBlack) {
  // The adapter record is edited directly to describe a machine without a software device. With
  // hardware disabled nothing remains to try, which counts as a black screen and not as an error.
  AdapterInfo& a = *shell_.adapters[0];
  a.deviceCount = 1;  // the hardware device only
  a.softwareUsable = false;
  a.disableHardware = true;
  ASSERT_EQ(S_OK, shell_.BuildRenderUnits());
  EXPECT_EQ(0u, shell_.unitCount);
  EXPECT_TRUE(a.leaveBlack);
  EXPECT_FALSE(shell_.errorPending);
  EXPECT_TRUE(shell_.attempts.empty());
}

TEST_F(VirtualDesktop, RefusedDevicesRetrySmallerModesAndStoreTheOneThatWorked) {
  shell_.refusalsLeft = 2;
  ASSERT_EQ(S_OK, shell_.BuildRenderUnits());
  ASSERT_EQ(1u, shell_.unitCount);
  // Two refusals use up 1280 by 1024 and 1280 by 960, so the third attempt, 1280 by 800, is the
  // one kept and stored.
  EXPECT_EQ((std::vector<Size>{{1280, 1024}, {1280, 960}, {1280, 800}}), shell_.attempts);
  EXPECT_EQ(Size(1280, 800), UnitSize(shell_.units[0]));
  const AdapterInfo& a = *shell_.adapters[0];
  EXPECT_EQ(1280u, a.savedWidth);
  EXPECT_EQ(800u, a.savedHeight);
  EXPECT_EQ(static_cast<DWORD>(D3DFMT_X8R8G8B8), a.savedFormat);
  DWORD w = 0, h = 0, f = 0;
  ASSERT_TRUE(key_.GetDword(L"Width", &w, L"Screen 1"));
  ASSERT_TRUE(key_.GetDword(L"Height", &h, L"Screen 1"));
  ASSERT_TRUE(key_.GetDword(L"Format", &f, L"Screen 1"));
  EXPECT_EQ(1280u, w);
  EXPECT_EQ(800u, h);
  EXPECT_EQ(22u, f);
  DWORD type = 0;
  std::string id;
  ASSERT_TRUE(key_.GetRaw(L"Adapter ID", &type, &id, L"Screen 1"));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  ASSERT_EQ(16u, id.size());
  // The stored identifier is the adapter's 16-byte GUID in raw form. It ties the stored mode to
  // this adapter.
  EXPECT_EQ(0, memcmp(id.data(), &a.identifier.DeviceIdentifier, 16));

  // The next start uses the stored mode at once.
  Close(shell_);
  DesktopShell next;
  Open(next);
  ReadSettings(next);
  ASSERT_EQ(S_OK, next.BuildRenderUnits());
  // One attempt instead of three shows that the stored size was read back and tried first.
  EXPECT_EQ((std::vector<Size>{{1280, 800}}), next.attempts);
  Close(next);
}

TEST_F(VirtualDesktop, RefusedInEveryModeEndsWithTheDeviceError) {
  // Far more refusals than the ten listed modes, so no attempt can succeed.
  shell_.refusalsLeft = 1000;
  ASSERT_EQ(S_OK, shell_.BuildRenderUnits());
  EXPECT_EQ(0u, shell_.unitCount);
  EXPECT_TRUE(shell_.errorPending);
  EXPECT_EQ(kErrDeviceCreation, shell_.errorCode);
  // The modes are tried by falling pixel count, not by width. That is why 1152 by 864 (995,328
  // pixels) comes before 1280 by 720 (921,600).
  std::vector<Size> expected = {{1280, 1024}, {1280, 960}, {1280, 800}, {1152, 864}, {1280, 720},
                                {1024, 768},  {800, 600},  {768, 576},  {640, 480},  {640, 400}};
  EXPECT_EQ(expected, shell_.attempts);
  DWORD width = 0;
  // Only a mode that worked is stored, so a complete failure leaves no width behind.
  EXPECT_FALSE(key_.GetDword(L"Width", &width, L"Screen 1"));
}

TEST_F(VirtualDesktop, StoredModeOfAForeignAdapterIsNotUsed) {
  // The stored 800 by 600 is a mode this adapter lists, so the differing identifier is the only
  // reason to pass it over for the desktop size.
  const GUID foreign = {0xabcdef01, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  key_.SetRaw(L"Adapter ID", REG_BINARY, &foreign, sizeof(foreign), L"Screen 1");
  key_.SetDword(L"Width", 800, L"Screen 1");
  key_.SetDword(L"Height", 600, L"Screen 1");
  key_.SetDword(L"Format", 22, L"Screen 1");
  ReadSettings(shell_);
  ASSERT_EQ(S_OK, shell_.BuildRenderUnits());
  EXPECT_EQ((std::vector<Size>{{1280, 1024}}), shell_.attempts);
}

}  // namespace
