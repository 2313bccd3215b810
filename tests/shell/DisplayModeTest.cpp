/*
 * Checks how display modes, devices and formats are chosen, using hand-filled records instead of a
 * Direct3D device. BuildAdapterModeList filters and sorts the reported modes, ChooseInitialMode
 * picks an index among a device's modes, and FindLowerDisplayMode moves that choice to a smaller
 * mode for a retry. The results are positions in a list, so many expectations depend on the sort
 * order. The last tests cover the device choice, the trial orders for depth formats and device
 * behaviours, and the comparison of adapter GUIDs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "shell/DeviceEnumeration.h"

namespace {

D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f = D3DFMT_X8R8G8B8, UINT refresh = 60) {
  D3DDISPLAYMODE m;
  m.Width = w;
  m.Height = h;
  m.RefreshRate = refresh;
  m.Format = f;
  return m;
}

// D3DDISPLAYMODE has no equality operator, so the modes are reduced to pairs that EXPECT_EQ can
// compare and print.
std::vector<std::pair<UINT, UINT>> Sizes(const D3DDISPLAYMODE* modes, UINT count) {
  std::vector<std::pair<UINT, UINT>> sizes;
  for (UINT i = 0; i < count; ++i) sizes.push_back({modes[i].Width, modes[i].Height});
  return sizes;
}

// The modes Wine's virtual desktop offers at 1280 x 1024, in its order.
std::vector<D3DDISPLAYMODE> VirtualDesktopModes() {
  std::vector<D3DDISPLAYMODE> m;
  const UINT sizes[][2] = {{320, 200},  {320, 240},  {400, 300},  {512, 384},  {640, 400},
                           {640, 480},  {768, 576},  {800, 600},  {1024, 768}, {1152, 864},
                           {1280, 720}, {1280, 800}, {1280, 960}, {1280, 1024}};
  for (auto& s : sizes) m.push_back(Mode(s[0], s[1]));
  return m;
}

TEST(DisplayModes, ListDropsSmallAndRefreshOnlyDuplicates) {
  std::vector<D3DDISPLAYMODE> reported = VirtualDesktopModes();
  // These two repeat sizes already reported at 60 Hz and must add no entry.
  reported.push_back(Mode(1024, 768, D3DFMT_X8R8G8B8, 75));
  reported.push_back(Mode(800, 600, D3DFMT_X8R8G8B8, 85));
  // One row fails by width alone and the next by height alone. As 640 x 400 is kept, both lower
  // limits are inclusive.
  reported.push_back(Mode(639, 480));
  reported.push_back(Mode(1920, 399));
  D3DDISPLAYMODE list[kMaxAdapterModes];
  const UINT count = BuildAdapterModeList(reported.data(), static_cast<UINT>(reported.size()), list);
  const std::vector<std::pair<UINT, UINT>> expected = {{640, 400},  {640, 480},  {768, 576},  {800, 600},
                                                        {1024, 768}, {1152, 864}, {1280, 720}, {1280, 800},
                                                        {1280, 960}, {1280, 1024}};
  EXPECT_EQ(expected, Sizes(list, count));
  // Rates of 60, 75 and 85 went in, but the list carries 0, which Direct3D takes as the adapter's
  // default rate.
  for (UINT i = 0; i < count; ++i) EXPECT_EQ(0u, list[i].RefreshRate);
}

TEST(DisplayModes, SortedByWidthHeightThenFormatDescending) {
  const std::vector<D3DDISPLAYMODE> reported = {
      Mode(1024, 768, D3DFMT_A8R8G8B8), Mode(800, 600), Mode(1024, 768, D3DFMT_R5G6B5),
      Mode(1024, 600), Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(640, 480)};
  D3DDISPLAYMODE list[kMaxAdapterModes];
  const UINT count = BuildAdapterModeList(reported.data(), static_cast<UINT>(reported.size()), list);
  ASSERT_EQ(6u, count);
  EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{640, 480}, {800, 600}, {1024, 600}, {1024, 768}, {1024, 768},
                                                {1024, 768}}),
            Sizes(list, count));
  // The format values are 23 for R5G6B5, 22 for X8R8G8B8 and 21 for A8R8G8B8, so descending order
  // puts the 16-bit one first whatever the reported order.
  EXPECT_EQ(D3DFMT_R5G6B5, list[3].Format);
  EXPECT_EQ(D3DFMT_X8R8G8B8, list[4].Format);
  EXPECT_EQ(D3DFMT_A8R8G8B8, list[5].Format);
}

TEST(DisplayModes, CompareIsATotalOrderOnSizeAndFormat) {
  const D3DDISPLAYMODE a = Mode(800, 600), b = Mode(800, 600, D3DFMT_A8R8G8B8), c = Mode(800, 601);
  EXPECT_EQ(0, CompareDisplayModes(&a, &a));
  EXPECT_LT(CompareDisplayModes(&a, &b), 0);  // 22 before 21
  EXPECT_GT(CompareDisplayModes(&b, &a), 0);
  EXPECT_LT(CompareDisplayModes(&a, &c), 0);
  // Width decides before height: 801 x 100 sorts after 800 x 601 although it is far lower.
  const D3DDISPLAYMODE wide = Mode(801, 100);
  EXPECT_LT(CompareDisplayModes(&c, &wide), 0);
  // The format compares as a signed number.
  const D3DDISPLAYMODE odd = Mode(800, 600, static_cast<D3DFORMAT>(0x80000000u));
  // As a signed number 0x80000000 is negative, so in descending order it follows 22; an unsigned
  // comparison would put it first.
  EXPECT_LT(CompareDisplayModes(&a, &odd), 0);
}

TEST(DisplayModes, ListHoldsAtMostOneHundred) {
  std::vector<D3DDISPLAYMODE> reported;
  // Widths run from 2000 down to 1871. The limit applies before sorting; sorting first and cutting
  // afterwards would leave 1871 to 1970 instead.
  for (UINT i = 0; i < 130; ++i) reported.push_back(Mode(2000 - i, 1000));
  D3DDISPLAYMODE list[kMaxAdapterModes];
  const UINT count = BuildAdapterModeList(reported.data(), static_cast<UINT>(reported.size()), list);
  ASSERT_EQ(100u, count);
  // The first hundred reported, sorted: 1901 .. 2000.
  EXPECT_EQ(1901u, list[0].Width);
  EXPECT_EQ(2000u, list[99].Width);
}

// A device record with the given modes (in list order).
DeviceInfo Device(D3DDEVTYPE type, const std::vector<D3DDISPLAYMODE>& modes) {
  DeviceInfo d = {};
  d.deviceType = type;
  for (const D3DDISPLAYMODE& m : modes) {
    // The zeroed record starts with modeCount 0, so a mode's index equals its position in the
    // argument. The indices expected below rely on this. The array bound is not checked here.
    DeviceMode& e = d.modes[d.modeCount++];
    e.width = m.Width;
    e.height = m.Height;
    e.format = m.Format;
  }
  return d;
}

// The saved width, height and format stay zero, which matches none of the modes used here, so the
// saved choice plays no part until a test fills it in.
AdapterInfo Adapter(UINT desktopWidth, UINT desktopHeight) {
  AdapterInfo a = {};
  a.desktopMode = Mode(desktopWidth, desktopHeight);
  return a;
}

// In the result index 0 is 640 x 400 and index 9 is 1280 x 1024, which later tests use as plain
// numbers.
std::vector<D3DDISPLAYMODE> SortedVirtualDesktopModes() {
  std::vector<D3DDISPLAYMODE> reported = VirtualDesktopModes();
  D3DDISPLAYMODE list[kMaxAdapterModes];
  const UINT count = BuildAdapterModeList(reported.data(), static_cast<UINT>(reported.size()), list);
  return std::vector<D3DDISPLAYMODE>(list, list + count);
}

TEST(DisplayModes, HardwarePicksTheDesktopSize) {
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, SortedVirtualDesktopModes());
  const LONG chosen = ChooseInitialMode(Adapter(1280, 1024), d);
  EXPECT_EQ(1280u, d.modes[chosen].width);
  EXPECT_EQ(1024u, d.modes[chosen].height);
}

TEST(DisplayModes, HardwarePrefersA32BitFormatOfTheDesktopSize) {
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, {Mode(800, 600), Mode(1024, 768, D3DFMT_R5G6B5),
                                               Mode(1024, 768, D3DFMT_X1R5G5B5), Mode(1024, 768, D3DFMT_A8R8G8B8)});
  // Entries 1 and 2 have the desktop size too but are 16-bit, so the search must go on past the
  // first match.
  EXPECT_EQ(3, ChooseInitialMode(Adapter(1024, 768), d));
  // Without a 32-bit one, the first of the desktop size.
  const DeviceInfo d16 = Device(D3DDEVTYPE_HAL, {Mode(800, 600), Mode(1024, 768, D3DFMT_R5G6B5),
                                                 Mode(1024, 768, D3DFMT_X1R5G5B5)});
  EXPECT_EQ(1, ChooseInitialMode(Adapter(1024, 768), d16));
}

TEST(DisplayModes, HardwareWithoutDesktopSizeTakesTheSmallest) {
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, SortedVirtualDesktopModes());
  // 1920 x 1080 is not in the list, so index 0 is taken. It is the smallest mode only because the
  // list is sorted.
  EXPECT_EQ(0, ChooseInitialMode(Adapter(1920, 1080), d));
}

TEST(DisplayModes, SoftwarePicksTheWidestOfLeastHeightButNot400) {
  const DeviceInfo d = Device(D3DDEVTYPE_SW, SortedVirtualDesktopModes());
  const LONG chosen = ChooseInitialMode(Adapter(1280, 1024), d);
  EXPECT_EQ(640u, d.modes[chosen].width);
  EXPECT_EQ(480u, d.modes[chosen].height);
  const DeviceInfo wide = Device(D3DDEVTYPE_SW, {Mode(640, 400), Mode(640, 480), Mode(720, 480), Mode(800, 600)});
  // Height 400 is passed over, which makes 480 the least height; of 640 and 720 at that height the
  // wider wins, at index 2.
  EXPECT_EQ(2, ChooseInitialMode(Adapter(800, 600), wide));
  // Only height 400 offered: nothing qualifies, the first mode stays.
  const DeviceInfo only400 = Device(D3DDEVTYPE_SW, {Mode(640, 400), Mode(720, 400)});
  EXPECT_EQ(0, ChooseInitialMode(Adapter(800, 600), only400));
}

TEST(DisplayModes, SavedModeWinsWhenOffered) {
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, SortedVirtualDesktopModes());
  AdapterInfo a = Adapter(1280, 1024);
  a.savedWidth = 800;
  a.savedHeight = 600;
  a.savedFormat = D3DFMT_X8R8G8B8;
  LONG chosen = ChooseInitialMode(a, d);
  EXPECT_EQ(800u, d.modes[chosen].width);
  // A stored mode no longer offered (or in another format) falls back to the rule.
  a.savedFormat = D3DFMT_R5G6B5;
  // Size and format must both match: 800 x 600 is in the list, but only as X8R8G8B8, so the
  // desktop size is chosen again.
  chosen = ChooseInitialMode(a, d);
  EXPECT_EQ(1280u, d.modes[chosen].width);
  EXPECT_EQ(1024u, d.modes[chosen].height);
  a.savedWidth = 1920;
  a.savedHeight = 1200;
  // The format is put back so that only the missing size can cause the fallback.
  a.savedFormat = D3DFMT_X8R8G8B8;
  chosen = ChooseInitialMode(a, d);
  EXPECT_EQ(1024u, d.modes[chosen].height);
}

// Lists the sizes tried from the start mode until no lower one is found. The record is taken by
// value, so moving chosenMode leaves the caller's record alone. The loop ends because each
// successful step must reach a strictly smaller area.
std::vector<std::pair<UINT, UINT>> RetryOrder(DeviceInfo d, LONG start) {
  std::vector<std::pair<UINT, UINT>> order;
  d.chosenMode = start;
  order.push_back({d.modes[start].width, d.modes[start].height});
  while (FindLowerDisplayMode(d)) order.push_back({d.modes[d.chosenMode].width, d.modes[d.chosenMode].height});
  return order;
}

TEST(DisplayModes, RetriesGoToTheNextSmallerArea) {
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, {Mode(800, 600), Mode(1600, 1200), Mode(1920, 1080), Mode(1920, 1200)});
  // The areas fall from 2304000 to 2073600, 1920000 and 480000 pixels.
  EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{1920, 1200}, {1920, 1080}, {1600, 1200}, {800, 600}}),
            RetryOrder(d, 3));
}

TEST(DisplayModes, VirtualDesktopRetryOrder) {
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, SortedVirtualDesktopModes());
  // Not simply the list backwards: 1152 x 864 has 995328 pixels and comes before 1280 x 720 with
  // 921600, although the list sorts it lower by width.
  EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{1280, 1024},
                                                {1280, 960},
                                                {1280, 800},
                                                {1152, 864},
                                                {1280, 720},
                                                {1024, 768},
                                                {800, 600},
                                                {768, 576},
                                                {640, 480},
                                                {640, 400}}),
            RetryOrder(d, 9));
}

TEST(DisplayModes, EqualAreasTakeTheFirstAndSkipTheRest) {
  // 1200 x 1200 and 1600 x 900 have the same area: the first in list order is tried,
  // and the other is not below it.
  const DeviceInfo d = Device(D3DDEVTYPE_HAL, {Mode(1024, 768), Mode(1200, 1200), Mode(1600, 900), Mode(1600, 1200)});
  // Both middle modes have 1440000 pixels. Once 1200 x 1200 is chosen, the next must be strictly
  // smaller, so 1600 x 900 is passed over for 1024 x 768.
  EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{1600, 1200}, {1200, 1200}, {1024, 768}}), RetryOrder(d, 3));
}

TEST(DisplayModes, SmallestModeHasNoRetry) {
  DeviceInfo d = Device(D3DDEVTYPE_HAL, {Mode(640, 480), Mode(800, 600)});
  d.chosenMode = 0;
  EXPECT_FALSE(FindLowerDisplayMode(d));
  EXPECT_EQ(0, d.chosenMode);
  // With no mode chosen there is nothing to step down from, and the call must report that as well.
  d.chosenMode = kNoChoice;
  EXPECT_FALSE(FindLowerDisplayMode(d));
}

TEST(DisplayModes, FullscreenDeviceChoice) {
  AdapterInfo a = {};
  a.deviceCount = 2;
  a.devices[0].deviceType = D3DDEVTYPE_HAL;
  a.devices[1].deviceType = D3DDEVTYPE_SW;
  // The result is an index into devices, or -1 if none qualifies. Hardware comes first here; with
  // disableHardware set the software device at index 1 is taken, and a lone hardware device gives
  // -1.
  EXPECT_EQ(0, ChooseFullscreenDevice(a));
  a.disableHardware = true;
  EXPECT_EQ(1, ChooseFullscreenDevice(a));
  a.deviceCount = 1;
  EXPECT_EQ(-1, ChooseFullscreenDevice(a));
  a.devices[0].deviceType = D3DDEVTYPE_SW;
  EXPECT_EQ(0, ChooseFullscreenDevice(a));
  a.deviceCount = 0;
  EXPECT_EQ(-1, ChooseFullscreenDevice(a));
}

struct DepthCase {
  UINT depth, stencil;
  std::vector<D3DFORMAT> order;
};

TEST(DepthFormats, TrialOrder) {
  // Depth and stencil are minimum bit counts, and the formats that satisfy both are tried in a
  // fixed order. For 24 / 5, D24S8 qualifies with 8 stencil bits but D24X4S4 has only 4. For 32 /
  // 1 nothing qualifies, since D32 has no stencil, and the list is empty.
  const DepthCase cases[] = {
      {16, 0, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
      {0, 0, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
      {15, 1, {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}},
      {16, 1, {D3DFMT_D24S8, D3DFMT_D24X4S4}},
      {24, 8, {D3DFMT_D24S8}},
      {24, 5, {D3DFMT_D24S8}},
      {25, 0, {D3DFMT_D32}},
      {32, 1, {}},
  };
  for (const DepthCase& c : cases) {
    // Six entries are needed at most: the 0 / 0 row lists six formats.
    D3DFORMAT out[6];
    const UINT count = DepthFormatTrialOrder(c.depth, c.stencil, out);
    EXPECT_EQ(c.order, std::vector<D3DFORMAT>(out, out + count)) << c.depth << " / " << c.stencil;
  }
}

TEST(Behaviors, TrialOrder) {
  DWORD out[4];
  UINT n = BehaviorTrialOrder(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, out);
  // 0x40 is hardware, 0x80 mixed and 0x20 software vertex processing; 0x50 is hardware plus the
  // pure-device flag 0x10. Pure alone, without hardware transform, therefore adds nothing, as the
  // last case shows.
  EXPECT_EQ((std::vector<DWORD>{0x50, 0x40, 0x80, 0x20}), std::vector<DWORD>(out, out + n));
  n = BehaviorTrialOrder(D3DDEVCAPS_HWTRANSFORMANDLIGHT, out);
  EXPECT_EQ((std::vector<DWORD>{0x40, 0x80, 0x20}), std::vector<DWORD>(out, out + n));
  n = BehaviorTrialOrder(D3DDEVCAPS_PUREDEVICE, out);
  EXPECT_EQ((std::vector<DWORD>{0x20}), std::vector<DWORD>(out, out + n));
}

TEST(AdapterIds, ByteWiseEquality) {
  GUID a = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  GUID b = a;
  EXPECT_TRUE(EqualAdapterIds(a, b));
  // Only the last of the 16 bytes differs, so a comparison that stopped early would still call
  // them equal.
  b.Data4[7] = 9;
  EXPECT_FALSE(EqualAdapterIds(a, b));
}

}  // namespace
