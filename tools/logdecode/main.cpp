// logdecode: prints the clear text of scrambled log files.
//   logdecode FILE...      decoded text on standard output
//   logdecode -o OUT FILE  decoded text into OUT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/log/LogScramble.h"

int main(int argc, char** argv) {
  const char* out = nullptr;
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "-o") == 0) {
    out = argv[2];
    first = 3;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: %s [-o OUT] FILE...\n", argv[0]);
    return 2;
  }
  FILE* sink = out ? fopen(out, "wb") : stdout;
  if (!sink) {
    perror(out);
    return 1;
  }
  int rc = 0;
  for (int i = first; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      fprintf(stderr, "%s: cannot read\n", argv[i]);
      rc = 1;
      continue;
    }
    const std::string scrambled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string clear = Corvalink::DecodeScrambledLog(scrambled);
    fwrite(clear.data(), 1, clear.size(), sink);
  }
  if (out) fclose(sink);
  return rc;
}
