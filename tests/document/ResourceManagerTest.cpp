// The per-device cache: where a picture comes from, what is cached, what is retried.
#include <gtest/gtest.h>

#include "document/DataModule.h"
#include "document/ResourceManager.h"
#include "render/SignedFormats.h"
#include "support/DeviceFixture.h"
#include "TextureFixtures.h"

using namespace texfix;

namespace {

// Adds nothing to CacheTest. The tests reach the cache through cache(), and those about its end
// destroy it early with cache_.reset().
class ResourceManagerTest : public CacheTest {};

// One request and the picture it must yield. Taken together the rows fix the order: carried bytes
// win over a file name, a file name without bytes rules out the module, and without a file name
// the module is tried before the bytes.
struct SourceCase {
  const char* what;
  // Must not be null, because the test reads its first character to see whether the row names a
  // file.
  const wchar_t* fileName;  // beside the test executable unless empty
  const Picture* bytes;     // carried bytes, or none
  int32_t resId;
  const wchar_t* module;
  const Picture* expected;  // null: no texture
};

// The rows run one after another against the same cache, so an id must not be reused carelessly.
// The two absent.dll rows use 31 and 32 because a picture stored from kBytesA under 31 would also
// answer the later request without bytes; 77 and 76 are kept apart for the same reason.
const SourceCase kSourceCases[] = {
    {"module over bytes", L"", &kBytesA, 31, L"tarnvel.dll", &kTarnvel31},
    {"module picture alone", L"", nullptr, 34, L"tarnvel.dll", &kTarnvel34},
    {"module lacks the id: bytes", L"", &kBytesA, 77, L"tarnvel.dll", &kBytesA},
    {"module lacks the id, no bytes", L"", nullptr, 76, L"tarnvel.dll", nullptr},
    {"module missing: bytes", L"", &kBytesA, 31, L"absent.dll", &kBytesA},
    {"module missing, no bytes", L"", nullptr, 32, L"absent.dll", nullptr},
    {"file name with bytes: bytes", L"pic-png.png", &kBytesB, 31, L"tarnvel.dll", &kBytesB},
    {"file over module", L"pic-png.png", nullptr, 31, L"tarnvel.dll", &kFilePng},
    {"file jpeg", L"pic-jpg.jpg", nullptr, 0, L"", &kFileJpg},
    {"file bmp", L"pic-bmp.bmp", nullptr, 0, L"", &kFileBmp},
    {"file tga", L"pic-tga.tga", nullptr, 0, L"", &kFileTga},
    {"file missing: no module fallback", L"no-such.png", nullptr, 31, L"tarnvel.dll", nullptr},
    {"file missing with bytes: bytes", L"no-such.png", &kBytesA, 0, L"", &kBytesA},
    {"nothing at all", L"", nullptr, 0, L"", nullptr},
    {"module id 0", L"", nullptr, 0, L"tarnvel.dll", nullptr},
};

TEST_F(ResourceManagerTest, GetTextureTakesTheFirstSourceThatApplies) {
  for (const SourceCase& c : kSourceCases) {
    SCOPED_TRACE(c.what);
    // The file name is set separately, so a row can combine it with bytes, with a module, or with
    // both.
    TextureRef ref = c.bytes ? BytesRef(*c.bytes, c.resId, c.module) : TextureRef(c.resId, c.module);
    // An empty name is left as it is, so the row stays a request without a file.
    if (*c.fileName) ref.fileName = lvtest::TestFilePath(c.fileName);
    TextureInfo info;
    ResourceManager::GetTexture(ref, cache(), info);
    // A failed request shows no picture size, yet an aspect of 1 rather than 0.
    if (!c.expected) {
      EXPECT_EQ(info.texture, nullptr);
      EXPECT_EQ(info.width, 0u);
      EXPECT_EQ(info.height, 0u);
      EXPECT_EQ(info.aspect, 1.0f);
      continue;
    }
    ASSERT_NE(info.texture, nullptr);
    EXPECT_EQ(info.width, c.expected->width);
    EXPECT_EQ(info.height, c.expected->height);
    // Aspect is height over width: the 48 x 24 module picture gives 0.5.
    EXPECT_FLOAT_EQ(info.aspect, float(c.expected->height) / float(c.expected->width));
    // JPEG is lossy, so its decoded colour may stray further from the solid colour than that of
    // the other formats.
    const int tolerance = ref.fileName.find(L".jpg") != std::wstring::npos ? 12 : 2;
    EXPECT_TRUE(RgbClose(MiddleTexel(info.texture), c.expected->rgb, tolerance))
        << std::hex << MiddleTexel(info.texture) << " vs " << c.expected->rgb;
    D3DSURFACE_DESC desc;
    ASSERT_HRESULT_SUCCEEDED(info.texture->GetLevelDesc(0, &desc));
    // Direct3D keeps a system memory copy of managed textures, so a device reset does not lose
    // them.
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(info.texture->GetLevelCount(), 1u);
  }
}

TEST_F(ResourceManagerTest, TextureSizesAreRoundedButThePictureSizeIsKept) {
  TextureInfo info;
  ResourceManager::GetTexture(TextureRef(31, L"tarnvel.dll"), cache(), info);
  ASSERT_NE(info.texture, nullptr);
  D3DSURFACE_DESC desc;
  // The two sizes must not be mixed up: level 0 has 48 raised to 64 and 24 raised to 32, the next
  // powers of two, while info reports the picture as it was stored.
  ASSERT_HRESULT_SUCCEEDED(info.texture->GetLevelDesc(0, &desc));
  EXPECT_EQ(desc.Width, 64u);
  EXPECT_EQ(desc.Height, 32u);
  EXPECT_EQ(info.width, 48u);
  EXPECT_EQ(info.height, 24u);
}

TEST_F(ResourceManagerTest, CachedSourcesGiveTheSameTextureEachTime) {
  struct Case {
    const char* what;
    TextureRef ref;
  };
  // Each case takes a different way to a cached picture, and the counts at the end show which of
  // the cache's stores it ended up in.
  Case cases[] = {
      {"module picture", TextureRef(31, L"tarnvel.dll")},
      {"module lacks id, bytes", BytesRef(kBytesA, 78, L"tarnvel.dll")},
      {"module missing, bytes", BytesRef(kBytesA, 31, L"absent.dll")},
      {"file", FileRef(lvtest::TestFilePath(L"pic-bmp.bmp"))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureInfo first, second;
    ResourceManager::GetTexture(c.ref, cache(), first);
    ResourceManager::GetTexture(c.ref, cache(), second);
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(first.texture, second.texture);
  }
  // Ids 31 and 78 of tarnvel.dll both count here, although 78 got its picture from the bytes: the
  // store follows the module that opened, not the source of the pixels. The absent.dll picture is
  // the one stored image and the bitmap the one file picture.
  EXPECT_EQ(cache()->ModuleImageCount(), 2u);
  EXPECT_EQ(cache()->StoredImageCount(), 1u);
  EXPECT_EQ(cache()->FilePictureCount(), 1u);
}

TEST_F(ResourceManagerTest, TheSameModuleNameAndIdShareOneStoredSlot) {
  // The module is absent, so its pictures come from the bytes, cached by name and id.
  TextureInfo first, second;
  ResourceManager::GetTexture(BytesRef(kBytesA, 31, L"absent.dll"), cache(), first);
  // The slot is found by name and id before the new bytes matter, so kBytesB is ignored and the
  // picture made from kBytesA comes back.
  ResourceManager::GetTexture(BytesRef(kBytesB, 31, L"absent.dll"), cache(), second);
  ASSERT_NE(first.texture, nullptr);
  EXPECT_EQ(second.texture, first.texture);
  EXPECT_EQ(second.width, kBytesA.width);
}

TEST_F(ResourceManagerTest, UncachedSourcesAreMadeAnewEachTime) {
  // Bytes with a file name are never looked up by that name.
  TextureRef named = BytesRef(kBytesA, 0, L"", lvtest::TestFilePath(L"pic-png.png"));
  TextureInfo a, b;
  ResourceManager::GetTexture(named, cache(), a);
  ResourceManager::GetTexture(named, cache(), b);
  ASSERT_NE(a.texture, nullptr);
  ASSERT_NE(b.texture, nullptr);
  EXPECT_NE(a.texture, b.texture);
  // The width shows that the carried bytes were used, not the PNG that the name points to.
  EXPECT_EQ(a.width, kBytesA.width);
  EXPECT_EQ(cache()->FilePictureCount(), 0u);

  // Bytes with neither file name nor id: two different pictures must not share a slot.
  TextureInfo c, d;
  // Both requests have an empty module name and id 0. If they were stored under that pair, the
  // second would get kBytesA's picture.
  ResourceManager::GetTexture(BytesRef(kBytesA), cache(), c);
  ResourceManager::GetTexture(BytesRef(kBytesB), cache(), d);
  ASSERT_NE(c.texture, nullptr);
  ASSERT_NE(d.texture, nullptr);
  EXPECT_EQ(c.width, kBytesA.width);
  EXPECT_EQ(d.width, kBytesB.width);
  EXPECT_EQ(cache()->StoredImageCount(), 0u);
  EXPECT_EQ(cache()->ModuleCount(), 0u);
}

TEST_F(ResourceManagerTest, FailedTexturesAreTriedAgain) {
  // A stored slot that failed for want of bytes loads once bytes come.
  TextureInfo none, later;
  // This request has neither a module nor bytes to load from, so its slot stays without a texture.
  ResourceManager::GetTexture(TextureRef(9, L"absent.dll"), cache(), none);
  EXPECT_EQ(none.texture, nullptr);
  ResourceManager::GetTexture(BytesRef(kBytesB, 9, L"absent.dll"), cache(), later);
  ASSERT_NE(later.texture, nullptr);
  EXPECT_EQ(later.width, kBytesB.width);
  // The failed request and the successful one used the same slot, so the count is 1 and not 2.
  EXPECT_EQ(cache()->StoredImageCount(), 1u);

  // A file that appears after a failed request is read at the next one.
  const std::wstring path = lvtest::TestFilePath(L"appears-later.png");
  // A file left by an interrupted run would make the first request succeed.
  DeleteFileW(path.c_str());
  TextureInfo missing, found;
  ResourceManager::GetTexture(FileRef(path), cache(), missing);
  EXPECT_EQ(missing.texture, nullptr);
  // Writes one opaque colour over the whole picture; the 0xff in the top byte is the alpha.
  ASSERT_TRUE(lvtest::WriteRgbPng(path, kBytesA.width, kBytesA.height,
                                  std::vector<uint32_t>(kBytesA.width * kBytesA.height, 0xff000000u | kBytesA.rgb)));
  ResourceManager::GetTexture(FileRef(path), cache(), found);
  // Deleted before the assertion, because a failed ASSERT leaves the test at once and the file
  // would stay behind.
  DeleteFileW(path.c_str());
  ASSERT_NE(found.texture, nullptr);
  EXPECT_EQ(found.width, kBytesA.width);
  EXPECT_EQ(cache()->FilePictureCount(), 1u);
}

TEST_F(ResourceManagerTest, PictureFilesAreReadOnlyFromLocalPaths) {
  // The device path names an existing picture: only the refusal keeps it from loading.
  const std::wstring local = lvtest::TestFilePath(L"pic-png.png");
  // Device prefixes and network shares, with some slashes turned forward. Windows takes either
  // slash as a separator, so a check for two leading backslashes alone would let the third and the
  // last path through.
  const std::wstring refused[] = {
      L"\\\\?\\" + local,
      L"\\\\.\\" + local,
      L"//?/" + local,
      L"\\??\\" + local,
      L"\\\\server\\share\\pic-png.png",
      L"\\/server/share/pic-png.png",
  };
  for (const std::wstring& path : refused) {
    SCOPED_TRACE(lvtest::Narrow(path));
    TextureInfo info;
    ResourceManager::GetTexture(FileRef(path), cache(), info);
    EXPECT_EQ(info.texture, nullptr);
  }
  TextureInfo ok;
  // The same file loads by its plain path, so the refusals above are due to the form of the path
  // and not to the picture.
  ResourceManager::GetTexture(FileRef(local), cache(), ok);
  EXPECT_NE(ok.texture, nullptr);
}

TEST_F(ResourceManagerTest, OnlyBareModuleNamesAreLoaded) {
  HMODULE module = nullptr;
  EXPECT_FALSE(GetResourceModule(L"", cache(), &module));
  const std::wstring bin = lvtest::ExecutableFolder();
  // A full path, paths relative to the working folder or to a drive, and the two dot names. The
  // tarnvel.dll ones name a module that does load by its bare name, as the end of this test shows.
  for (const std::wstring& name : {bin + L"tarnvel.dll", std::wstring(L".\\tarnvel.dll"), std::wstring(L"C:tarnvel.dll"),
                                   std::wstring(L"./tarnvel.dll"), std::wstring(L"."), std::wstring(L"..")}) {
    SCOPED_TRACE(lvtest::Narrow(name));
    EXPECT_FALSE(GetResourceModule(name, cache(), &module));
    // The handle was null from the start, so this checks that a refused name writes nothing else
    // into it.
    EXPECT_EQ(module, nullptr);
  }
  EXPECT_EQ(cache()->ModuleCount(), 0u);
  EXPECT_FALSE(GetResourceModule(L"absent.dll", cache(), &module));
  EXPECT_EQ(cache()->ModuleCount(), 0u);  // a failed load stores no handle

  HMODULE first = nullptr, second = nullptr;
  ASSERT_TRUE(GetResourceModule(L"tarnvel.dll", cache(), &first));
  ASSERT_TRUE(GetResourceModule(L"tarnvel.dll", cache(), &second));
  EXPECT_EQ(first, second);
  // Two requests for one name share a single entry and a single handle.
  EXPECT_EQ(cache()->ModuleCount(), 1u);
  EXPECT_NE(FindResourceW(first, MAKEINTRESOURCEW(31), L"DDS"), nullptr);
}

// A module that is not there is looked for once per cache (one per unit), however many
// slides ask for its pictures and meshes.
TEST_F(ResourceManagerTest, AMissingModuleIsProbedOncePerCache) {
  // The counter is not tied to a cache, so the test compares differences and not absolute values.
  const unsigned before = lv::DataModuleProbeCount();
  for (int slide = 0; slide < 4; ++slide) {
    TextureInfo info;
    // The ids change with each slide, so no remembered picture can answer a later request. Four
    // pictures and four meshes make eight requests, and only the remembered failure of the module
    // keeps the probes at one.
    ResourceManager::GetTexture(TextureRef(40 + slide, L"missing-shared.dll"), cache(), info);
    EXPECT_EQ(info.texture, nullptr);
    MeshResource mesh;
    GetMeshById(32, TextureRef(60 + slide, L"missing-shared.dll"), cache(), mesh);
  }
  EXPECT_EQ(lv::DataModuleProbeCount() - before, 1u);

  // A second cache knows nothing of the first one's failure. It probes once for its own two
  // requests, which brings the difference to 2.
  ResourceManagerHolder other;
  ResourceManager::Create(other);
  HMODULE module = nullptr;
  EXPECT_FALSE(GetResourceModule(L"missing-shared.dll", other.get(), &module));
  EXPECT_FALSE(GetResourceModule(L"missing-shared.dll", other.get(), &module));
  EXPECT_EQ(lv::DataModuleProbeCount() - before, 2u);
}

TEST_F(ResourceManagerTest, NullCacheGivesNoTexture) {
  TextureInfo info;
  ResourceManager::GetTexture(TextureRef(31, L"tarnvel.dll"), nullptr, info);
  EXPECT_EQ(info.texture, nullptr);
  // A dummy value that is never dereferenced. Finding null afterwards proves that the call
  // overwrote the output even without a cache.
  IDirect3DTexture9* tex = reinterpret_cast<IDirect3DTexture9*>(1);
  ResourceManager::GetTextureById(nullptr, 2, &tex, true);
  EXPECT_EQ(tex, nullptr);
}

// ---- the program's own pictures ----

TEST_F(ResourceManagerTest, ProgramPicturesByIdAndMissingIds) {
  struct Case {
    uint32_t id;
    const Picture* expected;
  };
  // Ids 2, 7 and 8 have pictures; the others must leave the pointer null, id 0 included.
  const Case cases[] = {{2, &kExe2}, {7, &kExe7}, {8, &kExe8}, {0, nullptr}, {5, nullptr}, {54, nullptr}, {61, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    IDirect3DTexture9* tex = nullptr;
    ResourceManager::GetTextureById(cache(), c.id, &tex, false);
    if (!c.expected) {
      EXPECT_EQ(tex, nullptr);
      continue;
    }
    ASSERT_NE(tex, nullptr);
    D3DSURFACE_DESC desc;
    tex->GetLevelDesc(0, &desc);
    // Here the texture itself has the picture's size, with no padding to allow for.
    EXPECT_EQ(desc.Width, c.expected->width);
    EXPECT_EQ(desc.Height, c.expected->height);
    EXPECT_TRUE(RgbClose(MiddleTexel(tex), c.expected->rgb, 2));
    // GetTextureById hands the caller a reference of its own, which must be released apart from
    // the cache's.
    tex->Release();
  }
}

TEST_F(ResourceManagerTest, TheFirstRequestChoosesTheMipChain) {
  IDirect3DTexture9* full = nullptr;
  IDirect3DTexture9* single = nullptr;
  ResourceManager::GetTextureById(cache(), 2, &full, true);
  // The mip flag matters only when the texture is first made. Later requests get that same
  // texture, whatever they ask for.
  ResourceManager::GetTextureById(cache(), 2, &single, false);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(single, full);
  // The larger side sets the count: 64, 32, 16, 8, 4, 2, 1 makes seven levels.
  EXPECT_EQ(full->GetLevelCount(), 7u);  // 64 x 32 down to 1 x 1
  full->Release();
  single->Release();

  IDirect3DTexture9* one = nullptr;
  IDirect3DTexture9* again = nullptr;
  // The opposite order: a first request without mips fixes one level, and asking for the chain
  // later does not add it.
  ResourceManager::GetTextureById(cache(), 8, &one, false);
  ResourceManager::GetTextureById(cache(), 8, &again, true);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(again, one);
  EXPECT_EQ(one->GetLevelCount(), 1u);
  one->Release();
  again->Release();
}

TEST_F(ResourceManagerTest, LoadersReportMissingResourcesAndBadBytes) {
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  EXPECT_EQ(LoadTextureResource(99, false, &tex), E_FAIL);
  EXPECT_EQ(LoadBumpTextureResource(99, &tex), E_FAIL);
  EXPECT_EQ(LoadTextureResourceFrom(nullptr, 31, &tex, &info), E_FAIL);
  EXPECT_EQ(LoadTextureFromMemory(nullptr, 0, &tex, &info), E_FAIL);
  // Only the first five bytes are set and the rest are zero, so D3DX finds no image format it
  // knows.
  const uint8_t garbage[64] = {1, 2, 3, 4, 5};
  const HRESULT hr = LoadTextureFromMemory(garbage, sizeof garbage, &tex, &info);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(hr, E_FAIL);  // D3DX's own code
  // None of the failed calls above left anything in the output pointer.
  EXPECT_EQ(tex, nullptr);

  // The same pointer now receives a real texture. The loader takes no cache, and the reference it
  // returns is the test's to release.
  ASSERT_EQ(LoadTextureResource(7, false, &tex), S_OK);
  ASSERT_NE(tex, nullptr);
  tex->Release();

}

// Bump pictures: a V8U8 texture of the picture's size rounded up to powers of two, red as
// U and green as V.
TEST_F(ResourceManagerTest, BumpPicturesBecomeSignedTextures) {
  struct Case {
    uint32_t id;
    const Picture* picture;
    unsigned texWidth, texHeight;
  };
  // Picture 3 needs rounding, from 20 x 12 to 32 x 16; picture 2 is 64 x 32 already and keeps its
  // size.
  const Case cases[] = {{3, &kExe3, 32, 16}, {2, &kExe2, 64, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(LoadBumpTextureResource(c.id, &tex), S_OK);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc;
    ASSERT_HRESULT_SUCCEEDED(tex->GetLevelDesc(0, &desc));
    EXPECT_EQ(desc.Format, D3DFMT_V8U8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Width, c.texWidth);
    EXPECT_EQ(desc.Height, c.texHeight);
    D3DLOCKED_RECT lr;
    // Rows are Pitch bytes apart, which may be more than the width times two, so the texel address
    // uses Pitch for the row and two bytes per texel within it. Texel (5, 5) lies inside both
    // pictures and not in the part added by rounding.
    ASSERT_HRESULT_SUCCEEDED(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY));
    // A texel inside the picture.
    const int8_t* texel = static_cast<const int8_t*>(lr.pBits) + size_t(lr.Pitch) * 5 + 2 * 5;
    // V8U8 keeps U in the low byte, which comes first in memory. Red is bits 16 to 23 of rgb and
    // green bits 8 to 15.
    EXPECT_EQ(texel[0], lv::UnsignedToSigned8(uint8_t(c.picture->rgb >> 16)));
    EXPECT_EQ(texel[1], lv::UnsignedToSigned8(uint8_t(c.picture->rgb >> 8)));
    tex->UnlockRect(0);
    tex->Release();
  }
}

TEST_F(ResourceManagerTest, DestroyingTheCacheReleasesEverythingItHolds) {
  std::vector<IUnknown*> held;
  // One picture each from a module, from stored bytes and from a file, so that each of these
  // stores has something to release.
  const TextureRef refs[] = {TextureRef(31, L"tarnvel.dll"), BytesRef(kBytesA, 31, L"absent.dll"),
                             FileRef(lvtest::TestFilePath(L"pic-png.png"))};
  for (const TextureRef& ref : refs) {
    TextureInfo info;
    ResourceManager::GetTexture(ref, cache(), info);
    ASSERT_NE(info.texture, nullptr);
    // The list needs a reference that outlasts info, which goes out of scope at the end of each
    // round.
    info.texture->AddRef();
    held.push_back(info.texture);
  }
  IDirect3DTexture9* program = nullptr;
  ResourceManager::GetTextureById(cache(), 2, &program, true);
  ASSERT_NE(program, nullptr);
  // No AddRef here: GetTextureById already gave the test its reference.
  held.push_back(program);
  MeshResource mesh;
  GetMeshById(32, TextureRef(kMeshId, L"tarnvel.dll"), cache(), mesh);
  ASSERT_NE(mesh.vertexBuffer, nullptr);
  // Taken before mesh.Release(), so the buffers are still held by the list after the mesh gives up
  // its own references.
  mesh.vertexBuffer->AddRef();
  mesh.indexBuffer->AddRef();
  held.push_back(mesh.vertexBuffer);
  held.push_back(mesh.indexBuffer);
  mesh.Release();

  cache_.reset();
  EXPECT_EQ(CurrentResourceManager, nullptr);
  // Each object should have only the list's reference left, so the release returns 0. One
  // reference too many left behind anywhere would show as 1.
  for (IUnknown* p : held) EXPECT_EQ(p->Release(), 0u);
}

// A texture an effect makes from fixed inputs is made once per cache and key, a failed make
// is tried again, and the cache's end releases what it kept.
TEST_F(ResourceManagerTest, MadeTexturesAreMadeOncePerKey) {
  int makes = 0;
  bool fail = true;
  // Counts each attempt, failed ones too. While fail is set, the condition stops before
  // CreateTexture, so no texture is made.
  const auto make = [&]() -> IDirect3DTexture9* {
    ++makes;
    IDirect3DTexture9* t = nullptr;
    if (fail || FAILED(dev()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    return t;
  };
  EXPECT_EQ(ResourceManager::GetMadeTexture(cache(), L"a", make), nullptr);
  fail = false;
  IDirect3DTexture9* first = ResourceManager::GetMadeTexture(cache(), L"a", make);
  IDirect3DTexture9* again = ResourceManager::GetMadeTexture(cache(), L"a", make);
  IDirect3DTexture9* other = ResourceManager::GetMadeTexture(cache(), L"b", make);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  // The failed try for "a", the second try for "a" and the one for "b". The repeated request for
  // "a" did not call make.
  EXPECT_EQ(makes, 3);
  EXPECT_EQ(cache()->MadeTextureCount(), 2u);
  // Each request returned a reference, so this drops one of the two held on the same texture;
  // first keeps the other until the end.
  again->Release();
  // Without a cache every request makes its own.
  IDirect3DTexture9* uncached = ResourceManager::GetMadeTexture(nullptr, L"a", make);
  ASSERT_NE(uncached, nullptr);
  EXPECT_NE(uncached, first);
  // Nothing was kept for a request without a cache, so the caller's reference is the last.
  EXPECT_EQ(uncached->Release(), 0u);
  cache_.reset();
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(other->Release(), 0u);
}

// Values computed from a slide's picture are computed once per picture and key, hold their
// picture until the slide's values are dropped, and are computed afresh after that.
TEST_F(ResourceManagerTest, SlideValuesAreKeptWithTheirPictureUntilDropped) {
  IDirect3DTexture9* picture = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dev()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture, nullptr));
  int makes = 0;
  // Fills three floats with the number of the call, so the values tell which call made them: 1 for
  // the first, 2 for the second.
  const auto make = [&] { return std::vector<float>(3, static_cast<float>(++makes)); };
  const ResourceManager::SlideValues first = ResourceManager::GetSlideValues(cache(), picture, L"a", make);
  const ResourceManager::SlideValues again = ResourceManager::GetSlideValues(cache(), picture, L"a", make);
  const ResourceManager::SlideValues other = ResourceManager::GetSlideValues(cache(), picture, L"b", make);
  ASSERT_TRUE(first && other);
  // Compares the handles, not the numbers: both requests share one stored result.
  EXPECT_EQ(again, first);
  EXPECT_EQ(*first, std::vector<float>(3, 1.0f));
  EXPECT_EQ(*other, std::vector<float>(3, 2.0f));
  EXPECT_EQ(cache()->SlideValuesCount(), 2u);
  picture->AddRef();
  // The AddRef and Release pair leaves the count unchanged and only reads it.
  EXPECT_EQ(picture->Release(), 3u);  // the caller's and one per entry

  cache()->DropSlideTextures();
  EXPECT_EQ(cache()->SlideValuesCount(), 0u);
  picture->AddRef();
  // Dropping the values gave up both entries' references, so just the test's own remains.
  EXPECT_EQ(picture->Release(), 1u);
  // What a caller holds stays valid; the next request computes again.
  EXPECT_EQ(*first, std::vector<float>(3, 1.0f));
  // The third call of make, hence 3. It also stores a new entry, which holds the picture again
  // until the cache ends.
  EXPECT_EQ(*ResourceManager::GetSlideValues(cache(), picture, L"a", make), std::vector<float>(3, 3.0f));
  // Without a cache every request computes its own; the cache's end releases the picture.
  EXPECT_EQ(*ResourceManager::GetSlideValues(nullptr, picture, L"a", make), std::vector<float>(3, 4.0f));
  cache_.reset();
  EXPECT_EQ(picture->Release(), 0u);
}

// What a user sees: a quad drawn with the cached module picture shows its colour.
TEST_F(ResourceManagerTest, DrawnModulePictureShowsItsColour) {
  TextureInfo info;
  ResourceManager::GetTexture(TextureRef(29, L"tarnvel.dll"), cache(), info);
  ASSERT_NE(info.texture, nullptr);
  struct V {
    float x, y, z, rhw, u, v;
  };
  // Corners in screen pixels, already transformed, in strip order: bottom left, top left, bottom
  // right, top right. The first triangle runs clockwise on screen, which the default cull mode
  // keeps.
  const V quad[4] = {{0, 256, 0.5f, 1, 0, 1}, {0, 0, 0.5f, 1, 0, 0}, {256, 256, 0.5f, 1, 1, 1}, {256, 0, 0.5f, 1, 1, 0}};
  // Cleared to black, so a draw that fails cannot pass for the picture's colour.
  ASSERT_HRESULT_SUCCEEDED(dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0));
  ASSERT_HRESULT_SUCCEEDED(dev()->BeginScene());
  dev()->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev()->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev()->SetTexture(0, info.texture);
  // Takes the texture colour alone; the default for this stage would multiply it by the diffuse
  // colour.
  dev()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Must match the layout of V: a position with rhw, then one pair of texture coordinates.
  dev()->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  dev()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  // A bound texture is referenced by the device, so it is unbound here to leave no reference
  // behind.
  dev()->SetTexture(0, nullptr);
  dev()->EndScene();
  lvtest::Pixels frame = Frame();
  ASSERT_FALSE(frame.empty());
  // The middle of the 256 x 256 quad, away from its edges. The small tolerance allows for rounding
  // in the texture and the frame.
  EXPECT_TRUE(lvtest::PixelNear(frame, 128, 128, 0xff000000u | kTarnvel29.rgb, 4));
}

}  // namespace
