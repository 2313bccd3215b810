/*
 * Loads Direct3D textures and meshes from module resources, files and memory, and keeps them in
 * maps that belong to one cache. GetTexture picks the source from what the ref holds and copies
 * the map entry to the caller, who so gets a reference of its own; pictures that DecodesOwnBytes
 * accepts skip the maps. The Load functions at the end do the D3DX work and fail when
 * CurrentDevice is null. Map entries hold their own references, which the destructor and
 * DropSlideTextures give back.
 */
#include "document/ResourceManager.h"

#include <cstring>

#include "document/DataModule.h"
#include "document/PicturePreparer.h"
#include "render/Device.h"
#include "render/SafeRelease.h"
#include "render/SignedFormats.h"

ResourceManager* CurrentResourceManager = nullptr;

namespace {

constexpr DWORD kFilterNone = D3DX_FILTER_NONE;          // 1
constexpr DWORD kFilterPoint = D3DX_FILTER_POINT;        // 2
constexpr DWORD kFilterTriangle = D3DX_FILTER_TRIANGLE;  // 4
// Position takes 12 bytes, normal 12 and one pair of texture coordinates 8, so 32 bytes a vertex.
constexpr DWORD kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

// Locked bytes of the "DDS" resource id of module; false when there is none.
bool FindDdsResource(HMODULE module, uint32_t id, const void** bytes, DWORD* size) {
  *bytes = nullptr;
  *size = 0;
  // Higher bits are dropped: 65541 looks for id 5, while 65536 becomes 0 and is refused.
  const WORD rid = static_cast<WORD>(id);  // resource ids are 16-bit
  if (rid == 0) return false;
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(rid), L"DDS");
  if (!info) return false;
  const DWORD n = SizeofResource(module, info);
  HGLOBAL handle = LoadResource(module, info);
  if (!handle) return false;
  // The pointer lies inside the mapped module and needs no freeing; it is good while the module
  // stays loaded.
  const void* p = LockResource(handle);
  if (!p || n == 0) return false;
  *bytes = p;
  *size = n;
  return true;
}

// 100 gives 128 and 0 gives 1. At 2^31 the loop stops, because a further shift would give zero.
UINT NextPowerOfTwo(UINT n) {
  UINT p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// Common end of the loaders that have a picture's bytes. The 0 after mips sets no usage flags, and
// the 0 after mipFilter turns the colour key off. info may be null when the caller does not need
// the picture's size.
HRESULT CreateFromMemory(const void* bytes, uint32_t size, UINT mips, D3DFORMAT format, DWORD filter,
                         DWORD mipFilter, D3DXIMAGE_INFO* info, IDirect3DTexture9** out) {
  *out = nullptr;
  if (!bytes || size == 0 || !CurrentDevice) return E_FAIL;
  return D3DXCreateTextureFromFileInMemoryEx(CurrentDevice, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, mips, 0,
                                             format, D3DPOOL_MANAGED, filter, mipFilter, 0, info, nullptr, out);
}

// Only local paths are read: "\\server\share", the "\\?\" and "\\.\" device paths and the
// NT form "\??\" (which can name either) are refused.
bool IsLocalPath(const std::wstring& path) {
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // Either slash counts, so "//server/share" is refused as well, while "C:\a.png" and "pics\a.png"
  // pass.
  if (path.size() >= 2 && sep(path[0]) && sep(path[1])) return false;
  if (path.size() >= 4 && sep(path[0]) && path[1] == L'?' && path[2] == L'?' && sep(path[3])) return false;
  return true;
}

}  // namespace

// ---- TextureInfo ----

TextureInfo::TextureInfo(const TextureInfo& other)
    : texture(other.texture), width(other.width), height(other.height), aspect(other.aspect) {
  // Each TextureInfo owns one reference, so a copy has to take its own.
  if (texture) texture->AddRef();
}

TextureInfo::TextureInfo(TextureInfo&& other) noexcept
    : texture(other.texture), width(other.width), height(other.height), aspect(other.aspect) {
  // The reference changes hands without touching the count; the null keeps the destructor of other
  // from releasing it.
  other.texture = nullptr;
}

TextureInfo& TextureInfo::operator=(const TextureInfo& other) {
  if (this == &other) return *this;
  if (other.texture) other.texture->AddRef();
  SafeRelease(&texture);
  texture = other.texture;
  width = other.width;
  height = other.height;
  aspect = other.aspect;
  return *this;
}

TextureInfo& TextureInfo::operator=(TextureInfo&& other) noexcept {
  if (this == &other) return *this;
  SafeRelease(&texture);
  texture = other.texture;
  other.texture = nullptr;
  width = other.width;
  height = other.height;
  aspect = other.aspect;
  return *this;
}

TextureInfo::~TextureInfo() { SafeRelease(&texture); }

// Takes over the caller's reference to tex without adding one, so the caller must not release it.
// aspect is height over width: 200 x 100 gives 0.5.
void TextureInfo::Set(const D3DXIMAGE_INFO& info, IDirect3DTexture9* tex) {
  if (texture != tex) SafeRelease(&texture);
  texture = tex;
  width = info.Width;
  height = info.Height;
  aspect = static_cast<float>(height) / static_cast<float>(width);
}

void TextureInfo::Reset() {
  SafeRelease(&texture);
  width = 0;
  height = 0;
  aspect = 1.0f;
}

// ---- MeshResource ----

MeshResource::MeshResource(MeshResource&& other) noexcept
    : vertexBuffer(other.vertexBuffer),
      indexBuffer(other.indexBuffer),
      vertexCount(other.vertexCount),
      faceCount(other.faceCount),
      radius(other.radius),
      centre(other.centre) {
  other.vertexBuffer = nullptr;
  other.indexBuffer = nullptr;
  // With the pointers cleared, this only zeroes the counts and the sphere of other.
  other.Release();
}

MeshResource& MeshResource::operator=(MeshResource&& other) noexcept {
  if (this == &other) return *this;
  Release();
  vertexBuffer = other.vertexBuffer;
  indexBuffer = other.indexBuffer;
  vertexCount = other.vertexCount;
  faceCount = other.faceCount;
  radius = other.radius;
  centre = other.centre;
  other.vertexBuffer = nullptr;
  other.indexBuffer = nullptr;
  other.Release();
  return *this;
}

// Shares the buffers by reference; no vertex or index data is copied. A copy onto itself must
// leave early, because out.Release would clear the fields about to be read.
void MeshResource::Copy(MeshResource& out) const {
  if (&out == this) return;
  if (vertexBuffer) vertexBuffer->AddRef();
  if (indexBuffer) indexBuffer->AddRef();
  out.Release();
  out.vertexBuffer = vertexBuffer;
  out.indexBuffer = indexBuffer;
  out.vertexCount = vertexCount;
  out.faceCount = faceCount;
  out.radius = radius;
  out.centre = centre;
}

void MeshResource::Release() {
  SafeRelease(&vertexBuffer);
  SafeRelease(&indexBuffer);
  vertexCount = 0;
  faceCount = 0;
  radius = 0.0f;
  centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// ---- ResourceManager ----

ResourceManager::~ResourceManager() {
  if (CurrentResourceManager == this) CurrentResourceManager = nullptr;
  DropSlideTextures();
  for (auto& entry : madeTextures_) SafeRelease(&entry.second);
  madeTextures_.clear();
  modules_.clear();  // the modules stay loaded
  meshes_.clear();
  storedImages_.clear();
  moduleImages_.clear();
  filePictures_.clear();
  for (auto& entry : programImages_) SafeRelease(&entry.second);
  programImages_.clear();
}

namespace {
// What a cache keeps is made ready when it is first kept, not in the frame that first draws it.
IDirect3DTexture9* Ready(IDirect3DTexture9* texture) {
  lv::WarmTexture(CurrentDevice, texture);
  return texture;
}
}  // namespace

void ResourceManager::Create(ResourceManagerHolder& slot) { slot.reset(new ResourceManager()); }

// A texture returned here carries one reference for the caller. Without a cache each call makes a
// new one; with a cache, a second call for key returns the first texture. A failed make is not
// stored, so the next call tries again.
IDirect3DTexture9* ResourceManager::GetMadeTexture(ResourceManager* cache, const std::wstring& key,
                                                   const std::function<IDirect3DTexture9*()>& make) {
  if (!cache) return make();
  auto found = cache->madeTextures_.find(key);
  if (found != cache->madeTextures_.end()) {
    found->second->AddRef();
    return found->second;
  }
  IDirect3DTexture9* made = make();
  if (made) {
    // The reference that make returned goes to the caller, and this added one stays with the map.
    Ready(made)->AddRef();
    cache->madeTextures_.emplace(key, made);
  }
  return made;
}

// Works like GetMadeTexture for textures derived from source: equal keys on different sources stay
// apart, and entries last until DropSlideTextures.
IDirect3DTexture9* ResourceManager::GetSlideTexture(ResourceManager* cache, IDirect3DTexture9* source,
                                                    const std::wstring& key,
                                                    const std::function<IDirect3DTexture9*()>& make) {
  if (!cache || !source) return make();
  const auto k = std::make_pair(source, key);
  auto found = cache->slideTextures_.find(k);
  if (found != cache->slideTextures_.end()) {
    found->second->AddRef();
    return found->second;
  }
  IDirect3DTexture9* made = make();
  if (made) {
    Ready(made)->AddRef();
    // The address of source is part of the map key. Holding a reference keeps that address from
    // being reused by another texture, which would then find the wrong entry.
    source->AddRef();
    cache->slideTextures_.emplace(k, made);
  }
  return made;
}

// Keeps computed numbers the way GetSlideTexture keeps textures. With a cache and a source an
// empty result is stored too, so make is not run again for that pair until DropSlideTextures.
ResourceManager::SlideValues ResourceManager::GetSlideValues(ResourceManager* cache, IDirect3DTexture9* source,
                                                             const std::wstring& key,
                                                             const std::function<std::vector<float>()>& make) {
  if (!cache || !source) return std::make_shared<const std::vector<float>>(make());
  const auto k = std::make_pair(source, key);
  auto found = cache->slideValues_.find(k);
  if (found != cache->slideValues_.end()) return found->second;
  SlideValues made = std::make_shared<const std::vector<float>>(make());
  source->AddRef();
  cache->slideValues_.emplace(k, made);
  return made;
}

// Each entry took a reference on its source, so the source is released once per entry: two
// textures and one value list made from it give three releases. Value lists still held by a caller
// live on through their shared pointer.
void ResourceManager::DropSlideTextures() {
  for (auto& entry : slideTextures_) {
    entry.second->Release();
    entry.first.first->Release();
  }
  slideTextures_.clear();
  for (auto& entry : slideValues_) entry.first.first->Release();
  slideValues_.clear();
}

// A ref with bytes and an id but no file name is excepted, because its module name and id make a
// usable cache key.
bool ResourceManager::DecodesOwnBytes(const TextureRef& ref) {
  return ref.data && (!ref.fileName.empty() || ref.resId == 0);
}

// Sources are tried in this order: the ref's own bytes, its file, the module's resource, and last
// the ref's bytes cached under module name and id. The first two end the search even when their
// load fails, and out then has no texture.
void ResourceManager::GetTexture(const TextureRef& ref, ResourceManager* cache, TextureInfo& out) {
  if (!cache) {
    out.Reset();
    return;
  }
  // Without a name and an id, a key would be shared by every such picture.
  if (DecodesOwnBytes(ref)) {
    CreateTextureFromMemory(out, ref.data.get(), ref.size);
    return;
  }
  if (!ref.fileName.empty()) {
    GetTextureByFile(ref, cache, out);
    return;
  }
  const uint32_t id = static_cast<uint32_t>(ref.resId);
  HMODULE module = nullptr;
  if (GetResourceModule(ref.moduleName, cache, &module)) {
    // Indexing makes an empty entry. A failed load leaves it empty, so the next call tries again.
    TextureInfo& entry = cache->moduleImages_[std::make_pair(module, id)];
    if (!entry.texture) {
      IDirect3DTexture9* tex = nullptr;
      D3DXIMAGE_INFO info{};
      HRESULT hr = LoadTextureResourceFrom(module, id, &tex, &info);
      // The bytes carried by the ref serve when the module has no such resource or it cannot be
      // decoded.
      if (FAILED(hr)) hr = LoadTextureFromMemory(ref.data.get(), ref.size, &tex, &info);
      if (SUCCEEDED(hr)) entry.Set(info, Ready(tex));
    }
    out = entry;
    return;
  }
  // No module could be opened, so there is no handle to key by and the name takes its place.
  TextureInfo& entry = cache->storedImages_[std::make_pair(ref.moduleName, id)];
  if (!entry.texture) {
    IDirect3DTexture9* tex = nullptr;
    D3DXIMAGE_INFO info{};
    if (SUCCEEDED(LoadTextureFromMemory(ref.data.get(), ref.size, &tex, &info))) entry.Set(info, Ready(tex));
  }
  out = entry;
}

void ResourceManager::GetTextureByFile(const TextureRef& ref, ResourceManager* cache, TextureInfo& out) {
  if (!cache) {
    out.Reset();
    return;
  }
  TextureInfo& entry = cache->filePictures_[ref.fileName];
  // When the path is refused or there is no device, the load is skipped and out gets the entry as
  // it is.
  if (!entry.texture && CurrentDevice && !ref.fileName.empty() && IsLocalPath(ref.fileName)) {
    IDirect3DTexture9* tex = nullptr;
    D3DXIMAGE_INFO info{};
    HRESULT hr = D3DXCreateTextureFromFileExW(CurrentDevice, ref.fileName.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, kFilterTriangle, kFilterNone, 0, &info,
                                              nullptr, &tex);
    if (SUCCEEDED(hr) && tex) entry.Set(info, Ready(tex));
  }
  out = entry;
}

namespace {
// Counts decodes started here because no shelved texture matched, failed ones included.
size_t ownDecodes = 0;
}  // namespace

size_t ResourceManager::OwnDecodeCount() { return ownDecodes; }

void ResourceManager::CreateTextureFromMemory(TextureInfo& out, const void* bytes, uint32_t size) {
  // Clearing first means a failed load leaves no old picture in out.
  out.Reset();
  // The same load, made ahead on the decoding thread and uploaded in an earlier frame.
  if (bytes && size && CurrentDevice && TakeShelvedTexture(CurrentDevice, bytes, size, out)) return;
  if (bytes && size && CurrentDevice) ++ownDecodes;
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  // PicturePreparer's Decode has to use the same filters, level count and format, or a prepared
  // texture would differ from one loaded here.
  if (SUCCEEDED(CreateFromMemory(bytes, size, 1, D3DFMT_UNKNOWN, kFilterPoint, kFilterNone, &info, &tex)) && tex)
    out.Set(info, tex);
}

// Entries are keyed by id alone, so fullMips counts only on the call that loads the picture; later
// calls get that texture whatever they pass.
void ResourceManager::GetTextureById(ResourceManager* cache, uint32_t id, IDirect3DTexture9** out, bool fullMips) {
  *out = nullptr;
  if (!cache) return;
  IDirect3DTexture9*& entry = cache->programImages_[id];
  if (!entry) {
    LoadTextureResource(id, fullMips, &entry);
    Ready(entry);
  }
  // The map keeps its reference and the caller gets another.
  if (entry) entry->AddRef();
  *out = entry;
}

// ---- embedded files ----

void EmbeddedFile::Resolve(TextureInfo& out) const {
  // Own bytes win over a file name.
  if (size != 0) {
    ResourceManager::CreateTextureFromMemory(out, data.get(), size);
    return;
  }
  if (!fileName.empty() && fileName != L"[blank]") {
    TextureRef ref;
    ref.fileName = fileName;
    ResourceManager::GetTextureByFile(ref, CurrentResourceManager, out);
    return;
  }
  // Reached without bytes when the name is empty or "[blank]". A named file that fails to load
  // does not come here and leaves out without a texture.
  ResourceManager::GetTexture(TextureRef(5, L"tarnvel.dll"), CurrentResourceManager, out);
}

// ---- modules and meshes ----

bool GetResourceModule(const std::wstring& name, ResourceManager* cache, HMODULE* out) {
  *out = nullptr;
  if (!cache || name.empty()) return false;
  auto found = cache->modules_.find(name);
  if (found != cache->modules_.end()) {
    *out = found->second;
    return true;
  }
  // A name that failed once is not looked for again by this cache, which spares a disk probe for
  // each further picture that names it.
  if (cache->absentModules_.count(name)) return false;
  HMODULE module = lv::LoadDataModule(name);
  if (!module) {
    cache->absentModules_.insert(name);
    return false;
  }
  cache->modules_.emplace(name, module);
  *out = module;
  return true;
}

void GetMeshById(uint32_t vertexSize, const TextureRef& ref, ResourceManager* cache, MeshResource& out) {
  if (!cache) {
    out.Release();
    return;
  }
  const uint32_t id = static_cast<uint32_t>(ref.resId);
  // Byte meshes without an id would all share one entry: each loads from its own bytes.
  if (id == 0) {
    LoadMeshFromMemory(ref.data.get(), ref.size, vertexSize, out);
    return;
  }
  // The lookup uses the id alone, so the module and vertexSize of the first load hold for later
  // calls with that id.
  auto found = cache->meshes_.find(id);
  if (found == cache->meshes_.end()) {
    MeshResource mesh;
    HMODULE module = nullptr;
    if (GetResourceModule(ref.moduleName, cache, &module)) {
      LoadMeshResource(module, id, vertexSize, mesh);
    } else {
      LoadMeshFromMemory(ref.data.get(), ref.size, vertexSize, mesh);
    }
    // Stored even when the load failed: the empty mesh stays and, unlike with pictures, there is
    // no second attempt.
    found = cache->meshes_.emplace(id, std::move(mesh)).first;
  }
  found->second.Copy(out);
}

HRESULT LoadMeshResource(HMODULE module, uint32_t id, uint32_t vertexSize, MeshResource& out) {
  const void* bytes = nullptr;
  DWORD size = 0;
  // The result needs no test: a miss leaves null and 0, which LoadMeshFromMemory turns into E_FAIL
  // and an empty out.
  FindDdsResource(module, id, &bytes, &size);
  return LoadMeshFromMemory(bytes, size, vertexSize, out);
}

// Parses an X file held in memory, brings it to one fixed vertex format and moves it into managed
// buffers. The work goes into result and reaches out only at the end, so a failure leaves out
// empty and not half filled. hr carries an error past the remaining steps down to the releases.
HRESULT LoadMeshFromMemory(const void* bytes, uint32_t size, uint32_t vertexSize, MeshResource& out) {
  out.Release();
  if (!bytes || size == 0 || !CurrentDevice) return E_FAIL;

  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* effects = nullptr;
  DWORD materialCount = 0;
  ID3DXMesh* mesh = nullptr;
  ID3DXMesh* clone = nullptr;
  MeshResource result;
  HRESULT hr = D3DXLoadMeshFromXInMemory(bytes, size, D3DXMESH_SYSTEMMEM, CurrentDevice, &adjacency, &materials,
                                         &effects, &materialCount, &mesh);
  if (SUCCEEDED(hr) && mesh) {
    // The clone has the kMeshFvf layout whatever the file's vertices contain; the normals and the
    // sphere below rely on it.
    hr = mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kMeshFvf, CurrentDevice, &clone);
  } else if (SUCCEEDED(hr)) {
    // Success without a mesh must count as failure, or the null pointer would be used below.
    hr = E_FAIL;
  }
  // The buffers hold 16-bit indices: a mesh that needs more cannot be copied into them.
  if (SUCCEEDED(hr) && (!clone || (clone->GetOptions() & D3DXMESH_32BIT) != 0 || clone->GetNumVertices() > 65536))
    hr = E_FAIL;
  if (SUCCEEDED(hr) && vertexSize > clone->GetNumBytesPerVertex()) hr = E_FAIL;           // would read past each vertex
  if (SUCCEEDED(hr)) {
    // Comes after the cloning, because the file's own layout may have no room for normals.
    D3DXComputeNormals(clone, nullptr);
    // Wine lacks the vertex-cache reordering; the mesh is usable without any of it.
    const DWORD* adj = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
    const DWORD flags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT;
    if (FAILED(clone->OptimizeInplace(flags | D3DXMESHOPT_VERTEXCACHE, adj, nullptr, nullptr, nullptr)))
      clone->OptimizeInplace(flags, adj, nullptr, nullptr, nullptr);

    // Read after the optimisation, which can drop unused vertices and so lower the count.
    result.vertexCount = clone->GetNumVertices();
    result.faceCount = clone->GetNumFaces();
    // Three 16-bit indices a face: 12 faces take 72 bytes.
    const UINT indexBytes = result.faceCount * 6;
    const UINT vertexBytes = result.vertexCount * vertexSize;

    hr = CurrentDevice->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &result.indexBuffer, nullptr);
    if (SUCCEEDED(hr)) {
      void* src = nullptr;
      void* dst = nullptr;
      hr = clone->LockIndexBuffer(D3DLOCK_READONLY, &src);
      if (SUCCEEDED(hr)) {
        // Offset 0 and size 0 lock the whole buffer.
        hr = result.indexBuffer->Lock(0, 0, &dst, 0);
        if (SUCCEEDED(hr)) {
          std::memcpy(dst, src, indexBytes);
          result.indexBuffer->Unlock();
        }
        clone->UnlockIndexBuffer();
      }
    }
    if (SUCCEEDED(hr))
      hr = CurrentDevice->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                             &result.vertexBuffer, nullptr);
    if (SUCCEEDED(hr)) {
      void* src = nullptr;
      void* dst = nullptr;
      hr = clone->LockVertexBuffer(D3DLOCK_READONLY, &src);
      if (SUCCEEDED(hr)) {
        hr = result.vertexBuffer->Lock(0, 0, &dst, 0);
        if (SUCCEEDED(hr)) {
          // The clone's stride is 32 bytes; a smaller vertex size copies the first bytes.
          std::memcpy(dst, src, vertexBytes);
          result.vertexBuffer->Unlock();
        }
        // src has the clone's stride with the position first, so the sphere is computed with that
        // stride and not with vertexSize. It has to run before the unlock, while src is valid.
        HRESULT sphere = D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(src), result.vertexCount,
                                                   D3DXGetFVFVertexSize(kMeshFvf), &result.centre, &result.radius);
        // An earlier lock error is kept and not overwritten by the sphere's result.
        if (SUCCEEDED(hr)) hr = sphere;
        clone->UnlockVertexBuffer();
      }
    }
  }
  // Success and failure after the load both come through here, so the temporary objects are
  // released either way.
  SafeRelease(&clone);
  SafeRelease(&mesh);
  SafeRelease(&effects);
  SafeRelease(&materials);
  SafeRelease(&adjacency);
  if (SUCCEEDED(hr)) out = std::move(result);
  return hr;
}

// ---- picture loaders ----

HRESULT LoadTextureResource(uint32_t id, bool fullMips, IDirect3DTexture9** out) {
  *out = nullptr;
  const void* bytes = nullptr;
  DWORD size = 0;
  // A null module name means the running executable, so this reads the program's own resources.
  if (!FindDdsResource(GetModuleHandleW(nullptr), id, &bytes, &size)) return E_FAIL;
  // fullMips asks for the whole mip chain; otherwise one level is made.
  return CreateFromMemory(bytes, size, fullMips ? D3DX_DEFAULT : 1, D3DFMT_UNKNOWN, kFilterNone,
                          fullMips ? D3DX_DEFAULT : kFilterNone, nullptr, out);
}

// Wine's D3DX cannot decode into V8U8, so the texture is made as D3DX would make it and
// filled by the project's own signed conversion, alike on every platform.
HRESULT LoadBumpTextureResource(uint32_t id, IDirect3DTexture9** out) {
  *out = nullptr;
  const void* bytes = nullptr;
  DWORD size = 0;
  if (!FindDdsResource(GetModuleHandleW(nullptr), id, &bytes, &size) || !CurrentDevice) return E_FAIL;
  D3DXIMAGE_INFO info{};
  HRESULT hr = D3DXGetImageInfoFromFileInMemory(bytes, size, &info);
  if (FAILED(hr)) return hr;
  // D3DX_DEFAULT sizes: the picture's, rounded up to powers of two, within the device's limits.
  UINT width = NextPowerOfTwo(info.Width);
  UINT height = NextPowerOfTwo(info.Height);
  UINT levels = 1;
  D3DFORMAT format = D3DFMT_V8U8;
  // May change width, height and format to what the device supports, so the texture below is made
  // from the results and not from the request.
  hr = D3DXCheckTextureRequirements(CurrentDevice, &width, &height, &levels, 0, &format, D3DPOOL_MANAGED);
  if (FAILED(hr)) return hr;
  IDirect3DTexture9* tex = nullptr;
  hr = D3DXCreateTexture(CurrentDevice, width, height, 1, 0, format, D3DPOOL_MANAGED, &tex);
  if (FAILED(hr)) return hr;
  IDirect3DSurface9* level0 = nullptr;
  hr = tex->GetSurfaceLevel(0, &level0);
  if (SUCCEEDED(hr)) hr = lv::LoadSurfaceFromMemorySigned(level0, bytes, size, kFilterNone);
  SafeRelease(&level0);
  // The caller's pointer is still null here, so tex has to be released or it would leak.
  if (FAILED(hr)) {
    SafeRelease(&tex);
    return hr;
  }
  *out = tex;
  return S_OK;
}

HRESULT LoadTextureResourceFrom(HMODULE module, uint32_t id, IDirect3DTexture9** out, D3DXIMAGE_INFO* info) {
  *out = nullptr;
  const void* bytes = nullptr;
  DWORD size = 0;
  if (!module || !FindDdsResource(module, id, &bytes, &size)) return E_FAIL;
  // Scales with the triangle filter, where LoadTextureFromMemory takes the nearest point, so a
  // picture whose size has to be rounded up can look different depending on its route.
  return CreateFromMemory(bytes, size, 1, D3DFMT_UNKNOWN, kFilterTriangle, kFilterNone, info, out);
}

HRESULT LoadTextureFromMemory(const void* bytes, uint32_t size, IDirect3DTexture9** out, D3DXIMAGE_INFO* info) {
  return CreateFromMemory(bytes, size, 1, D3DFMT_UNKNOWN, kFilterPoint, kFilterNone, info, out);
}
