// vnctool <command> [options]: the screen-share host from the command line.
// Each command lives in a file of its own (Commands.h).
#include <cstdio>
#include <cstring>

#include "tools/vnctool/Commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"desktop", DesktopCommand},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const Command& command : kCommands) {
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc, argv);
    }
  }
  std::fprintf(stderr, "usage: vnctool <command> [options]; commands:");
  for (const Command& command : kCommands) std::fprintf(stderr, " %s", command.name);
  std::fprintf(stderr, "\n");
  return 2;
}
