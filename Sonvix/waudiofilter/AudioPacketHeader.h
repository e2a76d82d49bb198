#pragma once
// The 6-byte header in front of every encoded audio packet: a 48-bit value stored
// little-endian. Bits 0-3 codec id, 4-5 level mode (1: level present), 6-7 sample-rate
// code, 8 stereo, 9-15 level 0..100, 16-42 capture time stamp (27 bits, ms), 43-44
// duration code, 45-47 extension bytes between the header and the first frame.
// Plain functions: no state.
#include <cstdint>

namespace audio_filter {

inline constexpr uint32_t kAudioPacketHeaderBytes = 6;
inline constexpr uint32_t kAudioTimeStampMask = 0x7FFFFFF;

struct AudioPacketHeader {
  uint8_t codecId = 0;
  uint8_t levelMode = 0;
  uint8_t rateCode = 0;
  bool stereo = false;
  uint8_t level = 0;
  uint32_t timeStamp = 0;
  uint8_t durationCode = 0;
  uint8_t extensionBytes = 0;
};

// 0 for 8000 Hz, 2 for 44100, 3 for 48000, 1 for 16000 and any other rate.
uint8_t AudioRateCode(uint32_t rate);
uint32_t AudioRateOfCode(uint8_t code);
// 0 for 10 ms, 1 for 20, 3 for 60, 2 for 40 and any other duration.
uint8_t AudioDurationCode(uint32_t ms);
uint32_t AudioDurationOfCode(uint8_t code);

// Every field masked to its width.
void WriteAudioPacketHeader(const AudioPacketHeader& header, uint8_t out[kAudioPacketHeaderBytes]);

// The header fields of the first 6 bytes, without looking at the rest; false when
// fewer than 6 bytes are given.
bool ReadAudioPacketHeaderFields(const uint8_t* packet, uint32_t length, AudioPacketHeader* header);

// Reads a received packet's header. False unless the packet holds the header, its
// extension bytes and at least one payload byte; *payloadOffset is where the frames start.
bool ParseAudioPacketHeader(const uint8_t* packet, uint32_t length, AudioPacketHeader* header,
                            uint32_t* payloadOffset);

}  // namespace audio_filter
