// assistantctl: the client's side of Kelpdesk, for people and for tests.
//   channel  prints a live media channel's header and unread descriptors;
//   push     starts Kelpdesk and drives a live push of clips over the link;
//   record   starts Kelpdesk and drives a screen recording with a sound file;
//   with --endpoint both run through the client's own end of the link.
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tools/assistantctl/Commands.h"

namespace assistantctl {

// Dispatches the subcommands and holds the helpers they share. main picks a runner by argv[1] and
// returns its result as the exit status; a missing or unknown subcommand prints the usage text and
// gives 2. The parsing helpers answer false on bad input and print nothing, so the caller decides
// how to report it, as the record command does by returning Usage().
int Usage() {
  std::fprintf(stderr,
               "usage: assistantctl channel --port P --type T   (T: 1, 2, 3, 5 or 6)\n"
               "       assistantctl push --kelpdesk PATH --canvas WxH --url URL [--url URL]\n"
               "                    --video IN.h264[:user:mediaid] ... [--share IN.yuv:WxH] [--audio IN.wav]\n"
               "                    --seconds S [--fps F] [--relayout AT] [--path DIR]\n"
               "                    [--out-fps F] [--context-per-url]\n"
               "       assistantctl push --endpoint [--kelpdesk DIR/Kelpdesk] [--base-port P] [--pushes N] --canvas WxH\n"
               "                    --url URL ... (the other options as above)\n"
               "       assistantctl push --manager (as --endpoint, through the media stream manager)\n"
               "       assistantctl record --manager [--mode 2|3|4] (as --endpoint, through the manager)\n"
               "       assistantctl record [--endpoint [--base-port P]] --kelpdesk PATH --display :N\n"
               "                    --rect X,Y,W,H [--audio IN.wav] [--pause FROM-TO] --seconds S [--path DIR]\n"
               "                    OUT.mp4   (with --endpoint, --kelpdesk is optional)\n");
  return 2;
}

bool ParseNumber(const char* text, uint32_t* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but doesn't clear it on success, so a stale value would reject
  // a good number.
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // strtoull accepts a minus sign and wraps the value: "-18446744073709551615" would come out as
  // 1, which the range check alone lets through.
  if (*end != '\0' || errno != 0 || value > UINT32_MAX || text[0] == '-') return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool ParseSeconds(const char* text, double* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // An endless run ("inf") would never end Kelpdesk nor write its file out.
  if (*end != '\0' || !std::isfinite(value) || value <= 0) return false;
  *out = value;
  return true;
}

// False means the key is not one of the shared ones, so the caller can go on to try its own.
bool TakeKelpdeskOption(const std::string& key, const std::string& value, KelpdeskOptions* options) {
  if (key == "--kelpdesk") {
    options->program = value;
  } else if (key == "--path") {
    options->dir = value;
  } else {
    return false;
  }
  return true;
}

// Returns the folder with a trailing slash, or an empty string when it cannot be had.
std::string DataFolder(const std::string& dir) {
  std::string folder = dir;
  if (folder.empty()) {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/kelpdesk-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::string();
    folder = pattern;
  }
  if (folder.back() != '/') folder += '/';
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The outcome is judged by whether the folder is there, not by the error of the creation.
  return std::filesystem::is_directory(folder) ? folder : std::string();
}

// Tests the condition before the deadline, so it runs at least once even with a timeout of 0.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Removes the first match and closes the gap, so the remaining options stay in key and value
// pairs: "assistantctl record --endpoint --seconds 5 OUT.mp4" goes from 6 arguments to 5.
bool TakeFlag(int* argc, char** argv, const char* flag) {
  for (int i = 2; i < *argc; ++i) {
    if (std::strcmp(argv[i], flag) != 0) continue;
    for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
    --*argc;
    return true;
  }
  return false;
}

bool ReadSound(const std::string& path, aectool::WavAudio* wav) {
  // No path is not an error: wav stays as it was, and record takes empty samples as no sound.
  if (path.empty()) return true;
  std::string reason;
  if (aectool::ReadWav(path, wav, &reason)) return true;
  std::fprintf(stderr, "assistantctl: %s: %s\n", path.c_str(), reason.c_str());
  return false;
}

// Splits at the first separator: "1280x720" with 'x' gives 1280 and 720. When only the second half
// is bad, first has already been written.
bool ParsePair(const std::string& text, char separator, uint32_t* first, uint32_t* second) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) return false;
  return ParseNumber(text.substr(0, at).c_str(), first) && ParseNumber(text.substr(at + 1).c_str(), second);
}

}  // namespace assistantctl

int main(int argc, char** argv) {
  if (argc < 2) return assistantctl::Usage();
  if (std::strcmp(argv[1], "channel") == 0) return assistantctl::RunChannel(argc, argv);
  if (std::strcmp(argv[1], "push") == 0) return assistantctl::RunPush(argc, argv);
  if (std::strcmp(argv[1], "record") == 0) return assistantctl::RunRecord(argc, argv);
  return assistantctl::Usage();
}
