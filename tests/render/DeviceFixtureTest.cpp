/*
 * Clears a 320 x 200 target to one colour and reads back two opposite corners and the centre with
 * no tolerance, so a wrong frame size or swapped colour channels would show at once.
 */
#include <gtest/gtest.h>

#include "render/Device.h"
#include "support/DeviceFixture.h"

namespace {

class DeviceFixtureTest : public lvtest::DeviceTest {
 protected:
  DeviceFixtureTest() : DeviceTest(320, 200) {}
};

TEST_F(DeviceFixtureTest, ClearedColourReadsBack) {
  EXPECT_EQ(CurrentDevice, dev());
  ASSERT_HRESULT_SUCCEEDED(dev()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff3366cc, 1.0f, 0));
  lvtest::Pixels frame = Frame();
  ASSERT_EQ(frame.width, 320u);
  ASSERT_EQ(frame.height, 200u);
  EXPECT_TRUE(lvtest::PixelNear(frame, 0, 0, 0x3366cc, 0));
  EXPECT_TRUE(lvtest::PixelNear(frame, 319, 199, 0x3366cc, 0));
  EXPECT_TRUE(lvtest::PixelNear(frame, 160, 100, 0x3366cc, 0));
}

}  // namespace
