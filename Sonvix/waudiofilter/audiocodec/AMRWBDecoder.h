#pragma once
// AMR-WB decoding over opencore-amrwb: one frame of the RFC 4867 storage format per call
// (a header byte with the frame type in bits 3-6, then the speech bits) to 320 samples
// of 16 kHz speech. One owner serialises the calls.
#include <cstdint>

#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"

namespace audio_filter {

// Bytes of a storage-format frame of the type in its header byte, header included; 0
// for the reserved types.
uint32_t AmrWbStorageFrameBytes(uint8_t header);

class CAMRWBDecoder : public IAudioDecoder {
 public:
  // Bytes of one decoded frame: 320 samples of 16-bit PCM.
  static constexpr uint32_t kDecodedBytes = 640;

  CAMRWBDecoder() = default;
  ~CAMRWBDecoder() override;
  CAMRWBDecoder(const CAMRWBDecoder&) = delete;
  CAMRWBDecoder& operator=(const CAMRWBDecoder&) = delete;

  bool Init(const AudioCodecParam& param) override;
  // badFrame is the library's bad-frame indication (0: good). The library is given no
  // length, so an input shorter than its header's frame type implies fails.
  bool Decode(AudioCodecFrame* frame, int badFrame) override;
  void Uninit() override;

 private:
  void* m_state = nullptr;
};

}  // namespace audio_filter
