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

#include "bench/GstShmPair.h"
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
  const bench::GstShmResult gst = bench::GstShmPair(size, width, height, frames);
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
    return bench::GstShmWriter(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), argv[4],
                               std::atoi(argv[5]));
  }
  const int large = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  Report("1080p I420", 3'110'400, 1920, 1080, large);
  Report("30 KB", 30'720, 160, 128, large * 10);
  return 0;
}
