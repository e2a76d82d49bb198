#pragma once
// A front-server reply body read by the landed parser of its record and converted into
// its web data model, by the model's kind ("RoomList", "ErrorInfo", ...): what the golden
// model tests and the model fuzz target share. Main thread only.
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"

namespace testsupport {

std::vector<std::string> FrontModelKinds();
// nil for an unknown kind.
Id ReadFrontModel(const std::string& kind, const std::string& body);

}  // namespace testsupport
