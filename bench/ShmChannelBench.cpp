// The shared-memory media channel from a writer process to a reader process, beside
// GStreamer's shmsink/shmsrc carrying the same frames between two processes (appsrc and
// appsink at the ends), and a plain memcpy of the frame as the bound. For 1080p I420
// frames (3,110,400 bytes) and 30,720-byte frames: frames per second from the first
// frame's arrival to the last's, and the p99 latency from the writer's send to the
// reader's take, for both. Prints the ratios.
// Usage: ShmChannelBench [frames of 1080p, default 600]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "bench/Percentile.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/OutputStream.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

struct Result {
  double fps = 0;
  double p99Us = 0;
};

// _exit runs no destructors: the writer's names go before every exit.
[[noreturn]] void Leave(meetingcore::OutputStream* writer, int status) {
  writer->Close();
  _exit(status);
}

// The writer in a child process; every frame carries its send time in its first bytes
// and is sent again after a short pause while the reader is a ring behind.
[[noreturn]] void Write(uint32_t port, uint32_t size, int frames, int readyFd) {
  // Gone with the reader's process, whatever ends it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  meetingcore::OutputStream writer;
  char ok = writer.Open(3, port) == 0 ? 'y' : 'n';
  if (write(readyFd, &ok, 1) != 1 || ok != 'y') Leave(&writer, 2);
  if (read(readyFd, &ok, 1) != 1) Leave(&writer, 3);
  std::vector<uint8_t> frame(size, 0x5A);
  for (int n = 0; n < frames; ++n) {
    for (;;) {
      const uint64_t dropped = writer.DroppedFrames();
      const uint64_t stamp = NowNs();
      std::memcpy(frame.data(), &stamp, sizeof stamp);
      writer.Write(3, 0, frame.data(), size, static_cast<uint32_t>(n), 1920 | 1080 << 16);
      if (writer.DroppedFrames() == dropped) break;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  Leave(&writer, read(readyFd, &ok, 1) == 1 ? 0 : 4);
}

Result Channel(uint32_t size, int frames) {
  // Far above the ports the tests take, whose left-over names the tests remove.
  const uint32_t port = 2'000'000'000u + static_cast<uint32_t>(getpid());
  // A failed run ends the writer (it dies with this process) and takes the names away.
  const auto fail = [port] {
    mediachannel::UnlinkPortNames(port);
    std::exit(1);
  };
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) fail();
  const pid_t child = fork();
  if (child == 0) {
    close(pair[0]);
    Write(port, size, frames, pair[1]);
  }
  close(pair[1]);
  char ok = 0;
  if (read(pair[0], &ok, 1) != 1 || ok != 'y') fail();
  mediachannel::ChannelReader reader;
  if (!reader.Open(3, port)) fail();
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(frames));
  if (write(pair[0], "g", 1) != 1) fail();
  Clock::time_point first, last;
  for (int n = 0; n < frames; ++n) {
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    if (reader.Take(5000, &d, &data) != mediachannel::ChannelReader::Next::kFrame) fail();
    uint64_t stamp = 0;
    std::memcpy(&stamp, data, sizeof stamp);
    latencies.push_back(static_cast<double>(NowNs() - stamp) / 1000.0);
    reader.Done();
    last = Clock::now();
    if (n == 0) first = last;
  }
  // From the first frame's arrival to the last's, as for GStreamer.
  const double seconds = std::chrono::duration<double>(last - first).count();
  if (write(pair[0], "d", 1) != 1) fail();
  waitpid(child, nullptr, 0);
  close(pair[0]);
  return {(frames - 1) / seconds, bench::Percentile(&latencies, 990)};
}

// The writer side, in a process started afresh (GStreamer's threads do not survive a
// fork): pushes the frames and ends once shmsink has sent them all.
int GstWriter(const std::string& socket, uint32_t size, const std::string& caps, int frames) {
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
    const uint64_t stamp = NowNs();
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
Result Gstreamer(uint32_t size, int width, int height, int frames) {
  const std::string socket = "/tmp/shmbench-" + std::to_string(getpid()) + "-" + std::to_string(size);
  const std::string caps = "video/x-raw,format=I420,width=" + std::to_string(width) +
                           ",height=" + std::to_string(height) + ",framerate=0/1";
  const pid_t child = fork();
  if (child == 0) {
    const std::string sizeText = std::to_string(size), framesText = std::to_string(frames);
    execl("/proc/self/exe", "ShmChannelBench", "--gst-writer", socket.c_str(), sizeText.c_str(), caps.c_str(),
          framesText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Result result;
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
    Clock::time_point first, last;
    for (int n = 0; n < frames; ++n) {
      GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
      if (sample == nullptr) break;
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        uint64_t stamp = 0;
        if (map.size == size) std::memcpy(&stamp, map.data, sizeof stamp);
        if (stamp != 0) latencies.push_back(static_cast<double>(NowNs() - stamp) / 1000.0);
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      last = Clock::now();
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

double Memcpy(uint32_t size, int frames) {
  std::vector<uint8_t> from(size, 1), to(size);
  const auto start = Clock::now();
  for (int n = 0; n < frames; ++n) {
    from[0] = static_cast<uint8_t>(n);
    std::memcpy(to.data(), from.data(), size);
    asm volatile("" : : "r"(to.data()) : "memory");
  }
  return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(const char* what, uint32_t size, int width, int height, int frames) {
  const Result ours = Channel(size, frames);
  const Result gst = Gstreamer(size, width, height, frames);
  const double bound = Memcpy(size, frames);
  std::printf("%s (%u bytes, %d frames)\n", what, size, frames);
  std::printf("  channel        %10.1f frames/s  p99 %8.1f us\n", ours.fps, ours.p99Us);
  if (gst.fps > 0) {
    std::printf("  gst shm        %10.1f frames/s  p99 %8.1f us\n", gst.fps, gst.p99Us);
  } else {
    std::printf("  gst shm        not measured (shmsink/shmsrc failed or lost frames)\n");
  }
  std::printf("  memcpy         %10.1f frames/s\n", bound);
  if (gst.fps > 0) {
    std::printf("  ratio channel/gst     %.2f frames/s, %.2f p99\n", ours.fps / gst.fps, ours.p99Us / gst.p99Us);
  }
  std::printf("  ratio channel/memcpy  %.2f\n", ours.fps / bound);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--gst-writer") == 0) {
    return GstWriter(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), argv[4], std::atoi(argv[5]));
  }
  const int large = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  Report("1080p I420", 3'110'400, 1920, 1080, large);
  Report("30 KB", 30'720, 160, 128, large * 10);
  return 0;
}
