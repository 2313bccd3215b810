// Loads a document of about 32 MB, almost all of it embedded files, and compares the load
// with one plain copy of the same embedded bytes: each byte should be copied once.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "document/SceneDocument.h"
#include "bench/BenchTools.h"
#include "support/DocumentWriter.h"

namespace {

lvdoc::Bytes Filled(size_t size, uint8_t seed) {
  lvdoc::Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 9));
  return bytes;
}

}  // namespace

int main() {
  // A stored path that exists: the tracks are played in place, not written to disk.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::u16string selfPath(self, self + wcslen(self));

  lvdoc::StoredDocument stored;
  size_t embedded = 0;
  for (int i = 0; i < 8; ++i) {
    lvdoc::StoredSlide slide;
    slide.effectKind = 6;
    slide.background = lvdoc::StoredFile{u"C:\\pictures\\back.jpg", Filled(3u << 20, static_cast<uint8_t>(i))};
    slide.effect.file = lvdoc::StoredFile{u"glass.png", Filled(512u << 10, static_cast<uint8_t>(i + 1))};
    embedded += slide.background.bytes.size() + slide.effect.file.bytes.size();
    stored.slides.push_back(slide);
  }
  for (int i = 0; i < 2; ++i) {
    lvdoc::StoredTrack track;
    track.name = u"track";
    track.file = lvdoc::StoredFile{selfPath, Filled(2u << 20, static_cast<uint8_t>(40 + i))};
    embedded += track.file.bytes.size();
    stored.tracks.push_back(track);
  }
  const lvdoc::Bytes document = lvdoc::WriteDocument(stored);

  const int kRuns = 9;
  std::vector<double> loads, copies, ratios;
  for (int run = -1; run < kRuns; ++run) {  // run -1 warms up
    double t0 = Now();
    {
      std::unique_ptr<uint8_t[]> target(new uint8_t[embedded]);
      std::memcpy(target.get(), document.data(), embedded);
      double t1 = Now();
      if (run >= 0) copies.push_back(t1 - t0);
    }
    SceneDocument doc;
    double t2 = Now();
    LoadSceneDocumentFrom(document.data(), document.size(), doc);
    double t3 = Now();
    if (doc.slideCount != 8 || doc.audioFiles.size() != 2) {
      std::printf("load failed\n");
      return 1;
    }
    if (run >= 0) {
      loads.push_back(t3 - t2);
      ratios.push_back((t3 - t2) / copies.back());
    }
  }
  std::printf("document %.1f MB, embedded %.1f MB\n", document.size() / 1048576.0, embedded / 1048576.0);
  std::printf("load %.2f ms, memcpy %.2f ms (medians of %d)\n", Median(loads) * 1e3, Median(copies) * 1e3, kRuns);
  std::printf("load / memcpy: %.2f (median of per-run ratios; target at most 1.5)\n", Median(ratios));
  return 0;
}
