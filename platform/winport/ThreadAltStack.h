#pragma once
// An alternate signal stack for every thread: a signal stack is per thread, so without
// one a thread that runs out of stack cannot run the crash handler and dies with no
// report. Once enabled, each thread the process starts (pthread_create, which
// std::thread and the libraries' threads go through) sets one up before its own code
// runs, and gives it back when it ends. Threads started earlier keep what they had, so a
// program turns it on at its entry, before its libraries start threads.
// Sanitizer builds leave it out: their runtimes start threads themselves.
namespace winport {

// Idempotent; false when the per-thread record could not be made.
bool EnableThreadAltStacks();

}  // namespace winport
