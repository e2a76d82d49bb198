#pragma once
// Stands in for the system account and the interactive user of a Windows service: here
// the system account is root outside any login session, and the interactive user is
// the one logind names as the active user of seat0. Safe from any thread.
#include <string>

namespace winport {

// True for root in no login session (a system service).
bool IsRootOutsideSession();
// "<home>/Documents/" of the active user of seat0 when that folder exists; empty when
// logind names no active user or the folder is missing (it is never made as root).
std::string ActiveUserDocumentsFolder();

}  // namespace winport
