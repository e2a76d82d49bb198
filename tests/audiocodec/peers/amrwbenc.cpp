// amrwbenc: encodes a 16 kHz mono WAV file to an AMR-WB storage file (.awb) with
// libvo-amrwbenc, an encoder of another origin than the decoder under test.
//   amrwbenc IN.wav OUT.awb MODE   (MODE 0..8: 6.6, 8.85, 12.65, ... 23.85 kbit/s)
#include <vo-amrwbenc/enc_if.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/AudioFixtures.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: amrwbenc IN.wav OUT.awb MODE\n");
    return 2;
  }
  testsupport::Pcm pcm;
  if (!testsupport::ReadWav(argv[1], &pcm) || pcm.rate != 16000 || pcm.channels != 1) {
    std::fprintf(stderr, "amrwbenc: %s is not 16 kHz mono\n", argv[1]);
    return 1;
  }
  const int mode = std::atoi(argv[3]);
  void* encoder = E_IF_init();
  std::string out = "#!AMR-WB\n";
  unsigned char frame[64];
  for (size_t at = 0; at + 320 <= pcm.samples.size(); at += 320) {
    const int bytes = E_IF_encode(encoder, mode, pcm.samples.data() + at, frame, 0);
    if (bytes <= 0) return 1;
    out.append(reinterpret_cast<const char*>(frame), size_t(bytes));
  }
  E_IF_exit(encoder);
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  return file ? 0 : 1;
}
