#include "platform/camera/Camera.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/camera/V4l2Backend.h"
#include "platform/camera/V4l2Io.h"

namespace platform::camera {

bool SizeRange::Contains(int width, int height) const {
  if (width < minWidth || width > maxWidth || height < minHeight || height > maxHeight) return false;
  return (stepWidth <= 0 || (width - minWidth) % stepWidth == 0) &&
         (stepHeight <= 0 || (height - minHeight) % stepHeight == 0);
}

bool OffersSize(const std::vector<SizeRange>& sizes, int width, int height) {
  for (const SizeRange& range : sizes) {
    if (range.Contains(width, height)) return true;
  }
  return false;
}

bool CameraBackend::DefaultCamera(CameraInfo* out) {
  std::vector<CameraInfo> cameras = List();
  if (cameras.empty()) return false;
  if (out) *out = cameras.front();
  return true;
}

namespace {
std::atomic<CameraBackend*> g_backend{nullptr};
std::atomic<CameraLogSink> g_logSink{nullptr};

CameraBackend& SystemBackend() {
  static V4l2Backend backend(SystemV4l2Io());
  return backend;
}
}  // namespace

CameraBackend& GetCameraBackend() {
  CameraBackend* backend = g_backend.load();
  return backend ? *backend : SystemBackend();
}

void SetCameraBackend(CameraBackend* backend) { g_backend.store(backend); }

void SetCameraLogSink(CameraLogSink sink) { g_logSink.store(sink); }

void CameraLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CameraLogSink sink = g_logSink.load();
  if (sink) {
    sink(line);
  } else {
    fprintf(stderr, "camera: %s\n", line);
  }
}

}  // namespace platform::camera
