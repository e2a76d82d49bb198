#include "rfb/VideoDecoder.h"

#include <new>

#include "Sonvix/WVideo/ImageConvert.h"
#include "platform/clock.h"
#include "rfb/CMsgHandler.h"
#include "rfb/CMsgReader.h"
#include "rfb/LogWriter.h"
#include "rfb/VideoFormat.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

LogWriter videoDecoderLog("VideoDecoder");

uint64_t VideoDecoderNowMs() { return platform::MonotonicUs() / 1000; }

// Waits (on a stream that gathers arrivals) for length bytes; a stream that has no more
// holds a body cut short.
void RequireBuffered(rdr::InStream* is, size_t length) {
  is->awaitBytes(length);
  if (size_t(is->end - is->ptr) < length) throw rdr::BadDataException("Video: rectangle body cut short");
}

}  // namespace

BoolParameter VideoDecoder::isNetImageUpright("isNetImageUpright",
                                              "Video frames the decoder receives travel top row first", false);

VideoDecoder::VideoDecoder(CMsgReader* reader_) : reader(reader_), lastRateLogMs(VideoDecoderNowMs()) {}

VideoDecoder::~VideoDecoder() { close(); }

void VideoDecoder::close() {
  if (engine.desc) VIDEO_Decode_StopDecompress(&engine);
  engine = VideoCoderHandle{};
  TImage_Convert_Destroy(&converter);
  rgb.reset();
  staging.reset();
}

bool VideoDecoder::open(int codec, int w, int h, const PixelFormat& pf) {
  const BITMAPINFOHEADER i420Format = VideoI420Record(w, h);
  const BITMAPINFOHEADER rgbFormat = VideoRgbRecord(pf, w, h);
  converter = TImage_Convert_Create();
  if (!TImage_Convert_SetFormat(converter, &i420Format, &rgbFormat, isNetImageUpright)) {
    videoDecoderLog.error("TImage_Convert_SetFormat failed");
    close();
    return false;
  }
  // w and h lie inside the frame buffer: the reader checked the rectangle.
  const size_t pixels = size_t(w) * size_t(h);
  rgb.reset(new (std::nothrow) uint8_t[pixels * size_t(pf.bpp / 8)]);
  if (!VideoConverterTakes(pf)) staging.reset(new (std::nothrow) uint8_t[pixels * 4]);
  if (!rgb || (!VideoConverterTakes(pf) && !staging)) {
    close();
    return false;
  }
  engine = VIDEO_Decode_StartDecompress(uint32_t(codec), &i420Format);
  if (!VIDEO_Coder_IsValid(engine)) {
    videoDecoderLog.error("VIDEO_Decode_StartDecompress failed");
    close();
    return false;
  }
  openCodec = codec;
  openWidth = w;
  openHeight = h;
  openPF = pf;
  videoDecoderLog.info("VIDEO_Decode_StartDecompress success,code = %d,width = %d,height = %d,bpp = %d", codec, w, h,
                       pf.bpp);
  return true;
}

void VideoDecoder::readRect(const Rect& r, CMsgHandler* handler) {
  rdr::InStream* is = reader->getInStream();
  RequireBuffered(is, 4);
  const rdr::U32 n = is->readUInt32();
  if (n == 0) return;
  // No frame is larger than the encoder's output buffer; a peer's larger length is not
  // waited for and held.
  if (n > maxBodyLength) throw rdr::BadDataException("Video: frame length too large");
  RequireBuffered(is, n);
  // From here on the whole body is buffered: it is read in place and skipped at the end.
  const rdr::U8* body = is->ptr;
  struct SkipBody {
    rdr::InStream* is;
    size_t n;
    ~SkipBody() { is->ptr += n; }
  } skipBody{is, n};

  const PixelFormat& pf = handler->cp.pixelFormat;
  if (!pf.trueColour || (pf.bpp != 16 && pf.bpp != 32)) return;
  if (n < 2) return;
  const int codec = body[0] >> 4;
  const int frameType = body[0] & 15;
  const int w = r.width(), h = r.height();
  // The scratch buffer counts pixels in an int.
  if (w <= 0 || h <= 0 || int64_t(w) * h > INT32_MAX / 4) return;

  if (isOpen() && (codec != openCodec || w != openWidth || h != openHeight || !pf.equal(openPF))) close();
  if (!isOpen()) {
    // Decoding starts at a key frame.
    if (frameType == 0) return;
    if (!open(codec, w, h, pf)) return;
  }

  const size_t pixels = size_t(w) * size_t(h);
  const size_t i420Size = pixels * 12 / 8;
  int nPixels = 0;
  rdr::U8* i420 = reader->getScratch(int(pixels), int(pixels), &nPixels);
  if (!i420 || size_t(nPixels) * size_t(pf.bpp / 8) < i420Size) {
    videoDecoderLog.error("getImageBuf failed.");
    return;
  }
  VideoDecodeBuffer frame{};
  frame.input = body + 1;
  frame.inputLength = n - 1;
  frame.output = i420;
  frame.callerFlag = rdr::U8(frameType);
  if (!VIDEO_Decode_Decompress(&frame, engine) || frame.outputSize == 0) {
    videoDecoderLog.error("VIDEO_Decode_Decompress failed");
    return;
  }
  ++frameCount;
  const uint64_t now = VideoDecoderNowMs();
  if (now - lastRateLogMs >= 15000) {
    videoDecoderLog.info("dec framerate[%d]", int(uint64_t(frameCount) * 1000 / (now - lastRateLogMs)));
    frameCount = 0;
    lastRateLogMs = now;
  }
  if (TImage_Convert_Process(converter, i420, uint32_t(i420Size), w, staging ? staging.get() : rgb.get(),
                             w * (staging ? 4 : pf.bpp / 8)) != 0) {
    videoDecoderLog.error("failed to convert the picture from I420");
    return;
  }
  if (staging) VideoPixelsFromRgb32(pf, staging.get(), rgb.get(), pixels);
  ++pictureCount;
  const ImageRectInfo info{rdr::U32(encodingVideo), n};
  handler->imageRect(r, rgb.get(), info);
}

}  // namespace rfb
