// The built saver's scene on the screen. The screen is read back, so these run in an
// environment of their own, where no other test's window can cover the saver's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

// The built saver in its test window: the first slide of the default scene fades in from black.
TEST(DefaultSceneProcessTest, TestWindowShowsTheFirstSlideFadingIn) {
  lvtest::SaverProcess saver;
  ASSERT_TRUE(saver.Start(L"/t"));
  const std::vector<HWND> windows = saver.WaitForTopWindows(L"SceneSaverWndClass", 1, 10000);
  ASSERT_FALSE(windows.empty()) << "no test window";
  HWND window = windows[0];
  // Other tests' windows on the same display must not hide it.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  double firstMean = -1, bestMean = 0;
  unsigned brightest = 0;
  for (int i = 0; i < 150 && !(bestMean > 12 && brightest > 150); ++i) {
    Sleep(100);
    const lvtest::Pixels shot = lvtest::CaptureClientArea(window);
    if (shot.empty()) continue;
    double sum = 0;
    unsigned peak = 0, n = 0;
    for (unsigned y = 0; y < shot.height; y += 2)
      for (unsigned x = 0; x < shot.width; x += 2) {
        const uint32_t c = shot.At(x, y);
        const unsigned lum = (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3;
        sum += lum;
        peak = std::max(peak, lum);
        ++n;
      }
    const double mean = sum / n;
    if (firstMean < 0) firstMean = mean;
    bestMean = std::max(bestMean, mean);
    brightest = std::max(brightest, peak);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(saver.WaitForExit(5000));
  // The night picture: dark overall, with the bright moon; darker (or black) at first.
  EXPECT_GT(brightest, 150u);
  EXPECT_GT(bestMean, 12);
  EXPECT_LT(bestMean, 120);
  EXPECT_LT(firstMean, bestMean);
}

// After the first slide's fade-in its objects move: two looks a second apart differ.
TEST(DefaultSceneProcessTest, FirstSlideMovesOnceFadedIn) {
  lvtest::SaverProcess saver;
  ASSERT_TRUE(saver.Start(L"/t"));
  const std::vector<HWND> windows = saver.WaitForTopWindows(L"SceneSaverWndClass", 1, 10000);
  ASSERT_FALSE(windows.empty()) << "no test window";
  HWND window = windows[0];
  // In the screen's lower right corner, away from the other tests' windows, which open at the
  // upper left: neither covers the other while both read the screen.
  SetWindowPos(window, HWND_TOPMOST, 660, 580, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  lvtest::Pixels first;
  ASSERT_TRUE(lvtest::WaitUntil(
      [&] {
        first = lvtest::CaptureClientArea(window);
        return lvtest::LooksDrawn(first);
      },
      15000))
      << "no scene; frame saved as " << lvtest::SaveFrameForFailure(first, "first");
  // The first slide fades in for 3 s from its first frame; wait that out, then look twice.
  Sleep(3500);
  first = lvtest::CaptureClientArea(window);
  Sleep(1000);
  const lvtest::Pixels second = lvtest::CaptureClientArea(window);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(saver.WaitForExit(5000));
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.argb.size(), second.argb.size());
  size_t differing = 0;
  for (size_t i = 0; i < first.argb.size(); ++i) {
    const uint32_t a = first.argb[i], b = second.argb[i];
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 16) {
        ++differing;
        break;
      }
  }
  EXPECT_GE(differing * 100, first.argb.size())
      << differing << " of " << first.argb.size() << " pixels differ; frames saved as "
      << lvtest::SaveFrameForFailure(first, "before") << " and " << lvtest::SaveFrameForFailure(second, "after");
}

}  // namespace
