#pragma once
// The document's texture table: picture sets stored under ResourceKeys, and the runtime
// texture sets made from them through the table's own cache.
#include <d3d9.h>

#include <cstdint>
#include <map>
#include <vector>

#include "document/ArchiveStream.h"
#include "document/ResourceManager.h"

// By name (UTF-16 code units as unsigned numbers, a proper prefix first), then by number.
bool operator<(const ResourceKey& a, const ResourceKey& b);
bool operator==(const ResourceKey& a, const ResourceKey& b);
inline bool operator!=(const ResourceKey& a, const ResourceKey& b) { return !(a == b); }

// One runtime texture set. Each texture holds a reference of its own; a failed load is a
// null entry that still counts.
struct TextureSet {
  std::vector<IDirect3DTexture9*> textures;
  std::vector<float> frameTimes;  // only for sets of more than one texture
  int32_t width = 0;              // of the picture of the last texture put in
  int32_t height = 0;
  float aspect = 1.0f;

  TextureSet() = default;
  TextureSet(const TextureSet&) = delete;
  TextureSet& operator=(const TextureSet&) = delete;
  TextureSet(TextureSet&& other) noexcept;
  TextureSet& operator=(TextureSet&& other) noexcept;
  ~TextureSet() { ReleaseTextures(); }

  void ReleaseTextures();
  // Appends info's texture (one more reference) and takes its size.
  void Append(const TextureInfo& info);
};

// The set's textures are released and info's texture becomes the only one; the size comes
// from info and the frame times stay.
void SetSingleFrame(TextureSet& set, const TextureInfo& info);

// Shared by every document and screen; never reset.
extern int32_t ResourceKeyCounter;

// A module picture is keyed by (module name, id as unsigned 32-bit); any other picture by
// (file name, next counter value), so two such pictures never share a key.
ResourceKey MakeResourceKey(const TextureRef& ref);

class ZQ_DocResManager : public ZQ_IOF_Item {
 public:
  // Makes the table's own cache and publishes it as CurrentResourceManager.
  ZQ_DocResManager();
  // Releases every set and the cache; clears CurrentDocResManager and CurrentResourceManager
  // when they point at this table or its cache.
  ~ZQ_DocResManager() override;
  ZQ_DocResManager(const ZQ_DocResManager&) = delete;
  ZQ_DocResManager& operator=(const ZQ_DocResManager&) = delete;

  void WriteTo(ZQ_IOF_Virtual& stream) override;

  // The stored sets and frame-time lists (the first of two equal keys wins), then the
  // runtime sets made from them through CurrentResourceManager. Read errors raise the media
  // error.
  bool Read(ZQ_IOF_Virtual& stream);

  // The runtime set of key; an empty set whose key names a ".dll" is loaded from that
  // module's picture (low 32 bits of the number). May be empty, never fails.
  TextureSet& GetTextureSet(const ResourceKey& key);
  // Key of the picture's single-frame set; the set is loaded again on every call.
  ResourceKey KeyForTextureRef(const TextureRef& ref);
  // Key of an animated set of refs with their durations; an existing set is kept as it is.
  ResourceKey KeyForTextureRefs(const std::vector<TextureRef>& refs, const std::vector<float>& times);

  ResourceManager* Cache() const { return cache_.get(); }
  ResourceManagerHolder& CacheSlot() { return cache_; }
  const std::map<ResourceKey, std::vector<TextureRef>>& StoredSets() const { return storedSets_; }
  const std::map<ResourceKey, std::vector<float>>& StoredFrameTimes() const { return storedFrameTimes_; }
  const std::map<ResourceKey, TextureSet>& TextureSets() const { return textureSets_; }
  const std::map<ResourceKey, std::vector<TextureRef>>& SourceRefs() const { return sourceRefs_; }

 private:
  void BuildStoredSets();

  ResourceManagerHolder cache_;
  std::map<ResourceKey, std::vector<TextureRef>> storedSets_;
  std::map<ResourceKey, std::vector<float>> storedFrameTimes_;
  std::map<ResourceKey, TextureSet> textureSets_;
  std::map<ResourceKey, std::vector<TextureRef>> sourceRefs_;
};

// The texture table of the document read last; null before the first load.
extern ZQ_DocResManager* CurrentDocResManager;
