/*
 * Runs the shell's frame loop on fake devices and compares the exact order of its calls. The
 * shell's overridden operations and the devices write to one shared log, so selecting, drawing,
 * resetting and presenting appear in a single sequence. Device states are scripted through
 * cooperativeLevel, and failures through resetResult and restoreResult. The later tests replace
 * the clock to pin down frame times, and count sound starts, which must wait for a presented frame
 * that shows something.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDevice.h"
#include "shell/ScreensaverShell.h"

namespace {

using shelltest::FakeDevice;

// A shell whose application operations only write to the log.
class LoggingShell : public CScreensaverShell {
 public:
  // The log is borrowed and has to outlive the shell.
  explicit LoggingShell(std::vector<std::string>* log) : log_(log) {}
  void SelectRenderUnit(UINT i) override { log_->push_back("select " + std::to_string(i)); }
  HRESULT UpdateFrame() override {
    log_->push_back("update");
    return S_OK;
  }
  HRESULT DrawFrame() override {
    log_->push_back("draw");
    // One entry per drawn unit, not per frame: two units add two equal times each frame.
    drawTimes.push_back(time);
    return S_OK;
  }
  HRESULT ReleaseDeviceResources() override {
    log_->push_back("release resources");
    return S_OK;
  }
  HRESULT RestoreDeviceResources() override {
    log_->push_back("restore");
    return restoreResult;
  }
  HRESULT DestroyDeviceResources() override {
    log_->push_back("destroy resources");
    return S_OK;
  }
  HRESULT restoreResult = S_OK;
  std::vector<float> drawTimes;

 private:
  std::vector<std::string>* log_;
};

// Two full-screen units that are already created and restored, so a frame starts without any
// set-up calls in the log.
class StepFrameTest : public ::testing::Test {
 protected:
  StepFrameTest() : a_("A", &log_), b_("B", &log_), shell_(&log_) {
    shell_.mode = kModeFullScreen;
    shell_.unitCount = 2;
    shell_.units[0].device = &a_;
    shell_.units[1].device = &b_;
    for (UINT i = 0; i < 2; ++i) shell_.units[i].created = shell_.units[i].restored = true;
  }
  // Declared ahead of the devices and the shell, which keep its address: it is built before them
  // and destroyed after them.
  std::vector<std::string> log_;
  FakeDevice a_, b_;
  LoggingShell shell_;
};

using Log = std::vector<std::string>;

// Presenting is a second pass over the units, so no screen shows its new picture before the others
// are drawn.
TEST_F(StepFrameTest, DrawsEveryUnitThenPresentsEveryUnit) {
  shell_.StepFrame();
  EXPECT_EQ((Log{"update", "select 0", "draw", "select 1", "draw", "select 0", "present A", "select 1", "present B"}),
            log_);
}

TEST_F(StepFrameTest, LostDeviceEndsTheFrameWithoutPresenting) {
  // The scripted answer serves one check; after it the device reports itself usable again, which
  // is why the last frame below goes through.
  b_.cooperativeLevel = {D3DERR_DEVICELOST};
  shell_.StepFrame();
  EXPECT_EQ((Log{"update", "select 0", "draw", "select 1"}), log_);
  // A lost first unit: nothing is drawn at all.
  log_.clear();
  a_.cooperativeLevel = {D3DERR_DEVICELOST};
  shell_.StepFrame();
  EXPECT_EQ((Log{"update", "select 0"}), log_);
  // Once it is no longer lost, frames go on.
  log_.clear();
  shell_.StepFrame();
  // One update, two selects with draws and two selects with presents: 1 + 4 + 4 = 9.
  EXPECT_EQ(9u, log_.size());
  EXPECT_FALSE(shell_.errorPending);
}

// Direct3D 9 refuses a Reset while default-pool resources are still held, so the release has to
// come before it and the restore after.
TEST_F(StepFrameTest, NotResetReleasesResetsRestoresAndDraws) {
  a_.cooperativeLevel = {D3DERR_DEVICENOTRESET};
  shell_.StepFrame();
  EXPECT_EQ((Log{"update", "select 0", "release resources", "reset A", "restore", "draw", "select 1", "draw",
                 "select 0", "present A", "select 1", "present B"}),
            log_);
  EXPECT_TRUE(shell_.units[0].restored);
  EXPECT_FALSE(shell_.errorPending);
}

TEST_F(StepFrameTest, NotResetWithoutRestoredResourcesSkipsTheRelease) {
  // Marks the unit as holding nothing to release, so the log goes straight from the select to the
  // reset.
  shell_.units[1].restored = false;
  b_.cooperativeLevel = {D3DERR_DEVICENOTRESET};
  shell_.StepFrame();
  EXPECT_EQ((Log{"update", "select 0", "draw", "select 1", "reset B", "restore", "draw", "select 0", "present A",
                 "select 1", "present B"}),
            log_);
  EXPECT_TRUE(shell_.units[1].restored);
}

TEST_F(StepFrameTest, FailedResetSetsOnlyTheFlagAndStillDraws) {
  // A code set beforehand shows that the failed reset raises errorPending but leaves errorCode as
  // it was.
  shell_.errorCode = kErrNoPreview;
  a_.cooperativeLevel = {D3DERR_DEVICENOTRESET};
  a_.resetResult = D3DERR_INVALIDCALL;
  shell_.StepFrame();
  EXPECT_EQ((Log{"update", "select 0", "release resources", "reset A", "draw", "select 1", "draw", "select 0",
                 "present A", "select 1", "present B"}),
            log_);
  EXPECT_TRUE(shell_.errorPending);
  EXPECT_EQ(kErrNoPreview, shell_.errorCode);
  EXPECT_FALSE(shell_.units[0].restored);
}

TEST_F(StepFrameTest, FailedRestoreSetsTheFlag) {
  a_.cooperativeLevel = {D3DERR_DEVICENOTRESET};
  shell_.restoreResult = E_FAIL;
  shell_.StepFrame();
  EXPECT_TRUE(shell_.errorPending);
  // The E_FAIL from the restore is not copied into errorCode either.
  EXPECT_EQ(S_OK, shell_.errorCode);
  EXPECT_FALSE(shell_.units[0].restored);
}

TEST_F(StepFrameTest, ReleaseRenderUnitsReleasesEachUnitOnce) {
  // The two flags are handled separately: this unit skips the destroy step, but its restored
  // resources and its device are still released.
  shell_.units[1].created = false;
  shell_.ReleaseRenderUnits();
  EXPECT_EQ((Log{"select 0", "release resources", "destroy resources", "release A", "select 1", "release resources",
                 "release B"}),
            log_);
  EXPECT_EQ(0u, shell_.unitCount);
  EXPECT_EQ(nullptr, shell_.units[0].device);
  log_.clear();
  // With unitCount at 0 a second call finds no unit, so no device is released twice.
  shell_.ReleaseRenderUnits();
  EXPECT_TRUE(log_.empty());
}

TEST_F(StepFrameTest, ClockRunsFromTheStart) {
  shell_.StartClock();
  EXPECT_EQ(0.0f, shell_.time);
  Sleep(20);
  shell_.ReadClock();
  EXPECT_GT(shell_.time, 0.01f);
  EXPECT_LT(shell_.time, 2.0f);
  // The clock started at 0, so the first step equals the whole time; after the second reading the
  // step is just the difference.
  EXPECT_FLOAT_EQ(shell_.time, shell_.timeStep);
  const float first = shell_.time;
  Sleep(20);
  shell_.ReadClock();
  EXPECT_GT(shell_.time, first);
  EXPECT_NEAR(shell_.time - first, shell_.timeStep, 1e-4);
}

}  // namespace

namespace {

// The clock source is a plain function without arguments, so its time has to live in a global.
double g_scriptedSeconds = 0;
double ScriptedSeconds() { return g_scriptedSeconds; }

// The runners start at time 0 when the units are built; however long the loading took
// before the first frame, that frame is drawn at time 0 (its fade is the slide's first).
TEST_F(StepFrameTest, TheFirstFrameIsDrawnAtTimeZeroWhateverTheLoadingTook) {
  CScreensaverShell::SetClockSource(&ScriptedSeconds);
  g_scriptedSeconds = 100.0;
  shell_.StartClock();
  EXPECT_EQ(shell_.time, 0.0f);  // what the restores start the runners with
  g_scriptedSeconds += 4.5;      // the documents and pictures loading
  // Set after the loading, this makes the next frame the zero point: the clock stands at 104.5
  // there, and 104.75 gives 0.25 for the second frame.
  shell_.clockAwaitsFirstFrame = true;
  shell_.StepFrame();
  g_scriptedSeconds += 0.25;
  shell_.StepFrame();
  // The source is static, shared by all shells in the process, so later tests need the default
  // back.
  CScreensaverShell::SetClockSource(nullptr);
  // Two frames of two units: entries 0 and 1 belong to the first frame, 2 and 3 to the second.
  ASSERT_EQ(shell_.drawTimes.size(), 4u);
  EXPECT_EQ(shell_.drawTimes[0], 0.0f);
  EXPECT_EQ(shell_.drawTimes[1], 0.0f);
  EXPECT_FLOAT_EQ(shell_.drawTimes[2], 0.25f);
  EXPECT_FLOAT_EQ(shell_.timeStep, 0.25f);
}

// The sound graph waits for the first presented frame.
class SoundStartShell : public LoggingShell {
 public:
  using LoggingShell::LoggingShell;
  // Counts without logging, so the last log entry is still the present.
  void StartSound() override { ++soundStarts; }
  bool PresentedFrameShows() const override { return shows; }
  int soundStarts = 0;
  bool shows = true;
};

// One test-window unit whose sound waits for the first frame.
class StartSoundTest : public ::testing::Test {
 protected:
  StartSoundTest() {
    shell.mode = kModeTest;
    shell.unitCount = 1;
    shell.units[0].device = &device;
    shell.units[0].created = shell.units[0].restored = true;
    shell.soundAwaitsFirstFrame = true;
  }
  std::vector<std::string> log;
  FakeDevice device{"A", &log};
  SoundStartShell shell{&log};
};

// The lost device makes the first frame end before its present, so the sound stays pending. The
// second frame presents and starts it, and the third must not start it again.
TEST_F(StartSoundTest, AfterTheFirstPresentedFrameOnly) {
  device.cooperativeLevel = {D3DERR_DEVICELOST};
  shell.StepFrame();
  EXPECT_EQ(shell.soundStarts, 0);  // nothing presented yet
  shell.StepFrame();
  EXPECT_EQ(shell.soundStarts, 1);
  EXPECT_EQ(log.back(), "present A");
  shell.StepFrame();
  EXPECT_EQ(shell.soundStarts, 1);
}

TEST_F(StartSoundTest, WaitsWhilePresentedFramesAreBlack) {
  shell.shows = false;
  shell.StepFrame();
  shell.StepFrame();
  EXPECT_EQ(shell.soundStarts, 0);
  // Frames were presented all along; it is PresentedFrameShows that held the sound back.
  EXPECT_EQ(log.back(), "present A");
  shell.shows = true;
  shell.StepFrame();
  EXPECT_EQ(shell.soundStarts, 1);
  shell.StepFrame();
  EXPECT_EQ(shell.soundStarts, 1);
}

}  // namespace
