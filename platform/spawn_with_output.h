#pragma once
// Starting a program whose standard output this process reads: argv[0] looked up on PATH,
// each argument passed as it stands (no shell), standard input and error on /dev/null,
// standard output the write end of a pipe. Both ends are close-on-exec, so no other child
// holds the pipe open. The caller reads the returned end to its end, closes it and
// collects the child (waitpid). Safe from any thread.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// The child's pid with *readEnd its output, or 0 (nothing left open) when it could not
// start, *error (when given) the errno: ENOENT for a program not found.
pid_t SpawnWithOutput(const std::vector<std::string>& argv, int* readEnd, int* error = nullptr);

}  // namespace platform
