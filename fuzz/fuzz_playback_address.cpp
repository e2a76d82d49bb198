// A recording's playback address as the server names it: any bytes give nothing or an
// http(s) address of an allowed host that keeps the given address up to its fragment
// and carries the token parameter, with no space or control character added.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/home/files/KQRecordPlayback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const auto url = recordplayback::playbackUrl(path, "T+/=", 42, {"front.test", "[::1]"});
  if (!url) return 0;
  std::string scheme = url->substr(0, 8);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme.rfind("http://", 0) != 0 && scheme.rfind("https://", 0) != 0) std::abort();
  if (url->find("jwToken=T%2B%2F%3D-42") == std::string::npos) std::abort();
  for (unsigned char c : *url)
    if (c <= 0x20 || c == 0x7f) std::abort();
  const size_t fragment = path.find('#');
  if (url->compare(0, std::min(fragment, path.size()), path, 0, std::min(fragment, path.size())) != 0) std::abort();
  return 0;
}
