// Playback through the real DirectShow graph under Wine (the test environment's
// ALSA null device lets graphs run and report the end of a track).
#include <gtest/gtest.h>
#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "support/DeviceFixture.h"
#include "support/SoundGraphProbe.h"

namespace {

// Plays short tone files through the real sound graph and checks timing, volume, events and which
// filters remain. The graph is one global object, so the fixture creates it anew for a
// message-only window before each test and releases it afterwards. Playback reports back by
// posting a message to that window, and the event itself is then taken with FetchAudioEvent. A
// test that waits for the end of a track must therefore pump messages, with one fetch for each
// notification.
constexpr long kEcComplete = 1;

std::wstring Track(const wchar_t* name) { return lvtest::TestFilePath(name); }

HWND MakeNotifyWindow() {
  static const wchar_t kClass[] = L"LvAudioTestWindow";
  // A class name can be registered only once per process, while this function runs for every
  // fixture test.
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    registered = true;
  }
  // HWND_MESSAGE makes a window that is never shown but still receives posted messages, which is
  // all the notifications need.
  return CreateWindowW(kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Each pointer carries the reference that Next added, so the caller must release every one.
// Without a graph the list is empty.
std::vector<IBaseFilter*> Filters() {
  std::vector<IBaseFilter*> out;
  IEnumFilters* list = nullptr;
  if (!AudioGraph.builder || FAILED(AudioGraph.builder->EnumFilters(&list))) return out;
  IBaseFilter* f = nullptr;
  while (list->Next(1, &f, nullptr) == S_OK) out.push_back(f);
  list->Release();
  return out;
}

// The references are dropped before returning; the size stays valid because the vector still holds
// the pointers.
size_t FilterCount() {
  std::vector<IBaseFilter*> all = Filters();
  for (IBaseFilter* f : all) f->Release();
  return all.size();
}

using lvtest::SourceFileOf;

// The files of every file-source filter in the graph.
std::vector<std::wstring> SourceFiles() {
  std::vector<std::wstring> out;
  std::vector<IBaseFilter*> all = Filters();
  for (IBaseFilter* f : all) {
    IFileSourceFilter* file = nullptr;
    // The query only tests whether the filter is a file source, so its reference goes back at
    // once. The one held through f keeps the filter alive for SourceFileOf.
    if (SUCCEEDED(f->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)))) {
      file->Release();
      out.push_back(SourceFileOf(f));
    }
    f->Release();
  }
  return out;
}

std::string N(const std::wstring& s) { return lvtest::Narrow(s); }

class AudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The graph is global, so one left by an earlier test is dropped before a new one is tied to
    // this window.
    AudioRelease();
    window_ = MakeNotifyWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(AudioInit(window_));
    ASSERT_TRUE(AudioGraphExists());
  }
  void TearDown() override {
    // The graph goes before the window it notifies.
    AudioStop();
    AudioRelease();
    if (window_) DestroyWindow(window_);
  }

  // Pumps the window's messages as the shell does (one FetchAudioEvent per WM_APP)
  // until `code` arrives; seconds since `start`, or -1 on timeout.
  double WaitForEvent(long code, DWORD start, DWORD timeoutMs) {
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == kAudioEventMessage && msg.hwnd == window_) {
          // An event with another code is taken and discarded, and the wait goes on.
          if (FetchAudioEvent() == code) return (GetTickCount() - start) / 1000.0;
        } else {
          DispatchMessageW(&msg);
        }
      }
      // The unsigned difference stays right when the tick counter wraps around. The test after it
      // also keeps timeoutMs - spent from going below zero.
      const DWORD spent = GetTickCount() - start;
      if (spent >= timeoutMs) return -1;
      // Sleeps until new input arrives or the remaining time is over. The queue was emptied first
      // because this call doesn't wake for messages already seen.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - spent, QS_ALLINPUT);
    }
  }

  // Pumps for ms milliseconds and gives the event codes that arrived.
  std::vector<int> Drain(DWORD ms) {
    std::vector<int> codes;
    const DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == kAudioEventMessage && msg.hwnd == window_)
          codes.push_back(FetchAudioEvent());
        else
          DispatchMessageW(&msg);
      }
      const DWORD spent = GetTickCount() - start;
      if (spent >= ms) return codes;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
    }
  }

  // The clock starts before the graph is built, so setup time counts towards the result. The wait
  // allows four seconds beyond the track's length: 5000 ms for a track of 1.0 s.
  double PlayToEnd(const std::wstring& path, double seconds) {
    const DWORD start = GetTickCount();
    PlayAudioFile(path.c_str());
    ApplyVolume(false, 100);
    return WaitForEvent(kEcComplete, start, static_cast<DWORD>((seconds + 4.0) * 1000));
  }

  HWND window_ = nullptr;
};

struct TrackCase {
  const wchar_t* file;
  double seconds;
};

class AudioTrackTest : public AudioPlayerTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(AudioTrackTest, ReachesCompleteAfterAboutItsLength) {
  const TrackCase& c = GetParam();
  const double t = PlayToEnd(Track(c.file), c.seconds);
  ASSERT_GE(t, 0) << "no EC_COMPLETE for " << N(c.file);
  // For 1.0 s the accepted span is 0.75 to 3.5 s, for 0.6 s it is 0.45 to 3.1 s. The lower bound
  // catches an end reported too early, the wide upper one allows for slow setup.
  EXPECT_GE(t, c.seconds * 0.75);
  EXPECT_LE(t, c.seconds + 2.5);
}

INSTANTIATE_TEST_SUITE_P(Tracks, AudioTrackTest,
                         ::testing::Values(TrackCase{L"tone-1000ms.mp3", 1.0}, TrackCase{L"tone-600ms.mp3", 0.6},
                                           TrackCase{L"tone-1000ms.wav", 1.0}, TrackCase{L"tone-600ms.wav", 0.6}),
                         [](const ::testing::TestParamInfo<TrackCase>& info) {
                           std::string n = N(info.param.file);
                           // Test names may hold only letters, digits and underscores, so
                           // tone-600ms.mp3 becomes tone_600ms_mp3. The cast is needed because
                           // isalnum is undefined for negative values.
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return n;
                         });

// The runner's flow: each end of track plays the next one.
class AudioSequenceTest : public AudioPlayerTest, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(AudioSequenceTest, TracksInARowKeepTheGraphSizeAndPlayTheAskedFile) {
  const std::wstring ext = GetParam();
  const std::wstring a = Track((L"tone-1000ms" + ext).c_str()), b = Track((L"tone-600ms" + ext).c_str());
  // Returning to the first file shows that a source already used once can be played again.
  const std::wstring order[] = {a, b, a};
  std::vector<size_t> counts;
  for (const std::wstring& path : order) {
    SCOPED_TRACE(N(path));
    const DWORD start = GetTickCount();
    PlayAudioFile(path.c_str());
    EXPECT_EQ(SourceFileOf(AudioGraph.source), path);
    EXPECT_EQ(SourceFiles(), std::vector<std::wstring>{path});
    EXPECT_GE(WaitForEvent(kEcComplete, start, 5000), 0);
    // Counted after each track has ended. Equal counts mean the old source and its decoders were
    // replaced or reused instead of piling up.
    counts.push_back(FilterCount());
  }
  EXPECT_GE(counts[0], 2u);
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioSequenceTest, ::testing::Values(L".mp3", L".wav"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           // Drops the leading dot, which a test name can't contain.
                           return N(info.param).substr(1);
                         });

TEST_F(AudioPlayerTest, DocumentTrackPlaysFromItsPath) {
  ZQ_AudioFile track;
  track.name = L"Tone";
  track.file.fileName = Track(L"tone-600ms.wav");
  const DWORD start = GetTickCount();
  PlayAudioFile(track);
  EXPECT_EQ(SourceFiles(), std::vector<std::wstring>{track.file.fileName});
  // The bound is three quarters of 0.6 s; a timeout gives -1 and fails here as well.
  EXPECT_GE(WaitForEvent(kEcComplete, start, 5000), 0.45);
}

// DirectShow volumes are hundredths of a decibel, from -10000 (silence) to 0 (full). The rows
// follow (volume - 100) * 40, so 50 gives -2000 and 1 gives -3960. Values above 100 count as 100,
// including those that would be negative as signed numbers, and mute wins over any volume.
TEST_F(AudioPlayerTest, VolumeTableReadsBackFromTheGraph) {
  PlayAudioFile(Track(L"tone-1000ms.mp3").c_str());
  struct Row {
    DWORD volume;
    bool mute;
    long expected;
  } rows[] = {
      {100, false, 0},      {50, false, -2000},   {0, false, -4000},  {1, false, -3960},
      {100, true, -10000},  {0, true, -10000},    {250, false, 0},    {0xFFFFFFFFu, false, 0},
      {0x80000064u, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "volume " << r.volume << " mute " << r.mute);
    // No row expects -1234, so a call that left the volume untouched would fail.
    ASSERT_HRESULT_SUCCEEDED(AudioGraph.audio->put_Volume(-1234));
    ApplyVolume(r.mute, r.volume);
    long got = 1;
    ASSERT_HRESULT_SUCCEEDED(AudioGraph.audio->get_Volume(&got));
    EXPECT_EQ(got, r.expected);
  }
}

// Every queued notification message matches exactly one event.
TEST_F(AudioPlayerTest, EachFetchTakesOneEvent) {
  PlayAudioFile(Track(L"tone-600ms.mp3").c_str());
  // Long enough for the 0.6 s track to end, with no pumping, so that messages and events both pile
  // up to be counted.
  Sleep(1800);
  int messages = 0;
  MSG msg;
  while (PeekMessageW(&msg, window_, kAudioEventMessage, kAudioEventMessage, PM_REMOVE)) ++messages;
  std::vector<int> codes;
  // FetchAudioEvent gives -1 once no event is left. The limit of 1000 ends the loop should that
  // never happen.
  for (int code; (code = FetchAudioEvent()) != -1 && codes.size() < 1000;) codes.push_back(code);
  EXPECT_EQ(static_cast<int>(codes.size()), messages);
  EXPECT_NE(std::find(codes.begin(), codes.end(), kEcComplete), codes.end());
}

TEST_F(AudioPlayerTest, EventStillQueuedAfterReleaseGivesMinusOne) {
  PlayAudioFile(Track(L"tone-600ms.mp3").c_str());
  Sleep(1500);
  AudioStop();
  AudioRelease();
  EXPECT_FALSE(AudioGraphExists());
  MSG msg;
  // The posted message sits in the thread's queue and outlives the graph, so a handler may still
  // run after a release and must cope with -1.
  EXPECT_TRUE(PeekMessageW(&msg, window_, kAudioEventMessage, kAudioEventMessage, PM_REMOVE));
  EXPECT_EQ(FetchAudioEvent(), -1);
}

struct BadFileCase {
  const wchar_t* file;
  bool afterGoodTrack;  // false: the graph's very first track is the bad one
};

class AudioBadFileTest : public AudioPlayerTest, public ::testing::WithParamInterface<BadFileCase> {};

// A missing or damaged file must not stop the run: the good track that follows has to play to its
// end and be the only source left in the graph.
TEST_P(AudioBadFileTest, FailsSilentlyAndTheNextTrackPlays) {
  const BadFileCase& c = GetParam();
  if (c.afterGoodTrack) {
    ASSERT_GE(PlayToEnd(Track(L"tone-600ms.wav"), 0.6), 0);
  }
  PlayAudioFile(Track(c.file).c_str());
  ApplyVolume(false, 100);
  // Whatever the failed play reports is not the next track's end.
  Drain(300);
  const std::wstring next = Track(L"tone-600ms.mp3");
  const double t = PlayToEnd(next, 0.6);
  ASSERT_GE(t, 0);
  LONGLONG position = 0;
  // The position proves real playback even in the cases where the time isn't checked: 5500000
  // units are 0.55 s of the 0.6 s track.
  ASSERT_HRESULT_SUCCEEDED(AudioGraph.seeking->GetCurrentPosition(&position));
  EXPECT_GE(position, 5500000);  // played through to its end (100 ns units)
  EXPECT_EQ(SourceFiles(), std::vector<std::wstring>{next});
  // A graph that first ran with no renderer keeps the system clock, which Wine's
  // renderer does not follow on the null device; the time is only checked otherwise.
  if (c.afterGoodTrack) {
    EXPECT_GE(t, 0.45);
    EXPECT_LE(t, 0.6 + 2.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AudioBadFileTest,
                         ::testing::Values(BadFileCase{L"no_such_track.mp3", false},
                                           BadFileCase{L"damaged.mp3", false},
                                           BadFileCase{L"no_such_track.mp3", true},
                                           BadFileCase{L"damaged.mp3", true}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                           std::string n = N(info.param.file);
                           // Only the part before the dot is kept, and the suffix tells apart the
                           // two cases that share a file: damaged_first and damaged_after_a_track.
                           return n.substr(0, n.find('.')) + (info.param.afterGoodTrack ? "_after_a_track" : "_first");
                         });

TEST_F(AudioPlayerTest, UnrenderablePinIsAFailedRestart) {
  IBaseFilter* source = nullptr;
  const std::wstring damaged = Track(L"damaged.mp3");
  // The source is added directly instead of through PlayAudioFile, so this test has to remove the
  // filter and release its own reference itself.
  ASSERT_HRESULT_SUCCEEDED(AudioGraph.builder->AddSourceFilter(damaged.c_str(), damaged.c_str(), &source));
  EXPECT_FALSE(RestartFromSource(source));
  AudioGraph.builder->RemoveFilter(source);
  source->Release();

  const std::wstring good = Track(L"tone-600ms.mp3");
  ASSERT_HRESULT_SUCCEEDED(AudioGraph.builder->AddSourceFilter(good.c_str(), good.c_str(), &source));
  EXPECT_TRUE(RestartFromSource(source));
  AudioGraph.builder->RemoveFilter(source);
  source->Release();
  // A null source counts as a failed restart even while a graph exists.
  EXPECT_FALSE(RestartFromSource(nullptr));
}

// The source the graph adds for RenderFile is taken over like our own.
TEST_F(AudioPlayerTest, RenderFileSourceIsRememberedAndReplaced) {
  const std::wstring a = Track(L"tone-600ms.mp3"), b = Track(L"tone-1000ms.mp3");
  const DWORD start = GetTickCount();
  EXPECT_TRUE(RenderAudioFile(a.c_str()));
  EXPECT_EQ(SourceFileOf(AudioGraph.source), a);
  EXPECT_GE(WaitForEvent(kEcComplete, start, 5000), 0);
  const size_t first = FilterCount();
  PlayAudioFile(b.c_str());
  EXPECT_EQ(SourceFiles(), std::vector<std::wstring>{b});
  // Now the order is reversed: RenderFile has to displace a source that PlayAudioFile added, and
  // the filter count must return to that of the first run.
  EXPECT_TRUE(RenderAudioFile(a.c_str()));
  EXPECT_EQ(SourceFiles(), std::vector<std::wstring>{a});
  EXPECT_EQ(FilterCount(), first);
}

// Uses no fixture, so no graph is created. The first release clears any left by another test, and
// the last one shows that releasing again without a graph does no harm.
TEST(AudioWithoutGraph, EveryOperationDoesNothing) {
  AudioRelease();
  ASSERT_FALSE(AudioGraphExists());
  const std::wstring path = Track(L"tone-600ms.mp3");
  PlayAudioFile(path.c_str());
  ApplyVolume(false, 50);
  ApplyVolume(true, 0);
  AudioStop();
  EXPECT_FALSE(RenderAudioFile(path.c_str()));
  EXPECT_FALSE(RestartFromSource(nullptr));
  EXPECT_EQ(FetchAudioEvent(), -1);
  AudioRelease();
  EXPECT_FALSE(AudioGraphExists());
  EXPECT_EQ(AudioGraph.source, nullptr);
}

}  // namespace
