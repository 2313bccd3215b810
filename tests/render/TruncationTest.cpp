/*
 * Runs tables of doubles through the integer conversions and compares the results: truncation
 * toward zero that then keeps only the low bits, rounding to the nearest integer, and clamping to
 * a byte. The tables include NaN and values beyond the target's range, where a plain C++ cast
 * would be undefined, so these rows fix results the language leaves open.
 */
#include "render/Truncation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct TruncCase {
  double in;
  uint64_t bits;
};

// Low 64 bits of the exact integer part, NaN and infinities 0.
const TruncCase kBits[] = {
    {0.0, 0},
    {-0.0, 0},
    {2.9, 2},
    {-2.9, static_cast<uint64_t>(-2)},
    {255.99, 255},
    {9007199254740993.0, 9007199254740992ull},  // rounds to 2^53 on the way in
    {9223372036854775807.0, 9223372036854775808ull},  // the double is 2^63
    {-9223372036854775808.0, 9223372036854775808ull},
    {18446744073709551616.0, 0},                       // 2^64
    {18446744073709551616.0 + 4096.0, 4096},           // 2^64 + 2^12
    {1e20, 7766279631452241920ull},
    {-1e20, 10680464442257309696ull},
    {std::numeric_limits<double>::quiet_NaN(), 0},
    {std::numeric_limits<double>::infinity(), 0},
    {-std::numeric_limits<double>::infinity(), 0},
    {1e308, 0},  // a multiple of 2^64
};

TEST(Truncation, Low64BitsOfTheIntegerPart) {
  for (const TruncCase& c : kBits) EXPECT_EQ(lv::TruncBits64(c.in), c.bits) << "in " << c.in;
}

TEST(Truncation, NarrowConversionsKeepTheLowBits) {
  struct Case {
    double in;
    int32_t i32;
    uint32_t u32;
    uint8_t low8;
  };
  // Negatives wrap: -127.5 truncates to -127, which is 0xffffff81, and its lowest byte 0x81 is
  // 129. 3e9 exceeds INT32_MAX, so the signed result is 3000000000 - 2^32 = -1294967296.
  const Case cases[] = {
      {127.5, 127, 127, 127},
      {255.0, 255, 255, 255},
      {256.0, 256, 256, 0},
      {382.5, 382, 382, 126},  // 1.5 x 255
      {-1.0, -1, 0xffffffffu, 255},
      {-127.5, -127, 0xffffff81u, 129},
      {3e9, -1294967296, 3000000000u, 0x00},
      {4294967301.0, 5, 5, 5},  // 2^32 + 5
      {-2147483648.0, INT32_MIN, 0x80000000u, 0},
      {std::nan(""), 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lv::TruncToInt32(c.in), c.i32) << "in " << c.in;
    EXPECT_EQ(lv::TruncToUInt32(c.in), c.u32) << "in " << c.in;
    EXPECT_EQ(lv::TruncLow8(c.in), c.low8) << "in " << c.in;
  }
  // The same bits as the -1e20 row of kBits, read as signed: 10680464442257309696 - 2^64.
  EXPECT_EQ(lv::TruncToInt64(-1e20), -7766279631452241920ll);
  EXPECT_EQ(lv::TruncToInt64(-3.75), -3);
}

// Halves go to the even neighbour, so 1.5 and 2.5 both give 2. Beyond the int32 range the low 32
// bits remain, as with truncation.
TEST(Truncation, RoundToIntTiesToEven) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.0, 0},      {0.4999999, 0}, {0.5, 0},   {1.5, 2},        {2.5, 2},       {2.5000001, 3},
      {-0.5, 0},     {-1.5, -2},     {-2.5, -2}, {-2.6, -3},      {254.5, 254},   {255.49, 255},
      {3e9, -1294967296},            {std::nan(""), 0},           {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(lv::RoundToInt(c.in), c.out) << "in " << c.in;
}

// Unlike TruncLow8, a value past 255 sticks at 255 instead of wrapping: 306 would otherwise give
// 50.
TEST(Truncation, ClampedByteHoldsTheEnds) {
  const struct {
    double in;
    uint8_t out;
  } cases[] = {{0.0, 0},     {127.9, 127}, {254.99, 254}, {255.0, 255},
               {306.0, 255}, {1e30, 255},  {-0.5, 0},     {-1e30, 0},
               {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 255},
               {-std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(lv::TruncClamp8(c.in), c.out) << "in " << c.in;
}

}  // namespace
