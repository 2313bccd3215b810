#pragma once
// Sound playback: one DirectShow filter graph per process that plays the scene's
// tracks one after another. Every failure is silent: without a graph (settings and
// preview modes, or a graph that could not be made) each operation does nothing.
#include <windows.h>

// DirectShow interfaces (dshow.h in the .cpp; it is kept out of here because it
// brings strsafe's bans on the classic string routines to every includer).
struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IMediaEventEx;
struct IBasicAudio;
struct IBaseFilter;
class ZQ_AudioFile;

// The process-wide graph. Each reference is null when absent; the graph exists when
// builder is not null. source is the source filter of the last play.
struct SoundGraph {
  IGraphBuilder* builder = nullptr;
  IMediaControl* control = nullptr;
  IMediaSeeking* seeking = nullptr;
  IMediaEventEx* events = nullptr;
  IBasicAudio* audio = nullptr;
  IBaseFilter* source = nullptr;
};
extern SoundGraph AudioGraph;

// The graph's event notification message.
constexpr UINT kAudioEventMessage = WM_APP;

// CoInitialize, the filter graph and its four other interfaces; every graph event
// posts WM_APP to window. False (and no graph) when any interface is missing.
bool AudioInit(HWND window);

bool AudioGraphExists();

// IMediaControl::Stop when the graph exists (before a reset, the password prompt and
// at the stop).
void AudioStop();

// Plays the file at path from its start, replacing the previous track's source.
void PlayAudioFile(const wchar_t* path);
// The same for a document track (its file name is the path it plays from).
void PlayAudioFile(const ZQ_AudioFile& track);

// Rebuilds the graph's playback chain from source's "Output" pin and runs it; false
// when the source, its pin or the media control is missing, or the pin cannot be
// rendered.
bool RestartFromSource(IBaseFilter* source);

// Lets the graph build the chain from the file itself and runs it; the source filter
// the graph adds is remembered as the track's source. False without a graph.
bool RenderAudioFile(const wchar_t* path);

// The volume in hundredths of a decibel for a 0-100 setting: 100 -> 0, 50 -> -2000,
// 0 -> -4000; mute -> -10000. A setting beyond 100 counts as 100.
long AudioVolumeLevel(bool mute, DWORD volume);

// Sets the graph's volume from the runner's volume setting and mute flag.
void ApplyVolume(bool mute, DWORD volume);

// The next graph event code (one per call), -1 when there is none or no graph.
int FetchAudioEvent();

// Releases the source filter, then the audio, event, seeking, control and builder
// interfaces, in this order.
void AudioRelease();
