#pragma once
// The collector posts on the wire: one record's members as compact JSON after
// "content=", POSTed through the web request layer (TLS verified), and the reply text.
// Inside JSON strings "&", "+" and "%" are written as \u0026, \u002B and \u0025, so a
// form decoder reads the same JSON as a raw reader. The reply of a failed exchange is
// made by the JSON writer: {"flag":-9,"msg":<the error text>}; a record that cannot be
// written (text that is not UTF-8) gives {"flag":-10,...} without a request.
//
// Threads: the calling thread, which the exchange blocks.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ums {

using JsonMember = std::pair<std::string, std::variant<std::string, int32_t>>;
using JsonMembers = std::vector<JsonMember>;

struct PostSettings {
  uint32_t timeoutMs = 30000;
  std::string extraCaFile;           // empty: the process-wide one
  std::function<bool()> stopping;    // asked while the exchange runs
};

class network {
 public:
  // The JSON text of the members, or "" when a text is not UTF-8.
  static std::string JsonText(const JsonMembers& members);
  // "&", "+" and "%" inside the strings of a JSON text as \u escapes.
  static std::string EscapeFormCharacters(const std::string& json);
  // The body a post sends, "" when the members cannot be written.
  static std::string Body(const JsonMembers& members);
  static std::string SendData(const std::string& url, const JsonMembers& members, const PostSettings& settings);
  // {"flag":<flag>,"msg":<message>} written by the JSON writer.
  static std::string LocalReply(int32_t flag, const std::string& message);
};

}  // namespace ums
