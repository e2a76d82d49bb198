/*
 * Fills in and checks descriptions of 16-bit PCM, either as a format record or as the header of a
 * WAV file.
 */
#include "Sonvix/waudiofilter/PcmFormat.h"

#include <cstring>
#include "base/ByteOrder.h"

namespace audio_filter {

void MakePcmFormat(WAVEFORMATEX* format, uint32_t rate, uint16_t channels) {
  format->wFormatTag = 1;
  format->nChannels = channels;
  format->nSamplesPerSec = rate;
  format->wBitsPerSample = 16;
  format->cbSize = 0;
  format->nBlockAlign = uint16_t(2 * channels);
  // Uses the block size set just above: 16000 Hz mono gives 2 * 16000 = 32000 bytes per second.
  format->nAvgBytesPerSec = uint32_t(format->nBlockAlign) * rate;
}

void NormalizePcmFormat(WAVEFORMATEX* format) {
  MakePcmFormat(format, format->nSamplesPerSec, format->nChannels);
}

uint32_t PcmBytesForMs(const WAVEFORMATEX& format, uint32_t ms) {
  // The 64-bit product matters for long spans: at 192000 bytes per second, 32 bits would overflow
  // beyond 22369 ms.
  return uint32_t(uint64_t(ms) * format.nAvgBytesPerSec / 1000);
}

}  // namespace audio_filter

bool CheckWavHeader(const uint8_t* header) {
  if (!header) return false;
  // The tags must sit at these fixed offsets, so a file with another chunk ahead of "data" is
  // rejected. The caller must supply the full header, as its length is not checked here.
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
      std::memcmp(header + 12, "fmt ", 4) != 0 || std::memcmp(header + 36, "data", 4) != 0) {
    return false;
  }
  const uint16_t channels = WBASELIB::GetLe16(header + 22);
  if (channels != 1 && channels != 2) return false;
  switch (WBASELIB::GetLe32(header + 24)) {
    case 8000:
    case 16000:
    case 32000:
    case 44100:
    case 48000:
      break;
    default:
      return false;
  }
  if (WBASELIB::GetLe16(header + 34) != 16) return false;
  return WBASELIB::GetLe16(header + 20) == 1;
}
