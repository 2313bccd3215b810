// The test executables' entry point. Under Wine a process whose exit runs long (the software
// renderer's threads are torn down in it) is now and then killed by the Wine server before it
// ends, so a run that passed reports a kill; a bare Direct3D program with no test in it does
// the same. Once the results are written, the process ends at once with their status.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  return status;
}
