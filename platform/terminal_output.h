#pragma once
// The person's terminal and the program's debug output: the standard output the
// process started with is kept on a descriptor of its own for what the person reads,
// while descriptor 1 (where libraries print their debug lines) is held back in a memory
// file until it can follow standard error into the log file.
#include <cstdio>

namespace platform {

// Once, early: the kept terminal stream (line buffered); standard output is held back
// from then on. Null when the descriptor cannot be copied; standard output then stays
// the terminal.
FILE* KeepTerminal();

// Standard output goes where standard error goes now, what it held back first.
bool StandardOutputFollowsError();

}  // namespace platform
