#pragma once
// The one loader for modules that a scene document names (such as "tarnvel.dll").
// A document is outside input: such a module is opened for its resources only, so its
// code never runs, and only as a bare file name in the executable's own folder.
#include <windows.h>

#include <string>

namespace lv {

// True for a plain file name: not empty, no '\\', '/' or ':', not "." or "..".
bool IsBareModuleName(const std::wstring& name);

// LoadLibraryExW(<exe folder>\name, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
// null for a name that is not bare or a module that is missing. The handle serves
// FindResourceW and friends; free it with FreeLibrary.
HMODULE LoadDataModule(const std::wstring& name);

// How many times LoadDataModule has looked for a module file in this process (tests).
unsigned DataModuleProbeCount();

}  // namespace lv
