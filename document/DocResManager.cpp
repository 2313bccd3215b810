/*
 * Maps ResourceKeys to lists of reference-counted Direct3D textures. Read fills the stored lists
 * from the stream, BuildStoredSets turns them into runtime sets, and the stored picture lists are
 * then emptied; the KeyFor methods and GetTextureSet add further runtime sets on demand. The
 * textures come through CurrentResourceManager, which the constructor points at this table's own
 * cache. A TextureSet owns one reference for each pointer it holds, so pointers should enter and
 * leave it through its own methods.
 */
#include "document/DocResManager.h"

#include <utility>

int32_t ResourceKeyCounter = 0;
ZQ_DocResManager* CurrentDocResManager = nullptr;

bool operator<(const ResourceKey& a, const ResourceKey& b) {
  const size_t n = a.name.size() < b.name.size() ? a.name.size() : b.name.size();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t ua = static_cast<uint16_t>(a.name[i]);
    const uint16_t ub = static_cast<uint16_t>(b.name[i]);
    if (ua != ub) return ua < ub;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.number < b.number;
}

bool operator==(const ResourceKey& a, const ResourceKey& b) { return a.name == b.name && a.number == b.number; }

// ---- TextureSet ----

TextureSet::TextureSet(TextureSet&& other) noexcept
    : textures(std::move(other.textures)),
      frameTimes(std::move(other.frameTimes)),
      width(other.width),
      height(other.height),
      aspect(other.aspect) {
  // A pointer left behind here would be released a second time by the destructor of other.
  other.textures.clear();
}

TextureSet& TextureSet::operator=(TextureSet&& other) noexcept {
  if (this == &other) return *this;
  // The vector's move assignment would drop the old pointers without releasing them.
  ReleaseTextures();
  textures = std::move(other.textures);
  other.textures.clear();
  frameTimes = std::move(other.frameTimes);
  width = other.width;
  height = other.height;
  aspect = other.aspect;
  return *this;
}

void TextureSet::ReleaseTextures() {
  for (IDirect3DTexture9* t : textures) {
    if (t) t->Release();
  }
  textures.clear();
}

void TextureSet::Append(const TextureInfo& info) {
  if (info.texture) info.texture->AddRef();
  textures.push_back(info.texture);
  width = static_cast<int32_t>(info.width);
  height = static_cast<int32_t>(info.height);
  aspect = info.aspect;
}

void SetSingleFrame(TextureSet& set, const TextureInfo& info) {
  // info keeps a reference of its own, so its texture survives this release even when it is the
  // one already in the set.
  set.ReleaseTextures();
  set.Append(info);
}

// ---- keys ----

ResourceKey MakeResourceKey(const TextureRef& ref) {
  ResourceKey key;
  if (ref.resId != 0) {
    key.name = ref.moduleName;
    // The step through unsigned 32 bits stops sign extension: id -1 gives 4294967295, not -1.
    key.number = static_cast<int64_t>(static_cast<uint32_t>(ref.resId));
  } else {
    key.name = ref.fileName;
    key.number = ResourceKeyCounter;
    // Wraps instead of overflowing after 2^31 keys.
    ResourceKeyCounter = static_cast<int32_t>(static_cast<uint32_t>(ResourceKeyCounter) + 1u);
  }
  return key;
}

namespace {

TextureInfo TextureFromCurrentCache(const TextureRef& ref) {
  TextureInfo info;
  ResourceManager::GetTexture(ref, CurrentResourceManager, info);
  return info;
}

// The last extension of name, with A-Z lower-cased, is exactly ".dll".
bool NamesModule(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = name.substr(dot);
  for (wchar_t& c : ext) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return ext == L".dll";
}

}  // namespace

// ---- ZQ_DocResManager ----

ZQ_DocResManager::ZQ_DocResManager() {
  ResourceManager::Create(cache_);
  CurrentResourceManager = cache_.get();
}

ZQ_DocResManager::~ZQ_DocResManager() {
  if (CurrentDocResManager == this) CurrentDocResManager = nullptr;
  sourceRefs_.clear();
  // The sets give back their texture references before the cache that loaded them goes.
  textureSets_.clear();
  storedFrameTimes_.clear();
  storedSets_.clear();
  if (CurrentResourceManager == cache_.get()) CurrentResourceManager = nullptr;
  cache_.reset();
}

// Writes the stored lists, not the runtime sets. Read starts behind the name and the 1, at the set
// count.
void ZQ_DocResManager::WriteTo(ZQ_IOF_Virtual& stream) {
  stream.WriteString(L"ZQ_DocResManager");
  stream.WriteInt(1);
  stream.WriteUInt(static_cast<uint32_t>(storedSets_.size()));
  for (const auto& entry : storedSets_) {
    stream.WriteString(entry.first.name);
    stream.WriteInt64(entry.first.number);
    stream.WriteUInt(static_cast<uint32_t>(entry.second.size()));
    for (const TextureRef& ref : entry.second) stream.WriteTextureRef(ref);
  }
  stream.WriteUInt(static_cast<uint32_t>(storedFrameTimes_.size()));
  for (const auto& entry : storedFrameTimes_) {
    stream.WriteString(entry.first.name);
    stream.WriteInt64(entry.first.number);
    stream.WriteUInt(static_cast<uint32_t>(entry.second.size()));
    for (float t : entry.second) stream.WriteFloat(t);
  }
}

bool ZQ_DocResManager::Read(ZQ_IOF_Virtual& stream) {
  // Nothing is reserved from a count: each entry is read whole before it is kept, and a
  // count larger than the bytes left ends in the media error before anything is read.
  uint32_t setCount = 0;
  stream.ReadUInt(setCount);
  // The smallest entry is a minimal key and the 4 bytes of its list's count.
  stream.RequireItems(setCount, kMinResourceKeyBytes + 4);
  for (uint32_t i = 0; i < setCount; ++i) {
    ResourceKey key;
    ReadResourceKey(stream, key);
    std::vector<TextureRef> refs;
    ReadStreamTextureRefList(stream, refs);
    storedSets_.emplace(std::move(key), std::move(refs));  // an equal key keeps the first list
  }

  uint32_t timeCount = 0;
  stream.ReadUInt(timeCount);
  stream.RequireItems(timeCount, kMinResourceKeyBytes + 4);
  for (uint32_t i = 0; i < timeCount; ++i) {
    ResourceKey key;
    ReadResourceKey(stream, key);
    std::vector<float> times;
    ReadStreamFloatList(stream, times);
    storedFrameTimes_.emplace(std::move(key), std::move(times));
  }

  // Both lists must be in by now, because the build takes the frame times from the second one.
  BuildStoredSets();
  storedSets_.clear();
  return true;
}

void ZQ_DocResManager::BuildStoredSets() {
  for (const auto& entry : storedSets_) {
    const ResourceKey& key = entry.first;
    const std::vector<TextureRef>& refs = entry.second;
    sourceRefs_[key] = refs;
    TextureSet& set = textureSets_[key];
    set.ReleaseTextures();
    set.textures.reserve(refs.size());
    for (const TextureRef& ref : refs) set.Append(TextureFromCurrentCache(ref));
    // Indexing adds an empty list when the stream had no times for the key, so such a set gets no
    // frame times.
    if (refs.size() > 1) set.frameTimes = storedFrameTimes_[key];
  }
}

TextureSet& ZQ_DocResManager::GetTextureSet(const ResourceKey& key) {
  // Map nodes do not move, so the returned reference stays valid through later inserts.
  TextureSet& set = textureSets_[key];
  if (!set.textures.empty()) return set;
  if (NamesModule(key.name)) {
    // Undoes the widening in MakeResourceKey: 4294967295 becomes id -1 again.
    const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key.number)));
    TextureRef ref(id, key.name);
    sourceRefs_[key].push_back(ref);
    // A failed load still puts in one null entry, so the next call returns early and neither loads
    // again nor adds a second source.
    SetSingleFrame(set, TextureFromCurrentCache(ref));
  }
  return set;
}

ResourceKey ZQ_DocResManager::KeyForTextureRef(const TextureRef& ref) {
  // Without an id the counter makes a new key on each call, so repeated calls with one file name
  // add one set each; with an id they reuse one.
  ResourceKey key = MakeResourceKey(ref);
  std::vector<TextureRef>& sources = sourceRefs_[key];
  if (sources.empty()) sources.push_back(ref);
  SetSingleFrame(textureSets_[key], TextureFromCurrentCache(ref));
  return key;
}

ResourceKey ZQ_DocResManager::KeyForTextureRefs(const std::vector<TextureRef>& refs, const std::vector<float>& times) {
  // The default key stands for no pictures, and no set is made for it.
  if (refs.empty()) return ResourceKey();
  ResourceKey key = MakeResourceKey(refs.front());
  TextureSet& set = textureSets_[key];
  // The key comes from the first ref alone, so a list that begins with the same module picture
  // gets the set already there, and its other refs and times are not looked at.
  if (!set.textures.empty()) return key;
  std::vector<TextureRef>& sources = sourceRefs_[key];
  for (const TextureRef& ref : refs) {
    set.Append(TextureFromCurrentCache(ref));
    sources.push_back(ref);
  }
  set.frameTimes = times;
  return key;
}
