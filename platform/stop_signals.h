#pragma once
// SIGINT and SIGTERM as a request to end: the first of them makes a descriptor readable
// that the main loop watches, so the program ends its work and exits as after a normal
// quit; a second one ends the process as the signal itself would.
namespace platform {

// The descriptor that becomes readable at the first signal, or -1 (errno set) when the
// handlers could not be installed. Once per process, before threads start.
int CatchStopSignals();
// Empties the descriptor; true when a signal had come.
bool TakeStopSignal();

}  // namespace platform
