#pragma once
// Video (8): each rectangle is one frame compressed by the video engine (H.264 by
// default) and sent as N (u32, payload + 1), a type byte (codec << 4 | frame type) and
// the frame's packets. Sizes are made even for 4:2:0. The engine encoder, the converter
// and the I420 buffer live until the size, codec, quality or the client's pixel format
// changes. Key frames come at the start, every 15 s on the monotonic clock, on
// "forceKeyFrame", and after a frame had to be dropped. Runs on the writer's thread.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "rfb/Configuration.h"
#include "rfb/Encoder.h"
#include "rfb/PixelFormat.h"

namespace rfb {

class VideoEncoder : public Encoder {
 public:
  static Encoder* create(SMsgWriter* writer) { return new VideoEncoder(writer); }
  ~VideoEncoder() override;
  // False, with nothing written, when the client's format is not 16 or 32 bpp true
  // colour, the engine fails or gives nothing, or the frame does not fit the output
  // buffer (then the next frame is a key frame).
  bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) override;

  // The engine record for a w x h stream; the bit rate in svc.nBitrate[0][0].
  static Video_Encoder_Param EncoderParam(int w, int h, int codec, int quality, int frameRate, bool svc);
  // Bits per second for a w x h picture at that quality and frame rate.
  static uint32_t Bitrate(int w, int h, int quality, int frameRate);

  // The record the engine encoder was last opened with; meaningful once one opened.
  const Video_Encoder_Param& openParam() const { return openedParam; }
  // Room for one frame's type byte and packets; tests shrink it.
  void setOutputCapacity(size_t bytes) { outputCapacity = bytes; }

  static IntParameter codecID;
  static IntParameter qualityLevel;
  static IntParameter frameRate;
  static BoolParameter forceKeyFrame;
  static BoolParameter enableSVC;
  static BoolParameter isNetImageUpright;

  static constexpr size_t outputBufferSize = 4194304;
  static constexpr uint64_t keyFrameIntervalMs = 15000;

 private:
  explicit VideoEncoder(SMsgWriter* writer_);
  void close();
  bool open(int w, int h, int codec, int quality, const PixelFormat& pf);

  SMsgWriter* writer;
  std::unique_ptr<uint8_t[]> output;
  size_t outputCapacity = outputBufferSize;
  VideoCoderHandle engine{};
  Video_Encoder_Param openedParam{};
  int openCodec = 0, openWidth = 0, openHeight = 0, openQuality = 0;
  PixelFormat openPF;
  void* converter = nullptr;
  std::unique_ptr<uint8_t[]> i420;
  // The picture in the converter's 32-bit layout, for client formats it does not take.
  std::unique_ptr<uint8_t[]> staging;
  size_t i420Size = 0;
  bool keyFrameSent = false;
  uint64_t lastKeyFrameMs = 0;
  // Set when a frame was dropped (the decoder needs a fresh start) or a key frame was
  // requested and not yet sent.
  bool keyFrameOwed = false;
  int frameCount = 0;
  uint64_t lastRateLogMs;
};

}  // namespace rfb
