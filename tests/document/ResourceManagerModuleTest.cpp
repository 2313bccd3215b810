// A module named by a document is opened for its resources only: its code never runs.
#include <gtest/gtest.h>

#include "document/DataModule.h"
#include "document/DocResManager.h"
#include "document/ResourceManager.h"
#include "support/DeviceFixture.h"
#include "TextureFixtures.h"

using namespace texfix;

namespace {

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class ResourceManagerModuleTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    marker_ = std::wstring(temp) + L"lvmarker-" + std::to_wstring(GetCurrentProcessId()) + L".ran";
    DeleteFileW(marker_.c_str());
    ASSERT_TRUE(SetEnvironmentVariableW(L"LV_MARKER_FILE", marker_.c_str()));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"LV_MARKER_FILE", nullptr);
    DeleteFileW(marker_.c_str());
    CacheTest::TearDown();
  }
  std::wstring marker_;
};

TEST_F(ResourceManagerModuleTest, PicturesAndMeshesComeWithoutTheModulesCodeRunning) {
  TextureInfo picture;
  ResourceManager::GetTexture(TextureRef(31, L"lvmarker.dll"), cache(), picture);
  ASSERT_NE(picture.texture, nullptr);
  EXPECT_EQ(picture.width, kMarker31.width);
  EXPECT_EQ(picture.height, kMarker31.height);

  MeshResource mesh;
  GetMeshById(32, TextureRef(kMeshId, L"lvmarker.dll"), cache(), mesh);
  EXPECT_EQ(mesh.faceCount, 4u);

  {
    // The texture table's lazy module pictures take the same road.
    ZQ_DocResManager table;
    TextureSet& set = table.GetTextureSet(ResourceKey{L"lvmarker.dll", 31});
    ASSERT_EQ(set.textures.size(), 1u);
    EXPECT_NE(set.textures[0], nullptr);
    EXPECT_EQ(set.height, int32_t(kMarker31.height));
  }
  HMODULE data = lv::LoadDataModule(L"lvmarker.dll");
  ASSERT_NE(data, nullptr);
  EXPECT_NE(FindResourceW(data, MAKEINTRESOURCEW(31), L"DDS"), nullptr);
  FreeLibrary(data);
  EXPECT_FALSE(FileExists(marker_));

  // The marker works: loading the module as code leaves it.
  HMODULE code = LoadLibraryW(lvtest::TestFilePath(L"lvmarker.dll").c_str());
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(FileExists(marker_));
  FreeLibrary(code);
}

// Modules are looked up in the executable's folder only, not in the working folder.
TEST_F(ResourceManagerModuleTest, ModulesInTheWorkingFolderAreNotFound) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"lv-cwd-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\cwdonly.dll";
  ASSERT_TRUE(CopyFileW(lvtest::TestFilePath(L"tarnvel.dll").c_str(), copy.c_str(), FALSE));
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

  HMODULE module = nullptr;
  EXPECT_FALSE(GetResourceModule(L"cwdonly.dll", cache(), &module));
  TextureInfo info;
  ResourceManager::GetTexture(TextureRef(31, L"cwdonly.dll"), cache(), info);
  EXPECT_EQ(info.texture, nullptr);
  // Control: the plain loader would have taken it from there.
  HMODULE plain = LoadLibraryExW(L"cwdonly.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(plain, nullptr);
  if (plain) FreeLibrary(plain);

  SetCurrentDirectoryW(before);
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
