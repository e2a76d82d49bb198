#pragma once
// wbtool client: one participant of a room's whiteboard through the real components.
#include <map>
#include <string>

namespace wbtool {

int RunClient(const std::map<std::string, std::string>& options);

}  // namespace wbtool
