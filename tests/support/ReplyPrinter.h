#pragma once
// Runs one front-server reply parser by name on a body and writes the parsed record and
// the error record as one JSON object {"record":{...},"error":{...}}: fields in record
// order, wide texts as UTF-8. Used by corecli reply and the reply parser tests.
#include <string>
#include <vector>

namespace testsupport {

// The parser names it knows ("PageUserList", "DeptList", ...; "OnlineUserList8" is the
// user list of kind 8, and so on for 1, 2, 4).
std::vector<std::string> ReplyParserNames();
// False for an unknown parser name.
bool PrintParsedReply(const std::string& parser, const std::string& body, std::string* json);

}  // namespace testsupport
