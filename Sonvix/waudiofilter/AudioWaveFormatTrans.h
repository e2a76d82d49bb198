#pragma once
// Converter between two 16-bit PCM formats: channel reduction before resampling, channel
// duplication after it, one resampler per channel for stereo to stereo. It can also
// accumulate its output for callers that consume it in other block sizes. Plain object:
// its one owner serialises the calls. Scratch and output buffers grow, then are reused.
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/waudiofilter/AudioReChannel.h"
#include "Sonvix/waudiofilter/AudioResample.h"
#include "Sonvix/waudiofilter/PcmFormat.h"

namespace audio_filter {

class AudioWaveFormatTrans {
 public:
  AudioWaveFormatTrans() = default;
  virtual ~AudioWaveFormatTrans();
  AudioWaveFormatTrans(const AudioWaveFormatTrans&) = delete;
  AudioWaveFormatTrans& operator=(const AudioWaveFormatTrans&) = delete;

  // Resets, then sets up the conversion; false leaves the converter not ready.
  bool Init(const WAVEFORMATEX& source, const WAVEFORMATEX& target);
  // Frees everything and returns to not ready.
  void Reset();
  bool IsReady() const { return m_ready; }

  uint32_t GetOutputLen(uint32_t inputBytes) const;
  uint32_t GetInputLen(uint32_t outputBytes) const;
  // *dstBytes: the destination capacity on entry, the bytes written on return. Fails
  // without writing when the capacity is below GetOutputLen(srcBytes).
  bool Trans(const uint8_t* src, uint32_t srcBytes, uint8_t* dst, uint32_t* dstBytes);

  // Converts src onto the end of the accumulated output.
  bool TransAppend(const uint8_t* src, uint32_t srcBytes);
  // Makes room for extra more bytes after the accumulated output, keeping it.
  bool ReserveOut(uint32_t extra);
  uint8_t* GetOutBuffer() { return m_out.get(); }
  uint32_t GetOutLen() const { return m_outLen; }
  // Drops the first bytes of the accumulated output, keeping the rest in order.
  void ConsumeOut(uint32_t bytes);
  void ClearOut() { m_outLen = 0; }

 private:
  static uint8_t* Grow(std::vector<uint8_t>& scratch, uint32_t bytes);

  bool m_ready = false;
  WAVEFORMATEX m_source{};
  WAVEFORMATEX m_target{};
  std::vector<uint8_t> m_in1, m_in2, m_out1, m_out2;
  std::unique_ptr<uint8_t[]> m_out;
  uint32_t m_outCapacity = 0;
  uint32_t m_outLen = 0;
  std::unique_ptr<libresample::CAudioResample> m_resample1;
  std::unique_ptr<libresample::CAudioResample> m_resample2;
  std::unique_ptr<AudioReChannel> m_reChannel;
};

}  // namespace audio_filter
