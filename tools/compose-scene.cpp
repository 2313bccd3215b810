// Composes the embedded default scene document from the assets in resources/scene/.
// A host tool, built and run at build time:
//   compose-scene SCENE_DIR OUT_FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DocumentWriter.h"
#include "support/ObjectWriters.h"

namespace {

using lvdoc::Bytes;

bool ReadFile(const std::string& path, Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out->empty();
}

struct SlidePlan {
  const char* name;
  const char* picture;
  int effectKind;
  const char* fadeIn;
  const char* display;
  const char* fadeOut;
};

// The slideshow: night lake, sunset sea, fireflies in a glade, aurora over the forest; each
// fades in from and out to black. The pictures differ in aspect ratio (16:9, 4:3, 1:1, 2:1),
// so the bars show when the picture is not stretched.
const SlidePlan kSlides[] = {
    {"Moonlit lake", "moonlit-lake.jpg", 0, "3", "14", "3"},
    {"Sunset sea", "sunset-sea.jpg", 0, "3", "14", "3"},
    {"Firefly glade", "firefly-glade.jpg", 0, "3", "14", "3"},
    {"Aurora forest", "aurora-forest.jpg", 0, "3", "14", "3"},
};

struct TrackPlan {
  const char* name;
  const char* file;
};

const TrackPlan kTracks[] = {
    {"Night pad", "night-pad.mp3"},
    {"Tide pad", "tide-pad.mp3"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compose-scene SCENE_DIR OUT_FILE\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";

  lvdoc::StoredDocument doc;
  for (const SlidePlan& plan : kSlides) {
    lvdoc::StoredSlide slide;
    slide.name = lvdoc::Utf16(plan.name);
    slide.effectKind = plan.effectKind;
    slide.background.fileName = lvdoc::Utf16(plan.picture);
    if (!ReadFile(dir + plan.picture, &slide.background.bytes)) {
      std::fprintf(stderr, "compose-scene: cannot read %s%s\n", dir.c_str(), plan.picture);
      return 1;
    }
    slide.fadeIn = lvdoc::Utf16(plan.fadeIn);
    slide.display = lvdoc::Utf16(plan.display);
    slide.fadeOut = lvdoc::Utf16(plan.fadeOut);
    doc.slides.push_back(std::move(slide));
  }
  for (const TrackPlan& plan : kTracks) {
    lvdoc::StoredTrack track;
    track.name = lvdoc::Utf16(plan.name);
    // A bare name: the player finds no such file and writes the bytes to the temporary folder.
    track.file.fileName = lvdoc::Utf16(plan.file);
    if (!ReadFile(dir + plan.file, &track.file.bytes)) {
      std::fprintf(stderr, "compose-scene: cannot read %s%s\n", dir.c_str(), plan.file);
      return 1;
    }
    doc.tracks.push_back(std::move(track));
  }

  const Bytes bytes = lvdoc::WriteDocument(doc);
  const std::string out = argv[2];
  const std::string partial = out + ".part";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "compose-scene: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  if (std::rename(partial.c_str(), out.c_str()) != 0) {
    std::remove(out.c_str());
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
      std::fprintf(stderr, "compose-scene: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  return 0;
}
