// vpipe --processor ...: see ProcessorMode.cpp.
// vpipe --in FOURCC WxH in.raw [--rotate 0|90|180|270] [--mirror] [--vflip] [--enc WxH]
//       --codec 3 --bps N [--fps F] out.h264
// Feeds the raw frames of in.raw at F frames per second (15 by default) through the raw
// pre-processing node and the encoder thread, and writes every encoded picture to
// out.h264. FOURCC as vconv takes it ("0:32" for uncompressed RGB).
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"
#include "Sonvix/WVideo/VideoEncoderThread.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "tools/vconv/RawPicture.h"
#include "tools/vpipe/FileBytes.h"
#include "tools/vpipe/ProcessorMode.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: vpipe --in FOURCC WxH in.raw [--rotate 0|90|180|270] [--mirror] [--vflip] [--enc WxH] "
               "--codec 3 --bps N [--fps F] out.h264\n");
}

// Printf-style sink handed to WVideo_Initialize. The newline is added here, so a message that
// already ends in one leaves a blank line after it.
void LogLine(const char* source, int line, const char* format, ...) {
  std::fprintf(stderr, "%s:%d ", source, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

// Appends every layer of every encoded picture to the output file.
class FileSink final : public IVideoEncDataSink {
 public:
  // The file is borrowed: main opens it and closes it, and must do so only after encoder.Stop(),
  // because OnVideoEncFrame writes through this pointer.
  explicit FileSink(std::FILE* file) : m_file(file) {}
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    // Bounded twice, by the picture's own layer count and by the size of the layers array, so a
    // larger count cannot read past the array.
    for (uint32_t i = 0; i < frame->layerCount && i < kVideoEncodedLayers; ++i) {
      // A short write does not stop the run. It sets a flag that stays set, the remaining layers
      // and pictures are still tried, and main turns the flag into exit status 1.
      if (std::fwrite(frame->layers[i].data, 1, frame->layers[i].length, m_file) != frame->layers[i].length) {
        m_failed.store(true);
      }
    }
    // Counts once per call, however many layers the picture had and whether or not they were all
    // written.
    m_pictures.fetch_add(1);
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}
  uint32_t Pictures() const { return m_pictures.load(); }
  bool Failed() const { return m_failed.load(); }

 private:
  std::FILE* m_file;
  // Atomic because the callback can run on the encoder's thread while another thread reads the
  // totals.
  std::atomic<uint32_t> m_pictures{0};
  std::atomic<bool> m_failed{false};
};

}  // namespace

int main(int argc, char** argv) {
  // Tested before the option loop, which would reject "--processor" as an unknown option; the mode
  // does its own parsing of the whole command line.
  if (argc > 1 && std::strcmp(argv[1], "--processor") == 0) return vpipe::RunProcessor(argc, argv);
  std::string fourcc, size, inPath, outPath, encSize;
  int rotation = 0, codec = 0, fps = 15;
  long long bps = 0;
  bool mirror = false, vflip = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Needs three values after the option. With fewer, the test fails and the argument falls
    // through to the last branch, which prints the usage, as it does for every option lacking its
    // value.
    if (arg == "--in" && i + 3 < argc) {
      fourcc = argv[++i];
      size = argv[++i];
      inPath = argv[++i];
    } else if (arg == "--rotate" && i + 1 < argc) {
      rotation = std::atoi(argv[++i]);
    } else if (arg == "--mirror") {
      mirror = true;
    } else if (arg == "--vflip") {
      vflip = true;
    } else if (arg == "--enc" && i + 1 < argc) {
      encSize = argv[++i];
    } else if (arg == "--codec" && i + 1 < argc) {
      codec = std::atoi(argv[++i]);
    } else if (arg == "--bps" && i + 1 < argc) {
      bps = std::atoll(argv[++i]);
    } else if (arg == "--fps" && i + 1 < argc) {
      fps = std::atoi(argv[++i]);
    } else if (outPath.empty() && arg.rfind("--", 0) != 0) {
      // The one argument without leading dashes is the output path; a second one finds outPath
      // filled and ends in the usage text.
      outPath = arg;
    } else {
      Usage();
      return 2;
    }
  }
  BITMAPINFOHEADER capture{};
  int width = 0, height = 0;
  // Text that atoi or atoll cannot read becomes 0, and the ranges here then refuse it for codec,
  // bps and fps. The upper bound on bps is the largest value that survives the cast to uint32_t
  // when the encoder parameters are filled in.
  if (inPath.empty() || outPath.empty() || codec != 3 || bps <= 0 || bps > 0xFFFFFFFFll || fps < 1 || fps > 60 ||
      !vconv::ParseFormat(fourcc, &capture) || !vconv::ParseSize(size, &width, &height)) {
    Usage();
    return 2;
  }
  // ParseFormat has filled in the compression and bit count. Together with the size they give the
  // bytes per frame, the only means of cutting the raw file, so a format without a fixed size is
  // refused.
  const vconv::Layout layout = vconv::PictureLayout(capture.biCompression, capture.biBitCount, width, height);
  if (layout.bytes <= 0) {
    std::fprintf(stderr, "vpipe: frames of %s have no fixed size\n", fourcc.c_str());
    return 2;
  }
  capture.biSize = sizeof capture;
  capture.biWidth = width;
  capture.biHeight = height;
  capture.biPlanes = 1;
  capture.biSizeImage = uint32_t(layout.bytes);

  std::vector<uint8_t> input;
  if (!vpipe::ReadFileBytes(inPath, &input)) {
    std::fprintf(stderr, "vpipe: cannot read %s\n", inPath.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "vpipe: cannot write %s\n", outPath.c_str());
    return 1;
  }
  WVideo_Initialize(nullptr, LogLine, nullptr);

  WVideo::CVideoPreProcessBaseYuv node(1);
  WVideo::NodeParam param{};
  param.format = capture;
  param.rotation = rotation;
  param.vflip = vflip ? 1 : 0;
  param.hflip = mirror ? 1 : 0;
  node.SetPreProcessNodeParam(&param);
  // Copied after the node has received param, so encode starts from what param.format holds at
  // that point. Without --enc its width and height stay the encoded size.
  BITMAPINFOHEADER encode = param.format;
  if (!encSize.empty() && !vconv::ParseSize(encSize, &encode.biWidth, &encode.biHeight)) {
    Usage();
    return 2;
  }
  // Size of an I420 picture: a full luma plane and two quarter-size chroma planes. 640x360 gives
  // 640 * 360 * 3 / 2 = 345,600 bytes.
  encode.biSizeImage = uint32_t(encode.biWidth * encode.biHeight * 3 / 2);
  node.SetEncodeFormat(&encode, nullptr, false);

  Video_Encoder_Param encParam{};
  encParam.nEncoderID = codec;
  // One spatial and one temporal layer, so the whole bitrate sits in nBitrate[0][0].
  encParam.nSpatialLayers = 1;
  encParam.svc.nWidth[0] = encode.biWidth;
  encParam.svc.nHeight[0] = encode.biHeight;
  encParam.svc.nTemporalLayers[0] = 1;
  encParam.svc.nFrameRate[0] = fps;
  encParam.svc.nBitrate[0][0] = uint32_t(bps);

  // Declared before the encoder, so it is destroyed after it and the encoder's pointer to it stays
  // valid throughout.
  FileSink sink(out);
  WVideo::CVideoEncoderThread encoder(1, &sink);
  encoder.Start();
  if (!encoder.SetParam(encode, encParam)) {
    std::fprintf(stderr, "vpipe: the encoder does not open\n");
    // The thread is stopped before the file is closed, since the sink could otherwise still write
    // to it.
    encoder.Stop();
    std::fclose(out);
    return 1;
  }
  encoder.EnableEncode(true);

  // Frames go in at the stream's rate, as a camera would give them; the limiter's first
  // frame only opens its window, so it is offered once more.
  const size_t frames = input.size() / size_t(layout.bytes);
  const uint32_t start = WBASELIB::WGetTickCount();
  std::vector<uint8_t> picture(size_t(layout.bytes));
  uint32_t offered = 0;
  for (size_t i = 0; i < frames; ++i) {
    for (int pass = i == 0 ? 2 : 1; pass > 0; --pass) {
      // Computed from the start time and not from the previous frame, so rounding does not add up.
      // At 15 fps the offers fall due at 1, 67 and 134 ms. The wait below takes the difference as
      // signed, which keeps it right when the tick count wraps.
      const uint32_t due = start + uint32_t(offered * 1000 / uint32_t(fps)) + 1;
      while (int32_t(WBASELIB::WGetTickCount() - due) < 0) WBASELIB::WSleep(1);
      ++offered;
      // The node gets a copy, so input keeps the original bytes even if the node works in place;
      // the second offer of frame 0 relies on that.
      std::memcpy(picture.data(), input.data() + i * size_t(layout.bytes), picture.size());
      VideoSampleInfo in{};
      in.width = uint32_t(width);
      in.height = uint32_t(height);
      in.dataType = capture.biCompression;
      in.data = picture.data();
      in.length = uint32_t(picture.size());
      VideoSampleInfo processed{};
      // Goes on to the next pass. The offer has already been counted, so a frame without output
      // still uses up its time slot.
      if (!node.Process(&in, &processed)) continue;
      processed.dataType = WVideo::FOURCC_I420;
      encoder.WriteFrame(processed, &encode);
    }
  }
  // Let the queued pictures be encoded (bounded, should the encoder hang).
  for (int waited = 0; encoder.GetPendingFrames() != 0 && waited < 10000; ++waited) WBASELIB::WSleep(1);
  // Must come before the sink's totals are read and the file is closed, so that no further picture
  // arrives.
  encoder.Stop();
  WVideo_Release();
  // The result of fclose counts too, because buffered data may reach the disk, and fail to, only
  // then.
  const bool failed = sink.Failed() || std::fclose(out) != 0;
  std::fprintf(stderr, "vpipe: %zu frames in, %u pictures out\n", frames, sink.Pictures());
  return failed ? 1 : 0;
}
