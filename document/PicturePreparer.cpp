/*
 * Runs one low-priority thread that decodes queued pictures into packed pixels, and keeps uploaded
 * textures until a loader asks for them. Request queues jobs under the lock, Run decodes them one
 * by one outside it and adds the results to a done list, and TakeDone hands them out by owner. On
 * the frame thread UploadPreparedPicture makes the texture, and the shelf functions keep it and
 * match it by device and source bytes. Owners are bare pointers that are only compared. The
 * critical section guards the queue side; the shelf has no lock and belongs to the frame thread.
 */
#include "document/PicturePreparer.h"

#include <objbase.h>

#include <cstring>
#include <deque>

#include "document/ResourceManager.h"
#include "render/Device.h"
#include "render/SafeRelease.h"

namespace {

// D3DX_DEFAULT sizes are the picture's, rounded up to powers of two.
UINT PowerOfTwoAtLeast(UINT n) {
  // 300 gives 512, 512 stays, and 0 gives 1. The cap ends the loop at 2^31, since one more shift
  // would make p zero and the loop endless.
  UINT p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// The texture size and format the load of a picture of info's size and format makes on device.
bool LoadRequirements(IDirect3DDevice9* device, const D3DXIMAGE_INFO& info, UINT* w, UINT* h, D3DFORMAT* format) {
  *w = PowerOfTwoAtLeast(info.Width);
  *h = PowerOfTwoAtLeast(info.Height);
  *format = info.Format;
  // The check writes what the device can make back into w, h and format. It asks about the managed
  // pool because the frame thread's texture will live there, though the decode itself uses system
  // memory.
  UINT levels = 1;
  return SUCCEEDED(D3DXCheckTextureRequirements(device, w, h, &levels, 0, format, D3DPOOL_MANAGED));
}

// One picture to decode. used points at a counter in State::budgets and is read and written under
// the lock.
struct Job {
  const void* owner = nullptr;
  std::vector<uint8_t> bytes;
  size_t budget = 0;
  size_t* used = nullptr;  // shared by the pictures of one request
};

// The decoding thread's own device on a window of its own, never shown.
struct DecodeDevice {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  HWND window = nullptr;
  // Set on the first attempt, so a failed creation is final and later pictures are refused at
  // once.
  bool tried = false;

  bool Ready() {
    if (tried) return device != nullptr;
    tried = true;
    // Made on the decoding thread, because a window's messages go to the thread that created it,
    // and Run handles them there.
    window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !d3d) return false;
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // In windowed mode this takes the format of the desktop.
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    pp.hDeviceWindow = window;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp, &device)))
      device = nullptr;
    return device != nullptr;
  }
};

// The load of ResourceManager::CreateTextureFromMemory (sizes from the picture, one level,
// format from the picture, point filter, no mip filter, no colour key) into system memory.
bool Decode(DecodeDevice& dd, const std::vector<uint8_t>& bytes, size_t room, PreparedPicture& out) {
  D3DXIMAGE_INFO header = {};
  // Needs no device, so bytes that are no picture fail before one is made.
  if (FAILED(D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), &header))) return false;
  if (!dd.Ready()) return false;
  UINT w = 0, h = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  if (!LoadRequirements(dd.device, header, &w, &h, &format)) return false;
  const UINT pixel = PreparedPixelBytes(format);
  // Refuses by the rounded size before decoding: a 300 x 200 picture with 4-byte pixels counts as
  // 512 x 256 x 4 = 524288 bytes. Block-compressed formats such as DXT1 have no entry in
  // PreparedPixelBytes, give 0 and are refused too.
  if (pixel == 0 || static_cast<size_t>(w) * h * pixel > room) return false;

  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info = {};
  if (FAILED(D3DXCreateTextureFromFileInMemoryEx(dd.device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                                                 D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM,
                                                 D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info, nullptr, &texture)) ||
      !texture)
    return false;
  D3DSURFACE_DESC desc = {};
  D3DLOCKED_RECT locked = {};
  bool ok = false;
  if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && PreparedPixelBytes(desc.Format) != 0 &&
      SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
    out.info = info;
    out.width = desc.Width;
    out.height = desc.Height;
    out.format = desc.Format;
    out.rowBytes = desc.Width * PreparedPixelBytes(desc.Format);
    out.pixels.resize(static_cast<size_t>(out.rowBytes) * desc.Height);
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits);
    // Pitch may be larger than rowBytes, so rows are copied one at a time and end up without gaps.
    for (UINT y = 0; y < desc.Height; ++y, row += locked.Pitch)
      std::memcpy(&out.pixels[static_cast<size_t>(y) * out.rowBytes], row, out.rowBytes);
    texture->UnlockRect(0);
    // The texture really made can differ from the estimate, so the budget is checked again on its
    // true size.
    ok = out.pixels.size() <= room;
  }
  SafeRelease(&texture);
  return ok;
}

}  // namespace

// What the decoding thread shares with the callers. lock guards the queue, the done list, the busy
// fields and the budgets; device is used by the decoding thread alone.
struct PicturePreparer::State {
  CRITICAL_SECTION lock;
  HANDLE wake = nullptr;
  std::deque<Job> queue;
  std::deque<std::pair<const void*, PreparedPicture>> done;
  const void* busyOwner = nullptr;  // whose picture is being decoded
  bool dropBusy = false;
  // Each counter has a heap block of its own, so Job::used stays valid while the deque grows.
  std::deque<std::unique_ptr<size_t>> budgets;
  DecodeDevice device;
};

namespace {
PicturePreparer* g_preparer = nullptr;
}  // namespace

PicturePreparer& PicturePreparer::Instance() {
  // Never destroyed: the thread runs until the process ends.
  if (!g_preparer) g_preparer = new PicturePreparer();
  return *g_preparer;
}

PicturePreparer* PicturePreparer::IfMade() { return g_preparer; }

PicturePreparer::PicturePreparer() : state_(new State) {
  InitializeCriticalSection(&state_->lock);
  // Auto-reset: a SetEvent that comes before the wait is remembered, so a request made while the
  // thread is busy still wakes it.
  state_->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Run uses the lock and the event at once, so both must exist before the thread starts.
  HANDLE thread = CreateThread(nullptr, 0, &PicturePreparer::ThreadMain, this, 0, nullptr);
  if (thread) {
    // Below the frame thread, so decoding only takes what drawing leaves.
    SetThreadPriority(thread, THREAD_PRIORITY_IDLE);
    // Closing the handle does not end the thread.
    CloseHandle(thread);
  }
}

DWORD WINAPI PicturePreparer::ThreadMain(void* self) {
  static_cast<PicturePreparer*>(self)->Run();
  return 0;
}

void PicturePreparer::Run() {
  // D3DX may decode through COM's imaging components.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (;;) {
    // The thread's window gets its messages handled while it waits.
    MsgWaitForMultipleObjects(1, &state_->wake, FALSE, INFINITE, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Several requests can fall into one wake-up, so the queue is emptied before the next wait.
    for (;;) {
      Job job;
      EnterCriticalSection(&state_->lock);
      if (state_->queue.empty()) {
        LeaveCriticalSection(&state_->lock);
        break;
      }
      job = std::move(state_->queue.front());
      state_->queue.pop_front();
      state_->busyOwner = job.owner;
      state_->dropBusy = false;
      // Only this thread adds to the counter, so the copy stays right while the lock is open.
      const size_t used = *job.used;
      LeaveCriticalSection(&state_->lock);

      PreparedPicture picture;
      // The first test keeps the subtraction from wrapping. With a budget of 48 MB and 40 MB used
      // the room is 8 MB, so a 16 MB picture is skipped while a smaller one after it can still
      // fit.
      const bool ok = used < job.budget && Decode(state_->device, job.bytes, job.budget - used, picture);
      // The bytes go along for the shelf lookup; Decode has finished reading them by now.
      picture.source = std::move(job.bytes);

      EnterCriticalSection(&state_->lock);
      // A picture cancelled during its decode is thrown away and costs nothing of the budget.
      if (ok && !state_->dropBusy) {
        *job.used += picture.PixelBytes();
        state_->done.emplace_back(job.owner, std::move(picture));
      }
      state_->busyOwner = nullptr;
      LeaveCriticalSection(&state_->lock);
    }
  }
}

// Cancel comes first, so pictures of an earlier request do not mix with the new ones: a decode
// still running for owner is marked to be dropped.
void PicturePreparer::Request(const void* owner, std::vector<std::vector<uint8_t>> pictures, size_t budget) {
  Cancel(owner);
  EnterCriticalSection(&state_->lock);
  state_->budgets.push_back(std::make_unique<size_t>(0));
  // Budgets of long-finished requests go; a queued job never outlives 64 later requests.
  if (state_->budgets.size() > 64 && state_->queue.empty() && !state_->busyOwner) {
    // No queued or running job points at an older counter here. The newest is kept, since the jobs
    // below will use it.
    std::unique_ptr<size_t> last = std::move(state_->budgets.back());
    state_->budgets.clear();
    state_->budgets.push_back(std::move(last));
  }
  size_t* used = state_->budgets.back().get();
  for (auto& bytes : pictures) {
    if (bytes.empty()) continue;
    Job job;
    job.owner = owner;
    job.bytes = std::move(bytes);
    job.budget = budget;
    job.used = used;
    state_->queue.push_back(std::move(job));
  }
  LeaveCriticalSection(&state_->lock);
  // Signalled after the lock is free, so the woken thread need not wait for it.
  SetEvent(state_->wake);
}

void PicturePreparer::Cancel(const void* owner) {
  EnterCriticalSection(&state_->lock);
  for (auto it = state_->queue.begin(); it != state_->queue.end();)
    it = it->owner == owner ? state_->queue.erase(it) : it + 1;
  for (auto it = state_->done.begin(); it != state_->done.end();)
    it = it->first == owner ? state_->done.erase(it) : it + 1;
  // A decode in progress cannot be stopped, only marked; Run reads the mark when it has the lock
  // again.
  if (state_->busyOwner == owner) state_->dropBusy = true;
  LeaveCriticalSection(&state_->lock);
}

bool PicturePreparer::TakeDone(const void* owner, PreparedPicture& out) {
  bool found = false;
  EnterCriticalSection(&state_->lock);
  // The first match is the oldest, so an owner gets its pictures in the order they were queued.
  for (auto it = state_->done.begin(); it != state_->done.end(); ++it) {
    if (it->first != owner) continue;
    out = std::move(it->second);
    state_->done.erase(it);
    found = true;
    break;
  }
  LeaveCriticalSection(&state_->lock);
  return found;
}

void PicturePreparer::WaitIdle(const void* owner) {
  for (;;) {
    EnterCriticalSection(&state_->lock);
    bool pending = state_->busyOwner == owner;
    for (const Job& j : state_->queue) pending = pending || j.owner == owner;
    LeaveCriticalSection(&state_->lock);
    if (!pending) return;
    // Sleeps with the lock released, or the decoding thread could not finish its job.
    Sleep(1);
  }
}

// Unlike WaitIdle, this also counts finished pictures that TakeDone has not handed out.
bool PicturePreparer::Pending(const void* owner) {
  EnterCriticalSection(&state_->lock);
  bool pending = state_->busyOwner == owner;
  for (const Job& j : state_->queue) pending = pending || j.owner == owner;
  for (const auto& d : state_->done) pending = pending || d.first == owner;
  LeaveCriticalSection(&state_->lock);
  return pending;
}

UINT PreparedPixelBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
      return 2;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_P8:
      return 1;
    default:
      return 0;
  }
}

IDirect3DTexture9* UploadPreparedPicture(const PreparedPicture& picture) {
  IDirect3DDevice9* d = CurrentDevice;
  // A P8 picture needs its palette, which PreparedPicture does not carry.
  if (!d || picture.format == D3DFMT_P8) return nullptr;
  // The screen's device must make the texture the direct load would have made.
  UINT w = 0, h = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  if (!LoadRequirements(d, picture.info, &w, &h, &format) || w != picture.width || h != picture.height ||
      format != picture.format)
    return nullptr;
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(d->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr)) || !texture) return nullptr;
  D3DLOCKED_RECT locked = {};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return nullptr;
  }
  uint8_t* row = static_cast<uint8_t*>(locked.pBits);
  for (UINT y = 0; y < h; ++y, row += locked.Pitch)
    std::memcpy(row, &picture.pixels[static_cast<size_t>(y) * picture.rowBytes], picture.rowBytes);
  texture->UnlockRect(0);
  // Made ready now, not in the frame that first draws it.
  lv::WarmTexture(d, texture);
  return texture;
}

namespace {

// A texture kept for a later load. Its TextureInfo holds a reference, so erasing the entry gives
// that reference back.
struct ShelvedTexture {
  const void* owner;
  IDirect3DDevice9* device;
  std::vector<uint8_t> source;
  TextureInfo texture;
};
// Frame thread only.
std::vector<ShelvedTexture>& Shelf() {
  static std::vector<ShelvedTexture> shelf;
  return shelf;
}

}  // namespace

void ShelvePreparedTexture(const void* owner, IDirect3DDevice9* device, std::vector<uint8_t> source,
                           const TextureInfo& texture) {
  Shelf().push_back({owner, device, std::move(source), texture});
}

bool TakeShelvedTexture(IDirect3DDevice9* device, const void* bytes, uint32_t size, TextureInfo& out) {
  auto& shelf = Shelf();
  for (auto it = shelf.begin(); it != shelf.end(); ++it) {
    // Sizes are compared first, so memcmp stays inside both buffers.
    if (it->device != device || it->source.size() != size || std::memcmp(it->source.data(), bytes, size) != 0) continue;
    out = it->texture;
    // Of two entries with equal bytes the second stays for the next load.
    shelf.erase(it);
    return true;
  }
  return false;
}

// Same match as TakeShelvedTexture, but the entry stays and out gets a reference of its own.
bool PeekShelvedTexture(IDirect3DDevice9* device, const void* bytes, uint32_t size, TextureInfo& out) {
  for (const auto& s : Shelf()) {
    if (s.device != device || s.source.size() != size || std::memcmp(s.source.data(), bytes, size) != 0) continue;
    out = s.texture;
    return true;
  }
  return false;
}

void DropShelvedTextures(const void* owner) {
  auto& shelf = Shelf();
  for (auto it = shelf.begin(); it != shelf.end();) it = it->owner == owner ? shelf.erase(it) : it + 1;
}

size_t ShelvedTextureCount(const void* owner) {
  size_t n = 0;
  for (const auto& s : Shelf()) n += s.owner == owner;
  return n;
}
