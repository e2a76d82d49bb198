// aectool: runs the audio SDK's processing blocks over WAV files by hand.
#include <cstdio>
#include <cstring>

#include "tools/aectool/LimitCommand.h"

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "limit") == 0) return aectool::RunLimit(argc - 2, argv + 2);
  fprintf(stderr, "usage: aectool limit in.wav out.wav [--double-talk FROM:TO]\n");
  return 2;
}
