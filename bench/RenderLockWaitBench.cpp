// The render thread's longest wait for a lock while a control thread queries the audio
// devices 100 times a second. The render thread runs every 512 frames at 48 kHz as the
// playout stream does: the playout channel's render callback (a delegate that fills the
// period) and the speaker's device time from the ALSA backend, which the clock-ratio
// estimator reads. The control thread, 100 times a second, makes one device query (the
// list, a name, an id, the hog owner, the transport, the channels, in turn) and sets the
// channel's delegate. Beside it, the peer: the same render
// thread reading the device time from a map behind the mutex the queries hold, as a
// backend that keeps its times with its device list would. Prints the longest render
// call of each, their ratio and the goal (no wait past 1 ms).
// Usage: RenderLockWaitBench [--seconds S] (default 10; 60 for the full measurement)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "platform/audio/AlsaBackend.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::audio::Direction;

constexpr int kPeriodFrames = AudioUnitSinkChan::kFramesPerPeriod;
constexpr auto kPeriod = std::chrono::nanoseconds(1'000'000'000LL * kPeriodFrames / 48000);
constexpr auto kQueryEvery = std::chrono::milliseconds(10);

class FillDelegate : public AudioUnitInputChanDelegate {
 public:
  void getAudioData(void* buffer, unsigned length, unsigned /*rate*/) override {
    auto* samples = static_cast<int16_t*>(buffer);
    for (unsigned i = 0; i < length / 2; ++i) samples[i] = int16_t(i * 37);
  }
};

// One control-thread device query; the kinds a device list window and the engine's
// change handler ask for, in turn.
void QueryDevice(platform::audio::AudioBackend& backend, long round, uint32_t device) {
  std::string text;
  switch (round % 6) {
    case 0: {
      std::vector<uint32_t> ids;
      backend.DeviceIds(&ids);
      break;
    }
    case 1: backend.Name(device, Direction::Output, &text); break;
    case 2: backend.UniqueId(device, &text); break;
    case 3: {
      int pid = -1;
      backend.HogOwner(device, Direction::Output, &pid);
      break;
    }
    case 4: {
      platform::audio::Transport transport;
      backend.TransportOf(device, &transport);
      break;
    }
    default: {
      int channels = 0;
      backend.Channels(device, Direction::Output, &channels);
      break;
    }
  }
}

// Playout threads run at real-time priority; so does this one when the system lets it,
// so that what it measures is waiting and not the scheduler serving other work. Only
// with a cap on the CPU time it may take without sleeping: a render that never returned
// would otherwise hold a core from everything below it. Without the cap it stays normal.
constexpr rlim_t kRealTimeCapUs = 200'000;

bool RaiseToRealTime() {
  rlimit cap{};
  if (getrlimit(RLIMIT_RTTIME, &cap) != 0) return false;
  if (cap.rlim_cur == RLIM_INFINITY || cap.rlim_cur > kRealTimeCapUs) {
    cap.rlim_cur = std::min<rlim_t>(kRealTimeCapUs, cap.rlim_max);
    if (setrlimit(RLIMIT_RTTIME, &cap) != 0) return false;
  }
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

struct Result {
  double longestUs = 0;
  double meanUs = 0;
  long overOneMs = 0;
  bool realTime = false;
  long periods = 0;
  long queries = 0;
  uint64_t silentPeriods = 0;
};

// Runs the render thread for the time given while this thread queries; render is the
// work of one period, timed as a whole.
template <typename Render, typename Query>
Result Run(std::chrono::seconds length, Render render, Query query) {
  std::atomic<bool> stop{false};
  Result result;
  std::thread renderer([&] {
    result.realTime = RaiseToRealTime();
    double total = 0;
    auto next = Clock::now();
    while (!stop) {
      const auto start = Clock::now();
      render();
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      result.longestUs = std::max(result.longestUs, us);
      if (us > 1000) ++result.overOneMs;
      total += us;
      ++result.periods;
      // A period missed is not made up in a burst: the thread sleeps between any two.
      next = std::max(next + kPeriod, Clock::now() + kPeriod / 4);
      std::this_thread::sleep_until(next);
    }
    result.meanUs = result.periods ? total / double(result.periods) : 0;
  });
  const auto end = Clock::now() + length;
  auto next = Clock::now();
  while (Clock::now() < end) {
    query();
    ++result.queries;
    next += kQueryEvery;
    std::this_thread::sleep_until(next);
  }
  stop = true;
  renderer.join();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));
  }
  auto backend = std::make_shared<platform::audio::AlsaBackend>();
  platform::audio::SetAudioBackend(backend);
  uint32_t speaker = 0;
  backend->DefaultDevice(Direction::Output, &speaker);
  // The speaker's clock, as a running stream publishes it.
  platform::audio::DeviceTimeTable& times = backend->Times();
  const int slot = times.Claim(speaker, Direction::Output);

  auto delegates = std::vector<std::shared_ptr<FillDelegate>>{std::make_shared<FillDelegate>(),
                                                              std::make_shared<FillDelegate>()};
  AudioUnitSinkChan chan;
  chan.setInputDelegate(delegates[0]);
  std::vector<int16_t> period(kPeriodFrames);
  double sampleTime = 0;

  // Ours: the channel's render callback and a lock-free device time read.
  long swaps = 0;
  const Result ours = Run(
      std::chrono::seconds(seconds),
      [&] {
        chan.Render(period.data(), kPeriodFrames);
        sampleTime += kPeriodFrames;
        times.Publish(slot, {sampleTime, uint64_t(Clock::now().time_since_epoch().count())});
        platform::audio::DeviceTime now;
        platform::audio::GetAudioBackend()->CurrentTime(speaker, Direction::Output, &now);
      },
      [&] {
        QueryDevice(*backend, swaps, speaker);
        chan.setInputDelegate(delegates[size_t(++swaps % 2)]);
      });
  const uint64_t silent = chan.contendedRequests();

  // The peer: the same render work, with the device time in a map behind the lock each
  // query round holds while it reads the devices.
  std::mutex queryLock;
  long peerRound = 0;
  std::map<std::pair<uint32_t, Direction>, platform::audio::DeviceTime> lockedTimes;
  const Result peer = Run(
      std::chrono::seconds(seconds),
      [&] {
        chan.Render(period.data(), kPeriodFrames);
        sampleTime += kPeriodFrames;
        std::lock_guard<std::mutex> guard(queryLock);
        lockedTimes[{speaker, Direction::Output}] = {sampleTime, 0};
      },
      [&] {
        std::lock_guard<std::mutex> guard(queryLock);
        QueryDevice(*backend, peerRound++, speaker);
      });
  times.Release(slot);
  platform::audio::SetAudioBackend(nullptr);

  std::printf("render lock wait over %d s, %ld periods, %ld device queries (%.0f a second):\n", seconds, ours.periods,
              ours.queries, double(ours.queries) / seconds);
  std::printf("  render thread at %s priority\n", ours.realTime ? "real-time (SCHED_FIFO)" : "normal (no SCHED_FIFO)");
  std::printf("  ours: longest render call %.1f us, mean %.1f us, %ld over 1 ms, %llu periods of silence while a "
              "delegate was set\n",
              ours.longestUs, ours.meanUs, ours.overOneMs, static_cast<unsigned long long>(silent));
  std::printf("  peer (device time behind the query lock): longest %.1f us, mean %.1f us, %ld over 1 ms\n",
              peer.longestUs, peer.meanUs, peer.overOneMs);
  std::printf("  ratio peer/ours (longest): %.1f; goal: ours below 1000 us: %s\n",
              ours.longestUs > 0 ? peer.longestUs / ours.longestUs : 0.0, ours.longestUs < 1000 ? "met" : "MISSED");
  return 0;
}
