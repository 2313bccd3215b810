/*
 * Drives the application object directly, with no message loop, through render unit switches,
 * device caps checks, and the restore and release of device resources and sound. The tests share
 * process-wide state: the Current... pointers, the ReferenceView and OrthoCamera singletons, the
 * sound graph and the settings key text. Each fixture therefore copies the key text before it
 * creates the application object and puts it back after destroying it. One fixture works without
 * devices, one borrows a real device, and one supplies a window for sound.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "audio/AudioPlayer.h"
#include "document/DocResManager.h"
#include "document/ResourceManager.h"
#include "document/SceneDocument.h"
#include "effects/ScreenRunner.h"
#include "render/Device.h"
#include "render/ReferenceView.h"
#include "shell/SceneScreensaver.h"
#include "objects/ObjectConstructors.h"
#include "shell/Settings.h"
#include "support/DeviceFixture.h"

namespace {

// The application object with two render units without devices.
class SceneScreensaverTest : public ::testing::Test {
 protected:
  // Copied before SetUp runs, because constructing the application object leaves kSettingsKey as
  // the process-wide key text.
  SceneScreensaverTest() : keyText_(SettingsKeyText()) {}
  void SetUp() override {
    app_ = std::make_unique<CSceneScreensaver>();
    app_->mode = kModeTest;
    app_->windowed = true;
    app_->unitCount = 2;
  }
  void TearDown() override {
    app_->unitCount = 0;
    app_.reset();
    SetSettingsKeyText(keyText_.c_str());
    // These may still point at objects owned by the runners that went with app_, so the next test
    // must not see them.
    CurrentDocResManager = nullptr;
    CurrentResourceManager = nullptr;
    CurrentDevice = nullptr;
  }
  std::wstring keyText_;
  std::unique_ptr<CSceneScreensaver> app_;
};

TEST_F(SceneScreensaverTest, ConstructionSetsKeyTitleAndDepthBuffer) {
  EXPECT_STREQ(kSettingsKey, app_->registryKey);
  EXPECT_STREQ(kSettingsKey, SettingsKeyText());
  EXPECT_TRUE(app_->depthBuffer);
  EXPECT_EQ(16u, app_->minDepthBits);
  EXPECT_EQ(0u, app_->minStencilBits);
  EXPECT_EQ(D3DSWAPEFFECT_DISCARD, app_->fullscreenSwapEffect);
  EXPECT_EQ(D3DSWAPEFFECT_COPY, app_->windowedSwapEffect);
  EXPECT_EQ(app_.get(), CScreensaverShell::Instance());
  EXPECT_EQ(app_.get(), CSceneScreensaver::Application());
  // The test program has no string 1000: the framework's title stays.
  EXPECT_STREQ(L"Screen Saver", app_->title);
}

TEST_F(SceneScreensaverTest, EachUnitKeepsItsOwnLayoutAndTextureTable) {
  // Each runner gets a table of its own, so a switch that published the wrong unit's table would
  // show in the pointer comparisons.
  app_->Runner(0).Document().textureTable = std::make_unique<ZQ_DocResManager>();
  app_->Runner(1).Document().textureTable = std::make_unique<ZQ_DocResManager>();
  ZQ_DocResManager* table0 = app_->Runner(0).Document().textureTable.get();
  ZQ_DocResManager* table1 = app_->Runner(1).Document().textureTable.get();

  app_->SwitchToRenderUnit(0);
  EXPECT_EQ(&app_->Runner(0), app_->CurrentRunner());
  EXPECT_EQ(app_->Runner(0).Resources(), CurrentResourceManager);
  // Written to the shared singletons while unit 0 is selected. The switch to unit 1 has to store
  // 640 and 2.0 for unit 0, so that they come back after unit 1 has written 1024 and 3.0 over
  // them.
  ReferenceView::Instance().width = 640;  // unit 0's effect laid out
  OrthoCamera::Instance().imageToScreen._11 = 2.0f;

  app_->SwitchToRenderUnit(1);
  EXPECT_EQ(table1, CurrentDocResManager);
  EXPECT_EQ(app_->Runner(1).Resources(), CurrentResourceManager);
  ReferenceView::Instance().width = 1024;  // unit 1's effect laid out
  OrthoCamera::Instance().imageToScreen._11 = 3.0f;

  app_->SwitchToRenderUnit(0);
  EXPECT_EQ(table0, CurrentDocResManager);
  EXPECT_EQ(640, ReferenceView::Instance().width);
  EXPECT_EQ(2.0f, OrthoCamera::Instance().imageToScreen._11);
  app_->SwitchToRenderUnit(1);
  EXPECT_EQ(1024, ReferenceView::Instance().width);
  EXPECT_EQ(3.0f, OrthoCamera::Instance().imageToScreen._11);
}

TEST_F(SceneScreensaverTest, OneUnitLeavesTheGlobalsAlone) {
  app_->unitCount = 1;
  app_->SwitchToRenderUnit(0);
  ReferenceView::Instance().width = 800;
  // Only a marker to compare and not a real object. With one unit a switch neither saves nor
  // publishes anything, so both the marker and the width of 800 must survive.
  ZQ_DocResManager* elsewhere = reinterpret_cast<ZQ_DocResManager*>(0x1234);
  CurrentDocResManager = elsewhere;
  app_->SwitchToRenderUnit(0);
  EXPECT_EQ(800, ReferenceView::Instance().width);
  EXPECT_EQ(elsewhere, CurrentDocResManager);
  // TearDown destroys app_ before it clears this pointer, so the made-up address is removed here
  // first.
  CurrentDocResManager = nullptr;
}

TEST_F(SceneScreensaverTest, DestroyReleasesTheRunnersCacheAndDocument) {
  // DestroyDeviceResources works on the selected unit only. With unit 1 selected, unit 0 keeps its
  // cache.
  app_->SwitchToRenderUnit(1);
  ASSERT_NE(nullptr, app_->Runner(1).Resources());
  app_->DestroyDeviceResources();
  EXPECT_EQ(nullptr, app_->Runner(1).Resources());
  EXPECT_EQ(nullptr, app_->Runner(1).Effect());
  EXPECT_NE(nullptr, app_->Runner(0).Resources());
  // A later selection does not publish the released cache.
  CurrentResourceManager = app_->Runner(0).Resources();
  app_->SwitchToRenderUnit(1);
  EXPECT_EQ(app_->Runner(0).Resources(), CurrentResourceManager);
}

TEST_F(SceneScreensaverTest, ASceneThatCannotLoadIsTheMediaErrorAndDrawsNothing) {
  // The test program carries no scene document.
  app_->SwitchToRenderUnit(0);
  // A scene that fails to load does not fail the restore. The call returns S_OK and reports
  // through errorPending and errorCode, and DrawFrame then succeeds without an effect.
  EXPECT_EQ(S_OK, app_->RestoreDeviceResources());
  EXPECT_TRUE(app_->errorPending);
  EXPECT_EQ(kErrMediaNotLoaded, app_->errorCode);
  EXPECT_EQ(nullptr, app_->Runner(0).Effect());
  EXPECT_EQ(S_OK, app_->DrawFrame());
  EXPECT_EQ(S_OK, app_->ReleaseDeviceResources());
}

TEST_F(SceneScreensaverTest, DeviceCapsNeedBumpMappingAndV8U8) {
  app_->d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, app_->d3d);
  D3DCAPS9 caps = {};
  ASSERT_EQ(S_OK, app_->d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
  EXPECT_EQ(S_OK, app_->AcceptDeviceCaps(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
  // A copy of the adapter's real caps with a single bit cleared, so the refusal can only come from
  // the missing bump mapping operation.
  D3DCAPS9 noBump = caps;
  noBump.TextureOpCaps &= ~D3DTEXOPCAPS_BUMPENVMAP;
  EXPECT_EQ(E_FAIL, app_->AcceptDeviceCaps(noBump, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8));
  // A format no adapter offers V8U8 textures with.
  EXPECT_EQ(E_FAIL, app_->AcceptDeviceCaps(caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_UNKNOWN));
}

}  // namespace

namespace {

// A stored description whose runtime object cannot be made.
class FailingDescription : public ZQ_ABObj_Constructor {
 public:
  // Throws the way a failed allocation would, in the middle of building a slide.
  ZQ_ABObj* CreateObject() override { throw std::bad_alloc(); }
};

class SceneFailureTest : public lvtest::DeviceTest {
 protected:
  SceneFailureTest() : keyText_(SettingsKeyText()) {}
  void TearDown() override {
    // The application object goes before the base fixture tears down the device that its unit
    // refers to.
    app_.reset();
    SetSettingsKeyText(keyText_.c_str());
    CurrentDocResManager = nullptr;
    lvtest::DeviceTest::TearDown();
  }
  std::wstring keyText_;
  std::unique_ptr<CSceneScreensaver> app_;
};

TEST_F(SceneFailureTest, ASlideThatCannotBeBuiltIsTheMediaErrorNotACrash) {
  app_ = std::make_unique<CSceneScreensaver>();
  app_->mode = kModeTest;
  app_->windowed = true;
  app_->unitCount = 1;
  app_->units[0].device = dev();
  // The unit holds a reference of its own, apart from the one the fixture keeps.
  dev()->AddRef();
  app_->SwitchToRenderUnit(0);
  // Slide 0 ends at once; slide 1 holds a description that throws when its object is made.
  app_->Runner(0).StartWith(0.0f, [](SceneDocument& document) {
    // Slide 0 stays empty, so the start succeeds and the failure is put off until the change to
    // slide 1.
    document.slides.resize(2);
    document.slides[1].objects.push_back(std::make_unique<FailingDescription>());
    document.slideCount = 2;
  });
  ASSERT_NE(nullptr, app_->Runner(0).Effect());
  // Moving from 0 to 1 passes the end of slide 0, so this DrawFrame builds slide 1. The exception
  // must end there as a pending media error, with S_OK returned.
  app_->time = 1.0f;
  EXPECT_EQ(S_OK, app_->DrawFrame());
  EXPECT_TRUE(app_->errorPending);
  EXPECT_EQ(kErrMediaNotLoaded, app_->errorCode);
  // The next frames draw nothing and stay quiet.
  app_->time = 2.0f;
  EXPECT_EQ(S_OK, app_->DrawFrame());
  app_->ReleaseRenderUnits();
}

}  // namespace

namespace {

// Before a reset the sound graph goes; the next restore makes it again in the full-screen
// and test modes, never in the preview.
class SoundGraphTest : public ::testing::Test {
 protected:
  SoundGraphTest() : keyText_(SettingsKeyText()) {}
  void SetUp() override {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
    app_ = std::make_unique<CSceneScreensaver>();
    app_->firstSaverWindow = window_;
    app_->unitCount = 1;
    app_->SwitchToRenderUnit(0);
  }
  void TearDown() override {
    // The graph was made with window_, so it is released before that window is destroyed.
    AudioRelease();
    app_->unitCount = 0;
    app_.reset();
    SetSettingsKeyText(keyText_.c_str());
    DestroyWindow(window_);
  }
  std::wstring keyText_;
  HWND window_ = nullptr;
  std::unique_ptr<CSceneScreensaver> app_;
};

TEST_F(SoundGraphTest, ReleasedBeforeResetAndMadeAgainOnRestore) {
  for (LONG mode : {kModeFullScreen, kModeTest}) {
    app_->mode = mode;
    // Makes a graph by hand first, otherwise the check after the release would pass without
    // anything having been released.
    ASSERT_TRUE(AudioInit(window_));
    app_->ReleaseDeviceResources();
    EXPECT_FALSE(AudioGraphExists());
    app_->RestoreDeviceResources();  // the scene itself fails here: no document in the test program
    EXPECT_TRUE(AudioGraphExists()) << mode;
    // Leaves no graph behind, so the second mode starts from the same state as the first.
    app_->ReleaseDeviceResources();
  }
}

TEST_F(SoundGraphTest, PreviewRestoreMakesNoGraph) {
  // Nothing in this test calls AudioInit, so a graph found afterwards could only come from the
  // restore.
  app_->mode = kModePreview;
  app_->RestoreDeviceResources();
  EXPECT_FALSE(AudioGraphExists());
}

}  // namespace
