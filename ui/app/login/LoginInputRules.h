#pragma once
// The checks of what a user types into the login window and its server sheet, each
// answering the text key of the first rule that fails ("" when all pass), and the
// name histories the checks keep. Lengths count UTF-16 units, as the fields do.
// Pure functions; any thread.
#include <chrono>
#include <string>

class NSMutableArray;

namespace loginrules {

inline constexpr size_t kHistoryLimit = 10;

// White space (blanks and tabs) off both ends.
std::string TrimBlanks(const std::string& text);
// Appends the name unless the list holds it, dropping the oldest first when full.
void RememberName(NSMutableArray& history, const std::string& name);

// The user name is checked and, when it passes its rules, remembered in the history
// even if the password then fails.
std::string CheckAccount(const std::string& userName, const std::string& password, NSMutableArray& history);
std::string CheckPhone(const std::string& phone, const std::string& code);
// The room number alone: at most 10 characters, digits (at least one) and line feeds,
// with blanks only at the ends, within 32 bits.
std::string CheckRoomNumber(const std::string& roomId);
// The nick name is remembered once the room number and nick name pass.
std::string CheckRoom(const std::string& roomId, const std::string& nickName, NSMutableArray& nickHistory);
// A clock before 1 August 2017 cannot check the servers' certificates.
std::string CheckHttpsTime(std::chrono::system_clock::time_point now);

// The server sheet: address and port, in the order the sheet reports them.
std::string CheckServer(const std::string& address, const std::string& port);
// A port is 1 to 65535 written in decimal digits; 0 when it is not.
unsigned PortValue(const std::string& port);

// NO when a private server's version is older than the lowest one the client speaks.
bool ServerVersionSupported(const std::string& version, bool publicLogin);

}  // namespace loginrules
