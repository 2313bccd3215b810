#pragma once
// Test support: the figures that must not grow in a long run (the process's private bytes,
// handles and GDI objects, and a device's available texture memory), and a device that
// reports that it needs a reset.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace lvtest {

struct ProcessFigures {
  double privateBytes = 0;
  double handles = 0;
  double gdiObjects = 0;
  double textureMemory = 0;  // of the device given, 0 without one
};

ProcessFigures SampleProcessFigures(IDirect3DDevice9* device);

// Makes a real device answer D3DERR_DEVICENOTRESET to its next TestCooperativeLevel, as a
// device does after it was lost, while every other call still reaches the device: the
// object's own table of operations is swapped for a copy with that one entry changed.
// Detach (or the destructor) puts the device's table back; it must happen before the
// device is released.
class ResetRequest {
 public:
  ResetRequest() = default;
  ~ResetRequest() { Detach(); }
  ResetRequest(const ResetRequest&) = delete;
  ResetRequest& operator=(const ResetRequest&) = delete;

  void Attach(IDirect3DDevice9* device);
  void Detach();
  // The next TestCooperativeLevel answers D3DERR_DEVICENOTRESET (once).
  void Request() { pending_ = true; }
  bool Pending() const { return pending_; }

 private:
  static HRESULT STDMETHODCALLTYPE TestCooperativeLevel(IDirect3DDevice9* self);

  static constexpr int kSlots = 134;  // IDirect3DDevice9Ex's operations
  IDirect3DDevice9* device_ = nullptr;
  void** original_ = nullptr;
  void* table_[kSlots] = {};
  bool pending_ = false;
};

}  // namespace lvtest
