#pragma once
// The log lines of server commands. Secret values (UserPassword, RoomPassword,
// ChairPwd, Token, CheckCode) print as asterisks of the same length; the element
// itself is not changed. Any thread.
#include <string>

class TiXmlElement;

namespace MeetingImplementUtil {

// Logs the printed element: "PrintXml:<text>.\n", or through PrintXmlPieces.
void PrintXml(bool enabled, const TiXmlElement* element, bool split);

}  // namespace MeetingImplementUtil

// Logs text in lines of at most 3831 bytes (never inside a UTF-8 character), each
// "PrintXml:<part of the text>\n", or with " /*[i/n]*/" before the line end when there are n > 1.
void PrintXmlPieces(const std::string& text);
