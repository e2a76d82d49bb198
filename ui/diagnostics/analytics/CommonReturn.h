#pragma once
// The outcome of one collector post, and the reading of a reply text into it: the text
// is parsed as a JSON object first and percent-decoded only when that fails, so a "%41"
// inside a JSON reply survives and a percent-encoded reply is still read.
#include <cstdint>
#include <optional>
#include <string>

namespace ums {

struct CommonReturn {
  int32_t flag = 0;                // 0 when no reply object could be read
  std::optional<std::string> msg;  // none when no reply object could be read
  bool replied = false;            // a JSON object with a flag was read

  static CommonReturn FromReply(const std::string& text);
};

}  // namespace ums
