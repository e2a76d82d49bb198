// vcap: lists the cameras, or records one as raw packed BGRA frames.
//   vcap --list
//   vcap --camera UID --size WxH [--fps F] --seconds S out.bgra
#include <chrono>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"
#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/charset.h"
#include "platform/camera/Camera.h"

namespace {

// Returns 2, where a capture or file failure in Record gives 1, so a script can tell bad arguments
// from a failed run.
int Usage() {
  fprintf(stderr,
          "usage: vcap --list\n"
          "       vcap --camera UID --size WxH [--fps F] --seconds S out.bgra\n");
  return 2;
}

// The WVideo library gets this as its print function. Lines go to stderr, which leaves stdout to
// the list that List prints. The newline test looks at the format, not at the expanded text, and
// its first half keeps an empty format from indexing before the string.
void PrintLine(const char*, int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  if (format[0] && format[strlen(format) - 1] != '\n') fputc('\n', stderr);
}

// One tab-separated line per camera. A fixed 640x480 followed by a range prints as
// "640x480,320x240-1280x720"; a camera without sizes ends in an empty last field.
int List() {
  for (const platform::camera::CameraInfo& camera : platform::camera::GetCameraBackend().List()) {
    printf("%s\t%s\t%s\t", camera.uniqueId.c_str(), camera.name.c_str(), camera.description.c_str());
    const char* separator = "";
    for (const platform::camera::SizeRange& size : platform::camera::GetCameraBackend().Sizes(camera.uniqueId)) {
      if (size.minWidth == size.maxWidth && size.minHeight == size.maxHeight) {
        printf("%s%dx%d", separator, size.minWidth, size.minHeight);
      } else {
        printf("%s%dx%d-%dx%d", separator, size.minWidth, size.minHeight, size.maxWidth, size.maxHeight);
      }
      separator = ",";
    }
    printf("\n");
  }
  return 0;
}

// Writes the frames it receives, at most `fps` a second (0: all).
class FileSink final : public CVideoDataCallbackDev {
 public:
  FileSink(FILE* file, int fps) : m_file(file), m_fps(fps) {}
  HRESULT OnVideoSample(VideoSampleInfo* sample) override {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Gaps count from the last frame kept, so the rate never catches up: at fps 20 the gap is
    // 50000 microseconds, and a 30 fps camera gets every second frame kept, 15 a second. The
    // m_frames test lets the first frame through while m_last is still unset.
    if (m_fps > 0 && m_frames > 0 && now - m_last < std::chrono::microseconds(1000000 / m_fps)) return 0;
    m_last = now;
    // A short write doesn't stop the capture; Record turns the flag into exit status 1.
    if (fwrite(sample->data, 1, sample->length, m_file) != sample->length) m_failed = true;
    ++m_frames;
    m_width = sample->width;
    m_height = sample->height;
    return 0;
  }
  HRESULT OnEncodedSample(VideoSampleInfo*, void*) override { return 0; }
  // The size is that of the last frame written, 0x0 if none came.
  void Report() {
    std::lock_guard<std::mutex> lock(m_mutex);
    fprintf(stderr, "vcap: %d frames of %ux%u\n", m_frames, m_width, m_height);
  }
  bool Failed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
  }

 private:
  std::mutex m_mutex;
  FILE* m_file;
  int m_fps;
  int m_frames = 0;
  uint32_t m_width = 0, m_height = 0;
  bool m_failed = false;
  std::chrono::steady_clock::time_point m_last;
};

// Blocks for the whole recording. The file is opened first, so an unwritable path fails before the
// camera is touched.
int Record(const std::string& uniqueId, int width, int height, int fps, double seconds, const char* path) {
  FILE* file = fopen(path, "wb");
  if (!file) {
    fprintf(stderr, "vcap: cannot write %s\n", path);
    return 1;
  }
  wchar_t wideId[1024] = {};
  WBASELIB::Utf8ToWide(uniqueId.c_str(), wideId, 1024);
  FileSink sink(file, fps);
  auto* source = new av_device::CVideoDevSourceMac(0, L"", wideId);
  Video_Param param;
  param.CapParam.nWidth = width;
  param.CapParam.nHeight = height;
  // With fps 0 the sink keeps every frame, but the camera still needs a rate to be asked for.
  param.CapParam.nFrameRate = fps > 0 ? fps : 30;
  source->SetDataSink(&sink);
  if (source->StartCapture(&param, 1) != 0) {
    fprintf(stderr, "vcap: camera %s does not start\n", uniqueId.c_str());
    source->Destroy();
    fclose(file);
    return 1;
  }
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  never.wait_for(lock, std::chrono::duration<double>(seconds), [] { return false; });  // through spurious wake-ups
  // The source goes before the sink is read and the file closed, since it holds a pointer to the
  // sink on this stack.
  source->StopCapture();
  source->Destroy();
  sink.Report();
  bool ok = !sink.Failed();
  // fclose flushes the buffered tail, so its failure counts too; it stands first so that the file
  // is closed even after a failed write.
  return fclose(file) == 0 && ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  WVideo_Initialize(nullptr, PrintLine, nullptr);
  if (argc == 2 && strcmp(argv[1], "--list") == 0) return List();
  std::string uniqueId;
  int width = 0, height = 0, fps = 0;
  double seconds = 0;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--camera" && hasValue) {
      uniqueId = argv[++i];
    } else if (arg == "--size" && hasValue) {
      if (sscanf(argv[++i], "%dx%d", &width, &height) != 2) return Usage();
    } else if (arg == "--fps" && hasValue) {
      fps = atoi(argv[++i]);
    } else if (arg == "--seconds" && hasValue) {
      seconds = atof(argv[++i]);
    } else if (arg[0] != '-' && !out) {
      out = argv[i];
    } else {
      return Usage();
    }
  }
  // Options left out keep their empty or zero defaults and are caught here.
  if (uniqueId.empty() || width <= 0 || height <= 0 || width > 8192 || height > 8192 || seconds <= 0 || fps < 0 ||
      !out) {
    return Usage();
  }
  return Record(uniqueId, width, height, fps, seconds, out);
}
