#pragma once
// GStreamer's shmsink/shmsrc carrying frames between two processes (appsrc and appsink
// at the ends), the peer the channel benchmarks print their ratios against. Each frame
// carries its send time (steady clock, ns) in its first bytes. A benchmark's main hands
// "--gst-writer SOCKET SIZE CAPS FRAMES" to GstShmWriter: the writer is this program
// started again (GStreamer's threads do not survive a fork).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "bench/Percentile.h"

namespace bench {

using GstShmClock = std::chrono::steady_clock;

inline uint64_t GstShmNowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(GstShmClock::now().time_since_epoch()).count());
}

struct GstShmResult {
  double fps = 0;  // 0: not measured
  double p99Us = 0;
};

// The writer side, in a process started afresh (GStreamer's threads do not survive a
// fork): pushes the frames and ends once shmsink has sent them all.
inline int GstShmWriter(const std::string& socket, uint32_t size, const std::string& caps, int frames) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  gst_init(nullptr, nullptr);
  const std::string line = "appsrc name=src format=time block=true max-bytes=" + std::to_string(size * 4) +
                           " caps=" + caps + " ! shmsink socket-path=" + socket +
                           " shm-size=" + std::to_string(size * 8 + 4096) + " wait-for-connection=true sync=false";
  GstElement* pipeline = gst_parse_launch(line.c_str(), nullptr);
  if (pipeline == nullptr) return 2;
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  std::vector<uint8_t> frame(size, 0x5A);
  for (int n = 0; n < frames; ++n) {
    const uint64_t stamp = GstShmNowNs();
    std::memcpy(frame.data(), &stamp, sizeof stamp);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_fill(buffer, 0, frame.data(), size);
    if (gst_app_src_push_buffer(GST_APP_SRC(source), buffer) != GST_FLOW_OK) return 3;
  }
  gst_app_src_end_of_stream(GST_APP_SRC(source));
  GstBus* bus = gst_element_get_bus(pipeline);
  if (GstMessage* end = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
    gst_message_unref(end);
  }
  gst_object_unref(bus);
  // Stopping shmsink removes its socket and shared memory.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(source);
  gst_object_unref(pipeline);
  return 0;
}

// GStreamer's shared-memory pair carrying the same frames: a writer process pushes them
// through appsrc into shmsink, this process takes them from shmsrc through appsink.
// Each frame is the benchmark's frame with its send time in its first bytes, as above;
// shmsink blocks while the reader holds the whole area, so every frame arrives.
inline GstShmResult GstShmPair(uint32_t size, int width, int height, int frames) {
  const std::string socket = "/tmp/shmbench-" + std::to_string(getpid()) + "-" + std::to_string(size);
  const std::string caps = "video/x-raw,format=I420,width=" + std::to_string(width) +
                           ",height=" + std::to_string(height) + ",framerate=0/1";
  const pid_t child = fork();
  if (child == 0) {
    const std::string sizeText = std::to_string(size), framesText = std::to_string(frames);
    execl("/proc/self/exe", "bench", "--gst-writer", socket.c_str(), sizeText.c_str(), caps.c_str(),
          framesText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  GstShmResult result;
  for (int i = 0; i < 500 && access(socket.c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  gst_init(nullptr, nullptr);
  const std::string line = "shmsrc socket-path=" + socket + " is-live=false ! appsink name=sink sync=false";
  GstElement* pipeline = gst_parse_launch(line.c_str(), nullptr);
  if (pipeline != nullptr && access(socket.c_str(), F_OK) == 0) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(frames));
    GstShmClock::time_point first, last;
    for (int n = 0; n < frames; ++n) {
      GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
      if (sample == nullptr) break;
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        uint64_t stamp = 0;
        if (map.size == size) std::memcpy(&stamp, map.data, sizeof stamp);
        if (stamp != 0) latencies.push_back(static_cast<double>(GstShmNowNs() - stamp) / 1000.0);
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      last = GstShmClock::now();
      if (n == 0) first = last;
    }
    if (static_cast<int>(latencies.size()) == frames) {
      result.fps = (frames - 1) / std::chrono::duration<double>(last - first).count();
      result.p99Us = bench::Percentile(&latencies, 990);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
  }
  if (pipeline != nullptr) gst_object_unref(pipeline);
  if (result.fps == 0) kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  unlink(socket.c_str());
  return result;
}

}  // namespace bench
