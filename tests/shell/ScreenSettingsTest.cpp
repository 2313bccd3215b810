/*
 * Checks how CScreensaverShell saves and loads its per-monitor settings, using a real registry key
 * under HKEY_CURRENT_USER. WriteScreenSettings carries values from the adapter records to one
 * subkey per monitor, and ReadScreenSettings brings them back. The subkey number is the monitor
 * index plus one, while adapterOrdinal picks the record, so "Screen 3" belongs to adapter 1 here.
 * The stored adapter id decides whether the saved mode applies to the adapter now present.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RegistryTestKey.h"
#include "shell/ScreensaverShell.h"

namespace {

using shelltest::RegistryTestKey;

// The two ids differ in their first field only, so a match has to compare that field too.
const GUID kIdA = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 5, 5, 5, 5}};
const GUID kIdB = {0x99999999, 0x2222, 0x3333, {4, 4, 4, 4, 5, 5, 5, 5}};

// A shell with monitor records and adapter records made by hand.
class ScreenSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_.monitorCount = 3;
    shell_.monitors[0].adapterOrdinal = 0;
    shell_.monitors[1].adapterOrdinal = -1;  // no adapter: never written or read
    // Monitor index and adapter ordinal differ on purpose, so code that mixes them up fails the
    // tests.
    shell_.monitors[2].adapterOrdinal = 1;
    shell_.adapterCount = 2;
    for (int a = 0; a < 2; ++a) {
      shell_.adapters[a] = new AdapterInfo();
      shell_.adapters[a]->identifier.DeviceIdentifier = a == 0 ? kIdA : kIdB;
    }
    // The shell works through this handle, while the tests write and check the same key through
    // key_.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key_.Subkey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &hkey_, nullptr));
  }
  // Runs before key_ is destroyed, so this handle is closed by then.
  void TearDown() override { RegCloseKey(hkey_); }

  void StoreScreen(const std::wstring& screen, const GUID* id, DWORD leaveBlack, DWORD disable, DWORD w, DWORD h,
                   DWORD f) {
    // A null id leaves the value out altogether, which is a different case from storing sixteen
    // zero bytes.
    if (id) key_.SetRaw(L"Adapter ID", REG_BINARY, id, sizeof(GUID), screen);
    key_.SetDword(L"Leave Black", leaveBlack, screen);
    key_.SetDword(L"Disable Hardware", disable, screen);
    key_.SetDword(L"Width", w, screen);
    key_.SetDword(L"Height", h, screen);
    key_.SetDword(L"Format", f, screen);
  }

  RegistryTestKey key_;
  HKEY hkey_ = nullptr;
  CScreensaverShell shell_;
};

TEST_F(ScreenSettingsTest, FirstSaveWritesZerosAndTheAdapterIds) {
  shell_.WriteScreenSettings(hkey_);
  // Starts at 99 so that a zero afterwards must have come from the registry.
  DWORD v = 99;
  ASSERT_TRUE(key_.GetDword(L"AllScreensSame", &v));
  EXPECT_EQ(0u, v);
  for (const wchar_t* name : {L"Leave Black", L"Disable Hardware", L"Width", L"Height", L"Format"}) {
    v = 99;
    ASSERT_TRUE(key_.GetDword(name, &v, L"Screen 1"));
    EXPECT_EQ(0u, v);
    ASSERT_TRUE(key_.GetDword(name, &v, L"Screen 3"));
  }
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(key_.GetRaw(L"Adapter ID", &type, &bytes, L"Screen 1"));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  ASSERT_EQ(16u, bytes.size());
  EXPECT_EQ(0, memcmp(bytes.data(), &kIdA, 16));
  ASSERT_TRUE(key_.GetRaw(L"Adapter ID", &type, &bytes, L"Screen 3"));
  EXPECT_EQ(0, memcmp(bytes.data(), &kIdB, 16));
  // The monitor without adapter gets no subkey.
  EXPECT_FALSE(key_.GetRaw(L"Adapter ID", &type, &bytes, L"Screen 2"));
}

TEST_F(ScreenSettingsTest, SaveThenLoadRoundTrip) {
  // A reference into the shell's record, so assigning to it below changes what the shell sees.
  AdapterInfo& a = *shell_.adapters[0];
  a.leaveBlack = true;
  a.disableHardware = true;
  a.savedWidth = 800;
  a.savedHeight = 600;
  a.savedFormat = D3DFMT_X8R8G8B8;
  shell_.allScreensSame = 1;
  shell_.WriteScreenSettings(hkey_);
  // Wipes the record so that the values checked later can only come from the registry. The id is
  // then put back, since without it the stored id would not match and 800 by 600 would be ignored.
  a = AdapterInfo();
  a.identifier.DeviceIdentifier = kIdA;
  shell_.allScreensSame = 0;
  shell_.ReadScreenSettings(hkey_);
  EXPECT_EQ(1u, shell_.allScreensSame);
  EXPECT_TRUE(a.leaveBlack);
  EXPECT_TRUE(a.disableHardware);
  EXPECT_EQ(800u, a.savedWidth);
  EXPECT_EQ(600u, a.savedHeight);
  EXPECT_EQ(static_cast<DWORD>(D3DFMT_X8R8G8B8), a.savedFormat);
}

TEST_F(ScreenSettingsTest, ForeignAdapterIdIgnoresTheStoredMode) {
  // Stores the id of adapter 1 under the monitor that uses adapter 0, with every value nonzero so
  // that an ignored one is visible.
  StoreScreen(L"Screen 1", &kIdB, 1, 1, 1024, 768, 22);
  shell_.ReadScreenSettings(hkey_);
  const AdapterInfo& a = *shell_.adapters[0];
  EXPECT_TRUE(a.leaveBlack);  // read whatever the identity
  EXPECT_FALSE(a.disableHardware);
  EXPECT_EQ(0u, a.savedWidth);
  EXPECT_EQ(0u, a.savedHeight);
  EXPECT_EQ(0u, a.savedFormat);
}

TEST_F(ScreenSettingsTest, ZeroAdapterIdMatchesAnyAdapter) {
  const GUID zero = {};
  StoreScreen(L"Screen 3", &zero, 0, 1, 640, 480, 22);
  shell_.ReadScreenSettings(hkey_);
  const AdapterInfo& b = *shell_.adapters[1];
  EXPECT_TRUE(b.disableHardware);
  EXPECT_EQ(640u, b.savedWidth);
  EXPECT_EQ(480u, b.savedHeight);
}

TEST_F(ScreenSettingsTest, MissingAdapterIdCountsAsZero) {
  StoreScreen(L"Screen 1", nullptr, 0, 0, 1280, 1024, 22);
  shell_.ReadScreenSettings(hkey_);
  EXPECT_EQ(1280u, shell_.adapters[0]->savedWidth);
}

TEST_F(ScreenSettingsTest, MissingValuesLeaveTheRecords) {
  AdapterInfo& a = *shell_.adapters[0];
  // Nonzero presets reveal a load that treats a missing value as zero.
  a.savedWidth = 1024;
  a.disableHardware = true;
  shell_.allScreensSame = 1;
  shell_.ReadScreenSettings(hkey_);
  EXPECT_EQ(1024u, a.savedWidth);
  EXPECT_TRUE(a.disableHardware);
  EXPECT_EQ(1u, shell_.allScreensSame);
}

TEST_F(ScreenSettingsTest, GarbageValuesAreIgnored) {
  const unsigned long long big = 12345;
  // Eight bytes of the wrong type where a DWORD belongs, so the width keeps its initial zero.
  key_.SetRaw(L"Width", REG_QWORD, &big, sizeof(big), L"Screen 1");
  const BYTE shortId[4] = {1, 2, 3, 4};
  // Four bytes cannot be a GUID. The short id counts as absent and so matches, which is why the
  // height of 600 is still taken.
  key_.SetRaw(L"Adapter ID", REG_BINARY, shortId, sizeof(shortId), L"Screen 1");
  key_.SetDword(L"Height", 600, L"Screen 1");
  shell_.ReadScreenSettings(hkey_);
  EXPECT_EQ(0u, shell_.adapters[0]->savedWidth);
  EXPECT_EQ(600u, shell_.adapters[0]->savedHeight);
}

}  // namespace
