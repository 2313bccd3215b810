// The frame clock after a long run: the steps that reach the runner, its effect and its
// objects, and the slide changes, as fine after 30 days as at the start.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakeDevice.h"
#include "document/DocResManager.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/ScreenRunner.h"
#include "objects/ABObj.h"
#include "render/Device.h"
#include "shell/SceneScreensaver.h"
#include "shell/Settings.h"
#include "support/DocumentWriter.h"

namespace {

// Seen times of one effect's objects and of the effect itself, per unit.
struct Seen {
  int effect = 0;  // which effect of the unit (a slide change makes a new one)
  float objectTime = 0;
  float effectTime = 0;
};
std::vector<Seen> g_seen[2];
int g_effects[2] = {};
UINT g_unit = 0;

class SpyObject : public ZQ_ABObj {
 public:
  void Render(ZQ_ABRender&) override {}
  void RenderHighlight(ZQ_ABRender&, int32_t) override {}
  void Update(float t) override { g_seen[g_unit].push_back({g_effects[g_unit], t, 0}); }
  void Restart() override {}
};

class SpyLight : public MutableLight {
 public:
  SpyLight() { objects_.push_back(new SpyObject); }
  void Advance(float t) override { g_seen[g_unit].back().effectTime = t; }
  void DrawBackground() override {}
  void DrawObjects() override {}
  void DrawFadeQuad(ColorQuad&) override {}
  void DrawBorders() override {}
  void SetStretch(bool) override {}
  void ReleaseDeviceResources() override {}
  void ApplyDefaultStates() override {}
};

MutableLight* SpyFactory(const Slide*) {
  ++g_effects[g_unit];
  return new SpyLight;
}

class UnitTracking : public CSceneScreensaver {
 public:
  void SelectRenderUnit(UINT index) override {
    g_unit = index;
    CSceneScreensaver::SelectRenderUnit(index);
  }
};

double g_scripted = 0;
double ScriptedSeconds() { return g_scripted; }

// Three slides of 1 + 2 + 1 seconds at speed 50 (the effect's time is the clock time).
lvdoc::Bytes ThreeSlides() {
  lvdoc::StoredDocument d;
  for (int i = 0; i < 3; ++i) {
    lvdoc::StoredSlide s;
    s.effectKind = 3;
    s.fadeIn = u"1";
    s.display = u"2";
    s.fadeOut = u"1";
    s.effect.speed = 50;
    d.slides.push_back(s);
  }
  return lvdoc::WriteDocument(d);
}

constexpr double kFrame = 0.030;
constexpr double kSlideSeconds = 4.0;

class LongClock : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    keyText_ = SettingsKeyText();
    SetSettingsKeyText(L"Software\\Lumenvale Tests\\shell-clock\\");
    for (auto& s : g_seen) s.clear();
    g_effects[0] = g_effects[1] = 0;
    CScreensaverShell::SetClockSource(&ScriptedSeconds);
  }
  void TearDown() override {
    CScreensaverShell::SetClockSource(nullptr);
    SetSettingsKeyText(keyText_.c_str());
    CurrentDevice = nullptr;
    CurrentResourceManager = nullptr;
    CurrentDocResManager = nullptr;
  }
  std::wstring keyText_;
};

TEST_P(LongClock, StepsAndSlideTimesHoldToTheMillisecond) {
  const double start = GetParam();
  std::vector<std::string> log;
  shelltest::FakeDevice a("A", &log), b("B", &log);
  auto app = std::make_unique<UnitTracking>();
  app->mode = kModePreview;  // no sound graph
  app->windowed = true;
  app->unitCount = 2;
  app->units[0].device = &a;
  app->units[1].device = &b;
  const lvdoc::Bytes doc = ThreeSlides();
  for (UINT u = 0; u < 2; ++u) {
    app->Runner(u).SetEffectFactory(&SpyFactory);
    app->Runner(u).SetDocumentLoader(
        [&doc](SceneDocument& d) { LoadSceneDocumentFrom(doc.data(), doc.size(), d); });
  }

  g_scripted = 12345.678;
  app->StartClock(start);
  EXPECT_EQ(static_cast<float>(start), app->time);
  for (UINT u = 0; u < 2; ++u) {
    app->SwitchToRenderUnit(u);
    app->time = app->UnitTime(u);  // as the shell builds its units
    app->units[u].created = true;
    ASSERT_EQ(S_OK, app->RestoreDeviceResources());
    app->units[u].restored = true;
  }
  ASSERT_FALSE(app->errorPending);

  // The slide changes a runner in double precision would make, and those the units make.
  std::vector<int> expected, changes[2];
  double slideStart = 0;
  uint32_t index[2] = {0, 0};
  // 30 s of frames: seven slide changes, and one more where the clock jumps a day ahead in
  // the middle of the run (a machine waking from sleep): from there on only the slide
  // changes keep the unit's time small.
  const int frames = 1000;
  double t = 0;
  for (int f = 1; f <= frames; ++f) {
    const double step = f == frames / 2 ? 86400.0 : kFrame;
    g_scripted += step;
    t += step;
    if (t - slideStart > kSlideSeconds) {
      expected.push_back(f);
      slideStart = t;
    }
    ASSERT_EQ(S_OK, app->StepFrame());
    for (UINT u = 0; u < 2; ++u) {
      if (app->Runner(u).SlideIndex() != index[u]) changes[u].push_back(f);
      index[u] = app->Runner(u).SlideIndex();
    }
  }
  ASSERT_FALSE(app->errorPending);
  ASSERT_EQ(7u, expected.size());

  for (UINT u = 0; u < 2; ++u) {
    ASSERT_EQ(expected.size(), changes[u].size()) << "unit " << u;
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_LE(std::abs(expected[k] - changes[u][k]), 1) << "unit " << u << " change " << k;
    // Every step within one effect's life: 30 ms to the millisecond for the objects and the effect.
    int steps = 0;
    const std::vector<Seen>& s = g_seen[u];
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i].effect != s[i - 1].effect) continue;
      ++steps;
      EXPECT_NEAR(kFrame, s[i].objectTime - s[i - 1].objectTime, 0.001) << "unit " << u << " update " << i;
      EXPECT_NEAR(kFrame, s[i].effectTime - s[i - 1].effectTime, 0.001) << "unit " << u << " update " << i;
    }
    EXPECT_GT(steps, frames - 20);
  }
  app->unitCount = 0;
}

INSTANTIATE_TEST_SUITE_P(StartAt, LongClock, ::testing::Values(0.0, 86400.0, 30 * 86400.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.index == 0 ? std::string("Zero")
                                                  : info.index == 1 ? std::string("OneDay") : std::string("ThirtyDays");
                         });

}  // namespace

namespace {

// Without a performance counter the clock reads the millisecond timer, which wraps after
// 49.7 days; its seconds go on growing across the wrap.
TEST(MillisecondClock, GrowsAcrossTheTimersWrap) {
  MillisecondClock clock;
  EXPECT_DOUBLE_EQ(0.0, clock.Read(0xFFFFFF00u));  // the first reading is the origin
  EXPECT_DOUBLE_EQ(0.128, clock.Read(0xFFFFFF80u));
  EXPECT_DOUBLE_EQ(0.512, clock.Read(0x00000100u));  // wrapped
  EXPECT_DOUBLE_EQ(0.542, clock.Read(0x0000011Eu));
  EXPECT_DOUBLE_EQ(0.542, clock.Read(0x0000011Eu));  // a repeated reading adds nothing
}

}  // namespace
