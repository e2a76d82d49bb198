// qostool: QoS packets by hand.
//   qostool dump [FILE]   reads packets as hex, one per line (stdin without FILE), and
//                         prints one line per packet: what the reader made of it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/qostool/QosPacketPrinter.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qostool dump [FILE]\n");
  return 2;
}

int Dump(std::istream& in) {
  qostool::QosPacketPrinter printer;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<uint8_t> bytes;
    if (!qostool::ParseHex(line, &bytes)) {
      std::printf("line %d: not hex\n", number);
      continue;
    }
    std::printf("%s\n", printer.Describe(bytes.data(), static_cast<uint32_t>(bytes.size())).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "dump") != 0 || argc > 3) return Usage();
  if (argc == 3) {
    std::ifstream file(argv[2]);
    if (!file) {
      std::fprintf(stderr, "qostool: cannot read %s\n", argv[2]);
      return 1;
    }
    return Dump(file);
  }
  return Dump(std::cin);
}
