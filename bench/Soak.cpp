// The default scene played on and on: the application with one windowed unit at 1280 x 720
// on a real device, a fast scripted clock, and the process's private bytes, handles, GDI
// objects and the device's available texture memory sampled after each cycle of the show.
// After the first cycle every figure stays within 2 % of its value then.
//   bench_Soak.exe               1000 slide changes (by hand)
//   bench_Soak.exe --changes 50  the short run CI makes
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/SceneDocument.h"
#include "effects/ScreenRunner.h"
#include "shell/SceneScreensaver.h"
#include "support/DeviceFixture.h"
#include "support/ProcessFigures.h"

namespace {

double g_scripted = 0;
double ScriptedSeconds() { return g_scripted; }

// Larger than the fades, smaller than any slide: a slide lasts a few frames.
constexpr double kFrameStep = 4.0;
constexpr double kBoundPercent = 2.0;

struct Figure {
  const char* label;
  double lvtest::ProcessFigures::*value;
};
const Figure kFigures[] = {
    {"private bytes", &lvtest::ProcessFigures::privateBytes},
    {"handles", &lvtest::ProcessFigures::handles},
    {"GDI objects", &lvtest::ProcessFigures::gdiObjects},
    {"available texture memory", &lvtest::ProcessFigures::textureMemory},
};

}  // namespace

int main(int argc, char** argv) {
  int wantedChanges = 1000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--changes") == 0) wantedChanges = std::max(1, std::atoi(argv[i + 1]));

  lvtest::TestDevice unit;
  std::string why;
  if (!unit.Create(1280, 720, &why)) {
    std::printf("no device: %s\n", why.c_str());
    return 1;
  }
  CScreensaverShell::SetClockSource(&ScriptedSeconds);
  CSceneScreensaver app;
  app.mode = kModeTest;
  app.windowed = true;
  app.firstSaverWindow = unit.window();
  app.unitCount = 1;
  app.units[0].device = unit.device();
  unit.device()->AddRef();
  app.units[0].created = true;
  app.StartClock();
  app.SwitchToRenderUnit(0);
  app.time = app.UnitTime(0);
  app.RestoreDeviceResources();
  app.units[0].restored = true;
  if (app.errorPending) {
    std::printf("the scene did not start: 0x%08lx\n", static_cast<unsigned long>(app.errorCode));
    return 1;
  }
  const uint32_t slideCount = static_cast<uint32_t>(app.Runner(0).Document().slides.size());
  std::printf("Soak: %u slides, %d slide changes, %.0f s of clock per frame, 1280 x 720\n", slideCount,
              wantedChanges, kFrameStep);

  std::vector<lvtest::ProcessFigures> cycles;
  int changes = 0, frames = 0;
  uint32_t index = app.Runner(0).SlideIndex();
  const DWORD started = GetTickCount();
  while (changes < wantedChanges && !app.errorPending) {
    // A slide of a real run lasts long enough for the next one's pictures to be decoded
    // ahead; on the fast clock the soak waits for them, so every change takes them as the
    // saver's would, and each sample sees no decoding in flight.
    app.Runner(0).WaitForPreparation();
    g_scripted += kFrameStep;
    app.StepFrame();
    ++frames;
    const uint32_t now = app.Runner(0).SlideIndex();
    if (now == index) continue;
    ++changes;
    index = now;
    if (now == 0) cycles.push_back(lvtest::SampleProcessFigures(unit.device()));
  }
  const double seconds = (GetTickCount() - started) / 1000.0;
  const bool failed = app.errorPending;
  if (failed) std::printf("error screen after %d changes: 0x%08lx\n", changes, static_cast<unsigned long>(app.errorCode));
  app.StopSaver();
  CScreensaverShell::SetClockSource(nullptr);

  std::printf("%d frames, %d changes, %zu cycles in %.1f s\n", frames, changes, cycles.size(), seconds);
  if (cycles.size() < 2) {
    std::printf("fewer than two cycles: nothing to compare\n");
    return 1;
  }
  int status = failed ? 1 : 0;
  const lvtest::ProcessFigures& first = cycles.front();
  for (const Figure& f : kFigures) {
    const double base = first.*f.value;
    if (base == 0) {
      std::printf("  %-26s not counted here (reads 0)\n", f.label);
      continue;
    }
    double worst = 0;
    for (const lvtest::ProcessFigures& c : cycles)
      if (base != 0) worst = std::max(worst, std::fabs(c.*f.value - base) / std::fabs(base) * 100.0);
    const double perCycle = (cycles.back().*f.value - base) / static_cast<double>(cycles.size() - 1);
    std::printf("  %-26s after cycle 1 %14.0f, last %14.0f, growth per cycle %10.1f\n", f.label, base,
                cycles.back().*f.value, perCycle);
    std::printf("soak %s change after the first cycle %%: value %.3f bound %.1f\n", f.label, worst, kBoundPercent);
    if (worst > kBoundPercent) status = 1;
  }
  return status;
}
