// Damaged scenes at the process level: the default scene (as the document writer made it)
// is damaged by truncation, bit flips or an overwritten count or length, put into a copy of
// the built saver as its scene resource, and that copy runs in "/s" for 3 s. Each must show
// the scene or the error screen, answer messages, end on a key with exit code 0 and leave
// no process behind. Run by tools/damaged-scenes.sh.
//   lv_damaged_scenes.exe [--count N] [--seed S]
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/DeviceFixture.h"
#include "support/SaverProcess.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One count or length field of the scene: its byte offset and its width. ReadMarks keeps only
// fields of at most 4 bytes that end inside the scene, which lets Damage copy from a uint32_t
// without further checks.
struct Mark {
  size_t offset;
  size_t size;
};

// Returning FALSE stops the enumeration, so the first language found is the one kept.
BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) {
  *reinterpret_cast<WORD*>(out) = language;
  return FALSE;
}

// The scene resource of the saver and its language.
bool ReadScene(const std::wstring& saver, Bytes* scene, WORD* language) {
  // Mapped as data only: the resource functions accept the handle, but no code of the saver runs
  // in this process.
  HMODULE module = LoadLibraryExW(saver.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return false;
  *language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  // UpdateResourceW identifies a resource by type, name and language. With another language,
  // WriteCopy would add a second scene beside the original instead of replacing it.
  EnumResourceLanguagesW(module, L"DDS", MAKEINTRESOURCEW(107), FirstLanguage, reinterpret_cast<LONG_PTR>(language));
  if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(107), L"DDS")) {
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    // The bytes are copied because p points into the mapping that FreeLibrary releases.
    if (p) scene->assign(p, p + SizeofResource(module, res));
  }
  FreeLibrary(module);
  return !scene->empty();
}

// Reads pairs of decimal numbers, offset then size, up to the first text that is not a number. A
// file that can't be opened gives an empty list, which main reports.
std::vector<Mark> ReadMarks(const std::wstring& path, size_t sceneSize) {
  std::vector<Mark> marks;
  std::ifstream in(lvtest::Narrow(path));
  Mark m;
  while (in >> m.offset >> m.size)
    if (m.size <= 4 && m.offset + m.size <= sceneSize) marks.push_back(m);
  return marks;
}

// One damaged copy of the scene; what was done goes to *what.
Bytes Damage(const Bytes& scene, const std::vector<Mark>& marks, std::mt19937& rng, std::string* what) {
  Bytes bytes = scene;
  char text[96];
  switch (rng() % 3) {
    case 0: {
      // The length runs from 0 to size - 1, so a cut always removes something. The modulo needs a
      // scene that isn't empty, which ReadScene ensures.
      const size_t length = rng() % bytes.size();
      bytes.resize(length);
      std::snprintf(text, sizeof text, "cut to %zu bytes", length);
      break;
    }
    case 1: {
      const int flips = 1 + static_cast<int>(rng() % 4);
      std::string at;
      for (int f = 0; f < flips; ++f) {
        const size_t offset = rng() % bytes.size();
        // Flips one bit of the byte: with a shift of 3 the mask is 0x08 and 0x41 becomes 0x49.
        bytes[offset] ^= static_cast<uint8_t>(1u << (rng() % 8));
        at += " " + std::to_string(offset);
      }
      std::snprintf(text, sizeof text, "bits flipped at%s", at.c_str());
      break;
    }
    default: {
      const uint32_t values[] = {0, 1, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
      const Mark& m = marks[rng() % marks.size()];
      // Half of the draws take a boundary value from the table, the others any 32-bit number.
      uint32_t value = (rng() & 1) ? values[rng() % (sizeof values / sizeof values[0])] : static_cast<uint32_t>(rng());
      // Windows is little-endian, so the low m.size bytes are written. The text shows the whole
      // value: 0x10000 in a 2-byte field is reported as such but stores 00 00.
      std::memcpy(&bytes[m.offset], &value, m.size);
      std::snprintf(text, sizeof text, "field at %zu (%zu bytes) set to 0x%x", m.offset, m.size, value);
      break;
    }
  }
  *what = text;
  return bytes;
}

bool WriteCopy(const std::wstring& saver, const std::wstring& copy, const Bytes& scene, WORD language) {
  if (!CopyFileW(saver.c_str(), copy.c_str(), FALSE)) return false;
  HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
  if (!update) return false;
  // A scene cut to 0 bytes is passed as a null pointer with size 0, which deletes the resource, so
  // that copy runs with no scene in this language.
  const BOOL ok = UpdateResourceW(update, L"DDS", MAKEINTRESOURCEW(107), language,
                                  scene.empty() ? nullptr : const_cast<uint8_t*>(scene.data()),
                                  static_cast<DWORD>(scene.size()));
  // Ends the update in either case, as this also frees the handle; a failed update is discarded
  // instead of written.
  return EndUpdateResourceW(update, !ok) && ok;
}

// Processes whose executable is the given file name.
int ProcessesNamed(const std::wstring& name) {
  int count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0) ++count;
  CloseHandle(snapshot);
  return count;
}

bool AnyLight(const lvtest::Pixels& frame) {
  // The mask drops the top byte, so an opaque black pixel, 0xFF000000, counts as dark.
  for (uint32_t c : frame.argb)
    if ((c & 0xFFFFFF) != 0) return true;
  return false;
}

enum class Shown { Scene, ErrorScreen, Nothing };

// Runs the copy in "/s"; empty when all went as it must, else what went wrong.
std::string RunCopy(const std::wstring& copy, const std::wstring& name, Shown* shown) {
  lvtest::SaverProcess saver;
  if (!saver.Start(L"/s", copy)) return "did not start";
  const std::vector<HWND> windows = saver.WaitForTopWindows(L"SceneSaverWndClass", 1, 15000);
  if (windows.empty()) return saver.Running() ? "no saver window" : "ended before showing a window";
  const HWND window = windows[0];
  *shown = Shown::Nothing;
  // 3 s of showing; a slower start is given until 8 s to draw anything at all.
  Sleep(3000);
  // Ten rounds of 500 ms after the first 3 s give the 8 s. The first frame with any light ends the
  // wait: it counts as the scene if LooksDrawn accepts it, otherwise as the error screen.
  for (int wait = 0; wait < 10 && saver.Running(); ++wait) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &answer)) return "does not answer";
    const lvtest::Pixels frame = lvtest::CaptureClientArea(window);
    if (lvtest::LooksDrawn(frame)) {
      *shown = Shown::Scene;
      break;
    }
    if (AnyLight(frame)) {
      *shown = Shown::ErrorScreen;
      break;
    }
    Sleep(500);
  }
  // Checked before *shown, so a saver that drew something and then ended still fails, with its
  // exit code in the message.
  if (!saver.Running()) {
    DWORD code = 0;
    saver.WaitForExit(0, &code);
    char text[64];
    std::snprintf(text, sizeof text, "ended by itself with code 0x%08lx", static_cast<unsigned long>(code));
    return text;
  }
  if (*shown == Shown::Nothing) return "shows nothing";
  PostMessageW(window, WM_KEYDOWN, 'Q', 0);
  // Starts at a nonzero value so that a code that was never filled in can't pass for a clean exit.
  DWORD code = 1234;
  if (!saver.WaitForExit(10000, &code)) return "does not end on a key";
  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "ended with code 0x%08lx", static_cast<unsigned long>(code));
    return text;
  }
  // Gives processes with this file name about 2 s (20 times 100 ms) to disappear before they count
  // as left behind.
  for (int i = 0; i < 20 && ProcessesNamed(name) > 0; ++i) Sleep(100);
  if (ProcessesNamed(name) > 0) return "left a process";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200;
  unsigned seed = 20261219;
  // An option is looked at only if an argument follows it, so argv[i + 1] exists. A count that
  // isn't a number becomes 0 in atoi and is raised to 1.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  const std::wstring saver = lvtest::SaverPath();
  Bytes scene;
  WORD language = 0;
  if (!ReadScene(saver, &scene, &language)) {
    std::printf("no scene in %s\n", lvtest::Narrow(saver).c_str());
    return 1;
  }
  const std::vector<Mark> marks = ReadMarks(lvtest::ExecutableFolder() + L"..\\resources\\default-scene.marks", scene.size());
  if (marks.empty()) {
    std::printf("no count or length fields listed beside the scene (resources\\default-scene.marks)\n");
    return 1;
  }
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::printf("%d damaged scenes from a scene of %zu bytes with %zu count and length fields\n", count, scene.size(),
              marks.size());

  // One generator serves all cases, so each depends on the draws before it. Repeating case 57
  // takes the same seed, scene and marks and a count of at least 58.
  std::mt19937 rng(seed);
  int passed = 0, failed = 0, scenes = 0, errors = 0;
  for (int i = 0; i < count; ++i) {
    std::string what;
    const Bytes damaged = Damage(scene, marks, rng, &what);
    // The index gives each case its own file name, so ProcessesNamed doesn't count a process left
    // by an earlier case.
    const std::wstring name = L"lv-damaged-" + std::to_wstring(i) + L".scr";
    const std::wstring copy = std::wstring(temp) + name;
    std::string problem;
    Shown shown = Shown::Nothing;
    if (!WriteCopy(saver, copy, damaged, language))
      problem = "could not write the copy";
    else
      problem = RunCopy(copy, name, &shown);
    lvtest::ClearScreensaverRunningFlag();
    // Windows refuses to delete an executable that is still running, hence the retries. The loop
    // ends at once if the file doesn't exist.
    for (int t = 0; t < 20 && !DeleteFileW(copy.c_str()) && GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES; ++t)
      Sleep(100);
    if (problem.empty()) {
      ++passed;
      (shown == Shown::Scene ? scenes : errors)++;
    } else {
      ++failed;
    }
    // The problem is tested first because RunCopy may have set shown before it failed.
    std::printf("%3d %-52s %s\n", i, what.c_str(),
                problem.empty() ? (shown == Shown::Scene ? "scene" : "error screen") : ("FAILED: " + problem).c_str());
    std::fflush(stdout);
  }
  std::printf("%d showed the scene, %d the error screen\n", scenes, errors);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
