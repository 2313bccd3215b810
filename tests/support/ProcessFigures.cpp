/*
 * Samples the process's resource use, falling back to slower counting where the system reports
 * zero, and makes a Direct3D device ask for a reset on demand. The second part swaps the device's
 * method table for a copy held in the request object, and a map from device to request lets the
 * static replacement method find its state. The request object must therefore stay in place while
 * attached.
 */
#include "support/ProcessFigures.h"

#include <psapi.h>

#include <map>

namespace lvtest {

namespace {

// Committed private memory, from the address space itself (some systems report no
// PrivateUsage).
double CommittedPrivateBytes() {
  double total = 0;
  MEMORY_BASIC_INFORMATION info = {};
  const char* p = nullptr;
  while (VirtualQuery(p, &info, sizeof(info)) == sizeof(info)) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += static_cast<double>(info.RegionSize);
    const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    // Ends the walk if the next address wraps around at the top of the address space.
    if (next <= p) break;
    p = next;
  }
  return total;
}

// Open handles, by asking after every handle value up to a limit (some systems report no
// handle count).
double ProbedHandleCount() {
  double count = 0;
  // Handle values are multiples of 4, so this probes 32767 of them; handles at 0x20000 or above
  // are not counted.
  for (uintptr_t h = 4; h < 0x20000; h += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++count;
  }
  return count;
}

}  // namespace

ProcessFigures SampleProcessFigures(IDirect3DDevice9* device) {
  ProcessFigures f;
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)))
    f.privateBytes = static_cast<double>(memory.PrivateUsage);
  if (f.privateBytes == 0) f.privateBytes = CommittedPrivateBytes();
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles)) f.handles = handles;
  if (f.handles == 0) f.handles = ProbedHandleCount();
  f.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (device) f.textureMemory = device->GetAvailableTextureMem();
  return f;
}

namespace {
// The request of each device whose table is swapped.
std::map<IDirect3DDevice9*, ResetRequest*>& Requests() {
  static std::map<IDirect3DDevice9*, ResetRequest*> requests;
  return requests;
}
using TestCooperativeLevelProc = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*);
constexpr int kTestCooperativeLevelSlot = 3;  // after IUnknown's three
}  // namespace

void ResetRequest::Attach(IDirect3DDevice9* device) {
  Detach();
  if (!device) return;
  device_ = device;
  // A COM object begins with the pointer to its method table, so replacing that one pointer
  // redirects calls made through it.
  void*** object = reinterpret_cast<void***>(device);
  original_ = *object;
  for (int i = 0; i < kSlots; ++i) table_[i] = original_[i];
  table_[kTestCooperativeLevelSlot] = reinterpret_cast<void*>(&ResetRequest::TestCooperativeLevel);
  *object = table_;
  Requests()[device] = this;
}

void ResetRequest::Detach() {
  if (!device_) return;
  *reinterpret_cast<void***>(device_) = original_;
  Requests().erase(device_);
  device_ = nullptr;
  original_ = nullptr;
  // An unused request is dropped here and does not reach the next device. One made before the
  // first Attach survives, because Detach returns early without a device.
  pending_ = false;
}

HRESULT STDMETHODCALLTYPE ResetRequest::TestCooperativeLevel(IDirect3DDevice9* self) {
  auto it = Requests().find(self);
  if (it == Requests().end()) return D3DERR_DEVICELOST;
  ResetRequest& r = *it->second;
  if (r.pending_) {
    r.pending_ = false;
    return D3DERR_DEVICENOTRESET;
  }
  // Goes through the saved table; a call through self would land here again.
  return reinterpret_cast<TestCooperativeLevelProc>(r.original_[kTestCooperativeLevelSlot])(self);
}

}  // namespace lvtest
