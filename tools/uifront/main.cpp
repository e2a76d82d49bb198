// uifront: the front services' local data from the command line.
//   uifront cache --data DIR --user ID (import FILE.json | search KEY | dept FILE.json | status UID S)
//                      the signed-in user's contacts table in DIR/webcache.db
//                      (CacheCommand.h)
#include <cstdio>
#include <cstring>

#include "tools/uifront/CacheCommand.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cache") == 0) return CacheCommand(argc, argv);
  std::fprintf(stderr, "usage: uifront cache --data DIR --user ID (import FILE.json | search KEY | dept FILE.json | status UID S)\n");
  return 2;
}
