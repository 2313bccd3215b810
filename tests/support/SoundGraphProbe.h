#pragma once
// What the running sound graph plays, read back through its own interfaces (tests only; the
// header is inline so that test programs without sound need not link it).
#include <windows.h>
#include <dshow.h>

#include <string>

#include "audio/AudioPlayer.h"

namespace lvtest {

// The file a file-source filter reads; empty for another filter or none.
inline std::wstring SourceFileOf(IBaseFilter* filter) {
  std::wstring path;
  IFileSourceFilter* file = nullptr;
  if (!filter || FAILED(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)))) return path;
  LPOLESTR name = nullptr;
  if (SUCCEEDED(file->GetCurFile(&name, nullptr)) && name) {
    path = name;
    CoTaskMemFree(name);
  }
  file->Release();
  return path;
}

// The file the graph's source plays; empty without a graph.
inline std::wstring PlayingFile() { return SourceFileOf(AudioGraph.source); }

// The graph's volume in hundredths of a decibel; 1 (no such volume) without a graph.
inline long PlayingVolume() {
  long v = 1;
  if (!AudioGraph.audio || FAILED(AudioGraph.audio->get_Volume(&v))) return 1;
  return v;
}

}  // namespace lvtest
