/*
 * Reads the performance counter for elapsed times and reduces samples to a median, which a few
 * slow runs barely move.
 */
#pragma once
// Timing helpers of the benchmarks.
#include <windows.h>

#include <algorithm>
#include <vector>

// Seconds from the performance counter.

inline double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // For 1, 2, 4, 10 this gives 0.5 * (2 + 4) = 3.
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
