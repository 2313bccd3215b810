#include "render/Device.h"

IDirect3DDevice9* CurrentDevice = nullptr;
