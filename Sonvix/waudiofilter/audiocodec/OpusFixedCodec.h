#pragma once
// Opus over libopus at a constant bit rate: every frame of one duration encodes to
// bitrate x duration / 8 bytes, which the send side's packet layout relies on. One owner
// serialises the calls.
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"

struct OpusEncoder;
struct OpusDecoder;

namespace audio_filter {

class COpusFixedEncoder : public IAudioEncoder {
 public:
  // Bit rates up to this one use the VOIP application, above it AUDIO.
  static constexpr int kVoipMaxBitrate = 24000;

  COpusFixedEncoder() = default;
  ~COpusFixedEncoder() override;
  COpusFixedEncoder(const COpusFixedEncoder&) = delete;
  COpusFixedEncoder& operator=(const COpusFixedEncoder&) = delete;

  bool Init(const AudioCodecParam& param) override;
  // False when the library reports an error; the output length is then 0.
  bool Encode(AudioCodecFrame* frame) override;
  void Uninit() override;

  // The application the encoder was created with (2048 VOIP, 2049 AUDIO), 0 before Init.
  int Application() const { return m_application; }

 private:
  bool Configure();

  OpusEncoder* m_encoder = nullptr;
  int m_channels = 1;
  int m_application = 0;
  int m_vbrConstraint = 1;
  int m_vbr = 0;
  int m_complexity = 10;
  int m_inbandFec = 0;
  int m_forceChannels = -1000;  // automatic
  int m_dtx = 0;
  int m_packetLossPercent = 0;
  int m_bitrate = 32000;
  int m_maxBandwidth = 1105;   // full band
  int m_frameDuration = 5000;  // taken from each encode call
};

class COpusFixedDecoder : public IAudioDecoder {
 public:
  COpusFixedDecoder() = default;
  ~COpusFixedDecoder() override;
  COpusFixedDecoder(const COpusFixedDecoder&) = delete;
  COpusFixedDecoder& operator=(const COpusFixedDecoder&) = delete;

  bool Init(const AudioCodecParam& param) override;
  // The bad-frame flag is not used; a result that would not fit fails with no length.
  bool Decode(AudioCodecFrame* frame, int badFrame) override;
  void Uninit() override;

 private:
  OpusDecoder* m_decoder = nullptr;
  int m_channels = 1;
};

}  // namespace audio_filter
