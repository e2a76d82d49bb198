/*
 * Packs the header fields into one 48-bit number and unpacks them again, with small code tables
 * for sample rate and packet duration. Writing masks each field to its width; reading through
 * ParseAudioPacketHeader also checks that payload follows.
 */
#include "Sonvix/waudiofilter/AudioPacketHeader.h"

namespace audio_filter {

// The mapping loses unlisted rates: 32000 is written as 1 and reads back as 16000.
uint8_t AudioRateCode(uint32_t rate) {
  switch (rate) {
    case 8000: return 0;
    case 44100: return 2;
    case 48000: return 3;
    default: return 1;
  }
}

uint32_t AudioRateOfCode(uint8_t code) {
  static constexpr uint32_t kRates[4] = {8000, 16000, 44100, 48000};
  // The mask keeps the index inside the table for whatever code arrives.
  return kRates[code & 3];
}

uint8_t AudioDurationCode(uint32_t ms) {
  switch (ms) {
    case 10: return 0;
    case 20: return 1;
    case 60: return 3;
    default: return 2;
  }
}

uint32_t AudioDurationOfCode(uint8_t code) {
  static constexpr uint32_t kDurations[4] = {10, 20, 40, 60};
  return kDurations[code & 3];
}

void WriteAudioPacketHeader(const AudioPacketHeader& header, uint8_t out[kAudioPacketHeaderBytes]) {
  uint64_t value = uint64_t(header.codecId & 0x0F);
  value |= uint64_t(header.levelMode & 0x03) << 4;
  value |= uint64_t(header.rateCode & 0x03) << 6;
  value |= uint64_t(header.stereo ? 1 : 0) << 8;
  value |= uint64_t(header.level & 0x7F) << 9;
  value |= uint64_t(header.timeStamp & kAudioTimeStampMask) << 16;
  value |= uint64_t(header.durationCode & 0x03) << 43;
  value |= uint64_t(header.extensionBytes & 0x07) << 45;
  // Shifting out byte by byte gives the same layout on any host. Codec 1, level mode 1, rate code
  // 3, mono and level 50 start the packet with D1 64 in hex.
  for (uint32_t i = 0; i < kAudioPacketHeaderBytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

bool ReadAudioPacketHeaderFields(const uint8_t* packet, uint32_t length, AudioPacketHeader* header) {
  if (!packet || !header || length < kAudioPacketHeaderBytes) return false;
  uint64_t value = 0;
  for (uint32_t i = 0; i < kAudioPacketHeaderBytes; ++i) value |= uint64_t(packet[i]) << (8 * i);
  header->codecId = uint8_t(value & 0x0F);
  header->levelMode = uint8_t((value >> 4) & 0x03);
  header->rateCode = uint8_t((value >> 6) & 0x03);
  header->stereo = ((value >> 8) & 1) != 0;
  header->level = uint8_t((value >> 9) & 0x7F);
  header->timeStamp = uint32_t((value >> 16) & kAudioTimeStampMask);
  header->durationCode = uint8_t((value >> 43) & 0x03);
  header->extensionBytes = uint8_t((value >> 45) & 0x07);
  return true;
}

bool ParseAudioPacketHeader(const uint8_t* packet, uint32_t length, AudioPacketHeader* header,
                            uint32_t* payloadOffset) {
  if (!header || length <= kAudioPacketHeaderBytes) return false;
  AudioPacketHeader parsed;
  if (!ReadAudioPacketHeaderFields(packet, length, &parsed)) return false;
  // With 7 extension bytes the payload starts at 13, so at least 14 bytes are needed. The caller's
  // header is written only after this check passes.
  const uint32_t offset = kAudioPacketHeaderBytes + parsed.extensionBytes;
  if (length <= offset) return false;
  *header = parsed;
  if (payloadOffset) *payloadOffset = offset;
  return true;
}

}  // namespace audio_filter
