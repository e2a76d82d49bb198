// vnctool <subcommand> ...: screen-share tools, one subcommand per file (Commands.h).
#include <cstdio>
#include <cstring>

#include "tools/vnctool/Commands.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);
};

const Subcommand kSubcommands[] = {
    {"desktop", vnctool::kDesktopUsage, vnctool::DesktopCommand},
    {"relay", vnctool::kRelayUsage, vnctool::RelayCommand},
    {"host", vnctool::kHostUsage, vnctool::HostCommand},
    {"view", vnctool::kViewUsage, vnctool::ViewCommand},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const Subcommand& command : kSubcommands)
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "usage:\n");
  for (const Subcommand& command : kSubcommands) std::fprintf(stderr, "  %s\n", command.usage);
  return 2;
}
