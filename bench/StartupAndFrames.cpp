// Frame cost of each slide of the default scene against the plain mode drawing only that slide's
// background, the frame of each slide change against that slide's ordinary frames (1920 x 1080
// and 1280 x 720), and the saver's start-up against a bare windowed Direct3D 9 program. Ratios
// of medians, one run.
//   bench_StartupAndFrames.exe            (the saver Lumenvale.scr is found beside tests\)
//   bench_StartupAndFrames.exe --startup  the start-up alone
//   bench_StartupAndFrames.exe --changes  the slide changes alone
//   bench_StartupAndFrames.exe --bare     the bare program the start-up is compared with
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/SceneDocument.h"
#include "effects/EffectKinds.h"
#include "effects/GlassBall.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "effects/SlideTiming.h"
#include "render/Device.h"
#include "shell/Settings.h"
#include "bench/BenchTools.h"
#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

std::wstring SaverPath() { return lvtest::ExecutableFolder() + L"..\\Lumenvale.scr"; }

// Waits until the device has finished what was sent, so a frame's time is its whole cost.
void Finish(IDirect3DDevice9* device) {
  IDirect3DQuery9* query = nullptr;
  if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query))) return;
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
  }
  query->Release();
}

// Each mode's target for its frame against the plain background frame of the same slide.
double FrameBound(lv::EffectMode mode) {
  switch (mode) {
    case lv::EffectMode::None: return 1.5;
    case lv::EffectMode::Aqua: return 3.0;
    case lv::EffectMode::Lake: return 1.6;
    case lv::EffectMode::Fire: return 2.5;
    case lv::EffectMode::Rings: return 5.0;
    case lv::EffectMode::Matrix: return 5.0;
    case lv::EffectMode::GlassBall: return 3.5;
  }
  return 1.5;
}

struct SlideFrameTimes {
  double frame = 0;            // median seconds of a whole frame of the slide's mode
  double plainBackground = 0;  // median seconds of the plain mode drawing only the background
  float endTime = 0;
};

void Present(IDirect3DDevice9* device) {
  device->Present(nullptr, nullptr, nullptr, nullptr);
  Finish(device);
}

// One whole frame of the runner's slide, as the application draws it, until the device is done.
double TimedFrame(IDirect3DDevice9* device, ScreenRunner& runner, float now) {
  const double start = Now();
  runner.Update(now);
  MutableLight* effect = runner.Effect();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (effect && SUCCEEDED(device->BeginScene())) {
    effect->DrawBackground();
    effect->DrawObjects();
    effect->DrawBorders();
    effect->DrawFadeQuad(runner.FadeQuad());
    device->EndScene();
  }
  Present(device);
  return Now() - start;
}

// Whole frames of the runner's mode, interleaved with frames of a plain mode on the same slide
// that draw only the background. Both modes lay out for the same back buffer and set the
// process-wide view and camera, so each is laid out and its states applied again before it draws.
SlideFrameTimes MeasureSlide(IDirect3DDevice9* device, ScreenRunner& runner, const Slide& slide, bool stretch,
                             float now) {
  MutableNone plain(slide);
  plain.SetStretch(stretch);
  std::vector<double> full, background;
  float t = now;
  for (int i = 0; i < 60 + 5; ++i) {
    MutableLight* effect = runner.Effect();
    effect->SetStretch(stretch);
    effect->ApplyDefaultStates();
    t += 0.016f;
    const double frame = TimedFrame(device, runner, t);
    if (i >= 5) full.push_back(frame);

    plain.SetStretch(stretch);
    plain.ApplyDefaultStates();
    const double start = Now();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
      plain.DrawBackground();
      device->EndScene();
    }
    Present(device);
    if (i >= 5) background.push_back(Now() - start);
  }
  return {Median(full), Median(background), t};
}

int FrameRatios() {
  const std::vector<uint8_t> scene = lvtest::SceneDocumentOf(SaverPath());
  if (scene.empty()) {
    std::printf("no scene document in %s; build Lumenvale.scr first\n", lvtest::Narrow(SaverPath()).c_str());
    return 1;
  }
  lvtest::TestDevice unit;
  std::string why;
  if (!unit.Create(1280, 720, &why)) {
    std::printf("no device: %s\n", why.c_str());
    return 1;
  }
  IDirect3DDevice9* device = unit.device();
  ScreenRunner runner;
  runner.StartWith(0, [&](SceneDocument& d) { LoadSceneDocumentFrom(scene.data(), scene.size(), d); });
  // Published as the application publishes a screen's cache.
  CurrentResourceManager = runner.Resources();
  const SceneDocument& doc = runner.Document();

  std::printf("Frame time at 1280 x 720, each slide against the plain mode drawing only its background\n");
  std::printf("(interleaved, medians of 60 frames)\n");
  std::printf("%-6s %-10s %12s %16s %8s\n", "slide", "mode", "frame ms", "plain bg ms", "ratio");
  const bool stretch = ReadStretchSetting();
  float now = 0;
  int status = 0;
  for (uint32_t k = 0; k < doc.slideCount; ++k) {
    const Slide& slide = doc.slides[k];
    const lv::SlideTimes times = lv::MakeSlideTimes(slide.fadeInSeconds, slide.displaySeconds, slide.fadeOutSeconds);
    // Step the clock (a quarter second at a time, so the runner changes slides) into the middle of
    // this slide's display time.
    while (runner.SlideIndex() < k && now < 10000) runner.Update(now += 0.25f);
    const float target = runner.SlideStart() + times.fadeIn + 0.5f * times.display;
    while (now < target) runner.Update(now += 0.25f);
    if (runner.SlideIndex() != k || !runner.Effect()) {
      std::printf("%-6u runner is on slide %u, not %u\n", k, runner.SlideIndex(), k);
      status = 1;
      break;
    }
    const SlideFrameTimes m = MeasureSlide(device, runner, slide, stretch, now);
    const double f = m.frame * 1000, b = m.plainBackground * 1000;
    const double ratio = b > 0 ? f / b : 0.0;
    const lv::EffectMode mode = lv::BuiltEffectModeForKind(slide.effectKind);
    std::printf("%-6u %-10s %12.3f %16.3f %8.2f\n", k, lv::EffectModeName(mode), f, b, ratio);
    std::printf("slide %u %s frame / plain background: value %.2f bound %.1f\n", k, lv::EffectModeName(mode), ratio,
                FrameBound(mode));
    if (mode == lv::EffectMode::None)
      std::printf("slide %u plain slide frame / plain background: value %.2f bound 1.2\n", k, ratio);
    now = m.endTime;
    // The ball also scrolls sideways, which copies the scene once more per frame.
    if (auto* ball = dynamic_cast<MutableGlassBall*>(runner.Effect())) {
      const int32_t kept = ball->Effect()->scrollMode;
      ball->Effect()->scrollMode = 1;
      const SlideFrameTimes s = MeasureSlide(device, runner, slide, stretch, now);
      ball->Effect()->scrollMode = kept;
      const double scrolling = s.plainBackground > 0 ? s.frame / s.plainBackground : 0.0;
      std::printf("slide %u MutableGlassBall scrolling frame / plain background: value %.2f bound 4.0\n", k, scrolling);
      now = s.endTime;
    }
  }
  runner.ReleaseAll();
  return status;
}

// ---------------------------------------------------------------- slide changes


struct ChangeFigure {
  uint32_t slide = 0;
  const char* mode = "";
  double change = 0, frame = 0;  // seconds
  double Ratio() const { return frame > 0 ? change / frame : 0.0; }
};

// The frame in which each slide begins against the ordinary frames of that slide, twice round
// the scene on a new device: the first time round a device compiles what each mode draws with. Before a change the runner has had the ended slide's display
// time to prepare the next one: the benchmark waits for that preparation instead of playing
// the whole slide in real time.
bool ChangeRound(unsigned width, unsigned height, const std::vector<uint8_t>& scene,
                 std::vector<ChangeFigure>& figures, std::vector<ChangeFigure>& again) {
  lvtest::TestDevice unit;
  std::string why;
  if (!unit.Create(width, height, &why)) {
    std::printf("no device at %ux%u: %s\n", width, height, why.c_str());
    return false;
  }
  IDirect3DDevice9* device = unit.device();
  ScreenRunner runner;
  runner.StartWith(0, [&](SceneDocument& d) { LoadSceneDocumentFrom(scene.data(), scene.size(), d); });
  // Published as the application publishes a screen's cache.
  CurrentResourceManager = runner.Resources();
  const SceneDocument& doc = runner.Document();
  float now = 0;
  bool ok = true;
  for (uint32_t n = 0; n < 2 * doc.slideCount; ++n) {
    const uint32_t from = runner.SlideIndex();
    const Slide& ending = doc.slides[from];
    const lv::SlideTimes t = lv::MakeSlideTimes(ending.fadeInSeconds, ending.displaySeconds, ending.fadeOutSeconds);
    const float last = runner.SlideStart() + t.fadeIn + t.display + t.fadeOut;
    // A few drawn frames first, so the device is busy as in a running show.
    while (now + 0.25f <= last - 1.0f) runner.Update(now += 0.25f);
    runner.WaitForPreparation();
    for (int i = 0; i < 5 && now + 0.02f < last; ++i) TimedFrame(device, runner, now += 0.02f);
    now = last + 0.01f;
    ChangeFigure figure;
    figure.change = TimedFrame(device, runner, now);
    figure.slide = runner.SlideIndex();
    if (figure.slide == from) {
      std::printf("runner did not change slide at %.2f\n", now);
      ok = false;
      break;
    }
    std::vector<double> ordinary;
    for (int i = 0; i < 15; ++i) ordinary.push_back(TimedFrame(device, runner, now += 0.02f));
    figure.frame = Median(ordinary);
    figure.mode = lv::EffectModeName(lv::BuiltEffectModeForKind(doc.slides[figure.slide].effectKind));
    (n < doc.slideCount ? figures : again).push_back(figure);
  }
  runner.ReleaseAll();
  return ok;
}

// Each round starts on a new device, so each pays the device's first drawing of every mode
// again; a single change frame is one sample against a median, so the bounded figure is the
// median of the rounds' ratios the first time round, when a running show pays most.
int SlideChangeRatios(unsigned width, unsigned height, const std::vector<uint8_t>& scene) {
  constexpr int kRounds = 3;
  std::vector<std::vector<ChangeFigure>> rounds(kRounds), again(kRounds);
  for (int r = 0; r < kRounds; ++r)
    if (!ChangeRound(width, height, scene, rounds[r], again[r])) return 1;
  auto ratios = [](const std::vector<std::vector<ChangeFigure>>& set, size_t k, std::string& each) {
    std::vector<double> v;
    for (const auto& round : set) {
      if (k >= round.size()) continue;
      v.push_back(round[k].Ratio());
      char text[16];
      std::snprintf(text, sizeof(text), " %.2f", round[k].Ratio());
      each += text;
    }
    return Median(v);
  };
  std::printf("\nSlide-change frame at %u x %u against the median of the next 15 frames of the slide,\n", width,
              height);
  std::printf("%d rounds on new devices; the first time round the scene, then the second\n", kRounds);
  std::printf("%-6s %-16s %12s %12s %s\n", "slide", "mode", "change ms", "frame ms",
              "ratio per round, median | second time round");
  for (size_t k = 0; k < rounds[0].size(); ++k) {
    std::string each, eachAgain;
    const double median = ratios(rounds, k, each);
    const double medianAgain = ratios(again, k, eachAgain);
    const ChangeFigure& first = rounds[0][k];
    std::printf("%-6u %-16s %12.3f %12.3f %s, %.2f |%s, %.2f\n", first.slide, first.mode, first.change * 1000,
                first.frame * 1000, each.c_str(), median, eachAgain.c_str(), medianAgain);
    std::printf("slide change %ux%u slide %u %s: value %.2f bound 2\n", width, height, first.slide, first.mode,
                median);
  }
  return 0;
}

// ---------------------------------------------------------------- start-up

struct WindowQuery {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM param) {
  auto* q = reinterpret_cast<WindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT r;
  if (pid == q->pid && IsWindowVisible(window) && GetClientRect(window, &r) && r.right >= 600 && r.bottom >= 400) {
    q->found = window;
    return FALSE;
  }
  return TRUE;
}

// True when any pixel of the window's client area on the screen is not black.
bool ShowsSomething(HWND window) {
  const lvtest::Pixels frame = lvtest::CaptureClientArea(window);
  for (uint32_t c : frame.argb)
    if ((c & 0xFFFFFF) != 0) return true;
  return false;
}

// Seconds from process creation to the first frame seen on the screen; negative on failure.
double TimeToFirstFrame(const std::wstring& exe, const std::wstring& args) {
  std::wstring command = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  const double start = Now();
  if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  double seen = -1;
  HWND window = nullptr;
  while (Now() - start < 20 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
    if (!window) {
      WindowQuery q = {pi.dwProcessId, nullptr};
      EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&q));
      window = q.found;
    }
    if (window && ShowsSomething(window)) {
      seen = Now() - start;
      break;
    }
    Sleep(2);
  }
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return seen;
}

int StartupRatio() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::vector<double> saver, bare;
  for (int i = 0; i < 5; ++i) {
    const double s = TimeToFirstFrame(SaverPath(), L"/t");
    const double b = TimeToFirstFrame(self, L"--bare");
    if (s > 0) saver.push_back(s);
    if (b > 0) bare.push_back(b);
  }
  std::printf("\nStart-up to the first frame on the screen (medians of %zu and %zu runs)\n", saver.size(), bare.size());
  std::printf("  saver \"/t\" (its first frames fade in from black; the first one that is not black counts)\n");
  const double s = Median(saver) * 1000, b = Median(bare) * 1000;
  std::printf("%-28s %10.1f ms\n%-28s %10.1f ms\n", "Lumenvale.scr /t", s, "bare windowed Direct3D 9", b);
  std::printf("start-up to the first visible frame / bare program: value %.2f bound 1.3\n", b > 0 ? s / b : 0.0);
  return saver.empty() || bare.empty() ? 1 : 0;
}

// The bare program: a window of the saver's test-window size, a windowed device, grey frames.
LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int RunBare() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = BareWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"BareDirect3DWindow";
  RegisterClassW(&wc);
  RECT r = {50, 50, 650, 450};
  const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  AdjustWindowRect(&r, style, FALSE);
  HWND window = CreateWindowW(wc.lpszClassName, L"Bare", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, wc.hInstance, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!window || !d3d) return 1;
  D3DPRESENT_PARAMETERS pp = {};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  pp.BackBufferWidth = 600;
  pp.BackBufferHeight = 400;
  pp.hDeviceWindow = window;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                               &device))) {
    d3d->Release();
    return 1;
  }
  MSG msg;
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(64, 64, 64), 1.0f, 0);
    device->BeginScene();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    Sleep(30);
  }
  device->Release();
  d3d->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return RunBare();
  if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) return StartupRatio();
  const bool changesOnly = argc > 1 && std::strcmp(argv[1], "--changes") == 0;
  const int frames = changesOnly ? 0 : FrameRatios();
  int changes = 0;
  const std::vector<uint8_t> scene = lvtest::SceneDocumentOf(SaverPath());
  for (const auto& size : {std::make_pair(1920u, 1080u), std::make_pair(1280u, 720u)})
    changes |= scene.empty() ? 1 : SlideChangeRatios(size.first, size.second, scene);
  const int startup = changesOnly ? 0 : StartupRatio();
  return frames || changes || startup;
}
