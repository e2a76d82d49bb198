#pragma once
// The "--name value" pairs of a subcommand's arguments.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace vnctool {

// Reads argv[1..] as "--name value" pairs into `out`; false when a value is missing, a
// name lacks its "--" or is not one of `known`, so a mistyped option is never ignored.
bool ReadOptions(int argc, char** argv, std::initializer_list<std::string_view> known,
                 std::map<std::string, std::string>& out);

}  // namespace vnctool
