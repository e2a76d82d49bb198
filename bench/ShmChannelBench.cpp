// The shared-memory media channel from a writer process to a reader process, beside
// GStreamer's shmsink/shmsrc carrying frames of the same size between two gst-launch-1.0
// processes, and a plain memcpy of the frame as the bound. For 1080p I420 frames
// (3,110,400 bytes) and 30,720-byte frames: frames per second, and for the channel the
// p99 latency from the writer's copy to the reader's take. Prints the ratios.
// Usage: ShmChannelBench [frames of 1080p, default 600]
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

// The writer in a child process; every frame carries its send time in its first bytes
// and is sent again after a short pause while the reader is a ring behind.
[[noreturn]] void Write(uint32_t port, uint32_t size, int frames, int readyFd) {
  meetingcore::OutputStream writer;
  char ok = writer.Open(3, port) == 0 ? 'y' : 'n';
  if (write(readyFd, &ok, 1) != 1 || ok != 'y') _exit(2);
  if (read(readyFd, &ok, 1) != 1) _exit(3);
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
  if (read(readyFd, &ok, 1) != 1) _exit(4);
  writer.Close();  // _exit runs no destructors
  _exit(0);
}

Result Channel(uint32_t size, int frames) {
  const uint32_t port = 3'000'000 + static_cast<uint32_t>(getpid());
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    close(pair[0]);
    Write(port, size, frames, pair[1]);
  }
  close(pair[1]);
  char ok = 0;
  if (read(pair[0], &ok, 1) != 1 || ok != 'y') std::exit(1);
  mediachannel::ChannelReader reader;
  if (!reader.Open(3, port)) std::exit(1);
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(frames));
  if (write(pair[0], "g", 1) != 1) std::exit(1);
  const auto start = Clock::now();
  for (int n = 0; n < frames; ++n) {
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    if (reader.Take(5000, &d, &data) != mediachannel::ChannelReader::Next::kFrame) std::exit(1);
    uint64_t stamp = 0;
    std::memcpy(&stamp, data, sizeof stamp);
    latencies.push_back(static_cast<double>(NowNs() - stamp) / 1000.0);
    reader.Done();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (write(pair[0], "d", 1) != 1) std::exit(1);
  waitpid(child, nullptr, 0);
  close(pair[0]);
  return {frames / seconds, bench::Percentile(&latencies, 990)};
}

// gst-launch-1.0 writer and reader of I420 frames of width x height over shmsink/shmsrc;
// frames per second over the reader's whole run (its start-up included, so long runs).
double Gstreamer(int width, int height, int frames) {
  const std::string socket = "/tmp/shmbench-" + std::to_string(getpid());
  const std::string caps = "video/x-raw,format=I420,width=" + std::to_string(width) +
                           ",height=" + std::to_string(height) + ",framerate=0/1";
  const std::string sink = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(frames) +
                           " pattern=solid-color ! " + caps + " ! shmsink socket-path=" + socket +
                           " shm-size=200000000 wait-for-connection=true sync=false >/dev/null 2>&1 &";
  // shmsrc sees no end of stream from the sink: it stops after the frames it expects.
  const std::string source = "gst-launch-1.0 -q shmsrc socket-path=" + socket + " is-live=false num-buffers=" +
                             std::to_string(frames) + " ! " + caps +
                             " ! fakesink sync=false >/dev/null 2>&1";
  if (std::system(sink.c_str()) != 0) return 0;
  for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto start = Clock::now();
  const int status = std::system(source.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  unlink(socket.c_str());
  return status == 0 ? frames / seconds : 0;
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
  const double gst = Gstreamer(width, height, frames);
  const double bound = Memcpy(size, frames);
  std::printf("%s (%u bytes, %d frames)\n", what, size, frames);
  std::printf("  channel        %10.1f frames/s  p99 %8.1f us\n", ours.fps, ours.p99Us);
  if (gst > 0) {
    std::printf("  gst shm        %10.1f frames/s\n", gst);
  } else {
    std::printf("  gst shm        not measured (gst-launch-1.0 with shmsink/shmsrc missing)\n");
  }
  std::printf("  memcpy         %10.1f frames/s\n", bound);
  if (gst > 0) std::printf("  ratio channel/gst     %.2f\n", ours.fps / gst);
  std::printf("  ratio channel/memcpy  %.2f\n", ours.fps / bound);
}

}  // namespace

int main(int argc, char** argv) {
  const int large = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  Report("1080p I420", 3'110'400, 1920, 1080, large);
  Report("30 KB", 30'720, 160, 128, large * 10);
  return 0;
}
