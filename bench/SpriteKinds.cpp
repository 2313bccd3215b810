// One update of 4096 sprites of each sprite kind against a kind whose sprites do nothing:
// the same sprite array, buffer lock and vertex writes, so the ratio is what the kind's own
// per-sprite work adds. Frames of each kind and of the do-nothing kind are interleaved;
// ratios of medians, one run.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchTools.h"
#include "document/DocResManager.h"
#include "objects/DriftingKinds.h"
#include "objects/SpriteArray.h"
#include "objects/StillKinds.h"
#include "objects/WanderingKinds.h"
#include "render/ReferenceView.h"
#include "render/ScreenQuad.h"
#include "support/DeviceFixture.h"

namespace {

constexpr unsigned kSprites = 4096;
constexpr int kFrames = 200;

class DoNothingKind : public ZQ_BaseSpriteProp {
 public:
  ZQ_BaseSpriteProp* Clone() override { return new DoNothingKind(*this); }
};

// The common set-up of every kind: many pulsing sprites over the whole picture.
void Populate(ZQ_BaseSpriteProp& d) {
  d.count.value = kSprites;
  d.size.value = 16;
  d.fadeSpeed = 0.5f;
  d.fadeMin = 0.2f;
  d.fadeMax = 1.0f;
}

struct KindCase {
  const char* name;
  std::function<std::unique_ptr<ZQ_BaseSpriteProp>()> make;
  double bound;
};

std::vector<KindCase> Kinds() {
  return {
      {"god ray", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_GodRayConstructor); }, 3.0},
      {"sparkle", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_SparkleConstructor); }, 3.0},
      {"flow",
       [] {
         auto* f = new ZQ_FlowConstructor;
         f->flowSpeed = 300.0f;
         f->direction.value = 30;
         f->wobbleAmplitude.value = 20;
         f->wobbleRate.value = 8;
         return std::unique_ptr<ZQ_BaseSpriteProp>(f);
       },
       3.0},
      {"rain", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_RainConstructor); }, 3.0},
      {"fish", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_FishConstructor); }, 3.0},
      {"ghost", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_GhostConstructor); }, 3.0},
      {"bird", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_BirdConstructor); }, 3.0},
      {"lighting", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_LightingConstructor); }, 3.0},
      {"still", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_StatObjConstructor); }, 3.0},
      // Two transforms a sprite (about 32 ns).
      {"fog", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_FogConstructor); }, 5.0},
      // A sine and a tangent a sprite (about 235 ns against about 12 ns for the quad).
      {"grass", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_GrassConstructor); }, 30.0},
      {"flower", [] { return std::unique_ptr<ZQ_BaseSpriteProp>(new ZQ_FlowerConstructor); }, 30.0},
  };
}

double FrameSeconds(ZQ_SpriteArrayObj& object, float t) {
  const double start = Now();
  object.Update(t);
  return Now() - start;
}

}  // namespace

int main() {
  lvtest::TestDevice unit;
  std::string why;
  if (!unit.Create(256, 192, &why)) {
    std::printf("no device: %s\n", why.c_str());
    return 1;
  }
  CurrentDocResManager = nullptr;
  ReferenceView& view = ReferenceView::Instance();
  view.width = 1280;
  view.height = 720;

  DoNothingKind nothing;
  Populate(nothing);
  ZQ_SpriteArrayObj baseline(nothing.Clone());

  std::printf("Update of %u sprites per kind against a kind whose sprites do nothing (medians of %d frames)\n",
              kSprites, kFrames);
  std::printf("%-10s %12s %14s %8s\n", "kind", "update ms", "do-nothing ms", "ratio");
  for (const KindCase& kind : Kinds()) {
    std::unique_ptr<ZQ_BaseSpriteProp> d = kind.make();
    Populate(*d);
    ZQ_SpriteArrayObj object(d->Clone());
    std::vector<double> own, plain;
    float t = 0.0f;
    for (int i = 0; i < kFrames + 10; ++i) {
      t += 0.016f;
      const double a = FrameSeconds(object, t);
      const double b = FrameSeconds(baseline, t);
      if (i >= 10) own.push_back(a), plain.push_back(b);
    }
    const double k = Median(own) * 1000, n = Median(plain) * 1000;
    const double ratio = n > 0 ? k / n : 0.0;
    std::printf("%-10s %12.3f %14.3f %8.2f\n", kind.name, k, n, ratio);
    std::printf("%s update / do-nothing update: value %.2f bound %.1f\n", kind.name, ratio, kind.bound);
  }
  return 0;
}
