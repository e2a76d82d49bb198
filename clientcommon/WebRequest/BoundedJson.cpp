/*
 * Scans the raw text for its nesting first and hands it to RapidJSON only when it is within the
 * limit, so a document too deep is never built. The scan does not judge syntax; broken text is
 * left to the parser. Either refusal leaves a null document.
 */
#include "clientcommon/WebRequest/BoundedJson.h"

namespace webrequest {

namespace {

// The deepest nesting of arrays and objects, counted outside strings.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so the quote in \" does not end the string and brackets after
      // it stay uncounted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) deepest = depth;
      if (deepest > kMaxJsonDepth) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

bool ParseBoundedJson(std::string_view text, rapidjson::Document* document) {
  if (NestingDepth(text) > kMaxJsonDepth) {
    document->SetNull();
    return false;
  }
  document->Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
  if (document->HasParseError()) {
    document->SetNull();
    return false;
  }
  return true;
}

}  // namespace webrequest
