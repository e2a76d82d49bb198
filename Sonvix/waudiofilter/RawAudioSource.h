#pragma once
// A source of 16-bit PCM frames in an input format set by its creator, converted to the
// group's format. The group's lock is held around every call.
#include "Sonvix/waudiofilter/AudioSource.h"

namespace audio_filter {

class RawAudioSource : public AudioSource {
 public:
  RawAudioSource(uint32_t sourceId, bool offline);
  ~RawAudioSource() override;

  // 16-bit PCM with 1 or 2 channels and a rate above 0: any other input would make the
  // frame duration divide by zero.
  static bool AcceptsInputFormat(const WAVEFORMATEX& format);

  uint32_t Read(uint8_t* out, uint32_t len) override;
  bool Write(const uint8_t* data, uint32_t len) override;
  bool Init(AudioBufferPool* pool, const WAVEFORMATEX& outputFormat) override;
  void SetInputFormat(const WAVEFORMATEX& format) override { m_inFormat = format; }
  void Stop() override;

 protected:
  bool Fill(uint8_t* dest, uint32_t* room) override { return ReadFrame(dest, room); }

 private:
  bool ReadFrame(uint8_t* dest, uint32_t* room);

  uint32_t m_frameMs = 0;
  WAVEFORMATEX m_inFormat{};
};

}  // namespace audio_filter
