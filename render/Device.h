#pragma once
#include <d3d9.h>

// The device of the current render unit; every draw and resource creation of the
// scene code goes to it. Published by the shell when it makes a unit current (and by
// the test fixture).
extern IDirect3DDevice9* CurrentDevice;
