// The runner's slideshow, fade and sound-list rules, with a recording effect mode.
#include "effects/ScreenRunner.h"

#include <gtest/gtest.h>

#include <dshow.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "EffectsTestSupport.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "document/SceneDocument.h"
#include "effects/MutableLight.h"
#include "objects/ABObj.h"
#include "render/MeshLayers.h"
#include "shell/Settings.h"
#include "support/DeviceFixture.h"

namespace {

// Everything the fakes observe, kept outside them because the runner builds and deletes the modes
// itself. The tests read it after each mode has gone.
struct Record {
  int created = 0;
  int destroyed = 0;
  int failAtCreation = 0;  // 1-based creation that throws; 0 never
  // Gains an entry only when a build succeeds, so after a failed build it is shorter than created.
  std::vector<const Slide*> slides;
  std::vector<float> advances;
  std::vector<float> objectTimes;
  std::vector<bool> stretches;
};
// The factory is handed over as a plain function address and cannot carry state, so it and the
// fakes share this global.
Record rec;

// Stands in for a scene object. Only Update leaves a trace, which shows the time value that
// objects receive as distinct from the one the mode receives.
class SpyObject : public ZQ_ABObj {
 public:
  void Render(ZQ_ABRender&) override {}
  void RenderHighlight(ZQ_ABRender&, int32_t) override {}
  void Update(float t) override { rec.objectTimes.push_back(t); }
  void Restart() override {}
};

// Stands in for an effect mode and draws nothing, so alpha checks see only the runner's own fade
// quad.
class SpyLight : public MutableLight {
 public:
  // One object per mode makes objectTimes grow by one entry for each update that reaches the
  // objects.
  SpyLight() { objects_.push_back(new SpyObject); }
  // Lets the tests tell a replaced mode from a leaked one: after a series of changes, created
  // minus destroyed must be the one mode still alive.
  ~SpyLight() override { ++rec.destroyed; }
  void Advance(float t) override { rec.advances.push_back(t); }
  void DrawBackground() override {}
  void DrawObjects() override {}
  void DrawFadeQuad(ColorQuad&) override {}
  void DrawBorders() override {}
  void SetStretch(bool s) override { rec.stretches.push_back(s); }
  void ReleaseDeviceResources() override {}
  void ApplyDefaultStates() override {}
};

// Counts the creation before it may throw, so a failed build still uses up its number. Counting
// starts at 1, which is why failAtCreation 0 matches nothing.
MutableLight* SpyFactory(const Slide* slide) {
  ++rec.created;
  if (rec.failAtCreation == rec.created) throw std::runtime_error("mode failed to build");
  rec.slides.push_back(slide);
  return new SpyLight;
}

// Serialises the slides and the requested number of tracks, so the tests go through the real
// document loader. Each track holds just three bytes: enough to fill the sound list, but not
// playable audio.
lvdoc::Bytes Document(const std::vector<lvdoc::StoredSlide>& slides, size_t tracks = 0) {
  lvdoc::StoredDocument d;
  d.slides = slides;
  for (size_t i = 0; i < tracks; ++i) {
    lvdoc::StoredTrack t;
    t.name = lvdoc::Utf16("track " + std::to_string(i));
    t.file.fileName = lvdoc::Utf16("lvfx-track" + std::to_string(i) + ".mp3");
    t.file.bytes = {1, 2, 3};
    d.tracks.push_back(t);
  }
  return lvdoc::WriteDocument(d);
}

// Times are whole seconds. The default speed of 50 gives a factor of 50 / 50 = 1, so effect time
// equals the clock unless a test passes another speed.
lvdoc::StoredSlide Timed(int in, int show, int out, int32_t speed = 50) {
  // A Fire slide stores its speed; a plain one keeps speed 1.
  lvdoc::StoredSlide s = lvfx::PlainSlide(lvdoc::StoredFile{}, in, show, out, 3);
  s.effect.speed = speed;
  return s;
}

class ScreenRunnerTest : public lvtest::DeviceTest {
 protected:
  void SetUp() override {
    lvtest::DeviceTest::SetUp();
    // The record outlives each test, so counts from the test before would leak into this one
    // without the reset.
    rec = Record();
    lvfx::UseTestSettings(false);
    // Must be set before any StartOn, because starting already builds the first mode.
    runner.SetEffectFactory(&SpyFactory);
  }
  // Returns the alpha shared by the four corners of the fade quad and reports corners that differ.
  // An empty list gives 999, which no 8-bit alpha can equal, so the caller's comparison fails too.
  unsigned Alpha() {
    const std::vector<unsigned> a = lvfx::FadeAlphas(runner);
    EXPECT_EQ(a.size(), 4u);
    for (unsigned v : a) EXPECT_EQ(v, a.empty() ? 0 : a[0]);
    return a.empty() ? 999 : a[0];
  }
  ScreenRunner runner;
};

// The times add up to 5 seconds, so 5.1 and 100 lie past the end, and 0.5 lies inside what would
// be the fade-in. With a single slide neither the change nor the fade takes place.
TEST_F(ScreenRunnerTest, OneSlideNeverFadesNorChanges) {
  lvfx::StartOn(runner, Document({Timed(2, 1, 2)}), 0.0f);
  for (float now : {0.0f, 0.5f, 3.0f, 5.1f, 100.0f}) {
    runner.Update(now);
    EXPECT_EQ(Alpha(), 0u) << now;
  }
  EXPECT_EQ(rec.created, 1);
  EXPECT_EQ(runner.SlideIndex(), 0u);
  // Each of the five updates advances the mode once, including those past the slide's end.
  EXPECT_EQ(rec.advances.size(), 5u);
}

TEST_F(ScreenRunnerTest, NoSlidesPlayTheDefaultSlideAtSpeedOne) {
  lvfx::StartOn(runner, Document({}), 0.0f);
  ASSERT_EQ(rec.slides.size(), 1u);
  // The factory gets a null slide here, so a mode must cope with having no stored slide behind it.
  EXPECT_EQ(rec.slides[0], nullptr);
  EXPECT_FLOAT_EQ(runner.SpeedFactor(), 1.0f);
  runner.Update(10.0f);
  EXPECT_EQ(rec.created, 1);
  ASSERT_EQ(rec.advances.size(), 1u);
  EXPECT_FLOAT_EQ(rec.advances[0], 10.0f);
}

// The start is at clock 10, so the fade must count from the slide's start and not from zero. At 11
// half of the 2-second fade-in is over: 0.5 * 255 = 127.5, cut to 127.
TEST_F(ScreenRunnerTest, FadeRunsInHoldsAndRunsOut) {
  lvfx::StartOn(runner, Document({Timed(2, 4, 2), Timed(2, 4, 2)}), 10.0f);
  EXPECT_EQ(Alpha(), 0u);  // transparent until the first update
  const struct {
    float now;
    unsigned alpha;
  } frames[] = {{10.0f, 255}, {11.0f, 127}, {12.0f, 0}, {15.0f, 0}, {16.0f, 0}, {17.0f, 127}, {18.0f, 255}};
  for (const auto& f : frames) {
    runner.Update(f.now);
    EXPECT_EQ(Alpha(), f.alpha) << f.now;
  }
  // 18 is exactly 10 + 2 + 4 + 2, and a slide changes only after its end, so the fully opaque last
  // frame still belongs to slide 0.
  EXPECT_EQ(runner.SlideIndex(), 0u);
}

TEST_F(ScreenRunnerTest, SlideChangesStrictlyAfterItsTimesAndWraps) {
  // The slides last 3, 2 and 1 seconds. Started at 0, 3.25 and 5.5, they end at 3, 5.25 and 6.5,
  // so the updates at 3.25, 5.5 and 6.75 each cause one change.
  lvfx::StartOn(runner, Document({Timed(1, 1, 1), Timed(0, 2, 0), Timed(1, 0, 0)}), 0.0f);
  runner.Update(3.0f);  // not after 1 + 1 + 1
  EXPECT_EQ(runner.SlideIndex(), 0u);
  runner.Update(3.25f);
  EXPECT_EQ(runner.SlideIndex(), 1u);
  // The new slide starts at the clock of the frame that changed it, not at the old slide's nominal
  // end of 3.0, so late frames push the whole show back.
  EXPECT_FLOAT_EQ(runner.SlideStart(), 3.25f);
  // The frame of the change fades with the ended slide's times: its fade-in is above 0.
  EXPECT_EQ(Alpha(), 255u);
  runner.Update(4.0f);  // slide 1 has no fade-in
  EXPECT_EQ(Alpha(), 0u);
  runner.Update(5.5f);
  EXPECT_EQ(runner.SlideIndex(), 2u);
  EXPECT_EQ(Alpha(), 0u);  // the ended slide had no fade-in
  runner.Update(6.75f);
  EXPECT_EQ(runner.SlideIndex(), 0u);
  // Slides 0, 1, 2 and 0 again were built. Coming back to slide 0 makes a new mode, and three of
  // the four are destroyed by then.
  ASSERT_EQ(rec.slides.size(), 4u);
  EXPECT_EQ(rec.slides[3], &runner.Document().slides[0]);
  EXPECT_EQ(rec.destroyed, 3);
}

TEST_F(ScreenRunnerTest, ZeroTimesReplaceTheEffectEveryFrame) {
  lvfx::StartOn(runner, Document({Timed(0, 0, 0), Timed(0, 0, 0)}), 0.0f);
  // The sum of the times is 0 and the clock is not yet past it, so this frame keeps slide 0.
  runner.Update(0.0f);
  EXPECT_EQ(runner.SlideIndex(), 0u);
  for (int i = 1; i <= 4; ++i) {
    runner.Update(i * 0.03f);
    EXPECT_EQ(runner.SlideIndex(), static_cast<uint32_t>(i % 2)) << i;
    EXPECT_EQ(Alpha(), 0u);
  }
  // One mode from the start and one for each of the four later frames.
  EXPECT_EQ(rec.created, 5);
}

// Speeds 100 and 25 give factors 2 and 0.5. The mode receives clock times factor, the object the
// bare clock.
TEST_F(ScreenRunnerTest, EffectGetsClockTimesSpeedAndObjectsTheClock) {
  lvfx::StartOn(runner, Document({Timed(0, 1, 0, 100), Timed(0, 1, 0, 25)}), 0.0f);
  EXPECT_FLOAT_EQ(runner.SpeedFactor(), 2.0f);
  runner.Update(0.5f);
  // The change comes before the advance within one update: the new mode gets 1.5 * 0.5 = 0.75,
  // where the old factor would have given 3.0.
  runner.Update(1.5f);  // slide 1 from here, speed 25 / 50
  EXPECT_FLOAT_EQ(runner.SpeedFactor(), 0.5f);
  runner.Update(2.0f);
  ASSERT_EQ(rec.advances.size(), 3u);
  EXPECT_FLOAT_EQ(rec.advances[0], 1.0f);
  EXPECT_FLOAT_EQ(rec.advances[1], 0.75f);  // clock times speed, not time since the slide began
  EXPECT_FLOAT_EQ(rec.advances[2], 1.0f);
  ASSERT_EQ(rec.objectTimes.size(), 3u);
  EXPECT_FLOAT_EQ(rec.objectTimes[0], 0.5f);
  EXPECT_FLOAT_EQ(rec.objectTimes[1], 1.5f);
  EXPECT_FLOAT_EQ(rec.objectTimes[2], 2.0f);
}

// A stored speed of 0 gives factor 0, so the mode is still advanced but at time 0, while its
// objects go on with the clock.
TEST_F(ScreenRunnerTest, SpeedZeroStopsTheEffectClockOnly) {
  lvfx::StartOn(runner, Document({Timed(0, 5, 0, 0)}), 0.0f);
  runner.Update(3.0f);
  ASSERT_EQ(rec.advances.size(), 1u);
  EXPECT_FLOAT_EQ(rec.advances[0], 0.0f);
  EXPECT_FLOAT_EQ(rec.objectTimes[0], 3.0f);
}

TEST_F(ScreenRunnerTest, EveryNewModeGetsTheStretchSetting) {
  lvfx::StartOn(runner, Document({Timed(0, 0, 0), Timed(0, 0, 0)}), 0.0f);
  // Changed after the first mode was built. The second one, made by the update at 1.0, must get
  // the new value, so the setting cannot be read just once at the start.
  StoreStretchSetting(true);
  runner.Update(1.0f);
  ASSERT_EQ(rec.stretches.size(), 2u);
  EXPECT_FALSE(rec.stretches[0]);
  EXPECT_TRUE(rec.stretches[1]);
}

TEST_F(ScreenRunnerTest, AFailedModeBuildLeavesNoEffectBehind) {
  lvfx::StartOn(runner, Document({Timed(0, 0, 0), Timed(0, 0, 0)}), 0.0f);
  // Set after StartOn, which has already used creation 1, so the throw hits the build made by the
  // slide change.
  rec.failAtCreation = 2;
  EXPECT_THROW(runner.Update(1.0f), std::runtime_error);
  // The old mode is already destroyed when the new build throws, so the runner's pointer has to be
  // null; a stale one would be used by the next frame.
  EXPECT_EQ(runner.Effect(), nullptr);
  EXPECT_EQ(rec.destroyed, 1);
  // A later frame does not touch the deleted mode.
  runner.Update(1.5f);
  // Leaves open whether the runner tries again on the next frame, but ties the two together: there
  // is an effect exactly when a third creation took place.
  EXPECT_EQ(runner.Effect() != nullptr, rec.created == 3);
}

TEST_F(ScreenRunnerTest, RestartBeginsAtTheFirstSlideAgain) {
  const lvdoc::Bytes doc = Document({Timed(0, 1, 0, 100), Timed(0, 1, 0, 25), Timed(0, 1, 0, 75)});
  lvfx::StartOn(runner, doc, 0.0f);
  // 1.5 is past slide 0's end at 1, and 3.0 is past slide 1's end at 2.5, so these two updates
  // reach slide 2.
  runner.Update(1.5f);
  runner.Update(3.0f);
  EXPECT_EQ(runner.SlideIndex(), 2u);
  lvfx::StartOn(runner, doc, 4.0f);
  EXPECT_EQ(runner.SlideIndex(), 0u);
  EXPECT_FLOAT_EQ(runner.SlideStart(), 4.0f);
  EXPECT_FLOAT_EQ(runner.SpeedFactor(), 2.0f);
  // The reloaded list replaces the old one; appending would give 6 slides.
  EXPECT_EQ(runner.Document().slides.size(), 3u);
  // Two modes went with the slide changes and the third with the restart.
  EXPECT_EQ(rec.destroyed, 3);
  EXPECT_EQ(Alpha(), 0u);
}

TEST_F(ScreenRunnerTest, SoundListWalksAndWraps) {
  const struct {
    size_t tracks;
    // NextTrack names the track to play after the current one. With 3 tracks, Start plays 0 and
    // leaves 1, then the ends of streams leave 2, 0 and 1. With one track or none it stays 0.
    std::vector<size_t> nextAfterEachEvent;  // after Start, then after each end-of-stream
  } cases[] = {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {3, {1, 2, 0, 1}}};
  for (const auto& c : cases) {
    lvfx::StartOn(runner, Document({Timed(0, 1, 0)}, c.tracks), 0.0f);
    ASSERT_EQ(runner.Document().audioFiles.size(), c.tracks);
    EXPECT_EQ(runner.NextTrack(), c.nextAfterEachEvent[0]) << c.tracks;
    for (size_t i = 1; i < c.nextAfterEachEvent.size(); ++i) {
      // Sent before the real end of stream, so if it moved the list as well, the three-track case
      // would be one step ahead.
      runner.OnMediaEvent(3);  // not the end of a stream: ignored
      runner.OnMediaEvent(1);
      EXPECT_EQ(runner.NextTrack(), c.nextAfterEachEvent[i]) << c.tracks << " event " << i;
    }
  }
}

TEST_F(ScreenRunnerTest, AFailedLoadResetsTheTrackPositionAndLeavesNothing) {
  lvfx::StartOn(runner, Document({Timed(0, 1, 0)}, 3), 0.0f);
  runner.OnMediaEvent(1);
  EXPECT_EQ(runner.NextTrack(), 2u);
  // The loader throws before adding anything, so whatever remained afterwards would come from the
  // show that ran before. The error must also reach the caller.
  EXPECT_THROW(runner.StartWith(1.0f, [](SceneDocument&) { throw std::runtime_error("no media"); }),
               std::runtime_error);
  EXPECT_EQ(runner.Effect(), nullptr);
  EXPECT_TRUE(runner.Document().slides.empty());
  EXPECT_TRUE(runner.Document().audioFiles.empty());
  EXPECT_EQ(runner.NextTrack(), 0u);
  runner.OnMediaEvent(1);  // the freed list is not touched
  EXPECT_EQ(runner.NextTrack(), 0u);
}

TEST_F(ScreenRunnerTest, DamagedDocumentRaisesTheMediaError) {
  lvdoc::Bytes doc = Document({Timed(0, 1, 0)});
  // Flips a single bit, so the length and all the rest of the document stay valid.
  doc[3] ^= 0x20;  // inside the version tag
  try {
    lvfx::StartOn(runner, doc, 0.0f);
    FAIL() << "no error";
  } catch (const lv::MediaError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.hr), 0x8200000bu);
  }
  EXPECT_EQ(runner.Effect(), nullptr);
}

TEST_F(ScreenRunnerTest, ReleaseAllDropsTheCacheAndStartMakesANewOne) {
  lvfx::StartOn(runner, Document({Timed(0, 1, 0)}), 0.0f);
  // Drops the mode, the resource cache and the fade quad's vertex buffer together; the second
  // start must rebuild each of them on the same runner.
  runner.ReleaseAll();
  EXPECT_EQ(runner.Effect(), nullptr);
  EXPECT_EQ(runner.Resources(), nullptr);
  EXPECT_EQ(runner.FadeQuad().vertexBuffer, nullptr);
  lvfx::StartOn(runner, Document({Timed(0, 1, 0)}), 0.0f);
  EXPECT_NE(runner.Resources(), nullptr);
  EXPECT_NE(runner.Effect(), nullptr);
  EXPECT_EQ(lvfx::FadeAlphas(runner).size(), 4u);
}

// The runner with the real sound graph: two short tracks carried in the document.
class RunnerSoundTest : public ScreenRunnerTest {
 protected:
  void SetUp() override {
    ScreenRunnerTest::SetUp();
    // Drops any graph left from earlier, so AudioInit below starts fresh with this test's window.
    AudioRelease();
    // A message-only window is never shown but has a handle for AudioInit. If an assertion here
    // fails, the test body is skipped but TearDown still runs, hence its check of window_.
    window_ = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(AudioInit(window_));
  }
  void TearDown() override {
    // Sound is stopped and released before the window it was initialised with is destroyed.
    AudioStop();
    AudioRelease();
    if (window_) DestroyWindow(window_);
    if (HKEY key = OpenSettingsKey()) {
      // The test writes real registry values; deleting them keeps its volume and mute from
      // reaching later runs.
      RegDeleteValueW(key, kSoundVolumeName);
      RegDeleteValueW(key, kMuteSoundName);
      RegCloseKey(key);
    }
    RunnerSoundSettings = SoundSettings();
    ScreenRunnerTest::TearDown();
  }
  static std::vector<uint8_t> FileBytes(const wchar_t* name) {
    // A file that cannot be opened gives an empty vector, which the caller has to check.
    std::ifstream in(lvtest::Narrow(lvtest::TestFilePath(name)), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The file the graph's source plays, and the graph's volume.
  static std::wstring PlayingFile() {
    std::wstring path;
    // QueryInterface adds a reference, released below. Every failure returns an empty path, which
    // equals no track's file name.
    IFileSourceFilter* file = nullptr;
    if (!AudioGraph.source ||
        FAILED(AudioGraph.source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))))
      return path;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(file->GetCurFile(&name, nullptr)) && name) {
      path = name;
      // GetCurFile allocates the name with the COM allocator and leaves freeing it to the caller.
      CoTaskMemFree(name);
    }
    file->Release();
    return path;
  }
  static long Volume() {
    // DirectShow volumes run from -10000 (silence) to 0 (full), so 1 can only mean that no volume
    // could be read.
    long v = 1;
    if (!AudioGraph.audio || FAILED(AudioGraph.audio->get_Volume(&v))) return 1;
    return v;
  }

  HWND window_ = nullptr;
};

TEST_F(RunnerSoundTest, PlaysEachTrackWithTheStoredVolumeAndMuteAndWraps) {
  lvdoc::StoredDocument d;
  d.slides = {Timed(0, 1, 0)};
  const struct {
    const char* name;
    const wchar_t* source;
  } tracks[] = {{"lvfx-runner-first.mp3", L"tone-600ms.mp3"}, {"lvfx-runner-second.wav", L"tone-600ms.wav"}};
  for (const auto& t : tracks) {
    lvdoc::StoredTrack track;
    track.name = lvdoc::Utf16(t.name);
    track.file.fileName = lvdoc::Utf16(t.name);
    track.file.bytes = FileBytes(t.source);
    // Stops here if a test sound is missing, instead of failing later as a wrong playing file.
    ASSERT_GT(track.file.bytes.size(), 1000u) << t.name;
    d.tracks.push_back(track);
  }
  if (HKEY key = OpenSettingsKey()) {
    // With no stored mute value the first track must play unmuted.
    RegDeleteValueW(key, kMuteSoundName);
    RegCloseKey(key);
  }
  // Written before StartOn, because starting already plays the first track with the stored volume.
  WriteSoundVolume(50);
  lvfx::StartOn(runner, lvdoc::WriteDocument(d), 0.0f);
  ASSERT_EQ(runner.Document().audioFiles.size(), 2u);
  // The loaded name is a full path whose last part is the stored name, so the graph's file can be
  // compared with it directly.
  const std::wstring first = runner.Document().audioFiles[0]->file.fileName;
  const std::wstring second = runner.Document().audioFiles[1]->file.fileName;
  EXPECT_EQ(lv::TrackBaseName(first), L"lvfx-runner-first.mp3");
  EXPECT_EQ(lv::TrackBaseName(second), L"lvfx-runner-second.wav");

  EXPECT_EQ(PlayingFile(), first);
  EXPECT_EQ(Volume(), -2000);  // volume 50

  WriteMuteSound(1);
  runner.OnMediaEvent(1);
  EXPECT_EQ(PlayingFile(), second);
  EXPECT_EQ(Volume(), -10000);  // muted, read before the track

  WriteMuteSound(0);
  WriteSoundVolume(100);
  runner.OnMediaEvent(1);  // the end of the list wraps to the first track
  EXPECT_EQ(PlayingFile(), first);
  EXPECT_EQ(Volume(), 0);
  EXPECT_EQ(runner.NextTrack(), 1u);
}

}  // namespace
