#include "effects/ScreenRunner.h"

#include "audio/AudioPlayer.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "effects/SlideTiming.h"
#include "render/MeshLayers.h"
#include "render/QuadBuilders.h"
#include "render/ScreenQuad.h"
#include "shell/Settings.h"

ScreenRunner::ScreenRunner()
    : fadeQuad_(std::make_unique<ColorQuad>()),
      document_(std::make_unique<SceneDocument>()),
      factory_(&CreateMutableLight) {
  ResourceManager::Create(resources_);
}

ScreenRunner::~ScreenRunner() {
  ReleaseScene();
  fadeQuad_.reset();
  resources_.reset();
}

void ScreenRunner::ReleaseScene() {
  MutableLight* old = effect_;
  effect_ = nullptr;
  delete old;
  document_->Release();
  slideIndex_ = 0;
  nextTrack_ = 0;
}

void ScreenRunner::ReleaseAll() {
  ReleaseScene();
  // Managed buffers keep their device alive too.
  fadeQuad_ = std::make_unique<ColorQuad>();
  resources_.reset();
}

void ScreenRunner::Start(float now) {
  if (loader_) {
    StartWith(now, loader_);
    return;
  }
  StartWith(now, [](SceneDocument& document) { LoadSceneDocument(document); });
}

void ScreenRunner::StartWith(float now, const DocumentLoader& load) {
  ReleaseScene();
  if (!resources_) {
    ResourceManager::Create(resources_);
    CurrentResourceManager = resources_.get();
  }
  try {
    load(*document_);
  } catch (...) {
    document_->Release();
    throw;
  }

  const bool hasSlides = !document_->slides.empty();
  BuildEffect(hasSlides ? &document_->slides[0] : nullptr);
  slideStart_ = now;
  if (hasSlides) speedFactor_ = lv::SpeedFactorFromStored(document_->slides[0].speed);

  ScreenQuad backBuffer;
  MakeBackBufferQuad(backBuffer);
  SetColorQuad(*fadeQuad_, 0x00000000, backBuffer);

  nextTrack_ = 0;
  PlayNextTrack();
}

void ScreenRunner::BuildEffect(const Slide* slide) {
  // Cleared first: a mode that fails to build must not leave the old pointer behind.
  MutableLight* old = effect_;
  effect_ = nullptr;
  delete old;
  effect_ = factory_(slide);
  if (effect_) effect_->SetStretch(ReadStretchSetting());
}

namespace {
lv::SlideTimes TimesOf(const Slide& slide) {
  return lv::MakeSlideTimes(slide.fadeInSeconds, slide.displaySeconds, slide.fadeOutSeconds);
}
}  // namespace

bool ScreenRunner::SlideEndsBy(float now) const {
  const uint32_t count = static_cast<uint32_t>(document_->slides.size());
  if (count <= 1 || slideIndex_ >= count) return false;
  return lv::SlideHasEnded(TimesOf(document_->slides[slideIndex_]), now - slideStart_);
}

void ScreenRunner::Update(float now) {
  const uint32_t count = static_cast<uint32_t>(document_->slides.size());
  if (count > 1 && slideIndex_ < count) {
    const lv::SlideTimes times = TimesOf(document_->slides[slideIndex_]);
    if (lv::SlideHasEnded(times, now - slideStart_)) {
      slideIndex_ = lv::NextSlideIndex(slideIndex_, count);
      BuildEffect(&document_->slides[slideIndex_]);
      slideStart_ = now;
      speedFactor_ = lv::SpeedFactorFromStored(document_->slides[slideIndex_].speed);
    }
    // The frame of a change still fades with the ended slide's times.
    const float f = lv::FadeValue(times, now - slideStart_);
    SetQuadCornerAlphas(*fadeQuad_, f, f, f, f);
  }
  if (!effect_) return;
  effect_->UpdateObjects(now);
  effect_->Advance(lv::EffectTime(now, speedFactor_));
}

void ScreenRunner::OnMediaEvent(long code) {
  if (code == 1) PlayNextTrack();
}

void ScreenRunner::PlayNextTrack() {
  const auto& tracks = document_->audioFiles;
  if (nextTrack_ < tracks.size()) {
    if (tracks[nextTrack_]) PlayAudioFile(*tracks[nextTrack_]);
    ReadSoundSettings(&RunnerSoundSettings);
    ApplyVolume(RunnerSoundSettings.mute != 0, RunnerSoundSettings.volume);
    ++nextTrack_;
  }
  if (nextTrack_ >= tracks.size()) nextTrack_ = 0;
}
