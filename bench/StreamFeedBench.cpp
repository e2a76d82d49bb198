// The media stream manager's feed: 1080p I420 pictures (3,110,400 bytes, as a share's
// pictures, type 3) and 30,720-byte H.264 frames (a camera, type 2) through
// MediaStreamManager::OnMediaData into the shared-memory channels of a running push and
// out of the channel reader, beside GStreamer's shmsink/shmsrc carrying the same frames
// between two processes. Frames per second from the first frame's arrival to the last's
// and the p99 latency from the call to the reader's take; prints the ratios. The push's
// context comes from a scripted assistant on loopback.
// Usage: StreamFeedBench [frames of 1080p, default 300]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/GstShmPair.h"
#include "bench/Percentile.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "tests/support/ScriptedAssistant.h"
#include "tests/support/TestFramework.h"
#include "windows/client/meetingcore/MediaStreamManager.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"
#include "windows/common/mediachannel/ChannelReader.h"

namespace {

using Clock = bench::GstShmClock;
using Manager = meetingcore::MediaStreamManager;

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string Reply(int id, const std::string& fields) {
  return "<cmd id=\"" + std::to_string(id) + "\">" + fields + "</cmd>";
}

// The manager with a push running: its endpoint on a session manager of its own, a
// scripted assistant that grants the context, the kit's audio device.
struct Feed {
  Feed() : sessions(testsupport::Framework()) {
    meetingcore::StreamMsgProcessor::Options options;
    options.sessions = sessions.Manager();
    options.dataFolder = L"/tmp/";
    options.programFolder = "/nonexistent/";
    options.basePort = testsupport::FreePort();
    link = std::make_shared<meetingcore::StreamMsgProcessor>(options);
    manager = std::make_unique<Manager>();
    manager->SetLink(link);
    device.SetPlayFormat(48000, 2);
  }
  ~Feed() { manager.reset(); }
  bool Start() {
    manager->Init(&container, &device);
    assistant.Answer(4100, {Reply(4356, "<ContextID val=\"1\" /><Result val=\"0\" />")});
    if (!assistant.Connect(uint16_t(link->GetPort())) || !WaitFor([&] { return link->GetSessionId() != 0; }, 5000))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return manager->StartPushLive(nullptr, nullptr) &&
           WaitFor([&] { return (manager->GetActiveFlags() & Manager::kPushBit) != 0; }, 5000);
  }

  testsupport::FakeServer sessions;
  testsupport::MeetingContainerStandIn container;
  testsupport::FakeAudioDevice device;
  testsupport::ScriptedAssistant assistant{testsupport::Framework()};
  std::shared_ptr<meetingcore::StreamMsgProcessor> link;
  std::unique_ptr<Manager> manager;
};

// The frames through the manager from a writer thread, taken by the reader here. A frame
// the channel drops (the reader a ring behind) is handed in again after a short pause.
bench::GstShmResult ThroughManager(Feed& feed, uint8_t type, uint32_t size, int frames) {
  mediachannel::ChannelReader reader;
  if (!reader.Open(type, feed.link->GetPort())) return {};
  std::atomic<int> taken{0};
  std::thread writer([&] {
    std::vector<uint8_t> frame(size, 0);
    for (int n = 0; n < frames; ++n) {
      // Before each frame, wait while 64 are unread: the channel would drop beyond its ring.
      while (n - taken.load() > 64) std::this_thread::sleep_for(std::chrono::microseconds(20));
      const uint64_t stamp = bench::GstShmNowNs();
      std::memcpy(frame.data() + 8, &stamp, sizeof stamp);
      feed.manager->OnMediaData(type, 0, frame.data(), size, 9, 1920 | 1080 << 16);
    }
  });
  std::vector<double> latencies;
  latencies.reserve(size_t(frames));
  Clock::time_point first, last;
  for (int n = 0; n < frames; ++n) {
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    const auto next = reader.Take(5000, &d, &data);
    if (next == mediachannel::ChannelReader::Next::kNone) break;
    if (next != mediachannel::ChannelReader::Next::kFrame) continue;
    uint64_t stamp = 0;
    std::memcpy(&stamp, data + 8, sizeof stamp);
    latencies.push_back(double(bench::GstShmNowNs() - stamp) / 1000.0);
    reader.Done();
    taken.fetch_add(1);
    last = Clock::now();
    if (n == 0) first = last;
  }
  writer.join();
  if (int(latencies.size()) != frames) return {};
  return {(frames - 1) / std::chrono::duration<double>(last - first).count(), bench::Percentile(&latencies, 990)};
}

void Report(Feed& feed, const char* what, uint8_t type, uint32_t size, int width, int height, int frames) {
  const bench::GstShmResult ours = ThroughManager(feed, type, size, frames);
  const bench::GstShmResult gst = bench::GstShmPair(size, width, height, frames);
  std::printf("%s (%u bytes, %d frames)\n", what, size, frames);
  if (ours.fps > 0) {
    std::printf("  manager feed   %10.1f frames/s  p99 %8.1f us\n", ours.fps, ours.p99Us);
  } else {
    std::printf("  manager feed   not measured (frames lost)\n");
  }
  if (gst.fps > 0) {
    std::printf("  gst shm        %10.1f frames/s  p99 %8.1f us\n", gst.fps, gst.p99Us);
  } else {
    std::printf("  gst shm        not measured (shmsink/shmsrc failed or lost frames)\n");
  }
  if (ours.fps > 0 && gst.fps > 0)
    std::printf("  ratio feed/gst        %.2f frames/s, %.2f p99\n", ours.fps / gst.fps, ours.p99Us / gst.p99Us);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--gst-writer") == 0) {
    return bench::GstShmWriter(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), argv[4],
                               std::atoi(argv[5]));
  }
  const int large = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  int status = 0;
  {
    Feed feed;
    if (feed.Start()) {
      Report(feed, "1080p I420", 3, 3'110'400, 1920, 1080, large);
      Report(feed, "30 KB H.264", 2, 30'720, 160, 128, large * 10);
    } else {
      std::fprintf(stderr, "StreamFeedBench: no push context\n");
      status = 1;
    }
  }
  std::fflush(stdout);
  // The test framework's process-wide instance is not torn down at exit outside a test
  // program: the figures are out, so the process ends here.
  _exit(status);
}
