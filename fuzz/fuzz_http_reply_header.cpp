// The header lines of an HTTP reply as libcurl hands them over, one line per call (the
// input is cut after every line feed), collected into the JSON object the caller gets.
// The object must always be valid JSON.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clientcommon/WebRequest/HttpTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrequest::ReplyHeaderFields fields;
  size_t begin = 0;
  while (begin < size) {
    const void* newline = std::memchr(data + begin, '\n', size - begin);
    const size_t end = newline ? size_t(static_cast<const uint8_t*>(newline) - data) + 1 : size;
    // A copy of the exact length, so that a read past the line is caught.
    const std::vector<char> line(data + begin, data + end);
    fields.AddLine(line.data(), line.size());
    begin = end;
  }
  const std::string json = fields.ToJson();
  rapidjson::Document document;
  // Header bytes need not be UTF-8: the writer copies them as they are.
  document.Parse<rapidjson::kParseDefaultFlags>(json.c_str(), json.size());
  if (document.HasParseError() || !document.IsObject() || document.MemberCount() != fields.Count()) __builtin_trap();
  return 0;
}
