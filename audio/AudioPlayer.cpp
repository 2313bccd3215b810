/*
 * Plays one track at a time through a shared DirectShow graph kept in AudioGraph, which AudioInit
 * fills and AudioRelease empties. A play removes the previous source filter, adds one for the new
 * file and has RestartFromSource rebuild the chain with the filters already there. If that fails,
 * RenderAudioFile lets DirectShow build the chain, and AdoptGraphSource finds the source to remove
 * next time. The playback calls test the pointers they need first, so they do nothing before
 * AudioInit succeeds.
 */
#include "audio/AudioPlayer.h"

#include <dshow.h>

#include <vector>

#include "audio/AudioFile.h"
#include "render/Truncation.h"

SoundGraph AudioGraph;

namespace {

template <class T>
void ReleaseRef(T*& ref) {
  if (ref) {
    ref->Release();
    ref = nullptr;
  }
}

// The graph's filters, one reference each.
std::vector<IBaseFilter*> GraphFilters() {
  std::vector<IBaseFilter*> filters;
  IEnumFilters* list = nullptr;
  if (!AudioGraph.builder || FAILED(AudioGraph.builder->EnumFilters(&list)) || !list) return filters;
  IBaseFilter* filter = nullptr;
  // Next hands over a reference with each filter, which the caller gives back through ReleaseAll.
  // The list is completed before the graph is changed, since a change would invalidate the
  // enumerator.
  while (list->Next(1, &filter, nullptr) == S_OK && filter) {
    filters.push_back(filter);
    filter = nullptr;
  }
  list->Release();
  return filters;
}

void ReleaseAll(std::vector<IBaseFilter*>& filters) {
  for (IBaseFilter* f : filters) f->Release();
  filters.clear();
}

void StopGraph() {
  if (AudioGraph.control) AudioGraph.control->Stop();
}

// Takes the remembered source out of the graph and drops it.
void DropSource() {
  if (!AudioGraph.source) return;
  StopGraph();
  if (AudioGraph.builder) AudioGraph.builder->RemoveFilter(AudioGraph.source);
  // RemoveFilter gives up the graph's reference; this one is our own.
  ReleaseRef(AudioGraph.source);
}

// The file a filter reads, when it is a file source.
bool IsFileSource(IBaseFilter* filter, const wchar_t* path, bool* samePath) {
  IFileSourceFilter* file = nullptr;
  if (FAILED(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))) || !file) return false;
  *samePath = false;
  LPOLESTR name = nullptr;
  if (SUCCEEDED(file->GetCurFile(&name, nullptr)) && name) {
    *samePath = lstrcmpiW(name, path) == 0;
    CoTaskMemFree(name);
  }
  file->Release();
  return true;
}

// After RenderFile the graph holds a source of its own; remember it so that the next
// play removes it like any other (prefer the one reading path).
void AdoptGraphSource(const wchar_t* path) {
  std::vector<IBaseFilter*> filters = GraphFilters();
  IBaseFilter* found = nullptr;
  for (IBaseFilter* f : filters) {
    bool same = false;
    if (!IsFileSource(f, path, &same)) continue;
    // The first file source is kept as a fallback, and a later one replaces it only when it reads
    // path.
    if (!found || same) found = f;
    if (same) break;
  }
  if (found) {
    // ReleaseAll below gives back the reference from the enumeration, so AudioGraph needs its own.
    found->AddRef();
    AudioGraph.source = found;
  }
  ReleaseAll(filters);
}

}  // namespace

bool AudioInit(HWND window) {
  CoInitialize(nullptr);
  // The interfaces are collected in a local copy, so a failure part way leaves AudioGraph as it
  // was. After the first failure the remaining queries are skipped and their pointers stay null,
  // which ReleaseRef accepts.
  SoundGraph g;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IGraphBuilder, reinterpret_cast<void**>(&g.builder));
  bool ok = SUCCEEDED(hr) && g.builder;
  ok = ok && SUCCEEDED(g.builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g.control)));
  ok = ok && SUCCEEDED(g.builder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&g.seeking)));
  ok = ok && SUCCEEDED(g.builder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&g.events)));
  ok = ok && SUCCEEDED(g.builder->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&g.audio)));
  if (!ok || !g.control || !g.seeking || !g.events || !g.audio) {
    ReleaseRef(g.audio);
    ReleaseRef(g.events);
    ReleaseRef(g.seeking);
    ReleaseRef(g.control);
    ReleaseRef(g.builder);
    return false;
  }
  AudioGraph = g;
  AudioGraph.events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), kAudioEventMessage, 0);
  return true;
}

bool AudioGraphExists() { return AudioGraph.builder != nullptr; }

void AudioStop() {
  if (AudioGraphExists()) StopGraph();
}

void PlayAudioFile(const wchar_t* path) {
  if (!AudioGraph.builder || !path) return;
  // At most one source filter of ours in the graph.
  DropSource();
  IBaseFilter* source = nullptr;
  if (FAILED(AudioGraph.builder->AddSourceFilter(path, path, &source))) source = nullptr;
  AudioGraph.source = source;
  if (RestartFromSource(source)) return;
  StopGraph();
  RenderAudioFile(path);
}

void PlayAudioFile(const ZQ_AudioFile& track) { PlayAudioFile(track.file.fileName.c_str()); }

bool RestartFromSource(IBaseFilter* source) {
  if (!source || !AudioGraph.control || !AudioGraph.builder) return false;
  IPin* output = nullptr;
  if (FAILED(source->FindPin(L"Output", &output)) || !output) return false;
  StopGraph();
  std::vector<IBaseFilter*> filters = GraphFilters();
  if (filters.empty()) {
    output->Release();
    return false;
  }
  // Taking each filter out and back in breaks every connection and keeps the filters
  // for the new chain to reuse.
  for (IBaseFilter* f : filters) {
    // Our reference keeps f alive between the two calls, when the graph has let go of it.
    AudioGraph.builder->RemoveFilter(f);
    AudioGraph.builder->AddFilter(f, nullptr);
  }
  ReleaseAll(filters);
  const HRESULT rendered = AudioGraph.builder->Render(output);
  output->Release();
  // An unrenderable pin would leave a silent graph that never reports the end.
  if (FAILED(rendered)) return false;
  if (AudioGraph.seeking) {
    LONGLONG start = 0, stop = 0;
    // Playback begins at 0; AM_SEEKING_NoPositioning leaves the stop position alone, so the zero
    // in stop is not used.
    AudioGraph.seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
  }
  AudioGraph.control->Run();
  return true;
}

bool RenderAudioFile(const wchar_t* path) {
  if (!AudioGraph.builder || !path) return false;
  // A source that RestartFromSource could not use is still in the graph here and must go before
  // RenderFile adds another.
  DropSource();
  AudioGraph.builder->RenderFile(path, nullptr);
  AdoptGraphSource(path);
  if (AudioGraph.control) AudioGraph.control->Run();
  return true;
}

long AudioVolumeLevel(bool mute, DWORD volume) {
  // -10000 is DirectShow's silence, well below the -4000 of setting 0.
  if (mute) return -10000;
  // A garbage registry value must not reach the arithmetic.
  const int v = volume > 100 ? 100 : static_cast<int>(volume);
  // v is signed so that the difference can go negative: 75 gives -25 * 100 * 0.4 = -1000.
  return lv::TruncToInt32(static_cast<double>((v - 100) * 100) * 0.4);
}

void ApplyVolume(bool mute, DWORD volume) {
  if (!AudioGraph.audio) return;
  AudioGraph.audio->put_Volume(AudioVolumeLevel(mute, volume));
}

int FetchAudioEvent() {
  if (!AudioGraph.events) return -1;
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // The timeout of 0 makes this return at once when the queue is empty, so calling until -1 comes
  // back drains it.
  if (FAILED(AudioGraph.events->GetEvent(&code, &p1, &p2, 0))) return -1;
  AudioGraph.events->FreeEventParams(code, p1, p2);
  return static_cast<int>(code);
}

void AudioRelease() {
  ReleaseRef(AudioGraph.source);
  ReleaseRef(AudioGraph.audio);
  ReleaseRef(AudioGraph.events);
  ReleaseRef(AudioGraph.seeking);
  ReleaseRef(AudioGraph.control);
  // With builder null, AudioGraphExists reports false and a later play does nothing.
  ReleaseRef(AudioGraph.builder);
}
