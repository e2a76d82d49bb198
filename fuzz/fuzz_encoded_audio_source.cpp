// Arbitrary packets written into an encoded audio source of a mixing group, then read
// out as the playout thread does: each record is a 2-byte little-endian length (taken
// modulo 1,501, so packets reach the largest datagram and Opus frames their 1,275-byte
// limit) and that many bytes. The source must check every header before it uses it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/waudiofilter/AudioGroup.h"

namespace {
constexpr size_t kMaxPacket = 1500;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static audio_filter::CAudioGroup* group = [] {
    auto* made = new audio_filter::CAudioGroup(false);
    WAVEFORMATEX format;
    audio_filter::MakePcmFormat(&format, 48000, 1);
    made->Create(format);
    return made;
  }();
  const uint32_t id = group->AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 1);
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = (size_t(data[at]) | size_t(data[at + 1]) << 8) % (kMaxPacket + 1);
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    // A copy of the exact length, so that a read past the packet is caught.
    const std::vector<uint8_t> packet(data + at, data + at + take);
    group->WriteSourceData(id, packet.data(), uint32_t(packet.size()));
    at += take;
  }
  std::vector<uint8_t> pcm(1920);
  for (int i = 0; i < 20; ++i) group->Mix(i % 2 == 1, pcm.data(), uint32_t(pcm.size()));
  group->RemoveSource(id);
  return 0;
}
