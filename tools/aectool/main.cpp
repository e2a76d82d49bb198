// aectool: runs blocks of the echo canceller's signal path on files.
//   aectool resample --from RATE --to RATE in.wav out.wav
//   aectool limit in.wav out.wav [--double-talk FROM:TO]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/aectool/LimitCommand.h"
#include "tools/aectool/ResamplePath.h"
#include "tools/aectool/WavFile.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: aectool resample --from RATE --to RATE in.wav out.wav\n"
               "       aectool limit in.wav out.wav [--double-talk FROM:TO]\n");
  return 2;
}

int Resample(int argc, char** argv) {
  int from = 0, to = 0;
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) from = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) to = std::atoi(argv[++i]);
    else if (fileCount < 2) files[fileCount++] = argv[i];
    else return Usage();
  }
  if (fileCount != 2) return Usage();
  std::string error;
  std::unique_ptr<ResamplePath> path = ResamplePath::Create(from, to, &error);
  if (!path) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  std::ifstream inFile(files[0], std::ios::binary);
  if (!inFile) {
    std::fprintf(stderr, "aectool: cannot read %s\n", files[0]);
    return 1;
  }
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(inFile)), std::istreambuf_iterator<char>());
  WavAudio input;
  if (!ParseWav(image.data(), image.size(), &input, &error)) {
    std::fprintf(stderr, "aectool: %s: %s\n", files[0], error.c_str());
    return 1;
  }
  if (input.rate != from) {
    std::fprintf(stderr, "aectool: %s is at %d Hz, not %d Hz\n", files[0], input.rate, from);
    return 1;
  }
  WavAudio output{to, path->Convert(input.samples)};
  const std::vector<uint8_t> outImage = MakeWav(output);
  std::ofstream outFile(files[1], std::ios::binary | std::ios::trunc);
  outFile.write(reinterpret_cast<const char*>(outImage.data()), static_cast<std::streamsize>(outImage.size()));
  // A short file sits in the stream's buffer until it is closed: only then is a failed write seen.
  outFile.close();
  if (!outFile) {
    std::fprintf(stderr, "aectool: cannot write %s\n", files[1]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "resample") == 0) return Resample(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "limit") == 0) return aectool::RunLimit(argc - 2, argv + 2);
  return Usage();
}
