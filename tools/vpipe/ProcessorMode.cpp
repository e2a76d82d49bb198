// vpipe --processor: raw frames through a whole video processor (intake, node thread,
// parameter control, encoder thread), with network, window and probe changes at given
// stream times (milliseconds from the first frame).
#include "tools/vpipe/ProcessorMode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVideo/VideoProcessor.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "tools/vconv/RawPicture.h"

namespace vpipe {

namespace {

void ProcessorUsage() {
  std::fprintf(stderr,
               "usage: vpipe --processor --in FOURCC WxH in.raw --bps N [--fps F] [--svc] [--net T:BPS ...] "
               "[--wnd T:WxH ...] [--probe T:KBPS ...] out_prefix\n"
               "       spatial layer i is written to out_prefix_L<i>.h264\n");
}

// The "SetEncoderParam" lines go to the standard output, every other line to the error stream.
void LogLine(const char* source, int line, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const bool plan = std::strncmp(text, "SetEncoderParam ", 16) == 0;
  std::fprintf(plan ? stdout : stderr, "%s:%d %s\n", source, line, text);
  if (plan) std::fflush(stdout);
}

class LayerFileSink final : public IVideoEncDataSink {
 public:
  explicit LayerFileSink(std::string prefix) : m_prefix(std::move(prefix)) {}
  ~LayerFileSink() { Close(); }
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (uint32_t i = 0; i < frame->layerCount && i < kVideoEncodedLayers; ++i) {
      const VideoEncodedLayer& layer = frame->layers[i];
      const uint32_t id = std::min<uint32_t>(layer.spatialId, kMaxSpatialLayers - 1);
      if (!m_files[id]) {
        const std::string path = m_prefix + "_L" + std::to_string(id) + ".h264";
        m_files[id] = std::fopen(path.c_str(), "wb");
        if (!m_files[id]) {
          m_failed = true;
          continue;
        }
      }
      if (std::fwrite(layer.data, 1, layer.length, m_files[id]) != layer.length) m_failed = true;
    }
    ++m_pictures;
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}
  // False when a write failed.
  bool Close() {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (std::FILE*& file : m_files) {
      if (file && std::fclose(file) != 0) m_failed = true;
      file = nullptr;
    }
    return !m_failed;
  }
  uint32_t Pictures() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_pictures;
  }

 private:
  std::mutex m_mutex;
  const std::string m_prefix;
  std::FILE* m_files[kMaxSpatialLayers] = {};
  uint32_t m_pictures = 0;
  bool m_failed = false;
};

struct Event {
  enum Kind { kNet, kWnd, kProbe } kind;
  uint32_t atMs;
  uint32_t value;  // bits per second, or kbit/s for a probe
  int width = 0;
  int height = 0;
};

// "T:VALUE" with VALUE a number or, for windows, WxH.
bool ParseEvent(const char* text, Event::Kind kind, Event* out) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  char* end = nullptr;
  const unsigned long at = std::strtoul(text, &end, 10);
  if (end != colon || at > 86400000ul) return false;
  out->kind = kind;
  out->atMs = uint32_t(at);
  if (kind == Event::kWnd) {
    return vconv::ParseSize(colon + 1, &out->width, &out->height) && out->width <= 0xFFFF && out->height <= 0xFFFF;
  }
  const unsigned long long value = std::strtoull(colon + 1, &end, 10);
  if (*end != '\0' || end == colon + 1 || value == 0 || value > 0xFFFFFFFFull) return false;
  out->value = uint32_t(value);
  return true;
}

void Apply(WVideo::CVideoProcessor& processor, const Event& event) {
  switch (event.kind) {
    case Event::kNet:
      processor.SetV0NetBitRate(event.value);
      break;
    case Event::kProbe:
      std::fprintf(stderr, "vpipe: probe %u kbit/s %s\n", event.value,
                   processor.SetV1NetBitrate(event.value, 1) ? "taken" : "refused");
      break;
    case Event::kWnd: {
      WVideo::VideoWndList list{};
      const VideoWndInfo window{uint16_t(event.width), uint16_t(event.height), 0};
      WVideo::CVideoProcessor::InitWndList(&list, &window, 1);
      processor.AdjustVideoParamByWndSize(list);
      break;
    }
  }
}

}  // namespace

int RunProcessor(int argc, char** argv) {
  std::string fourcc, size, inPath, prefix;
  int fps = 15;
  long long bps = 0;
  bool svc = false;
  std::vector<Event> events;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    Event event{};
    if (arg == "--in" && i + 3 < argc) {
      fourcc = argv[++i];
      size = argv[++i];
      inPath = argv[++i];
    } else if (arg == "--bps" && i + 1 < argc) {
      bps = std::atoll(argv[++i]);
    } else if (arg == "--fps" && i + 1 < argc) {
      fps = std::atoi(argv[++i]);
    } else if (arg == "--svc") {
      svc = true;
    } else if ((arg == "--net" || arg == "--wnd" || arg == "--probe") && i + 1 < argc &&
               ParseEvent(argv[i + 1], arg == "--net" ? Event::kNet : arg == "--wnd" ? Event::kWnd : Event::kProbe,
                          &event)) {
      events.push_back(event);
      ++i;
    } else if (prefix.empty() && arg.rfind("--", 0) != 0) {
      prefix = arg;
    } else {
      ProcessorUsage();
      return 2;
    }
  }
  BITMAPINFOHEADER capture{};
  int width = 0, height = 0;
  if (inPath.empty() || prefix.empty() || bps <= 0 || bps > 0xFFFFFFFFll || fps < 1 || fps > 60 ||
      !vconv::ParseFormat(fourcc, &capture) || !vconv::ParseSize(size, &width, &height)) {
    ProcessorUsage();
    return 2;
  }
  const vconv::Layout layout = vconv::PictureLayout(capture.biCompression, capture.biBitCount, width, height);
  if (layout.bytes <= 0) {
    std::fprintf(stderr, "vpipe: frames of %s have no fixed size\n", fourcc.c_str());
    return 2;
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
  // Frames are read one at a time at capture pace, as a camera hands them over.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(inPath.c_str(), "rb"), &std::fclose);
  if (!input) {
    std::fprintf(stderr, "vpipe: cannot read %s\n", inPath.c_str());
    return 1;
  }
  capture.biSize = sizeof capture;
  capture.biWidth = width;
  capture.biHeight = height;
  capture.biPlanes = 1;
  capture.biSizeImage = uint32_t(layout.bytes);

  VideoCaptureInfo request;
  std::memset(static_cast<void*>(&request), 0, sizeof request);
  request.header = capture;
  request.param.profile = 1;
  request.param.CapParam.nWidth = width;
  request.param.CapParam.nHeight = height;
  request.param.CapParam.nFrameRate = fps;
  request.param.EncParam.nEncoderID = 3;
  request.param.EncParam.nEncoderMode = 1;
  request.param.EncParam.nSpatialLayers = 1;
  request.param.EncParam.svc.nWidth[0] = width;
  request.param.EncParam.svc.nHeight[0] = height;
  request.param.EncParam.svc.nTemporalLayers[0] = 1;
  request.param.EncParam.svc.nFrameRate[0] = fps;
  request.param.EncParam.svc.nBitrate[0][0] = uint32_t(bps);

  WVideo_Initialize(nullptr, LogLine, nullptr);
  LayerFileSink sink(prefix);
  int status = 0;
  {
    WVideo::CVideoProcessor processor(1, &sink);
    if (!processor.StartProcessor() || !processor.SetParam(request)) {
      std::fprintf(stderr, "vpipe: the processor does not start\n");
      status = 1;
    } else {
      processor.SetSvcMode(svc);
      processor.EnableEncode(true);
      size_t frames = 0;
      const uint32_t start = WBASELIB::WGetTickCount();
      std::vector<uint8_t> picture(size_t(layout.bytes));
      size_t next = 0;
      for (size_t i = 0; std::fread(picture.data(), 1, picture.size(), input.get()) == picture.size(); ++i) {
        frames = i + 1;
        const uint32_t streamMs = uint32_t(uint64_t(i) * 1000 / uint32_t(fps));
        while (next < events.size() && events[next].atMs <= streamMs) Apply(processor, events[next++]);
        const uint32_t due = start + streamMs;
        while (int32_t(WBASELIB::WGetTickCount() - due) < 0) WBASELIB::WSleep(1);
        VideoSampleInfo sample{};
        sample.width = uint32_t(width);
        sample.height = uint32_t(height);
        sample.dataType = capture.biCompression;
        sample.data = picture.data();
        sample.length = uint32_t(picture.size());
        processor.OnVideoSample(&sample);
      }
      // Let the last pictures through the node and the encoder (bounded).
      for (int waited = 0; waited < 2000 && processor.EncoderThread().GetPendingFrames() != 0; ++waited) {
        WBASELIB::WSleep(1);
      }
      WBASELIB::WSleep(100);
      processor.StopProcessor();
      std::fprintf(stderr, "vpipe: %zu frames in, %u pictures out\n", frames, sink.Pictures());
    }
  }
  WVideo_Release();
  if (!sink.Close()) status = 1;
  return status;
}

}  // namespace vpipe
