// Launch links as a browser or a second start hands them over: any bytes, decoded,
// stripped of the scheme, read as key(value) pairs and checked for the login window.
// A text that is taken holds no "%" left: every escape was decoded or the link refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ui/app/shell/UrlLaunchText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string link(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> text = shell::FormatUrlParam(link, {"corvalink://", "launcher.tovra://"});
  if (!text) return 0;
  if (text->find('%') != std::string::npos) std::abort();
  shell::UrlLoginValues values = shell::LoginValuesFromParams(shell::ParseUrlParams(*text));
  if (values.nPort < 0 || values.nPort > 65535) std::abort();
  if (values.sRoomID && (values.sRoomID->empty() || values.sRoomID->size() > 10)) std::abort();
  return 0;
}
