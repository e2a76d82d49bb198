#pragma once
// Stands in for GetModuleFileNameW of the program's own module: the running program's
// full path, read from /proc/self/exe. Safe from any thread.
#include <string>

namespace winport {

// Empty when the link cannot be read.
std::string ProgramPath();
// The program's folder with its trailing "/"; empty when unknown.
std::string ProgramFolder();

}  // namespace winport
