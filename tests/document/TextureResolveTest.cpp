// Resolving an embedded file to a texture: bytes, else the named file, else the shared
// fallback picture ("DDS" 5 of "tarnvel.dll").
#include <gtest/gtest.h>

#include "document/ResourceManager.h"
#include "support/DeviceFixture.h"
#include "TextureFixtures.h"

using namespace texfix;

namespace {

// Resolves embedded files against the cache that the base fixture publishes, and checks which
// source supplied the texture by its size and middle colour. Each picture has its own size and
// colour, so the wrong source cannot pass for the right one.
class TextureResolveTest : public CacheTest {};

TEST_F(TextureResolveTest, BytesThenFileThenFallback) {
  // A null bytes pointer means the file carries only a name; a null expected pointer means no
  // texture at all.
  struct Case {
    const char* what;
    std::wstring name;
    const Picture* bytes;
    const Picture* expected;
  };
  const std::wstring file = lvtest::TestFilePath(L"pic-png.png");
  // Only an empty name or exactly "[blank]" leads to the fallback. Other names are taken as paths,
  // and a missing file yields nothing.
  const Case cases[] = {
      {"bytes win over the name", file, &kBytesA, &kBytesA},
      {"bytes with \"[blank]\"", L"[blank]", &kBytesB, &kBytesB},
      {"the named file", file, nullptr, &kFilePng},
      {"empty name", L"", nullptr, &kTarnvel5},
      {"\"[blank]\"", L"[blank]", nullptr, &kTarnvel5},
      {"\"[blank] \" is a file name", L"[blank] ", nullptr, nullptr},
      {"\"[Blank]\" is a file name", L"[Blank]", nullptr, nullptr},
      {"missing file", lvtest::TestFilePath(L"no-such.png"), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmbeddedFile f;
    f.fileName = c.name;
    if (c.bytes) {
      std::vector<uint8_t> b = PngBytes(*c.bytes);
      f.SetBytes(b.data(), static_cast<uint32_t>(b.size()));
    }
    TextureInfo info;
    f.Resolve(info);
    if (!c.expected) {
      EXPECT_EQ(info.texture, nullptr);
      // Without a texture the info keeps width 0 and aspect 1.
      EXPECT_EQ(info.width, 0u);
      EXPECT_EQ(info.aspect, 1.0f);
      continue;
    }
    ASSERT_NE(info.texture, nullptr);
    EXPECT_EQ(info.width, c.expected->width);
    EXPECT_EQ(info.height, c.expected->height);
    EXPECT_TRUE(RgbClose(MiddleTexel(info.texture), c.expected->rgb, 2));
  }
}

TEST_F(TextureResolveTest, ResolveUsesTheCurrentCache) {
  EmbeddedFile blank;
  blank.fileName = L"[blank]";
  TextureInfo first, second;
  blank.Resolve(first);
  blank.Resolve(second);
  ASSERT_NE(first.texture, nullptr);
  EXPECT_EQ(first.texture, second.texture);
  // Two resolves, one loaded image: the second came from the cache.
  EXPECT_EQ(cache()->ModuleImageCount(), 1u);

  CurrentResourceManager = nullptr;
  TextureInfo none;
  blank.Resolve(none);
  EXPECT_EQ(none.texture, nullptr);
}

}  // namespace
