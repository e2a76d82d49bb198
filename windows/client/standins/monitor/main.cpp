// Stand-in of the terminal's monitor program: it notes that it started (its pid, one
// line appended to $CORVALINK_MONITOR_RECORD) and ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const char* path = std::getenv("CORVALINK_MONITOR_RECORD");
  if (path == nullptr || *path == 0) return 0;
  FILE* file = std::fopen(path, "a");
  if (!file) return 1;
  std::fprintf(file, "monitor started %d\n", int(getpid()));
  return std::fclose(file) == 0 ? 0 : 1;
}
