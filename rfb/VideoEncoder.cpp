/*
 * Compresses one rectangle per call and sends it as a length, a type byte and the engine's
 * packets. writeRect fetches the pixels, converts them to I420 and has the engine code them,
 * gathering the packets in output before it starts the rectangle, so a failure on the way leaves
 * nothing sent. open builds the converter, buffers and engine for one set of size, codec, quality
 * and pixel format; writeRect closes and reopens when one of these changes. The key frame fields
 * carry over from call to call.
 */
#include "rfb/VideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Sonvix/WVideo/ImageConvert.h"
#include "platform/clock.h"
#include "rdr/OutStream.h"
#include "rfb/LogWriter.h"
#include "rfb/SMsgWriter.h"
#include "rfb/VideoFormat.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

LogWriter videoEncoderLog("VideoEncoder");

uint64_t VideoEncoderNowMs() { return platform::MonotonicUs() / 1000; }

// Values of any 32-bit parameter land inside the engine's fields.
int32_t ClampToInt32(double v) {
  // The negated test also catches NaN; converting a double outside the int range would be
  // undefined.
  if (!(v > double(INT32_MIN))) return INT32_MIN;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(v);
}

}  // namespace

IntParameter VideoEncoder::codecID("codecID", "Video codec of the Video encoding (3 = H.264)", videoCodecH264);
IntParameter VideoEncoder::qualityLevel("qualityLevel", "Quality of the Video encoding", 35);
IntParameter VideoEncoder::frameRate("frameRate", "Frame rate the Video encoding is planned for", 16);
BoolParameter VideoEncoder::forceKeyFrame("forceKeyFrame", "Make the next Video frame a key frame", false);
BoolParameter VideoEncoder::enableSVC("enableSVC", "Video encoding with four temporal layers", true);
BoolParameter VideoEncoder::isNetImageUpright("isNetImageUpright",
                                              "Video frames the encoder sends travel top row first", false);

VideoEncoder::VideoEncoder(SMsgWriter* writer_) : writer(writer_), lastRateLogMs(VideoEncoderNowMs()) {}

VideoEncoder::~VideoEncoder() { close(); }

uint32_t VideoEncoder::Bitrate(int w, int h, int quality, int rate) {
  // 20,000 bit/s at 320 x 240, growing as the area to the power log 2 / log 3.
  const double area = double(w) * double(h);
  if (area <= 0) return 0;
  const double base = 20000.0 * std::pow(2.0, std::log10(area / 76800.0) / 0.47712125471966244);
  // Quality 50 gives rate times base, 100 gives 2.4 times that. The defaults at 320 x 240 give 16
  // x (1 - 0.42) x 20,000, about 185,600.
  const double bits = double(rate) * (((double(quality) - 50.0) * 1.4 / 50.0) * base + base);
  // With a positive rate, quality 14 and below makes the factor negative (14: 1 - 1.008), which
  // does not convert to an unsigned number.
  if (!(bits > 0)) return 0;
  if (bits >= 4294967295.0) return 4294967295u;
  return uint32_t(bits);
}

Video_Encoder_Param VideoEncoder::EncoderParam(int w, int h, int codec, int quality, int rate, bool svc) {
  Video_Encoder_Param param{};
  param.nEncoderID = codec;
  param.nEncoderMode = 0;
  param.nVBRQuality = quality;
  // Counted in frames, 15 s at the planned rate: 16 gives 240. The product is taken in double
  // because a large rate would overflow int.
  param.nKeyFrameInterval = ClampToInt32(double(rate) * 15.0);
  param.nSliceMaxSize = 0;
  param.nEncoderProfile = 0;
  param.nSpatialLayers = 1;
  param.svc = EncoderSvcInfo{};
  param.svc.nWidth[0] = w;
  param.svc.nHeight[0] = h;
  param.svc.nFrameRate[0] = rate;
  param.svc.nTemporalLayers[0] = svc ? 4 : 1;
  param.svc.nBitrate[0][0] = Bitrate(w, h, quality, rate);
  return param;
}

// open calls this too when it fails halfway, so it may run with parts still unset. The emptied
// handle makes the next writeRect open again; output is kept, as its size does not depend on the
// picture.
void VideoEncoder::close() {
  if (VIDEO_Coder_IsValid(engine) || engine.desc) VIDEO_Encode_StopCompress(&engine);
  engine = VideoCoderHandle{};
  TImage_Convert_Destroy(&converter);
  i420.reset();
  i420Size = 0;
  staging.reset();
}

// Expects everything released, which holds on the first call and after close. frameRate, enableSVC
// and isNetImageUpright are read only here, so a change to them waits for the next open.
bool VideoEncoder::open(int w, int h, int codec, int quality, const PixelFormat& pf) {
  const BITMAPINFOHEADER rgbFormat = VideoRgbRecord(pf, w, h);
  const BITMAPINFOHEADER i420Format = VideoI420Record(w, h);
  converter = TImage_Convert_Create();
  if (!TImage_Convert_SetFormat(converter, &rgbFormat, &i420Format, isNetImageUpright)) {
    videoEncoderLog.error("TImage_Convert_SetFormat failed.\n");
    close();
    return false;
  }
  i420Size = i420Format.biSizeImage;
  i420.reset(new (std::nothrow) uint8_t[i420Size]);
  // Makes the same test as VideoRgbRecord: when that describes the 32-bit layout in place of the
  // client's, the pixels must be translated, and writeRect takes a non-null staging as the sign to
  // do so.
  if (!VideoConverterTakes(pf)) staging.reset(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4]);
  if (!i420 || (!VideoConverterTakes(pf) && !staging)) {
    close();
    return false;
  }
  const int rate = frameRate;
  const bool svc = enableSVC;
  const Video_Encoder_Param param = EncoderParam(w, h, codec, quality, rate, svc);
  videoEncoderLog.info("param.nFrameRate %d, param.nVBRQuality %d, param.nBitRate %d", rate, quality,
                       int(param.svc.nBitrate[0][0]));
  engine = VIDEO_Encode_StartCompress(&param, &i420Format);
  if (!VIDEO_Coder_IsValid(engine)) {
    videoEncoderLog.error("failed to create video encoder,width = %d,height = %d,bitcount = %d,codec = %d,quality = %d",
                          w, h, pf.bpp, codec, quality);
    close();
    return false;
  }
  openedParam = param;
  openWidth = w;
  openHeight = h;
  openCodec = codec;
  openQuality = quality;
  openPF = pf;
  videoEncoderLog.info("create video encoder,src:%d width = %d,height = %d,bitcount = %d,codec = %d,quality = %d",
                       svc ? 1 : 0, w, h, pf.bpp, codec, quality);
  return true;
}

bool VideoEncoder::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  if (actual) *actual = Rect();
  const PixelFormat& pf = writer->getConnectionParams()->pixelFormat;
  if (!pf.trueColour || (pf.bpp != 16 && pf.bpp != 32)) return false;
  // 4:2:0 halves both sides: the odd last column and row are left out.
  const int w = r.width() & ~1;
  const int h = r.height() & ~1;
  // A side of 1 rounds to 0 and is refused; 641 x 361 is sent as 640 x 360.
  if (w <= 0 || h <= 0) return false;

  // Read once, so the comparison, the engine and the type byte agree even if a parameter changes
  // during the call.
  const int codec = codecID;
  const int quality = qualityLevel;
  const bool opened = VIDEO_Coder_IsValid(engine);
  if (opened && (w != openWidth || h != openHeight || codec != openCodec || quality != openQuality ||
                 !pf.equal(openPF)))
    close();
  if (!VIDEO_Coder_IsValid(engine) && !open(w, h, codec, quality, pf)) return false;

  if (!output) {
    output.reset(new (std::nothrow) uint8_t[outputBufferSize]);
    if (!output) return false;
  }

  const int pixels = w * h;
  int nPixels = 0;
  // One frame needs the whole picture at once, so a smaller buffer is an error and not a reason to
  // work in pieces.
  rdr::U8* image = writer->getScratch(pixels, pixels, &nPixels);
  if (!image || nPixels < pixels) {
    videoEncoderLog.error("failed to getImageBuf.\n");
    return false;
  }
  ig->getImage(image, Rect(r.tl.x, r.tl.y, r.tl.x + w, r.tl.y + h), w);
  const rdr::U8* rgb = image;
  size_t bytesPerPixel = size_t(pf.bpp / 8);
  if (staging) {
    VideoPixelsToRgb32(pf, image, staging.get(), size_t(pixels));
    rgb = staging.get();
    bytesPerPixel = 4;
  }
  if (TImage_Convert_Process(converter, rgb, uint32_t(size_t(pixels) * bytesPerPixel), int(size_t(w) * bytesPerPixel),
                             i420.get(), w) != 0) {
    videoEncoderLog.error("failed to convert the picture to I420.\n");
    return false;
  }

  const uint64_t now = VideoEncoderNowMs();
  // Taken in one step, so that a request set meanwhile is never lost; it stays owed until
  // a key frame goes out.
  if (forceKeyFrame.exchange(false)) keyFrameOwed = true;
  const bool wantKey = !keyFrameSent || keyFrameOwed || now - lastKeyFrameMs >= keyFrameIntervalMs;

  VideoSampleInfo frame{};
  frame.width = uint32_t(w);
  frame.height = uint32_t(h);
  frame.dataType = WVideo::FOURCC_I420;
  frame.data = i420.get();
  frame.length = uint32_t(i420Size);
  frame.keyFrame = wantKey ? 1 : 0;
  VideoEncodedFrame coded{};
  if (!VIDEO_Encode_Compress(&frame, &coded, engine)) {
    videoEncoderLog.error("failed to compress video.\n");
    return false;
  }
  const uint32_t layers = std::min(coded.layerCount, kVideoEncodedLayers);
  if (layers == 0) return false;

  // A frame is sent whole or not at all: a cut one would break every frame after it.
  const size_t capacity = std::min(outputCapacity, outputBufferSize);
  // Byte 0 is left for the type byte, filled in once the packets are in place.
  size_t used = 1;
  for (uint32_t i = 0; i < layers; ++i) {
    const VideoEncodedLayer& layer = coded.layers[i];
    if (layer.length == 0) continue;
    if (!layer.data || layer.length > capacity - used) {
      videoEncoderLog.error("frame of %u packets does not fit %zu bytes: dropped, next frame a key frame", layers,
                            capacity);
      keyFrameOwed = true;
      return false;
    }
    std::memcpy(output.get() + used, layer.data, layer.length);
    used += layer.length;
  }
  // The engine's answer counts, not the request: only a frame that came out as a key frame settles
  // what is owed. H.264 with type 1 gives 3 << 4 | 1 = 0x31.
  const int frameType = coded.layers[0].keyFrame & 15;
  if (frameType != 0) {
    keyFrameSent = true;
    keyFrameOwed = false;
    lastKeyFrameMs = VideoEncoderNowMs();
  }
  output[0] = rdr::U8((codec << 4) | frameType);

  ++frameCount;
  const uint64_t rateNow = VideoEncoderNowMs();
  // The window is at least 15 s, so the divisor is never zero: 240 frames in 15,000 ms log 16.
  if (rateNow - lastRateLogMs >= keyFrameIntervalMs) {
    videoEncoderLog.info("enc framerate[%d]", int(uint64_t(frameCount) * 1000 / (rateNow - lastRateLogMs)));
    frameCount = 0;
    lastRateLogMs = rateNow;
  }

  const Rect sent(r.tl.x, r.tl.y, r.tl.x + w, r.tl.y + h);
  writer->startRect(sent, encodingVideo);
  rdr::OutStream* os = writer->getOutStream();
  // used already counts the type byte, so it is N as the decoder reads it.
  os->writeUInt32(rdr::U32(used));
  os->writeBytes(output.get(), used);
  writer->EndRect();
  if (actual) *actual = sent;
  return true;
}

}  // namespace rfb
