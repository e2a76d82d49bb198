#pragma once
// The G.722.1 wrappers over the codec's function interface (G7221.h). This build has no
// G.722.1 codec: its create functions answer null, so Init fails and the factories
// return null.
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"

namespace audio_filter {

class CG7221FixedEncoder : public IAudioEncoder {
 public:
  CG7221FixedEncoder() = default;
  ~CG7221FixedEncoder() override;
  CG7221FixedEncoder(const CG7221FixedEncoder&) = delete;
  CG7221FixedEncoder& operator=(const CG7221FixedEncoder&) = delete;

  bool Init(const AudioCodecParam& param) override;
  bool Encode(AudioCodecFrame* frame) override;
  void Uninit() override;

 private:
  void* m_state = nullptr;
  int m_bitrate = 0;
};

class CG7221FixedDecoder : public IAudioDecoder {
 public:
  CG7221FixedDecoder() = default;
  ~CG7221FixedDecoder() override;
  CG7221FixedDecoder(const CG7221FixedDecoder&) = delete;
  CG7221FixedDecoder& operator=(const CG7221FixedDecoder&) = delete;

  bool Init(const AudioCodecParam& param) override;
  // The codec always writes 640 bytes: a smaller output capacity fails.
  bool Decode(AudioCodecFrame* frame, int badFrame) override;
  void Uninit() override;

 private:
  void* m_state = nullptr;
};

}  // namespace audio_filter
