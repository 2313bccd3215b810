#pragma once
// The per-device cache that turns picture and mesh sources into Direct3D objects.
// Every texture and buffer it makes is in the managed pool, so a device reset leaves it
// alone; nothing is evicted while the cache lives.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/ArchiveStream.h"

// A texture with one reference of its own and the size of its source picture (D3DX
// rounds texture sizes up, so the picture's size is kept apart from the texture's).
struct TextureInfo {
  IDirect3DTexture9* texture = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  float aspect = 1.0f;  // height / width

  TextureInfo() = default;
  TextureInfo(const TextureInfo& other);
  TextureInfo(TextureInfo&& other) noexcept;
  TextureInfo& operator=(const TextureInfo& other);
  TextureInfo& operator=(TextureInfo&& other) noexcept;
  ~TextureInfo();

  // Takes over the caller's reference on tex (the previous texture is released) and the
  // picture's size from info.
  void Set(const D3DXIMAGE_INFO& info, IDirect3DTexture9* tex);
  // No texture, size 0, aspect 1.
  void Reset();
};

// Vertex and index buffers of a mesh (16-bit indices, three per face) and its bounds.
struct MeshResource {
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  float radius = 0.0f;
  D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};

  MeshResource() = default;
  MeshResource(const MeshResource&) = delete;
  MeshResource& operator=(const MeshResource&) = delete;
  MeshResource(MeshResource&& other) noexcept;
  MeshResource& operator=(MeshResource&& other) noexcept;
  ~MeshResource() { Release(); }

  // out drops what it held and gets this mesh with one more reference on each buffer.
  void Copy(MeshResource& out) const;
  // Releases both buffers; the resource is empty afterwards.
  void Release();
};

class ResourceManager;
// The owning slot of a cache; CurrentResourceManager points at the cache in one of them.
using ResourceManagerHolder = std::unique_ptr<ResourceManager>;

class ResourceManager {
 public:
  ResourceManager() = default;
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;
  // Releases every cached texture and mesh; modules stay loaded. Clears
  // CurrentResourceManager when it points here.
  ~ResourceManager();

  // A new empty cache in slot (the old one, if any, is destroyed).
  static void Create(ResourceManagerHolder& slot);

  // Texture of a picture source, first match: a file name with bytes (made from the bytes,
  // uncached); a file name alone (the file, cached by name); a module that loads (its
  // "DDS" picture, else the bytes; cached by module and id); otherwise the bytes, cached by
  // module name and id. Bytes with neither file name nor id are made uncached. out gets
  // its own reference; a failed load gives no texture and is tried again next time.
  // A null cache gives no texture.
  static void GetTexture(const TextureRef& ref, ResourceManager* cache, TextureInfo& out);
  // True when GetTexture makes ref's texture from ref's own bytes at every request (uncached),
  // so a picture decoded ahead from those bytes can stand in for it.
  static bool DecodesOwnBytes(const TextureRef& ref);
  // The named file, cached by name. UNC and device paths are refused.
  static void GetTextureByFile(const TextureRef& ref, ResourceManager* cache, TextureInfo& out);
  // Uncached texture from picture bytes (point filter, one level).
  static void CreateTextureFromMemory(TextureInfo& out, const void* bytes, uint32_t size);
  // How many pictures CreateTextureFromMemory has decoded itself (none taken from the shelf of
  // pictures prepared ahead) in this process: a test seam.
  static size_t OwnDecodeCount();
  // The program's own "DDS" picture id, cached by id; the first successful request chooses
  // full mips or one level. *out is overwritten with a new reference, or null.
  static void GetTextureById(ResourceManager* cache, uint32_t id, IDirect3DTexture9** out, bool fullMips);

  // A texture an effect makes from fixed inputs, named by key (the inputs written out): made
  // by make at the first request and kept for the cache's life, so a slide build takes it
  // instead of making it again. Made textures must not be written after make returns. The
  // result is a new reference, or null when make fails (tried again next time); a null
  // cache makes it each time.
  static IDirect3DTexture9* GetMadeTexture(ResourceManager* cache, const std::wstring& key,
                                           const std::function<IDirect3DTexture9*()>& make);

  // A texture made from one slide's picture (source), named by key: kept with a reference on
  // its source until DropSlideTextures, so a slide's build takes what was made ahead while
  // the slide before it played. Otherwise as GetMadeTexture.
  static IDirect3DTexture9* GetSlideTexture(ResourceManager* cache, IDirect3DTexture9* source, const std::wstring& key,
                                            const std::function<IDirect3DTexture9*()>& make);
  // Values computed from one slide's picture (source), named by key, kept as a slide texture
  // is; make runs at the first request. Shared with the cache until DropSlideTextures.
  using SlideValues = std::shared_ptr<const std::vector<float>>;
  static SlideValues GetSlideValues(ResourceManager* cache, IDirect3DTexture9* source, const std::wstring& key,
                                    const std::function<std::vector<float>()>& make);
  // Releases the slide textures and values and their sources (at each slide change).
  void DropSlideTextures();

  // Member forms of the above for a cache at hand.
  TextureInfo GetTexture(const TextureRef& ref) {
    TextureInfo out;
    GetTexture(ref, this, out);
    return out;
  }

  // Counts of the cache's entries, for inspection.
  size_t ProgramImageCount() const { return programImages_.size(); }
  size_t FilePictureCount() const { return filePictures_.size(); }
  size_t ModuleImageCount() const { return moduleImages_.size(); }
  size_t StoredImageCount() const { return storedImages_.size(); }
  size_t MeshCount() const { return meshes_.size(); }
  size_t ModuleCount() const { return modules_.size(); }
  size_t MadeTextureCount() const { return madeTextures_.size(); }
  size_t SlideTextureCount() const { return slideTextures_.size(); }
  size_t SlideValuesCount() const { return slideValues_.size(); }

 private:
  friend bool GetResourceModule(const std::wstring& name, ResourceManager* cache, HMODULE* out);
  friend void GetMeshById(uint32_t vertexSize, const TextureRef& ref, ResourceManager* cache, MeshResource& out);

  // Destroyed from the last to the first.
  std::map<uint32_t, IDirect3DTexture9*> programImages_;
  std::map<std::wstring, TextureInfo> filePictures_;
  std::map<std::pair<HMODULE, uint32_t>, TextureInfo> moduleImages_;
  std::map<std::pair<std::wstring, uint32_t>, TextureInfo> storedImages_;
  std::map<uint32_t, MeshResource> meshes_;
  std::map<std::wstring, HMODULE> modules_;
  std::map<std::wstring, IDirect3DTexture9*> madeTextures_;
  // By source and key; the source's reference keeps its address from being reused.
  std::map<std::pair<IDirect3DTexture9*, std::wstring>, IDirect3DTexture9*> slideTextures_;
  std::map<std::pair<IDirect3DTexture9*, std::wstring>, SlideValues> slideValues_;
  // Names that did not load: looked for once per cache, not at every slide build.
  std::set<std::wstring> absentModules_;
};

// The cache in use: the current unit's, or a texture table's own while it is built.
extern ResourceManager* CurrentResourceManager;

// Module of a picture source, loaded once for its resources only (lv::LoadDataModule) and
// kept loaded. A module that does not load is remembered as absent by this cache, so each
// unit looks for it once.
bool GetResourceModule(const std::wstring& name, ResourceManager* cache, HMODULE* out);

// Mesh by the reference's resource id alone (module, bytes and vertex size are not part
// of the key); loaded from the module's "DDS" resource when the module loads, else from the
// reference's bytes. A stored entry, also a failed one, is never loaded again. Id 0 is no
// key: such a mesh is made from the reference's own bytes each time, uncached.
void GetMeshById(uint32_t vertexSize, const TextureRef& ref, ResourceManager* cache, MeshResource& out);
// "DDS" id of the module as .X bytes.
HRESULT LoadMeshResource(HMODULE module, uint32_t id, uint32_t vertexSize, MeshResource& out);
// .X bytes to position/normal/texture-coordinate vertices (FVF 0x112) and 16-bit indices.
// On any failure out is empty.
HRESULT LoadMeshFromMemory(const void* bytes, uint32_t size, uint32_t vertexSize, MeshResource& out);

// Picture loaders on CurrentDevice (managed pool, sizes from the picture). S_OK with a
// texture, the D3DX code when decoding failed, E_FAIL when the resource or bytes are missing.
// *out is overwritten with the new texture or null.
HRESULT LoadTextureResource(uint32_t id, bool fullMips, IDirect3DTexture9** out);
HRESULT LoadBumpTextureResource(uint32_t id, IDirect3DTexture9** out);
HRESULT LoadTextureResourceFrom(HMODULE module, uint32_t id, IDirect3DTexture9** out, D3DXIMAGE_INFO* info);
HRESULT LoadTextureFromMemory(const void* bytes, uint32_t size, IDirect3DTexture9** out, D3DXIMAGE_INFO* info);
