// A received audio packet as the receive side reads it: the 6-byte header with its
// extension length, then the payload cut into the header's frames and decoded by the
// codec the header names (Opus or AMR-WB; G.722.1 is unavailable).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static audio_filter::IAudioDecoder* opus = AudioDec_Create(1, 32000, 48000, 16, 1);
  static audio_filter::IAudioDecoder* amrwb = AudioDec_Create(3, 23850, 16000, 16, 1);
  // A copy of the exact length, so that a read past the packet is caught.
  const std::vector<uint8_t> packet(data, data + size);
  audio_filter::AudioPacketHeader header;
  uint32_t offset = 0;
  if (!audio_filter::ParseAudioPacketHeader(packet.data(), uint32_t(packet.size()), &header, &offset)) return 0;
  if (offset >= packet.size()) __builtin_trap();
  const uint32_t frames = audio_filter::AudioDurationOfCode(header.durationCode) / 20;
  const uint32_t payload = uint32_t(packet.size()) - offset;
  audio_filter::IAudioDecoder* decoder = header.codecId == 1 ? opus : header.codecId == 3 ? amrwb : nullptr;
  if (!decoder || frames == 0 || payload % frames != 0) return 0;
  const uint32_t frameBytes = payload / frames;
  std::vector<uint8_t> pcm(5760);
  for (uint32_t k = 0; k < frames; ++k) {
    const std::vector<uint8_t> frame(packet.begin() + offset + k * frameBytes,
                                     packet.begin() + offset + (k + 1) * frameBytes);
    audio_filter::AudioCodecFrame call;
    call.input = frame.data();
    call.inputLen = frameBytes;
    call.output = pcm.data();
    call.outputCapacity = uint32_t(pcm.size());
    if (AudioDec_Decode(decoder, &call, 0) && call.outputLen > call.outputCapacity) __builtin_trap();
  }
  return 0;
}
