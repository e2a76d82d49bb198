#pragma once
// Video (8): reads N (u32), the type byte (codec << 4 | frame type) and the N - 1 bytes
// of one compressed frame, decodes it with the video engine and hands the picture in
// the client's format to the handler's imageRect. The body is read in place and must be
// whole in the input: a shorter one is BadDataException, never read past its end. N + 4
// bytes are consumed whatever becomes of the frame. After it opens (and after every
// reopen for a new codec, size or pixel format) the decoder waits for a key frame.
// Runs on the reader's thread.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "rdr/types.h"
#include "rfb/Configuration.h"
#include "rfb/Decoder.h"
#include "rfb/PixelFormat.h"

namespace rfb {

class VideoDecoder : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new VideoDecoder(reader); }
  ~VideoDecoder() override;
  void readRect(const Rect& r, CMsgHandler* handler) override;

  bool isOpen() const { return VIDEO_Coder_IsValid(engine); }
  int pictures() const { return pictureCount; }

  // The largest N accepted: the encoder's output buffer, type byte and payload.
  static constexpr rdr::U32 maxBodyLength = 4194304;

  // The decoder's own parameter of this name: whether frames arrive top row first.
  static BoolParameter isNetImageUpright;

 private:
  explicit VideoDecoder(CMsgReader* reader_);
  void close();
  bool open(int codec, int w, int h, const PixelFormat& pf);

  CMsgReader* reader;
  VideoCoderHandle engine{};
  int openCodec = 0, openWidth = 0, openHeight = 0;
  PixelFormat openPF;
  void* converter = nullptr;
  std::unique_ptr<uint8_t[]> rgb;
  // The picture in the converter's 32-bit layout, for client formats it does not take.
  std::unique_ptr<uint8_t[]> staging;
  int pictureCount = 0;
  int frameCount = 0;
  uint64_t lastRateLogMs;
};

}  // namespace rfb
