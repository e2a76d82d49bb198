#pragma once
// vnctool's subcommands, each in a file of its own; main only picks one by its name.
// A subcommand gets the arguments after the program name (argv[0] is its own name) and
// returns the exit code: 0 done, 1 failed, 2 bad arguments.

namespace vnctool {

inline constexpr const char* kDesktopUsage = "vnctool desktop [--display :N] --dump out.ppm";
int DesktopCommand(int argc, char** argv);

inline constexpr const char* kRelayUsage =
    "vnctool relay --port P --app A [--host-result R] [--host-version V] [--backlog-limit BYTES] "
    "[--feedback-every MS] [--dump-h264 out.h264]";
int RelayCommand(int argc, char** argv);

inline constexpr const char* kHostUsage =
    "vnctool host --relay TCP:127.0.0.1:P --app A --display :N [--mode 0|3|4] [--rect L,T,R,B] [--h264 file.h264] "
    "[--seconds S] [--quality-bias 0|1] [--remote-control on|off]";
int HostCommand(int argc, char** argv);
inline constexpr const char* kViewUsage =
    "vnctool view --relay TCP:127.0.0.1:P --app A --guid G [--host-user U] [--check C] [--seconds S] "
    "(--snapshot out.ppm | --window WxH)";
int ViewCommand(int argc, char** argv);

}  // namespace vnctool
