#pragma once
// Reader of the platform's ".strings" tables: `"key" = "value";` entries, with /* */ and
// // comments, escapes \" \\ \n \t \r and \UXXXX / \uXXXX, and bare keys or values of
// letters, digits and "_.-". Reading stops at the first malformed entry; the entries
// before it are kept and the error is reported.
#include <map>
#include <string>
#include <string_view>

struct StringsTable {
  std::map<std::string, std::string> entries;  // UTF-8
  bool complete = true;                        // false: stopped at a malformed entry
  size_t errorOffset = 0;
};

StringsTable ParseStringsTable(std::string_view text);
