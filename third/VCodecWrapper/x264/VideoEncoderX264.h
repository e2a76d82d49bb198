#pragma once
// The software H.264 encoder for streams without scalability, over libx264, with its own
// quality controller for the fixed-quantiser mode. One object is driven by one thread at
// a time (the stream's encoder thread); x264's own threads follow i_threads.
#include <cstdint>
#include <memory>

#include "third/VCodecWrapper/VCodecWrapper.h"

typedef struct x264_t x264_t;
typedef struct x264_param_t x264_param_t;

// What the open x264 encoder reports of its settings.
struct X264Settings {
  int threads;
  int keyintMin;
  int keyintMax;
  int rcMethod;  // 0 CQP, 1 CRF, 2 ABR
  int qpConstant;
  int qpMin;
  int bitrate;  // kbit/s
};

// Watches the produced bitrate one window (frame-rate frames) at a time and picks the
// quality of the next fixed-quantiser reopen from a table of normalised bitrates (the
// bitrate scaled to 320 x 240 at 15 frames per second).
class QualityAdapter {
 public:
  QualityAdapter(int width, int height, int64_t targetBitrate, int frameRate);

  // The quality for a normalised bitrate, interpolated in the table.
  static int Interpolate(int64_t normalisedTarget);
  // Feeds one frame's byte count; true when the quality changed at a window end.
  bool Update(uint32_t bytes);

  int Quality() const { return m_quality; }
  int64_t NormalisedTarget() const { return m_normalisedTarget; }
  // Set once a frame pushed the window above 2 x target: the rest of it is dropped.
  bool OverTwice() const { return m_overTwice; }

 private:
  void Retarget(int64_t normalised);

  int64_t m_targetBitrate;
  int m_frameRate;
  uint32_t m_windowFrames = 0;
  int64_t m_windowBytes = 0;
  bool m_overOneHalf = false;
  bool m_overTwice = false;
  int m_underWindows = 0;
  int64_t m_largestUnderBits = 0;
  int m_overWindows = 0;
  int m_overFrames = 0;
  int64_t m_normalisedTarget = 0;
  int m_quality = 80;
};

// x264's thread count for a picture width: one up to 320 pixels, else the processors
// online, at most 4 (0, x264's choice, when the system does not say).
int X264ThreadCount(int width);

class CVideoEncoderX264 {
 public:
  CVideoEncoderX264() = default;
  virtual ~CVideoEncoderX264();
  CVideoEncoderX264(const CVideoEncoderX264&) = delete;
  CVideoEncoderX264& operator=(const CVideoEncoderX264&) = delete;

  virtual bool Reconfigure(const Video_Encoder_Param* param);
  virtual bool Encode(const VideoSampleInfo* frame, VideoEncodedFrame* out);
  virtual void Close();
  virtual bool Open(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param);

  // The settings as the open encoder reports them; false while none is open.
  bool GetSettings(X264Settings* out);
  const QualityAdapter* Adapter() const { return m_adapter.get(); }

 private:
  bool BuildParameters(x264_param_t* out) const;
  bool OpenX264();

  BITMAPINFOHEADER m_format{};
  Video_Encoder_Param m_param{};
  int m_csp = 0;
  x264_t* m_encoder = nullptr;
  std::unique_ptr<QualityAdapter> m_adapter;
  int64_t m_pts = 0;
};
