// assistantctl: the client's side of Kelpdesk, for people and for tests.
//   channel  prints a live media channel's header and unread descriptors;
//   push     starts Kelpdesk and drives a live push of clips over the link;
//   record   starts Kelpdesk and drives a screen recording with a sound file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/assistantctl/Commands.h"

namespace assistantctl {

int Usage() {
  std::fprintf(stderr,
               "usage: assistantctl channel --port P --type T   (T: 1, 2, 3, 5 or 6)\n"
               "       assistantctl push --kelpdesk PATH --canvas WxH --url URL [--url URL]\n"
               "                    --video IN.h264[:user:mediaid] ... [--share IN.yuv:WxH] [--audio IN.wav]\n"
               "                    --seconds S [--fps F] [--relayout AT] [--path DIR]\n"
               "       assistantctl record --kelpdesk PATH --display :N --rect X,Y,W,H [--audio IN.wav]\n"
               "                    [--pause FROM-TO] --seconds S [--path DIR] OUT.mp4\n");
  return 2;
}

bool ParseNumber(const char* text, uint32_t* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0' || errno != 0 || value > UINT32_MAX || text[0] == '-') return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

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

bool ReadSound(const std::string& path, aectool::WavAudio* wav) {
  if (path.empty()) return true;
  std::string reason;
  if (aectool::ReadWav(path, wav, &reason)) return true;
  std::fprintf(stderr, "assistantctl: %s: %s\n", path.c_str(), reason.c_str());
  return false;
}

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
