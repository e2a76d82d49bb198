#pragma once
// Helpers of the receive-side tests: the filter log captured as lines, the tick clock
// frozen and moved by hand, and packets built with the send side's header writer.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "base/WClock.h"
#include "platform/clock.h"

namespace receivetest {

class LogCapture {
 public:
  LogCapture() {
    Lines().clear();
    audio_filter::SetFilterLogCallback(&Capture);
  }
  ~LogCapture() { audio_filter::SetFilterLogCallback(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines containing the text.
  std::vector<std::string> With(const std::string& text) const {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<std::string> found;
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  size_t Count(const std::string& text) const { return With(text).size(); }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static void Capture(const char* /*file*/, int /*line*/, const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().push_back(text);
  }
};

// The tick clock stands still except when Advance moves it.
class FrozenClock {
 public:
  FrozenClock() { platform::FreezeClockForTest(); }
  ~FrozenClock() { platform::ResetClockForTest(); }
  FrozenClock(const FrozenClock&) = delete;
  FrozenClock& operator=(const FrozenClock&) = delete;
  static void Advance(uint32_t ms) { platform::AdvanceClockForTest(int64_t(ms) * 1000); }
};

inline std::vector<uint8_t> Packet(const audio_filter::AudioPacketHeader& header, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> packet(audio_filter::kAudioPacketHeaderBytes + header.extensionBytes, 0);
  audio_filter::WriteAudioPacketHeader(header, packet.data());
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// Opus at 48 kHz mono: one frame of `ms` (10 or 20) of a quiet tone per block, blocks
// enough for durationMs (one block for 10 ms), header level `level` (mode 1) or none.
inline std::vector<uint8_t> OpusPacket(uint32_t durationMs, uint32_t timeStamp, int level = -1,
                                       uint32_t frameMs = 20) {
  static audio_filter::IAudioEncoder* encoder = AudioEnc_Create(audio_filter::AUDIO_CODEC_OPUS, 32000, 48000, 16, 1);
  const uint32_t blocks = durationMs <= 20 ? 1 : durationMs / 20;
  std::vector<uint8_t> payload;
  std::vector<int16_t> pcm(48 * frameMs);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t((i % 48) < 24 ? 3000 : -3000);
  for (uint32_t b = 0; b < blocks; ++b) {
    std::vector<uint8_t> out(1500);
    audio_filter::AudioCodecFrame frame;
    frame.input = reinterpret_cast<const uint8_t*>(pcm.data());
    frame.inputLen = uint32_t(pcm.size() * 2);
    frame.output = out.data();
    frame.outputCapacity = uint32_t(out.size());
    if (!AudioEnc_Encode(encoder, &frame)) return {};
    payload.insert(payload.end(), out.begin(), out.begin() + frame.outputLen);
  }
  audio_filter::AudioPacketHeader header;
  header.codecId = audio_filter::AUDIO_CODEC_OPUS;
  header.rateCode = audio_filter::AudioRateCode(48000);
  header.timeStamp = timeStamp;
  header.durationCode = audio_filter::AudioDurationCode(durationMs);
  if (level >= 0) {
    header.levelMode = 1;
    header.level = uint8_t(level);
  }
  return Packet(header, payload);
}

}  // namespace receivetest
