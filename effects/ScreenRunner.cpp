#include "effects/ScreenRunner.h"

#include "audio/AudioPlayer.h"
#include "document/PicturePreparer.h"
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
  DropPreparation();
  preparationDue_ = false;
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
  BeginSlide(now);
  if (hasSlides) speedFactor_ = lv::SpeedFactorFromStored(document_->slides[0].speed);

  ScreenQuad backBuffer;
  MakeBackBufferQuad(backBuffer);
  SetColorQuad(*fadeQuad_, 0x00000000, backBuffer);
  SetFadeAlpha(0);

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

void ScreenRunner::BeginSlide(float now) {
  // What was prepared for another slide goes; this one's successor is prepared a little later.
  DropPreparation();
  preparationDue_ = true;
  slideStart_ = now;
}

void ScreenRunner::DropPreparation() {
  modeAheadDue_ = false;
  if (resources_) resources_->DropSlideTextures();
  if (PicturePreparer* preparer = PicturePreparer::IfMade()) preparer->Cancel(this);
  DropShelvedTextures(this);
}

void ScreenRunner::PrepareSlideAfter(uint32_t index) {
  // What was prepared for the slide that just began and not taken is dropped.
  DropPreparation();
  const uint32_t count = static_cast<uint32_t>(document_->slides.size());
  if (count < 2 || !preparing_) return;
  const Slide& next = document_->slides[lv::NextSlideIndex(index, count)];
  std::vector<std::vector<uint8_t>> pictures;
  auto add = [&pictures](const EmbeddedFile& f) {
    if (f.data && f.size) pictures.emplace_back(f.data.get(), f.data.get() + f.size);
  };
  add(next.background);
  for (const EmbeddedFile& f : next.files) add(f);
  for (const EmbeddedFile& f : next.aquaFiles) add(f);
  for (const TextureRef* ref : MutableLightPictureRefs(next))
    if (ResourceManager::DecodesOwnBytes(*ref)) add(*ref);
  if (!pictures.empty()) PicturePreparer::Instance().Request(this, std::move(pictures), PicturePreparer::kBytesPerScreen);
  modeAheadDue_ = true;
}

bool ScreenRunner::UploadPreparedPicture() {
  if (!preparing_ || !CurrentDevice) return false;
  PreparedPicture picture;
  // One picture per frame: an upload costs about a frame of its own.
  PicturePreparer* preparer = PicturePreparer::IfMade();
  if (!preparer || !preparer->TakeDone(this, picture)) return false;
  Shelve(picture);
  return true;
}

void ScreenRunner::PrepareModeAhead() {
  if (!modeAheadDue_) return;
  modeAheadDue_ = false;
  // Made on this screen's device into its own cache only.
  const uint32_t count = static_cast<uint32_t>(document_->slides.size());
  if (!preparing_ || !CurrentDevice || !resources_ || CurrentResourceManager != resources_.get() || count < 2) return;
  PrepareMutableLightAhead(document_->slides[lv::NextSlideIndex(slideIndex_, count)]);
}

void ScreenRunner::Shelve(PreparedPicture& picture) {
  IDirect3DTexture9* texture = ::UploadPreparedPicture(picture);
  if (!texture) return;
  TextureInfo info;
  info.Set(picture.info, texture);
  ShelvePreparedTexture(this, CurrentDevice, std::move(picture.source), info);
}

void ScreenRunner::WaitForPreparation() {
  if (!preparing_ || !CurrentDevice) return;
  if (preparationDue_) {
    preparationDue_ = false;
    PrepareSlideAfter(slideIndex_);
  }
  PicturePreparer* preparer = PicturePreparer::IfMade();
  if (!preparer) return;
  preparer->WaitIdle(this);
  PreparedPicture picture;
  while (preparer->TakeDone(this, picture)) Shelve(picture);
  PrepareModeAhead();
}

void ScreenRunner::Update(float now) {
  const uint32_t count = static_cast<uint32_t>(document_->slides.size());
  if (count > 1 && slideIndex_ < count) {
    const lv::SlideTimes times = TimesOf(document_->slides[slideIndex_]);
    if (lv::SlideHasEnded(times, now - slideStart_)) {
      slideIndex_ = lv::NextSlideIndex(slideIndex_, count);
      BuildEffect(&document_->slides[slideIndex_]);
      BeginSlide(now);
      speedFactor_ = lv::SpeedFactorFromStored(document_->slides[slideIndex_].speed);
    }
    // The frame of a change still fades with the ended slide's times.
    SetFadeValue(lv::FadeValue(times, now - slideStart_));
  }
  if (!effect_) return;
  effect_->UpdateObjects(now);
  effect_->Advance(lv::EffectTime(now, speedFactor_));
  // The decoding starts a little after the change, so it never competes with the change's
  // own frames.
  if (preparationDue_ && now - slideStart_ >= kPreparationDelay) {
    preparationDue_ = false;
    PrepareSlideAfter(slideIndex_);
  }
  // The mode's own textures are made in a frame of their own after the pictures' uploads,
  // which some of them are made from.
  if (!UploadPreparedPicture() && now - slideStart_ >= kPreparationDelay + kModeAheadDelay) {
    PicturePreparer* preparer = PicturePreparer::IfMade();
    if (!preparer || !preparer->Pending(this)) PrepareModeAhead();
  }
}

void ScreenRunner::SetFadeValue(float f) {
  const uint8_t alpha = AlphaByte(f);
  // The buffer is locked only when its alpha changes: during a slide's display time never.
  if (alpha != fadeAlpha_) SetQuadCornerAlphas(*fadeQuad_, f, f, f, f);
  SetFadeAlpha(alpha);
}

void ScreenRunner::SetFadeAlpha(uint8_t alpha) {
  fadeAlpha_ = alpha;
  // A clear fade quad changes no pixel, so it is not drawn.
  if (fadeQuad_->vertexBuffer) fadeQuad_->primitiveCount = alpha ? 2 : 0;
}

void ScreenRunner::OnMediaEvent(long code) {
  if (code == 1) PlayNextTrack();
}

void ScreenRunner::PlayTrack(size_t index) {
  const auto& tracks = document_->audioFiles;
  if (index >= tracks.size()) return;
  if (tracks[index]) PlayAudioFile(*tracks[index]);
  ReadSoundSettings(&RunnerSoundSettings);
  ApplyVolume(RunnerSoundSettings.mute != 0, RunnerSoundSettings.volume);
}

void ScreenRunner::PlayStartedTrack() { PlayTrack(0); }

void ScreenRunner::PlayNextTrack() {
  const auto& tracks = document_->audioFiles;
  if (nextTrack_ < tracks.size()) {
    PlayTrack(nextTrack_);
    ++nextTrack_;
  }
  if (nextTrack_ >= tracks.size()) nextTrack_ = 0;
}
