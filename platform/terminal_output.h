#pragma once
// The person's terminal and the program's debug output: the standard output the
// process started with is kept on a descriptor of its own for what the person reads,
// while descriptors 1 and 2 (where libraries print their debug lines) are held back in a
// memory file until standard error has its log file; standard output then follows it.
#include <cstdio>
#include <string>

namespace platform {

// Once, early: the kept terminal stream (line buffered); standard output and error are
// held back from then on. Null when the descriptor cannot be copied; both then stay.
FILE* KeepTerminal();

// A stream of its own on standard error as it is now (unbuffered), for the messages a
// person reads once descriptor 2 goes to a log file. Null when it cannot be copied.
FILE* KeepTerminalError();

// What was held back goes where standard error goes now (the one the process started
// with when no log file replaced it), and standard output follows it. Again later: no
// more than the move.
bool StandardOutputFollowsError();

// For a tool: keeps the terminal streams in *out and *err (left as they are where one
// cannot be copied) and sends standard output and error, with what was printed before, to
// the day's log file <LogRoot>/<day>/<name>-<time>.log. False, with *path, when that file
// cannot be opened; the debug lines then stay on the terminal.
bool DebugLinesToLogFile(const std::string& name, FILE** out, FILE** err, std::string* path);

}  // namespace platform
