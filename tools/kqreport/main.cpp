// Stand-in of the error-report program: writes the arguments it was given, one per
// line, to the file named by $KQREPORT_OUTPUT (else "kqreport.txt" in the working
// folder), and exits. The real program collects and uploads the logs; its eighth value
// names the file that holds the FTP password (never the password itself).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* path = std::getenv("KQREPORT_OUTPUT");
  std::FILE* out = std::fopen(path && *path ? path : "kqreport.txt", "w");
  if (!out) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 1;
}
