/*
 * Runs the full-screen shell on two monitors and checks that each one gets its own window, device,
 * scene and error box. Most tests walk the shell through its start-up by hand, in an order the
 * later steps depend on: monitors are enumerated, windows made, Direct3D created, adapters
 * enumerated and render units built. Tests that need both screens overwrite the monitor records
 * before the windows are made. Units share the globals CurrentDevice, CurrentResourceManager and
 * CurrentDocResManager, which SwitchToRenderUnit points at one unit before it draws. The last test
 * starts the saver as a separate process and watches it from outside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/DocResManager.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/LightBase.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "objects/SpriteArray.h"
#include "render/Device.h"
#include "shell/SceneScreensaver.h"
#include "shell/ErrorScreen.h"
#include "shell/ScreensaverShell.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

using lvtest::SaverProcess;
using lvtest::WaitUntil;

// The list parameter carries the address of the caller's vector. Returning TRUE keeps the
// enumeration going; FALSE would end it after the first monitor.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
  return TRUE;
}

// EnumDisplayMonitors makes its callbacks before it returns, so handing out the address of a local
// vector works. The tests pair entry i of this list with monitor record i, so the order of the
// result matters.
std::vector<HMONITOR> SystemMonitors() {
  std::vector<HMONITOR> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

// Counts the frames drawn on each unit.
class CountingShell : public CScreensaverShell {
 public:
  // The clear colour depends on the unit: unit 0 gives 0xFF000040 (blue) and unit 1 shifts 0x40 by
  // 8 bits to give 0xFF004000 (green). Without a device nothing is counted, yet the call still
  // succeeds.
  HRESULT DrawFrame() override {
    if (device) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | (0x40u << (8 * current_)), 1.0f, 0);
      ++frames[current_];
    }
    return S_OK;
  }
  // Remembers which counter the next DrawFrame raises. The index is used on frames unchecked, so
  // it must stay below kMaxRenderUnits.
  void SelectRenderUnit(UINT index) override { current_ = index; }
  int frames[kMaxRenderUnits] = {};

 private:
  UINT current_ = 0;
};

// Destroys the windows that exist, then empties this thread's message queue without dispatching. A
// quit message or other leftover would otherwise reach the next test run in the same process.
void CloseWindows(CScreensaverShell& shell) {
  for (UINT m = 0; m < shell.monitorCount; ++m)
    if (shell.monitors[m].window) DestroyWindow(shell.monitors[m].window);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Xvfb with two screens joined by Xinerama: Wine lists two display devices and two
// adapters, but the second device's current mode reads 0 by 0.
TEST(TwoMonitors, SecondDisplayWithoutModeGetsNoWindow) {
  CountingShell shell;
  shell.mode = kModeFullScreen;
  shell.instance = GetModuleHandleW(nullptr);
  shell.EnumerateMonitors();
  ASSERT_EQ(2u, shell.monitorCount);
  EXPECT_NE(nullptr, shell.monitors[0].monitor);
  EXPECT_EQ(nullptr, shell.monitors[1].monitor);
  // A record without a monitor is passed over and is not a failure, so the call still returns S_OK
  // with one window made.
  ASSERT_EQ(S_OK, shell.CreateSaverWindows());
  EXPECT_NE(nullptr, shell.monitors[0].window);
  EXPECT_EQ(nullptr, shell.monitors[1].window);
  CloseWindows(shell);
}

TEST(TwoMonitors, TwoWindowsTwoUnitsCleanEnd) {
  const std::vector<HMONITOR> system = SystemMonitors();
  // Both entries are indexed below, so the test has to stop here when the system lists another
  // number of monitors.
  ASSERT_EQ(2u, system.size());
  CountingShell shell;
  shell.mode = kModeFullScreen;
  shell.instance = GetModuleHandleW(nullptr);
  shell.depthBuffer = true;
  shell.EnumerateMonitors();
  ASSERT_EQ(2u, shell.monitorCount);
  // Give the second record the monitor Wine lists for it (its mode reads 0 by 0).
  for (UINT i = 0; i < 2; ++i) {
    MONITORINFO info = {};
    // GetMonitorInfoW fails unless cbSize holds the size of the structure before the call.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(system[i], &info));
    shell.monitors[i].monitor = system[i];
    shell.monitors[i].rect = info.rcMonitor;
  }
  // This has to follow the overwriting of the records, because a record whose monitor is null gets
  // no window.
  ASSERT_EQ(S_OK, shell.CreateSaverWindows());
  ASSERT_NE(nullptr, shell.monitors[0].window);
  ASSERT_NE(nullptr, shell.monitors[1].window);
  EXPECT_EQ(shell.firstSaverWindow, shell.monitors[0].window);
  // The first window owns the second, which keeps the second above it and ties the two together as
  // one group.
  EXPECT_EQ(shell.monitors[0].window, GetWindow(shell.monitors[1].window, GW_OWNER));

  shell.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, shell.d3d);
  ASSERT_EQ(S_OK, shell.EnumerateDevices());
  ASSERT_EQ(2u, shell.adapterCount);
  EXPECT_EQ(0, shell.monitors[0].adapterOrdinal);
  EXPECT_EQ(1, shell.monitors[1].adapterOrdinal);

  ASSERT_EQ(S_OK, shell.BuildRenderUnits());
  EXPECT_FALSE(shell.errorPending) << std::hex << shell.errorCode;
  ASSERT_EQ(2u, shell.unitCount);
  EXPECT_NE(shell.units[0].device, shell.units[1].device);
  // Each unit presents to its own monitor's window, but both devices name the first window as
  // focus window. Direct3D 9 wants one common focus window when several full-screen devices run in
  // one process, with a separate device window for each.
  for (UINT u = 0; u < 2; ++u) {
    EXPECT_EQ(u, shell.units[u].adapterOrdinal);
    EXPECT_EQ(static_cast<LONG>(u), shell.units[u].monitorIndex);
    EXPECT_EQ(shell.monitors[u].window, shell.units[u].presentParams.hDeviceWindow);
    D3DDEVICE_CREATION_PARAMETERS created = {};
    ASSERT_EQ(S_OK, shell.units[u].device->GetCreationParameters(&created));
    EXPECT_EQ(shell.firstSaverWindow, created.hFocusWindow);
    EXPECT_EQ(u, created.AdapterOrdinal);
  }
  RECT both;
  // The client rectangle must span both screens. For example, two screens of 1280 by 1024 side by
  // side would give a union from (0, 0) to (2560, 1024).
  UnionRect(&both, &shell.monitors[0].rect, &shell.monitors[1].rect);
  EXPECT_TRUE(EqualRect(&both, &shell.clientRect));

  shell.StartClock();
  // One step draws one frame on every unit, so three steps must leave 3 in both counters, not 6 in
  // one or a split between them.
  for (int i = 0; i < 3; ++i) shell.StepFrame();
  EXPECT_EQ(3, shell.frames[0]);
  EXPECT_EQ(3, shell.frames[1]);
  EXPECT_FALSE(shell.errorPending);

  // Stopping comes before CloseWindows, so the devices are let go while the windows they present
  // to still exist.
  shell.StopSaver();
  EXPECT_EQ(0u, shell.unitCount);
  EXPECT_EQ(nullptr, shell.d3d);
  CloseWindows(shell);
}


TEST(TwoMonitors, EachUnitPlaysTheSceneOnItsOwnDevice) {
  const std::vector<HMONITOR> system = SystemMonitors();
  ASSERT_EQ(2u, system.size());
  CSceneScreensaver app;
  app.mode = kModeFullScreen;
  app.instance = GetModuleHandleW(nullptr);
  app.EnumerateMonitors();
  ASSERT_EQ(2u, app.monitorCount);
  for (UINT i = 0; i < 2; ++i) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(system[i], &info));
    app.monitors[i].monitor = system[i];
    app.monitors[i].rect = info.rcMonitor;
  }
  ASSERT_EQ(S_OK, app.CreateSaverWindows());
  app.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, app.d3d);
  ASSERT_EQ(S_OK, app.EnumerateDevices());
  app.StartClock();
  // The units' effects are checked straight after this call with no frame drawn, so building the
  // units must also load the scene and start its first slide.
  ASSERT_EQ(S_OK, app.BuildRenderUnits());
  ASSERT_FALSE(app.errorPending) << std::hex << app.errorCode;
  ASSERT_EQ(2u, app.unitCount);
  // A Direct3D texture can be used only with the device that made it, so the two runners must not
  // share one resource manager.
  EXPECT_NE(app.Runner(0).Resources(), app.Runner(1).Resources());
  ASSERT_NE(nullptr, app.Runner(0).Effect());
  ASSERT_NE(nullptr, app.Runner(1).Effect());

  // In the first slide's display time (after its fade-in), each unit draws its own
  // runner's frame on its own device.
  ASSERT_FALSE(app.Runner(0).Document().slides.empty());
  const Slide& first = app.Runner(0).Document().slides[0];
  // The time is set by hand, so the result does not depend on how fast the test runs. With whole
  // seconds of 2 for the fade-in and 6 for the display, it is 2 + 0.5 * 6 = 5, the middle of the
  // display.
  app.time = static_cast<float>(static_cast<uint32_t>(first.fadeInSeconds)) +
             0.5f * static_cast<float>(static_cast<uint32_t>(first.displaySeconds));
  for (UINT u = 0; u < 2; ++u) {
    // The switch must come before DrawFrame. The three checks after it show that the device, the
    // runner and the resource manager all moved to unit u together.
    app.SwitchToRenderUnit(u);
    EXPECT_EQ(app.units[u].device, CurrentDevice);
    EXPECT_EQ(&app.Runner(u), app.CurrentRunner());
    EXPECT_EQ(app.Runner(u).Resources(), CurrentResourceManager);
    ASSERT_EQ(S_OK, app.DrawFrame());
    const lvtest::Pixels frame = lvtest::ReadBackBuffer(app.units[u].device);
    // The streamed message is evaluated only when the check fails, so a passing run writes no
    // picture.
    EXPECT_TRUE(lvtest::LooksDrawn(frame)) << "unit " << u << ": " << lvtest::SaveFrameForFailure(frame, "unit" + std::to_string(u));
  }
  EXPECT_FALSE(app.errorPending);
  app.StopSaver();
  EXPECT_EQ(0u, app.unitCount);
  CloseWindows(app);
}

// The application on both screens: each record given the monitor Wine lists for it (the
// second's mode reads 0 by 0), windows made and adapters enumerated.
template <class App>
void PrepareBothScreens(App& app) {
  // An ASSERT in this helper leaves only the helper, not the test that called it. Callers
  // therefore check HasFatalFailure before they go on to StartClock and BuildRenderUnits.
  const std::vector<HMONITOR> system = SystemMonitors();
  ASSERT_EQ(2u, system.size());
  app.mode = kModeFullScreen;
  app.instance = GetModuleHandleW(nullptr);
  app.EnumerateMonitors();
  ASSERT_EQ(2u, app.monitorCount);
  for (UINT i = 0; i < 2; ++i) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(system[i], &info));
    app.monitors[i].monitor = system[i];
    app.monitors[i].rect = info.rcMonitor;
  }
  ASSERT_EQ(S_OK, app.CreateSaverWindows());
  app.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, app.d3d);
  ASSERT_EQ(S_OK, app.EnumerateDevices());
  ASSERT_EQ(2u, app.adapterCount);
}

// Refuses every device made on the second adapter and counts the restores.
class RefusingSecondDevice : public CSceneScreensaver {
 public:
  // Tells the adapters apart by the ordinal the device was created with: 0 is accepted, any other
  // is refused with E_FAIL. Each refused attempt counts, so the total can exceed one when the
  // shell tries again with another mode.
  HRESULT AcceptCreatedDevice(IDirect3DDevice9* created) override {
    D3DDEVICE_CREATION_PARAMETERS p = {};
    created->GetCreationParameters(&p);
    if (p.AdapterOrdinal == 0) return S_OK;
    ++refusals;
    return E_FAIL;
  }
  // Counts before forwarding, so a restore that fails is counted as well.
  HRESULT RestoreDeviceResources() override {
    ++restores;
    return CSceneScreensaver::RestoreDeviceResources();
  }
  int refusals = 0;
  int restores = 0;
};

// The window colour inside the error box the window paints, at the box's centre.
bool PaintsTheErrorBox(CScreensaverShell& shell, const MonitorInfo& record) {
  const int w = record.rect.right - record.rect.left, h = record.rect.bottom - record.rect.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so row y starts at pixel y * w. At 32 bits a
  // pixel the rows have no padding, which that index also relies on.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!bitmap) {
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  shell.PaintErrorMessage(record.window, dc);
  // GDI may hold drawing calls back in a batch. They must be flushed before the bitmap's memory is
  // read directly, or the pixel could still show the old content.
  GdiFlush();
  const RECT box = ErrorBoxRect(record);
  // The sample lies midway across the box and three pixels below its top edge. A box from 400 to
  // 880 with its top at 500 gives (640, 503), which in a bitmap 1280 wide is index 503 * 1280 +
  // 640 = 644480.
  const int x = (box.left + box.right) / 2, y = box.top + 3;
  const COLORREF c = GetSysColor(COLOR_WINDOW);
  // A COLORREF keeps red in its lowest byte, while the bitmap keeps blue there, so the channels
  // are put in the other order. RGB(255, 128, 0) is 0x0080FF as a COLORREF and 0xFF8000 here.
  const uint32_t windowColour = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  const bool inside = x >= 0 && x < w && y >= 0 && y < h && box.right > box.left;
  // The test of inside comes first, so a box that is empty or off the bitmap gives false without
  // any read. The mask drops the unused top byte, which GDI does not keep at a fixed value.
  const bool painted = inside && (static_cast<const uint32_t*>(bits)[y * w + x] & 0xFFFFFF) == windowColour;
  // The bitmap has to be deselected before it is deleted, because GDI does not delete an object
  // still selected into a device context.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return painted;
}

TEST(TwoMonitors, ASecondDeviceRefusedIsTheDeviceErrorOnBothScreens) {
  RefusingSecondDevice app;
  PrepareBothScreens(app);
  if (HasFatalFailure()) return;
  app.StartClock();
  // The call returns S_OK although the second device is refused. The failure is reported through
  // errorPending and errorCode, so a caller that looks only at the result would miss it.
  ASSERT_EQ(S_OK, app.BuildRenderUnits());
  EXPECT_GE(app.refusals, 1);
  EXPECT_TRUE(app.errorPending);
  EXPECT_EQ(kErrDeviceCreation, app.errorCode);
  // The refused unit is gone; the other one was made but never restored.
  ASSERT_EQ(1u, app.unitCount);
  EXPECT_EQ(0u, app.units[0].adapterOrdinal);
  EXPECT_FALSE(app.units[0].restored);
  EXPECT_EQ(0, app.restores);
  // With no unit restored, neither runner may have started an effect, not even the one whose
  // device was accepted.
  EXPECT_EQ(nullptr, app.Runner(0).Effect());
  EXPECT_EQ(nullptr, app.Runner(1).Effect());

  // The error screen lets the devices go and shows its box on both windows.
  AnimateErrorBoxStep(app);
  EXPECT_EQ(0u, app.unitCount);
  EXPECT_NE(0, app.errorText[0]);
  for (UINT m = 0; m < 2; ++m) {
    ASSERT_NE(nullptr, app.monitors[m].window) << m;
    // One step must already give each box a width, since PaintsTheErrorBox answers false for an
    // empty box.
    EXPECT_GT(app.monitors[m].errorBoxWidth, 0.0f) << "monitor " << m;
    EXPECT_TRUE(PaintsTheErrorBox(app, app.monitors[m])) << "monitor " << m;
  }
  app.StopSaver();
  CloseWindows(app);
}

// Unit 1 loads its document after unit 0: a slide change on unit 0 then builds the new
// slide with unit 0's device, cache and texture table.
TEST(TwoMonitors, ASlideChangeOnTheFirstUnitUsesItsOwnDevice) {
  CSceneScreensaver app;
  PrepareBothScreens(app);
  if (HasFatalFailure()) return;
  app.StartClock();
  ASSERT_EQ(S_OK, app.BuildRenderUnits());
  ASSERT_FALSE(app.errorPending) << std::hex << app.errorCode;
  ASSERT_EQ(2u, app.unitCount);
  ScreenRunner& runner = app.Runner(0);
  // At least one slide has to follow the first, or there would be no slide change to look at.
  ASSERT_GE(runner.Document().slides.size(), 2u);
  ZQ_DocResManager* table0 = runner.Document().textureTable.get();
  ResourceManager* cache1 = app.Runner(1).Resources();
  // The sum is a snapshot of unit 1's cache. If a slide change on unit 0 loaded its pictures
  // through the wrong manager, the total would grow and the comparison at the end would fail.
  const size_t cache1Pictures = cache1->ProgramImageCount() + cache1->ModuleImageCount() + cache1->FilePictureCount();

  IDirect3DDevice9* device0 = app.units[0].device;
  // GetDevice adds a reference to the device, which is given back at once. The pointer is only
  // compared afterwards and never used to make a call.
  auto belongsToUnit0 = [device0](IDirect3DTexture9* texture) {
    IDirect3DDevice9* owner = nullptr;
    texture->GetDevice(&owner);
    if (owner) owner->Release();
    return owner == device0;
  };
  // Slide by slide until a plain one, whose background the check can reach.
  app.SwitchToRenderUnit(0);
  // Unit 1 was built last, so the global table must have been moved back to unit 0 before any
  // slide is built.
  EXPECT_EQ(table0, CurrentDocResManager);
  bool plainSeen = false;
  // Slide 0 is already showing, so the count starts at 1. The loop ends at the first plain slide
  // or when the slides run out.
  for (uint32_t next = 1; next < runner.Document().slides.size() && !plainSeen; ++next) {
    const Slide& shown = runner.Document().slides[runner.SlideIndex()];
    const lv::SlideTimes t = lv::MakeSlideTimes(shown.fadeInSeconds, shown.displaySeconds, shown.fadeOutSeconds);
    // Half a second past the end of the shown slide makes the next frame change exactly one slide.
    // A slide that starts at 0 with times of 2, 6 and 2 gives 10.5. SlideStart is read again each
    // round because it moves with the slide.
    app.time = runner.SlideStart() + t.fadeIn + t.display + t.fadeOut + 0.5f;
    ASSERT_EQ(S_OK, app.DrawFrame());
    ASSERT_EQ(next, runner.SlideIndex());
    ASSERT_FALSE(app.errorPending) << std::hex << app.errorCode;
    for (ZQ_ABObj* object : runner.Effect()->Objects()) {
      // Objects of other kinds hold no sprite textures to check and are skipped, as are empty
      // entries in the texture list.
      auto* sprites = dynamic_cast<ZQ_SpriteArrayObj*>(object);
      if (!sprites) continue;
      for (IDirect3DTexture9* texture : sprites->textures) {
        if (texture) {
          EXPECT_TRUE(belongsToUnit0(texture)) << "slide " << next;
        }
      }
    }
    if (auto* plain = dynamic_cast<MutableNone*>(runner.Effect())) {
      plainSeen = true;
      ASSERT_NE(nullptr, plain->Effect()->background.texture);
      EXPECT_TRUE(belongsToUnit0(plain->Effect()->background.texture)) << "slide " << next;
    }
  }
  // Without this check the test could pass with no background ever looked at.
  EXPECT_TRUE(plainSeen) << "no plain slide after the first";
  EXPECT_EQ(cache1Pictures, cache1->ProgramImageCount() + cache1->ModuleImageCount() + cache1->FilePictureCount());
  app.StopSaver();
  CloseWindows(app);
}

TEST(TwoMonitors, SaverCoversOnlyThePrimaryAndEndsCleanly) {
  SaverProcess saver;
  // The argument /s is the standard Windows request to run a screensaver full screen. No monitor
  // record is overwritten in this process, so the display without a mode gets no window and one
  // window is expected.
  ASSERT_TRUE(saver.Start(L"/s"));
  const std::vector<HWND> windows = saver.WaitForTopWindows(L"SceneSaverWndClass", 1, 15000);
  ASSERT_EQ(1u, windows.size());
  ASSERT_TRUE(WaitUntil(lvtest::ScreensaverRunningFlag, 15000));
  Sleep(500);
  // Counted again after a pause, so a second window that appears late is noticed too.
  EXPECT_EQ(1u, saver.TopWindows(L"SceneSaverWndClass").size());
  RECT r;
  GetWindowRect(windows[0], &r);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(1280, r.right);
  EXPECT_EQ(1024, r.bottom);
  // The key is posted, not sent, so the test does not wait inside the saver's window procedure
  // while the saver shuts down.
  PostMessageW(windows[0], WM_KEYDOWN, 'Q', 0);
  // The starting value differs from 0, so an exit code that was never filled in cannot pass for a
  // normal end.
  DWORD code = 1234;
  ASSERT_TRUE(saver.WaitForExit(5000, &code));
  EXPECT_EQ(0u, code);
  EXPECT_TRUE(WaitUntil([] { return !lvtest::ScreensaverRunningFlag(); }, 3000));
}

}  // namespace
