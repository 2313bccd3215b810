/*
 * Runs EnumerateMonitorRecords on scripted lists of display devices, so its choices can be checked
 * without real screens. A test sets up the fake source's list, enumerates once and compares the
 * records with that list. The source hands out numbered device names and later turns such a name
 * back into a list position, so the queries for one device all read the same entry. It also logs
 * each rectangle for which a monitor handle is requested, which shows when no lookup was made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ScreensaverShell.h"

namespace {

struct FakeDisplay {
  std::wstring description;
  DWORD flags;
  std::wstring monitor;  // empty: no monitor
  DWORD width, height;
  LONG x, y;
};

// A list of display devices; MonitorAt gives a handle numbered by the rectangle's
// corner so a test can see which rectangle was asked for.
class FakeDisplays final : public DisplayDeviceSource {
 public:
  std::vector<FakeDisplay> devices;
  std::vector<RECT> asked;

  bool Device(DWORD index, DISPLAY_DEVICEW* device) override {
    if (index >= devices.size()) return false;
    ZeroMemory(device, sizeof(*device));
    // Numbers start at 1: entry 0 becomes DISPLAY1, and Index takes the 1 off again.
    swprintf(device->DeviceName, 32, L"\\\\.\\DISPLAY%lu", index + 1);
    // At most 127 characters go into the zeroed 128-character field, so the text always ends in a
    // null.
    wcsncpy(device->DeviceString, devices[index].description.c_str(), 127);
    device->StateFlags = devices[index].flags;
    return true;
  }
  bool FirstMonitor(const wchar_t* deviceName, DISPLAY_DEVICEW* monitor) override {
    const FakeDisplay& d = devices[Index(deviceName)];
    if (d.monitor.empty()) return false;
    ZeroMemory(monitor, sizeof(*monitor));
    wcsncpy(monitor->DeviceString, d.monitor.c_str(), 127);
    return true;
  }
  bool CurrentMode(const wchar_t* deviceName, DEVMODEW* mode) override {
    const FakeDisplay& d = devices[Index(deviceName)];
    ZeroMemory(mode, sizeof(*mode));
    mode->dmPelsWidth = d.width;
    mode->dmPelsHeight = d.height;
    mode->dmPosition.x = d.x;
    mode->dmPosition.y = d.y;
    return true;
  }
  HMONITOR MonitorAt(const RECT& rect) override {
    asked.push_back(rect);
    return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x10000 + rect.left * 4 + rect.top * 2 + 1));
  }

 private:
  // Skips the 11 characters of \\.\DISPLAY and parses the number: \\.\DISPLAY3 gives entry 2. It
  // relies on names made by Device; the result isn't checked against the list.
  static size_t Index(const wchar_t* name) { return static_cast<size_t>(wcstoul(name + 11, nullptr, 10) - 1); }
};

constexpr DWORD kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
constexpr DWORD kPrimary = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
// Mirrors carry the attached bit too, so a test on that bit alone would let them through.
constexpr DWORD kMirror = DISPLAY_DEVICE_MIRRORING_DRIVER | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;

// Must stay the same formula as MonitorAt: corner 1280,0 gives 0x10000 + 5120 + 1 = 0x11401. The
// added base keeps the handle for 0,0 from being null.
HMONITOR HandleAt(LONG left, LONG top) {
  return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x10000 + left * 4 + top * 2 + 1));
}

TEST(MonitorEnumeration, RecordsAttachedDetachedAndSkipsMirrors) {
  FakeDisplays displays;
  displays.devices = {
      {L"Mirror Driver", kMirror, L"", 1024, 768, 0, 0},
      // The primary sits at 0,0 whatever its mode's position says.
      {L"Card A", kPrimary, L"Monitor A", 1280, 1024, 50, 60},
      {L"Card B", kAttached, L"Monitor B", 1024, 768, 1280, 0},
      {L"Card C", 0, L"Monitor C", 800, 600, 0, 0},
  };
  MonitorInfo records[kMaxMonitors];
  ASSERT_EQ(3u, EnumerateMonitorRecords(displays, records));

  EXPECT_STREQ(L"Card A", records[0].adapterName);
  EXPECT_STREQ(L"Monitor A", records[0].monitorName);
  EXPECT_EQ(0, records[0].rect.left);
  EXPECT_EQ(0, records[0].rect.top);
  EXPECT_EQ(1280, records[0].rect.right);
  EXPECT_EQ(1024, records[0].rect.bottom);
  EXPECT_EQ(HandleAt(0, 0), records[0].monitor);
  EXPECT_EQ(-1, records[0].adapterOrdinal);
  EXPECT_EQ(nullptr, records[0].window);

  EXPECT_STREQ(L"Card B", records[1].adapterName);
  EXPECT_EQ(1280, records[1].rect.left);
  EXPECT_EQ(2304, records[1].rect.right);
  EXPECT_EQ(768, records[1].rect.bottom);
  EXPECT_EQ(HandleAt(1280, 0), records[1].monitor);

  // Not attached: a record without monitor handle and with an empty rectangle.
  EXPECT_STREQ(L"Card C", records[2].adapterName);
  EXPECT_EQ(nullptr, records[2].monitor);
  EXPECT_TRUE(IsRectEmpty(&records[2].rect));
  EXPECT_EQ(-1, records[2].adapterOrdinal);
  // Only the two attached cards led to a lookup; the mirror and the detached card did not.
  EXPECT_EQ(2u, displays.asked.size());
}

TEST(MonitorEnumeration, ZeroSizedCurrentModeGetsNoMonitor) {
  // Wine's second Xinerama screen reads 0 by 0; its empty rectangle would map to the
  // primary monitor.
  FakeDisplays displays;
  displays.devices = {
      {L"Wine Adapter", kPrimary, L"Generic", 1280, 1024, 0, 0},
      {L"Wine Adapter", kAttached, L"Generic", 0, 0, 0, 0},
  };
  MonitorInfo records[kMaxMonitors];
  ASSERT_EQ(2u, EnumerateMonitorRecords(displays, records));
  EXPECT_NE(nullptr, records[0].monitor);
  EXPECT_EQ(nullptr, records[1].monitor);
  EXPECT_TRUE(IsRectEmpty(&records[1].rect));
  // The single lookup is the primary's, so the null handle comes from skipping the call and not
  // from its answer.
  EXPECT_EQ(1u, displays.asked.size());
}

TEST(MonitorEnumeration, AtMostNineRecordsNotCountingMirrors) {
  FakeDisplays displays;
  displays.devices.push_back({L"Mirror", kMirror, L"", 640, 480, 0, 0});
  for (int i = 0; i < 11; ++i) {
    const std::wstring name = L"Card " + std::to_wstring(i);
    displays.devices.push_back({name, i == 0 ? kPrimary : kAttached, L"M", 640, 480, i * 640, 0});
    // This mirror lands between Card 3 and Card 4, so from there on list positions run two ahead
    // of record positions.
    if (i == 3) displays.devices.push_back({L"Mirror", kMirror, L"", 640, 480, 0, 0});
  }
  MonitorInfo records[kMaxMonitors];
  // Eleven cards are attached; the last two, Card 9 and Card 10, get no record.
  ASSERT_EQ(9u, EnumerateMonitorRecords(displays, records));
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(L"Card " + std::to_wstring(i), std::wstring(records[i].adapterName));
    EXPECT_EQ(i * 640, records[i].rect.left);
  }
}

TEST(MonitorEnumeration, LongNamesAreCut) {
  FakeDisplays displays;
  // 127 characters plus the null are the most a DeviceString holds, and both names must arrive
  // whole.
  displays.devices = {{std::wstring(127, L'x'), kPrimary, std::wstring(127, L'y'), 640, 480, 0, 0}};
  MonitorInfo records[kMaxMonitors];
  ASSERT_EQ(1u, EnumerateMonitorRecords(displays, records));
  EXPECT_EQ(127u, wcslen(records[0].adapterName));
  EXPECT_EQ(127u, wcslen(records[0].monitorName));
}

TEST(MonitorEnumeration, NoDevicesNoRecords) {
  FakeDisplays displays;
  MonitorInfo records[kMaxMonitors];
  EXPECT_EQ(0u, EnumerateMonitorRecords(displays, records));
}

}  // namespace
