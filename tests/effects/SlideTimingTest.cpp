/*
 * Checks the arithmetic behind the slideshow without a device or a runner. MakeSlideTimes turns
 * three stored integers into float seconds; FadeValue and SlideHasEnded take that result with a
 * time counted from the slide's start. The next slide's index and the speed factor are worked out
 * apart from it, and EffectTime scales the running clock rather than the slide's own time.
 */
#include "effects/SlideTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

using lv::FadeValue;
using lv::MakeSlideTimes;
using lv::SlideTimes;

// The times are signed because the document stores them so; t is seconds since the slide began. An
// expected 1 is opaque, 0 is clear.
struct FadeCase {
  int32_t in, show, out;
  float t;
  float expected;
};

// GoogleTest finds this through the namespace of FadeCase, so it must stay beside the struct;
// otherwise a failing case prints as raw bytes.
void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << "in " << c.in << " show " << c.show << " out " << c.out << " t " << c.t;
}

class FadeTable : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeTable, FadeFollowsTheSlideTimes) {
  const FadeCase& c = GetParam();
  EXPECT_NEAR(FadeValue(MakeSlideTimes(c.in, c.show, c.out), c.t), c.expected, 1e-6f)
      << "in " << c.in << " show " << c.show << " out " << c.out << " t " << c.t;
}

// With 2, 3, 4 the fade-in at 0.5 gives 1 - 0.5 / 2 = 0.75. The fade-out begins at 2 + 3 = 5, so
// 6.0 gives (6 - 5) / 4 = 0.25.
INSTANTIATE_TEST_SUITE_P(
    Slides, FadeTable,
    ::testing::Values(
        // Fade-in from opaque to clear, display clear, fade-out back to opaque.
        FadeCase{2, 3, 4, 0.0f, 1.0f}, FadeCase{2, 3, 4, 0.5f, 0.75f}, FadeCase{2, 3, 4, 1.0f, 0.5f},
        FadeCase{2, 3, 4, 2.0f, 0.0f}, FadeCase{2, 3, 4, 3.5f, 0.0f}, FadeCase{2, 3, 4, 5.0f, 0.0f},
        FadeCase{2, 3, 4, 6.0f, 0.25f}, FadeCase{2, 3, 4, 7.0f, 0.5f}, FadeCase{2, 3, 4, 9.0f, 1.0f},
        // Zero times: no fade at all, never a division by zero.
        FadeCase{0, 0, 0, 0.0f, 0.0f}, FadeCase{0, 5, 0, 2.0f, 0.0f}, FadeCase{0, 5, 0, 5.0f, 0.0f},
        FadeCase{0, 5, 3, 0.0f, 0.0f}, FadeCase{0, 5, 3, 6.5f, 0.5f}, FadeCase{4, 0, 0, 2.0f, 0.5f},
        // The clock stepping back before the start stays opaque, never above 1.
        FadeCase{2, 3, 4, -1.0f, 1.0f}, FadeCase{2, 3, 4, -1000.0f, 1.0f},
        // ... and with no fade-in stays clear instead of dividing by 0.
        FadeCase{0, 3, 4, -1.0f, 0.0f},
        // Past the end (the slide changes there) it stays opaque.
        FadeCase{2, 3, 4, 9.5f, 1.0f}, FadeCase{2, 3, 4, 1e9f, 1.0f}));

// NaN equals nothing, itself included, so a NaN passed through would fail the comparison; the
// result has to be a real 0.
TEST(FadeValue, NotANumberClockGivesClear) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const SlideTimes& times : {MakeSlideTimes(2, 3, 4), MakeSlideTimes(0, 0, 0), MakeSlideTimes(0, 5, 3)})
    EXPECT_EQ(FadeValue(times, nan), 0.0f);
}

TEST(SlideTimes, StoredNegativeReadsAsUnsigned) {
  // -1 has the same bits as 4294967295, so such a slide fades in practically for ever instead of
  // having a negative time.
  const SlideTimes t = MakeSlideTimes(-1, 7, 0);
  EXPECT_FLOAT_EQ(t.fadeIn, 4294967295.0f);
  EXPECT_FLOAT_EQ(t.display, 7.0f);
  EXPECT_FLOAT_EQ(t.fadeOut, 0.0f);
}

TEST(SlideHasEnded, OnlyStrictlyAfterTheSumOfTheTimes) {
  // The end is at 1 + 2 + 3 = 6, and 6.0 itself still belongs to the slide.
  const SlideTimes t = MakeSlideTimes(1, 2, 3);
  EXPECT_FALSE(lv::SlideHasEnded(t, 0.0f));
  EXPECT_FALSE(lv::SlideHasEnded(t, 5.999f));
  EXPECT_FALSE(lv::SlideHasEnded(t, 6.0f));
  EXPECT_TRUE(lv::SlideHasEnded(t, 6.001f));
  const SlideTimes zero = MakeSlideTimes(0, 0, 0);
  EXPECT_FALSE(lv::SlideHasEnded(zero, 0.0f));
  EXPECT_TRUE(lv::SlideHasEnded(zero, 0.0001f));
}

TEST(NextSlideIndex, AdvancesAndWrapsAtTheEnd) {
  EXPECT_EQ(lv::NextSlideIndex(0, 2), 1u);
  EXPECT_EQ(lv::NextSlideIndex(1, 2), 0u);
  EXPECT_EQ(lv::NextSlideIndex(0, 1), 0u);
  EXPECT_EQ(lv::NextSlideIndex(2, 5), 3u);
  EXPECT_EQ(lv::NextSlideIndex(4, 5), 0u);
  // An index beyond the list, even the largest 32-bit one, leads back to the first slide.
  EXPECT_EQ(lv::NextSlideIndex(9, 5), 0u);
  EXPECT_EQ(lv::NextSlideIndex(0xFFFFFFFFu, 5), 0u);
}

TEST(SpeedFactor, StoredValueOverFifty) {
  EXPECT_FLOAT_EQ(lv::SpeedFactorFromStored(50), 1.0f);
  EXPECT_FLOAT_EQ(lv::SpeedFactorFromStored(1), 0.02f);
  EXPECT_FLOAT_EQ(lv::SpeedFactorFromStored(100), 2.0f);
  EXPECT_FLOAT_EQ(lv::SpeedFactorFromStored(0), 0.0f);
  // Read as unsigned like the times, so -1 becomes a huge positive speed and never runs the effect
  // backwards.
  EXPECT_FLOAT_EQ(lv::SpeedFactorFromStored(-1), static_cast<float>(4294967295.0 / 50.0));
}

// At clock 10 a speed of 100 gives 20 and 25 gives 5, so effect time jumps when the speed changes
// between slides.
TEST(EffectTime, ClockTimesSpeedNotTimeSinceSlideStart) {
  EXPECT_FLOAT_EQ(lv::EffectTime(10.0f, lv::SpeedFactorFromStored(100)), 20.0f);
  EXPECT_FLOAT_EQ(lv::EffectTime(10.0f, lv::SpeedFactorFromStored(25)), 5.0f);
  EXPECT_FLOAT_EQ(lv::EffectTime(123.0f, lv::SpeedFactorFromStored(0)), 0.0f);
}

}  // namespace
