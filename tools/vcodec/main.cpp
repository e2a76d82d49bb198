// vcodec: raw I420 through the VideoCoder API and back.
//   vcodec enc --codec 3 --size WxH --layers WxH@FPS:BPS[,...] [--mode 0|1|2] [--level L]
//              [--keyint N] [--dump-dir D] in.yuv out.h264
//   vcodec dec [--codec 3|9|6|7] --size WxH in out.yuv
//   vcodec frames [--codec 3|9] in.h264
// dec reads H.264 and H.265 as Annex B, VP8 and VP9 as IVF. frames prints the header
// fields of each frame the coded-frame parser cuts from the stream.
// With more than one spatial layer each layer goes to a file of its own, "out.h264" giving
// "out_s0.h264", "out_s1.h264"... Two to four layers go through the multi-core SVC
// encoder, fed in real time at the fastest layer's rate as a camera would; --dump-dir
// makes its engines also write each layer to D/layer<i>.h264.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "tools/vcodec/AnnexBFrames.h"
#include "tools/vcodec/IvfFrames.h"
#include "tools/vpipe/FileBytes.h"
#include "third/VCodecWrapper/stsvc/MxSTSvcEncoder2.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vcodec enc --codec 3 --size WxH --layers WxH@FPS:BPS[,...] [--mode 0|1|2] [--level L] "
               "[--keyint N] [--dump-dir D] in.yuv out.h264\n"
               "       vcodec dec [--codec 3|9|6|7] --size WxH in out.yuv\n"
               "       vcodec frames [--codec 3|9] in.h264\n");
  return 2;
}

// Odd sizes are refused because I420 halves both dimensions for its chroma planes. Success means a
// nonzero width, which Encode and Decode later use as the sign that --size was given.
bool ParseSize(const char* text, int* width, int* height) {
  return std::sscanf(text, "%dx%d", width, height) == 2 && *width > 0 && *height > 0 && *width <= 4096 &&
         *height <= 4096 && *width % 2 == 0 && *height % 2 == 0;
}

// Fills the layer arrays in the order written: "1280x720@30:1500000,640x360@15:500000" makes layer
// 0 the large one and layer 1 the small one. On failure the param may be partly filled, and the
// caller gives up.
bool ParseLayers(const std::string& text, Video_Encoder_Param* param) {
  size_t at = 0;
  int count = 0;
  // The `<=` lets an empty last piece be parsed, and so refused: both an empty text and a trailing
  // comma end in a piece that sscanf can't match.
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const std::string one = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Checked before the writes below, which index fixed arrays by `count`.
    if (count == int(kMaxSpatialLayers)) return false;
    int width = 0, height = 0, rate = 0;
    unsigned bitrate = 0;
    char tail = 0;
    // The %c is there to catch leftovers: "640x360@15:500k" converts five fields instead of four
    // and is refused.
    if (std::sscanf(one.c_str(), "%dx%d@%d:%u%c", &width, &height, &rate, &bitrate, &tail) != 4 || width <= 0 ||
        height <= 0 || rate <= 0 || rate > 240) {
      return false;
    }
    param->svc.nWidth[count] = width;
    param->svc.nHeight[count] = height;
    param->svc.nFrameRate[count] = rate;
    // Each spatial layer has a single temporal layer, so its whole bitrate goes into slot 0.
    param->svc.nTemporalLayers[count] = 1;
    param->svc.nBitrate[count][0] = bitrate;
    ++count;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  param->nSpatialLayers = count;
  return count > 0;
}

// A whole coded stream, in one read into a buffer sized once.
bool ReadAll(const std::string& path, std::vector<uint8_t>* bytes) { return vpipe::ReadFileBytes(path, bytes); }

// Raw pictures one at a time: each a whole-buffer read into the caller's picture buffer.
class PictureReader {
 public:
  // A failed open leaves m_file null; callers must check IsOpen before Next, which reads without
  // testing.
  explicit PictureReader(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
  ~PictureReader() {
    if (m_file) std::fclose(m_file);
  }
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;
  bool IsOpen() const { return m_file != nullptr; }
  // False at the end of the file (a partial last picture is not one).
  bool Next(std::vector<uint8_t>* picture) {
    // The caller sizes the buffer to one picture, and that size is the number of bytes asked for.
    // After a false return the buffer may hold part of a picture.
    return std::fread(picture->data(), 1, picture->size(), m_file) == picture->size();
  }

 private:
  std::FILE* const m_file;
};

// Writes each layer the multi-core encoder hands over, from its core threads.
class LayerWriter final : public VideoCodecPluginCallback {
 public:
  explicit LayerWriter(std::vector<std::ofstream>* outs) : m_outs(outs) {}
  // The lock covers the whole frame, so calls from different core threads can't interleave their
  // writes. The file is chosen by the layer's spatialId, not by its place in the array, and an id
  // without a file is skipped.
  void OnVideoFrameEncoded(VideoEncodedFrame* frame) override {
    std::lock_guard<std::mutex> guard(m_lock);
    for (uint32_t l = 0; l < frame->layerCount && l < kVideoEncodedLayers; ++l) {
      const VideoEncodedLayer& layer = frame->layers[l];
      if (layer.spatialId < m_outs->size()) {
        (*m_outs)[layer.spatialId].write(reinterpret_cast<const char*>(layer.data), layer.length);
      }
    }
  }

 private:
  std::mutex m_lock;
  std::vector<std::ofstream>* const m_outs;  // guarded by m_lock
};

// "a/out.h264" with layer 1 gives "a/out_s1.h264". In "run.1/out" the last dot lies before the
// slash and belongs to the folder, so the suffix goes at the end: "run.1/out_s0".
std::string LayerPath(const std::string& out, int layer) {
  const size_t dot = out.rfind('.');
  const size_t slash = out.rfind('/');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string suffix = "_s" + std::to_string(layer);
  return hasExtension ? out.substr(0, dot) + suffix + out.substr(dot) : out + suffix;
}

// Pictures are read one at a time and coded in order. The output arrives in one of two ways: in
// the result of each compress call, or through LayerWriter when the multi-core encoder was opened.
int Encode(int argc, char** argv) {
  Video_Encoder_Param param{};
  param.nEncoderMode = 1;
  param.nEncoderProfile = 4;
  // Negative stands for "not given"; the real default needs the layers' frame rate and is worked
  // out after parsing.
  param.nKeyFrameInterval = -1;
  int width = 0, height = 0;
  bool layersGiven = false;
  std::string dumpDir;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--codec" && hasValue) {
      param.nEncoderID = std::atoi(argv[++i]);
    } else if (arg == "--size" && hasValue) {
      if (!ParseSize(argv[++i], &width, &height)) return Usage();
    } else if (arg == "--layers" && hasValue) {
      if (!ParseLayers(argv[++i], &param)) return Usage();
      layersGiven = true;
    } else if (arg == "--mode" && hasValue) {
      param.nEncoderMode = std::atoi(argv[++i]);
    } else if (arg == "--level" && hasValue) {
      param.nEncoderProfile = std::atoi(argv[++i]);
    } else if (arg == "--keyint" && hasValue) {
      param.nKeyFrameInterval = std::atoi(argv[++i]);
    } else if (arg == "--dump-dir" && hasValue) {
      dumpDir = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      // An option that lacks its value also ends here, because the branches above require one.
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (width == 0 || !layersGiven || files.size() != 2) return Usage();
  // Two seconds of pictures at the first layer's rate: 30 fps gives a key frame interval of 60.
  if (param.nKeyFrameInterval < 0) param.nKeyFrameInterval = 2 * param.svc.nFrameRate[0];

  PictureReader reader(files[0]);
  if (!reader.IsOpen()) {
    std::fprintf(stderr, "vcodec: cannot read %s\n", files[0].c_str());
    return 1;
  }
  const BITMAPINFOHEADER format = WVideo::I420Header(width, height);
  // The folder is set only around the opening and cleared before the handle is checked, so the
  // early return below leaves none set either.
  MxSTSvcEncoder2_SetDumpFolder(dumpDir);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &format);
  MxSTSvcEncoder2_SetDumpFolder("");
  if (!VIDEO_Coder_IsValid(handle)) {
    std::fprintf(stderr, "vcodec: no encoder opens for codec %d\n", param.nEncoderID);
    return 1;
  }
  const int layers = param.nSpatialLayers;
  std::vector<std::ofstream> outs;
  for (int l = 0; l < layers; ++l) {
    // A single layer goes to the name as given; only several layers get the suffix.
    outs.emplace_back(layers == 1 ? files[1] : LayerPath(files[1], l), std::ios::binary);
  }
  VideoCodecInfo info{};
  handle.desc->GetCodecInfo(&info);
  // Decided by the encoder that actually opened, not by the number of layers asked for.
  const bool asynchronous = info.implementationId == kImplMxStSvc;
  LayerWriter writer(&outs);
  int fastest = 1;
  for (int l = 0; l < layers; ++l) fastest = std::max(fastest, param.svc.nFrameRate[l]);
  // Layers at 30 and 15 fps give 33333 microseconds. ParseLayers admits rates from 1 to 240, so
  // the interval is never zero.
  const auto interval = std::chrono::microseconds(1000000 / fastest);
  // The callback must be in place before the first picture is compressed, or that picture's layers
  // would have nowhere to go.
  if (asynchronous) handle.desc->SetEncoderOption(handle.codec, kEncoderOptionFrameCallback, &writer);
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> picture(format.biSizeImage);
  int frames = 0;
  for (; reader.Next(&picture); ++frames) {
    // Each due time is reckoned from the start, so time spent coding doesn't add up: at 30 fps
    // picture 90 is due 2.99997 seconds in, however long the earlier ones took.
    if (asynchronous) std::this_thread::sleep_until(start + interval * frames);
    VideoSampleInfo frame{};
    frame.width = uint32_t(width);
    frame.height = uint32_t(height);
    frame.dataType = WVideo::FOURCC_I420;
    frame.data = picture.data();
    frame.length = uint32_t(picture.size());
    VideoEncodedFrame out{};
    // A false return leaves nothing to write, but `continue` still runs the loop's increment: the
    // count printed at the end is of pictures read, not of coded frames.
    if (!VIDEO_Encode_Compress(&frame, &out, handle)) continue;
    for (uint32_t l = 0; l < out.layerCount && l < kVideoEncodedLayers; ++l) {
      const VideoEncodedLayer& layer = out.layers[l];
      if (layer.spatialId < outs.size()) outs[layer.spatialId].write(reinterpret_cast<const char*>(layer.data), layer.length);
    }
  }
  // The cores finish the last frames within a frame time or two.
  if (asynchronous) std::this_thread::sleep_until(start + interval * (frames + 2));
  // The encoder is stopped before the files are closed, as its threads may write to them through
  // LayerWriter until then.
  VIDEO_Encode_StopCompress(&handle);
  for (std::ofstream& out : outs) {
    out.close();
    // Tested after close, so a failed open, write or final flush all show up here.
    if (!out) {
      std::fprintf(stderr, "vcodec: cannot write the output\n");
      return 1;
    }
  }
  std::fprintf(stderr, "vcodec: %d frames\n", frames);
  return 0;
}

// Cuts the stream with the coded-frame parser, in chunks of a network packet's size, and
// hands each frame (header included) to `take`. Access-unit delimiters at the end push
// out the last frames.
template <class Take>
void CutFrames(const std::vector<uint8_t>& stream, bool hevc, Take take) {
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  // The parser is reference counted: this reference is given back by Release at the end, and the
  // parser is not deleted directly.
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', hevc ? '5' : '4'));
  int count = 0;
  // Takes at most one frame per call. `take` runs before RemoveFrame drops the bytes, so a caller
  // that needs them later must copy them, as Decode does.
  auto takeReady = [&] {
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    if (!parser->GetFrame(&frame, &length)) return;
    take(frame, length);
    ++count;
    parser->RemoveFrame(length);
  };
  constexpr size_t kChunk = 1200;
  for (size_t at = 0; at < stream.size(); at += kChunk) {
    const size_t chunk = std::min(kChunk, stream.size() - at);
    if (chunk >= 3 && parser->InputData(stream.data() + at, uint32_t(chunk))) takeReady();
  }
  const std::vector<uint8_t> delimiter =
      hevc ? std::vector<uint8_t>{0, 0, 0, 1, 0x46, 0x01, 0x50} : std::vector<uint8_t>{0, 0, 0, 1, 0x09, 0xF0};
  // Starting at -1 forces a first round. Each round can take only one frame, so the delimiters are
  // repeated until a round brings none.
  for (int before = -1; before != count;) {
    before = count;
    if (parser->InputData(delimiter.data(), uint32_t(delimiter.size()))) takeReady();
  }
  parser->Release();
}

// Prints one line per frame to stdout. A stream in which the parser finds no frame prints nothing
// and still returns 0.
int Frames(int argc, char** argv) {
  bool hevc = false;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--codec" && i + 1 < argc) {
      const int codec = std::atoi(argv[++i]);
      if (codec != 3 && codec != 9) return Usage();
      hevc = codec == 9;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) return Usage();
  std::vector<uint8_t> stream;
  if (!ReadAll(files[0], &stream)) {
    std::fprintf(stderr, "vcodec: cannot read %s\n", files[0].c_str());
    return 1;
  }
  int index = 0;
  CutFrames(stream, hevc, [&](const uint8_t* frame, uint32_t length) {
    const CodedFrameHeader header = CodedFrameHeader::Read(frame);
    // The parser's length includes its own header, which is taken off to give the coded bytes
    // alone.
    std::printf("frame=%d codec=%u key=%d marker=%d width8=%u height8=%u tick=%u length=%u\n", index++,
                header.CodecId(), int(header.Key()), int(header.Marker()), header.Width8(), header.Height8(),
                header.Tick(), length - videotools::VideoFrameParser::kHeaderBytes);
  });
  return 0;
}

// Each format is first reduced to spans over `stream`, so a single loop can decode them all.
// Pictures are appended to the output as raw bytes, with nothing between them.
int Decode(int argc, char** argv) {
  int width = 0, height = 0;
  uint32_t codec = kCodecH264;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--codec" && i + 1 < argc) {
      codec = uint32_t(std::atoi(argv[++i]));
      if (codec != kCodecH264 && codec != kCodecH265 && codec != kCodecVp8 && codec != kCodecVp9) return Usage();
    } else if (arg == "--size" && i + 1 < argc) {
      if (!ParseSize(argv[++i], &width, &height)) return Usage();
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (width == 0 || files.size() != 2) return Usage();
  std::vector<uint8_t> stream;
  if (!ReadAll(files[0], &stream)) {
    std::fprintf(stderr, "vcodec: cannot read %s\n", files[0].c_str());
    return 1;
  }
  const BITMAPINFOHEADER format = WVideo::I420Header(width, height);
  // Only H.264 decoders offer temporal layers.
  VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(codec, nullptr, &format, codec == kCodecH264, false);
  if (!VIDEO_Coder_IsValid(handle)) {
    std::fprintf(stderr, "vcodec: no decoder opens for codec %u\n", codec);
    return 1;
  }
  const bool ivf = codec == kCodecVp8 || codec == kCodecVp9;
  std::ofstream out(files[1], std::ios::binary);
  std::vector<uint8_t> picture(format.biSizeImage);
  int pictures = 0;
  std::vector<vcodec::Span> spans;
  if (ivf) {
    spans = vcodec::IvfFrames(stream);
  } else if (codec == kCodecH265) {
    std::vector<uint8_t> frames;
    CutFrames(stream, true, [&](const uint8_t* frame, uint32_t length) {
      // The offset is taken before the payload is appended: a first payload of 500 bytes gives the
      // span 0 to 500, and the next one starts at 500.
      spans.push_back({frames.size(), length - videotools::VideoFrameParser::kHeaderBytes});
      frames.insert(frames.end(), frame + videotools::VideoFrameParser::kHeaderBytes, frame + length);
    });
    // The spans refer to the gathered payloads, so these take the place of `stream`. This has to
    // wait until CutFrames has finished reading the old contents.
    stream.swap(frames);
  } else {
    spans = vcodec::SplitPictures(stream.data(), stream.size());
  }
  for (const vcodec::Span& span : spans) {
    VideoDecodeBuffer buffer{};
    buffer.input = stream.data() + span.offset;
    buffer.inputLength = uint32_t(span.length);
    buffer.output = picture.data();
    // No picture for this input isn't an error: the decoder may be holding it back, and the drain
    // below collects it.
    if (!VIDEO_Decode_Decompress(&buffer, handle)) continue;
    out.write(reinterpret_cast<const char*>(picture.data()), buffer.outputSize);
    ++pictures;
  }
  // A decoder that reorders main and high profile pictures holds some back: empty
  // buffers drain them.
  for (int drained = 0; drained < 16; ++drained) {
    // The input stays null with length zero. The first call without a picture ends the drain, and
    // the bound of 16 ends it in any case.
    VideoDecodeBuffer buffer{};
    buffer.output = picture.data();
    if (!VIDEO_Decode_Decompress(&buffer, handle)) break;
    out.write(reinterpret_cast<const char*>(picture.data()), buffer.outputSize);
    ++pictures;
  }
  VIDEO_Decode_StopDecompress(&handle);
  out.close();
  // close has flushed the stream by now, so this one test covers the open and all the writes.
  if (!out) {
    std::fprintf(stderr, "vcodec: cannot write %s\n", files[1].c_str());
    return 1;
  }
  std::fprintf(stderr, "vcodec: %d pictures\n", pictures);
  return 0;
}

}  // namespace

// The command is argv[1], which is why the three functions start reading their options at index 2.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "enc") == 0) return Encode(argc, argv);
  if (std::strcmp(argv[1], "dec") == 0) return Decode(argc, argv);
  if (std::strcmp(argv[1], "frames") == 0) return Frames(argc, argv);
  return Usage();
}
