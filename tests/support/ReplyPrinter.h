#pragma once
// Runs one front-server reply parser by name on a body and writes the parsed record and
// the error record as one JSON object {"record":{...},"error":{...}}: fields in record
// order, wide texts as UTF-8. Used by corecli reply and the reply parser tests.
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace testsupport {

// The parser names it knows ("PageUserList", "DeptList", ...; "OnlineUserList8" is the
// user list of kind 8, and so on for 1, 2, 4).
std::vector<std::string> ReplyParserNames();
// False for an unknown parser name.
bool PrintParsedReply(const std::string& parser, const std::string& body, std::string* json);
// A record already parsed (as an operation's callback gets it), printed the same way;
// a null error record prints as an empty one. For every reply record type.
template <class Record>
std::string PrintReplyRecord(const Record& record, const meetingmanager::RespondErrorInfo* error);

}  // namespace testsupport
