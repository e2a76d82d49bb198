#pragma once
// One open encoder over the VideoCoder API: opens it with the stream's parameters and
// the key-frame spacing of the configuration, encodes raw pictures, and remembers what
// the codec layer chose. Not locked: its owner (the encoder thread) serialises every
// call under its encode lock.
#include <cstdint>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/VideoDefs.h"

namespace WVideo {

// The largest frame rate of the parameters' spatial layers; 15 when there is none.
int LargestLayerFrameRate(const Video_Encoder_Param& param);

class CVideoEncProcessor {
 public:
  // mediaFlag 1 reads the media key-frame setting, anything else the video one.
  explicit CVideoEncProcessor(uint8_t mediaFlag);
  ~CVideoEncProcessor();
  CVideoEncProcessor(const CVideoEncProcessor&) = delete;
  CVideoEncProcessor& operator=(const CVideoEncProcessor&) = delete;

  bool Init() { return true; }
  void Uninit() { Close(); }
  bool Open(const BITMAPINFOHEADER& format, const Video_Encoder_Param& param);
  void Close();
  // False when no encoder is open. Stamps out's capture time first.
  bool Encode(const VideoSampleInfo& sample, VideoEncodedFrame* out);
  // Handed to an asynchronous encoder at the next Open.
  void SetFrameCallback(VideoCodecPluginCallback* callback) { m_callback = callback; }

  bool IsOpen() const { return VIDEO_Coder_IsValid(m_coder); }
  bool IsHardware() const { return m_hardware != 0; }
  // The parameters in force, nEncoderID being the open codec's id.
  const Video_Encoder_Param& GetParam() const { return m_param; }
  uint8_t GetCodecId() const { return m_codecId; }

 private:
  VideoCoderHandle m_coder{};
  BITMAPINFOHEADER m_format{};
  Video_Encoder_Param m_param{};
  uint8_t m_codecId = 0;
  uint8_t m_hardware = 0;
  const uint8_t m_mediaFlag;
  VideoCodecPluginCallback* m_callback = nullptr;
};

}  // namespace WVideo
