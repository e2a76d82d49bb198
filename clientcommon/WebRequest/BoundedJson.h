#pragma once
// The one way web replies and peer-written JSON texts are read: parsed iteratively, as
// valid UTF-8, nested at most kMaxJsonDepth levels, so no text can exhaust the stack.
#include <rapidjson/document.h>

#include <string_view>

namespace webrequest {

// Deeper texts count as not JSON: deep enough for a department tree (two levels per
// department), shallow enough for the recursive walks over a document (its destructor
// among them).
constexpr int kMaxJsonDepth = 1024;

// False (the document left empty) for text that is not JSON by these rules.
bool ParseBoundedJson(std::string_view text, rapidjson::Document* document);

}  // namespace webrequest
