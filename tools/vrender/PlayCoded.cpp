/*
 * Plays an H.264 file through a render proxy as if it came over a network, and counts the pictures
 * that come back. The file is read whole and cut into stamped frames, which a sender thread writes
 * to the render on a jittered schedule. Decoded pictures return through OnPicture, which updates
 * the shared Output under its mutex and wakes the waiting main thread. The render is destroyed
 * before the output file is closed and the library released.
 */
#include "tools/vrender/PlayCoded.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tools/common/CodedFrames.h"

namespace {

constexpr uint32_t kFrameMs = 33;
constexpr uint32_t kFirstStamp = 1000;

bool EndsWith(const std::string& text, const std::string& tail) {
  // The length test comes first, since the subtraction would wrap for a text shorter than the
  // tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void Quiet(const char*, int, const char*, ...) {}

// Shared by the render's callback and PlayCoded. The mutex guards the count and the writes while
// the render lives.
struct Output {
  std::mutex mutex;
  std::condition_variable changed;
  std::FILE* file = nullptr;
  size_t pictures = 0;
};

void OnPicture(uint64_t user, const VideoSampleInfo* picture) {
  // The render hands back the integer given to SetRawDataCallback, which is the address of
  // PlayCoded's Output; that object must outlive the render.
  auto* out = reinterpret_cast<Output*>(user);
  std::lock_guard<std::mutex> hold(out->mutex);
  if (out->file) std::fwrite(picture->data, 1, picture->length, out->file);
  ++out->pictures;
  out->changed.notify_all();
}


}  // namespace

bool IsCodedPlay(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes each option to have a value and skips both, so for "--jitter 20 in.h264" the name
    // tested is in.h264 and not 20. The first argument left over decides alone.
    if (arg.rfind("--", 0) == 0) {
      ++i;
      continue;
    }
    return EndsWith(arg, ".h264") || EndsWith(arg, ".264");
  }
  return false;
}

int PlayCoded(int argc, char** argv) {
  const char* path = nullptr;
  const char* rawOut = nullptr;
  int jitter = 0;
  bool audioClock = false;
  int offset = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--jitter" && more) {
      jitter = std::atoi(argv[++i]);
    } else if (arg == "--audio-clock" && more) {
      audioClock = true;
      offset = std::atoi(argv[++i]);
    } else if (arg == "--raw-out" && more) {
      rawOut = argv[++i];
    } else if (!path) {
      path = argv[i];
    } else {
      std::fprintf(stderr, "usage: vrender play in.h264 [--jitter MS] [--audio-clock OFFSET_MS] [--raw-out out.yuv]\n");
      return 2;
    }
  }
  if (!path || jitter < 0) {
    std::fprintf(stderr, "usage: vrender play in.h264 [--jitter MS] [--audio-clock OFFSET_MS] [--raw-out out.yuv]\n");
    return 2;
  }
  std::FILE* in = std::fopen(path, "rb");
  if (!in) {
    std::fprintf(stderr, "vrender: cannot open %s\n", path);
    return 1;
  }
  std::vector<uint8_t> file;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) file.insert(file.end(), chunk, chunk + n);
  std::fclose(in);
  const std::vector<std::vector<uint8_t>> frames = tools::CutStampedFrames(file, kFirstStamp, kFrameMs);
  if (frames.empty()) {
    std::fprintf(stderr, "vrender: %s holds no H.264 frame\n", path);
    return 1;
  }

  WVideo_Initialize(nullptr, Quiet, nullptr);
  Output output;
  if (rawOut && !(output.file = std::fopen(rawOut, "wb"))) {
    std::fprintf(stderr, "vrender: cannot write %s\n", rawOut);
    WVideo_Release();
    return 1;
  }
  // Declared outside the block below, so it outlives the manager that is given its address.
  CAVPlaySyncTime clock;
  {
    wvideo::RenderProxyManager manager;
    manager.SetThreadNum(2);
    WBASE_NOTIFY notify{};
    // No window system here: the null render stands in for the picture on screen.
    const uint32_t id = manager.AddRender(reinterpret_cast<void*>(1), &notify, 1, WVideo::FOURCC_H264);
    manager.SetRawDataCallback(id, reinterpret_cast<uint64_t>(&output), &OnPicture, nullptr);
    if (audioClock) {
      // Summed in 64 bits, so a negative offset works: -200 starts the clock at 800 and 200 starts
      // it at 1200, against a first frame stamped 1000.
      clock.SetTime(uint32_t(int64_t(kFirstStamp) + offset));
      manager.SetSyncTime(id, &clock);
    }
    std::thread sender([&] {
      // The fixed seed gives the same sequence of delays on each run with the same build and
      // jitter.
      std::mt19937 random(80);
      std::uniform_int_distribution<int> delay(0, jitter);
      const auto start = std::chrono::steady_clock::now();
      for (size_t i = 0; i < frames.size(); ++i) {
        // Each time is counted from the start, so delays do not add up: frame 3 with a delay of 10
        // goes out at 3 * 33 + 10 = 109 ms. One thread sends them all, so a long delay can hold up
        // later frames but never reorders them.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * i + uint32_t(delay(random))));
        manager.WriteData(id, frames[i].data(), uint32_t(frames[i].size()), nullptr, false);
      }
    });
    sender.join();
    {
      // Bounded: the last frames play out within the buffer's longest wait.
      std::unique_lock<std::mutex> hold(output.mutex);
      // The condition is tested under the mutex, so a picture that arrived before the wait began
      // is not missed. If some frames yield no picture, the wait ends after 5 seconds and the
      // printed counts show the difference.
      output.changed.wait_for(hold, std::chrono::seconds(5), [&] { return output.pictures >= frames.size(); });
    }
    manager.PreDestroyRender(id);
    manager.DestroyRender(id);
  }
  // The manager is gone by now, so no callback can be using the file.
  if (output.file) std::fclose(output.file);
  std::printf("frames %zu pictures %zu\n", frames.size(), output.pictures);
  WVideo_Release();
  return 0;
}
