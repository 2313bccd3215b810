#pragma once
// The shell's calls into the sound playback, in one place.
#include <windows.h>

#if __has_include("audio/AudioPlayer.h") && __has_include("audio/AudioPlayer.cpp")
#include "audio/AudioPlayer.h"
#define LV_SHELL_HAS_AUDIO 1
#endif

// Creates the sound graph that notifies window with WM_APP.
inline void ShellAudioInit(HWND window) {
#ifdef LV_SHELL_HAS_AUDIO
  AudioInit(window);
#else
  (void)window;
#endif
}

// The graph again when a reset or a password prompt released it.
inline void ShellAudioRecreate(HWND window) {
#ifdef LV_SHELL_HAS_AUDIO
  if (!AudioGraphExists()) AudioInit(window);
#else
  (void)window;
#endif
}

// Stops playback (when there is a graph) and releases the graph's interfaces.
inline void ShellAudioStopAndRelease() {
#ifdef LV_SHELL_HAS_AUDIO
  if (AudioGraphExists()) AudioStop();
  AudioRelease();
#endif
}

inline LONG ShellFetchAudioEvent() {
#ifdef LV_SHELL_HAS_AUDIO
  return static_cast<LONG>(FetchAudioEvent());
#else
  return 0;
#endif
}
