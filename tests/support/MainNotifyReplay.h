#pragma once
// Replays lines in RecordingMainNotify's format ("<Operation>(<arguments>)") into a
// notify, so a recorded room can be played into the user interface's own notify. A
// participant is rebuilt from its id alone, a vote from its id. Lines whose format
// leaves out what the call needs (lists printed as counts, file items, window states,
// chat fonts, device parameters, operate-rights holders) are not replayed.
//
// Threads: the caller's; the notify is called synchronously.
#include <string>

class IConfMainNotify;

namespace testsupport {

// False for a line of another form, an operation not replayed, or arguments that do not
// read as the operation's.
bool ReplayMainNotifyLine(const std::string& line, IConfMainNotify& notify);

}  // namespace testsupport
