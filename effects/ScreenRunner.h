#pragma once
// One render unit's player: its copy of the scene document, the effect mode of the
// current slide, its texture cache and the black fade quad drawn over everything.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "document/ResourceManager.h"

class MutableLight;
struct PreparedPicture;
struct SceneDocument;
struct Slide;
template <class V> class ZQ_SimpleMesh;
namespace DX_V {
struct ColorP;
}

class ScreenRunner {
 public:
  using ColorQuad = ZQ_SimpleMesh<DX_V::ColorP>;
  // Fills the (empty) document; raises the loader's error on failure.
  using DocumentLoader = std::function<void(SceneDocument&)>;
  // Builds the effect mode of a slide (null: the default slide); CreateMutableLight.
  using EffectFactory = MutableLight* (*)(const Slide* slide);

  ScreenRunner();
  ~ScreenRunner();
  ScreenRunner(const ScreenRunner&) = delete;
  ScreenRunner& operator=(const ScreenRunner&) = delete;

  // Releases the effect and document, loads the document from the program's resources
  // and starts the slideshow and the sound list. The load's media error reaches the
  // caller as the exception the loader raised; the runner is then left without effect
  // and with an empty document.
  void Start(float now);
  // Start with another source of the document (tests, or a document read from bytes).
  void StartWith(float now, const DocumentLoader& load);

  // One frame: slide change and fade, object update, effect step.
  void Update(float now);

  // Tests put a recording factory in; the program always uses CreateMutableLight.
  void SetEffectFactory(EffectFactory factory) { factory_ = factory; }
  // Tests give Start another source of the document; empty: the program's resources.
  void SetDocumentLoader(DocumentLoader load) { loader_ = std::move(load); }

  // True when Update(now) changes the slide.
  bool SlideEndsBy(float now) const;
  // The clock's origin moved forward by `by` seconds: the slide start moves back by as much.
  void MoveClockOrigin(float by) { slideStart_ -= by; }

  // The next slide's pictures are decoded on the decoding thread while a slide plays and
  // uploaded one per frame, so a slide change only takes them (on by default).
  void SetPreparing(bool on) {
    preparing_ = on;
    if (!on) DropPreparation();
  }
  // Starts the preparation if it is still due, then waits until the next slide's pictures
  // are decoded and uploaded (tests, benchmarks).
  void WaitForPreparation();

  // Sound graph event: 1 (end of stream) plays the next track; others are ignored.
  void OnMediaEvent(long code);
  // Plays again, with the stored volume, the track that Start played (the first one) and
  // leaves the next track as it is: for a sound graph made after Start.
  void PlayStartedTrack();

  // Deletes the effect, releases the document and destroys the cache, so nothing of
  // this runner keeps a released device alive. The next Start makes a new cache.
  void ReleaseAll();

  // What the application draws a frame with: after Update and BeginScene it calls the
  // effect's DrawBackground, DrawObjects, DrawBorders and DrawFadeQuad(FadeQuad()).
  MutableLight* Effect() const { return effect_; }
  ColorQuad& FadeQuad() { return *fadeQuad_; }

  // The unit's cache (null after ReleaseAll until the next Start), which the
  // application publishes as CurrentResourceManager, and the holder it lives in.
  ResourceManager* Resources() const { return resources_.get(); }
  ResourceManagerHolder& ResourceSlot() { return resources_; }

  SceneDocument& Document() { return *document_; }
  const SceneDocument& Document() const { return *document_; }
  uint32_t SlideIndex() const { return slideIndex_; }
  float SlideStart() const { return slideStart_; }
  float SpeedFactor() const { return speedFactor_; }
  // Index into the document's track list of the track that plays at the next
  // end-of-stream event; equal to the track count when the list is empty.
  size_t NextTrack() const { return nextTrack_; }
  // The black fade quad's alpha: 255 while the screen is wholly black.
  uint8_t FadeAlpha() const { return fadeAlpha_; }

 private:
  void ReleaseScene();
  void BuildEffect(const Slide* slide);
  // The track at index with the stored volume and mute; nothing beyond the list.
  void PlayTrack(size_t index);
  void PlayNextTrack();
  void SetFadeValue(float f);
  void PrepareSlideAfter(uint32_t index);
  // True when a picture was uploaded.
  bool UploadPreparedPicture();
  void PrepareModeAhead();
  void Shelve(PreparedPicture& picture);
  void BeginSlide(float now);
  void DropPreparation();
  void SetFadeAlpha(uint8_t alpha);

  std::unique_ptr<ColorQuad> fadeQuad_;
  MutableLight* effect_ = nullptr;
  ResourceManagerHolder resources_;
  float speedFactor_ = 1.0f;
  std::unique_ptr<SceneDocument> document_;
  uint32_t slideIndex_ = 0;
  float slideStart_ = 0;
  // An index, not an iterator: a reload frees and rebuilds the track list.
  size_t nextTrack_ = 0;
  EffectFactory factory_;
  DocumentLoader loader_;
  // The alpha byte the fade quad's corners hold.
  uint8_t fadeAlpha_ = 0;
  bool preparing_ = true;
  bool preparationDue_ = false;
  bool modeAheadDue_ = false;
  static constexpr float kPreparationDelay = 0.5f;
  static constexpr float kModeAheadDelay = 0.25f;
};
