#pragma once
// vnctool's subcommands, each in a file of its own; main only picks one by its name.
// A subcommand gets the arguments after the program name (argv[0] is its own name) and
// returns the exit code: 0 done, 1 failed, 2 bad arguments.

namespace vnctool {

inline constexpr const char* kDesktopUsage = "vnctool desktop [--display :N] --dump out.ppm";
int DesktopCommand(int argc, char** argv);

inline constexpr const char* kRelayUsage =
    "vnctool relay --port P --app A [--host-result R] [--host-version V] [--backlog-limit BYTES]";
int RelayCommand(int argc, char** argv);

}  // namespace vnctool
