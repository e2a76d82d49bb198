// A local sound file as the file player reads it: the 44-byte header check, then the
// rest converted in 10 ms blocks from the accepted format to the playout format.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/PcmFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kWavHeaderBytes) return 0;
  // A copy of the exact length, so that a read past the header is caught.
  const std::vector<uint8_t> header(data, data + kWavHeaderBytes);
  if (!CheckWavHeader(header.data())) return 0;
  uint16_t channels;
  uint32_t rate;
  std::memcpy(&channels, header.data() + 22, 2);
  std::memcpy(&rate, header.data() + 24, 4);
  if (channels < 1 || channels > 2) __builtin_trap();
  WAVEFORMATEX source, target;
  audio_filter::MakePcmFormat(&source, rate, channels);
  audio_filter::MakePcmFormat(&target, 48000, 1);
  audio_filter::AudioWaveFormatTrans trans;
  if (!trans.Init(source, target)) return 0;
  const std::vector<uint8_t> body(data + kWavHeaderBytes, data + size);
  const uint32_t block = audio_filter::PcmBytesForMs(source, 10);
  std::vector<uint8_t> out(trans.GetOutputLen(block));
  for (size_t at = 0; at < body.size(); at += block) {
    const uint32_t len = uint32_t(std::min<size_t>(block, body.size() - at));
    uint32_t written = uint32_t(out.size());
    // A short last block needs less room than a whole one.
    if (trans.Trans(body.data() + at, len, out.data(), &written) && written > out.size()) __builtin_trap();
  }
  return 0;
}
