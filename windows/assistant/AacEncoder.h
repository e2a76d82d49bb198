#pragma once
// AacEncoder: turns 48000 Hz stereo 16-bit PCM into AAC LC frames at 128 kbit/s over
// libavcodec's "aac" encoder. Each frame is handed out as an ADTS frame (a 7-byte header
// of our own, then the raw AAC data), which the RTMP pushers strip again. It owns the
// converter from the push's source format and the buffer the converter writes into.
//
// Init and Release run on the link thread before and after audio flows; the encode
// operations run on the audio reader's thread only. No lock: one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/wtypes.h"
#include "windows/assistant/AudioResample.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Receives the ADTS frames of one encode call, oldest first, on the encoding thread.
class IAacFrameSink {
 public:
  virtual void OnAacFrame(const uint8_t* frame, uint32_t length) = 0;

 protected:
  ~IAacFrameSink() = default;
};

class AacEncoder {
 public:
  static constexpr uint32_t kResampleCapacity = 4096;
  static constexpr uint32_t kBitRate = 128000;
  static constexpr uint32_t kAdtsHeaderBytes = 7;

  AacEncoder();
  ~AacEncoder();
  AacEncoder(const AacEncoder&) = delete;
  AacEncoder& operator=(const AacEncoder&) = delete;

  // Opens the converter from `format` and the encoder; *outFrameSize := bytes of PCM
  // per AAC frame (4096). E_FAIL when already inited or the encoder does not open.
  HRESULT Init(const WAVEFORMATEX& format, uint32_t* outFrameSize);
  // Buffers converted PCM (at most one frame's bytes per call) and hands every complete
  // frame that the buffer then holds to the sink.
  HRESULT EncodeAacData(const uint8_t* pcm, uint32_t length, IAacFrameSink* sink);
  // Converts a chunk in the source format, of any length, in slices that fit the
  // resample buffer, and encodes each slice. E_FAIL when a slice does not convert.
  HRESULT EncodeSourcePcm(const uint8_t* pcm, uint32_t length, IAacFrameSink* sink);
  // E_FAIL when not inited.
  HRESULT Release();

  uint8_t* ResampleBuffer() { return m_resample.data(); }
  uint32_t ResampleCapacity() const { return kResampleCapacity; }
  uint32_t OutPcmSize() const { return m_out_pcm_size; }
  streammanager::AudioResample* Resampler() { return m_resampler.get(); }

 private:
  HRESULT EncodeOneFrame(const uint8_t* pcm, IAacFrameSink* sink);
  HRESULT DrainPackets(IAacFrameSink* sink);

  bool m_inited = false;
  uint32_t m_buffered = 0;
  uint32_t m_out_pcm_size = 0;
  uint32_t m_inputSamples = 0;
  std::vector<uint8_t> m_pcm;
  std::vector<uint8_t> m_resample;
  std::vector<uint8_t> m_adts;
  std::unique_ptr<streammanager::AudioResample> m_resampler;
  AVCodecContext* m_codec = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  int64_t m_pts = 0;
};

// Writes the 7-byte ADTS header (MPEG-4, no CRC, LC, 48000 Hz, 2 channels) of a frame of
// rawLength bytes of AAC data.
void WriteAdtsHeader(uint8_t* header, uint32_t rawLength);
