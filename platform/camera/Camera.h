#pragma once
// The machine's cameras: the list, the sizes each offers, and BGRA frame streams. One
// backend serves the process (SetCameraBackend); the V4L2 backend talks to /dev/video*,
// the virtual backend is scripted by tests. Queries may be called from any thread;
// frame callbacks run on the stream's one delivery thread, never under a backend lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::camera {

struct CameraInfo {
  std::string uniqueId;  // stable across re-plugging where the system allows
  std::string name;
  std::string description;
};

// A range of sizes a camera offers; a discrete size has min == max.
struct SizeRange {
  int minWidth = 0, maxWidth = 0, stepWidth = 1;
  int minHeight = 0, maxHeight = 0, stepHeight = 1;
  bool Contains(int width, int height) const;
};

bool OffersSize(const std::vector<SizeRange>& sizes, int width, int height);

// One BGRA picture: rows `stride` bytes apart; valid only during the call. monotonicNs
// is the capture time on CLOCK_MONOTONIC.
using FrameCallback =
    std::function<void(const uint8_t* bgra, int width, int height, int stride, uint64_t monotonicNs)>;

class CameraStream {
 public:
  virtual ~CameraStream() = default;
  // Starts delivering frames of about width x height; false when the camera refuses.
  virtual bool Start(int width, int height, FrameCallback callback) = 0;
  // Returns once no callback runs any more.
  virtual void Stop() = 0;
  // True once the camera stopped delivering on its own (unplugged, an I/O error) while
  // started; the next Start clears it.
  virtual bool Lost() const { return false; }
};

class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  virtual std::vector<CameraInfo> List() = 0;
  // The camera used when no other is named: the first listed. False when there is none.
  virtual bool DefaultCamera(CameraInfo* out);
  virtual std::vector<SizeRange> Sizes(const std::string& uniqueId) = 0;
  // Null when the camera is not listed or cannot be opened.
  virtual std::unique_ptr<CameraStream> Open(const std::string& uniqueId) = 0;
  // True when a camera is present but this user may not open it (its device node
  // refuses with EACCES): the system's permission stands against the client.
  virtual bool AccessDenied() { return false; }
};

// The process's backend; the V4L2 backend until another is set. Null restores it.
CameraBackend& GetCameraBackend();
void SetCameraBackend(CameraBackend* backend);

// The layer's log lines ("camera: ..."), to stderr until a sink is set; null restores it.
using CameraLogSink = void (*)(const char* line);
void SetCameraLogSink(CameraLogSink sink);
void CameraLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::camera
