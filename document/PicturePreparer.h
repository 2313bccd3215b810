#pragma once
// Decodes the next slide's pictures ahead, off the frame thread. A screen's device is made
// without the multithreaded flag, so the decoding thread never touches it: it has a
// Direct3D device of its own, makes each picture there with the very D3DX load of
// ResourceManager::CreateTextureFromMemory into system memory, and hands the pixels back.
// The frame thread uploads them (UploadPreparedPicture) into a managed texture of its
// own device, a frame before they are needed.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <memory>
#include <vector>

// What one picture's load made: the image's own size and the texture's level 0.
struct PreparedPicture {
  std::vector<uint8_t> source;  // the picture's bytes, to recognise the request
  D3DXIMAGE_INFO info = {};
  UINT width = 0, height = 0;  // the texture's size
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT rowBytes = 0;
  std::vector<uint8_t> pixels;  // height rows of rowBytes

  size_t PixelBytes() const { return pixels.size(); }
};

class PicturePreparer {
 public:
  // What the decoded pixels of one screen's prepared pictures may take at most, uploaded
  // or not (a 2048 x 2048 picture of 32-bit pixels is 16 MB; its managed texture holds
  // about twice that).
  static constexpr size_t kBytesPerScreen = 48u << 20;

  // The one decoding thread of the process, made at the first request.
  static PicturePreparer& Instance();
  // The same, or null while no request has made it.
  static PicturePreparer* IfMade();

  // Queues the pictures (copies of their bytes) for owner, decoded in order while their
  // pixels stay within budget bytes; what is still queued for owner is dropped first.
  void Request(const void* owner, std::vector<std::vector<uint8_t>> pictures, size_t budget);
  // Drops what is queued or done for owner (a picture being decoded is dropped when done).
  void Cancel(const void* owner);
  // A finished picture of owner, if any (never waits).
  bool TakeDone(const void* owner, PreparedPicture& out);
  // Waits until nothing of owner is queued or being decoded (tests, benchmarks).
  void WaitIdle(const void* owner);

  PicturePreparer(const PicturePreparer&) = delete;
  PicturePreparer& operator=(const PicturePreparer&) = delete;

 private:
  PicturePreparer();
  struct State;
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  State* state_;
};

// On the frame thread: a managed texture of CurrentDevice holding the prepared pixels,
// when CurrentDevice would make a texture of the same size and format from that picture;
// else null.
IDirect3DTexture9* UploadPreparedPicture(const PreparedPicture& picture);

// Uploaded pictures wait on a shelf until a load of the same bytes on the same device
// takes them (ResourceManager::CreateTextureFromMemory); each is taken once.
struct TextureInfo;
void ShelvePreparedTexture(const void* owner, IDirect3DDevice9* device, std::vector<uint8_t> source,
                           const TextureInfo& texture);
bool TakeShelvedTexture(IDirect3DDevice9* device, const void* bytes, uint32_t size, TextureInfo& out);
// Releases what owner shelved and did not see taken.
void DropShelvedTextures(const void* owner);
size_t ShelvedTextureCount(const void* owner);

// Bytes of one pixel of the uncompressed formats a picture load gives; 0 for the others.
UINT PreparedPixelBytes(D3DFORMAT format);
