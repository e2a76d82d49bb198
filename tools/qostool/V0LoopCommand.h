#pragma once
// The command line of qostool v0loop (main.cpp dispatches to it).
namespace qostool {

// argv[1] is "v0loop"; the exit code.
int RunV0LoopCommand(int argc, char** argv);

}  // namespace qostool
