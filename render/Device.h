#pragma once
#include <d3d9.h>

// The device of the current render unit; every draw and resource creation of the
// scene code goes to it. Published by the shell when it makes a unit current (and by
// the test fixture).
extern IDirect3DDevice9* CurrentDevice;

namespace lv {

// Sends a managed texture to the device and has the device sample it once, through one
// triangle of no area, so that the frame which first draws it does not pay for making it
// ready (a software renderer copies a new texture into its own layout at its first draw).
// No pixel changes, and every state the draw needs is put back as it was.
void WarmTexture(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture);

}  // namespace lv
