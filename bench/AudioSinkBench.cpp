// The audio data sink's cost per frame: an engine thread hands 10 ms frames (320 bytes,
// 16 kHz mono) to the interface's receiver through the sink the adaptor registers with
// the audio device (IAudioDataSink::OnAudioData: the current slot's reader count, the weak
// receiver locked and released), beside calling the same receiver directly through its
// interface. One thread, then four threads delivering into the one sink at once (as the
// capture and playout engines do). Prints nanoseconds per frame of both and the sink's
// over the direct call's; the median of five runs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/Percentile.h"
#include "ui/bridges/adaptors/AudioDataSinkAdaptor.h"

namespace {

constexpr uint32_t kFrameBytes = 320;
constexpr int kFramesPerThread = 2000000;
constexpr int kRuns = 5;

thread_local uint64_t t_heard = 0;
std::atomic<uint64_t> g_heard{0};  // printed, so no frame's work is left out

// What the interface does with a frame here: reads one byte of it.
class Receiver final : public IAudioDataReceiver {
 public:
  int32_t onAudioData(const uint8_t* data, uint32_t length, uint32_t userData) override {
    t_heard += data[length - 1] + userData;
    return 0;
  }
};

// Nanoseconds per frame over `threads` threads, each delivering kFramesPerThread frames
// through deliver(frame) (the longest thread's time).
template <typename Deliver>
double NsPerFrame(int threads, Deliver deliver) {
  std::vector<std::thread> workers;
  std::vector<double> seconds(size_t(threads), 0);
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::vector<uint8_t> frame(kFrameBytes, uint8_t(t + 1));
      const auto start = std::chrono::steady_clock::now();
      for (int n = 0; n < kFramesPerThread; ++n) deliver(frame.data());
      seconds[size_t(t)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      g_heard.fetch_add(t_heard);
    });
  for (auto& worker : workers) worker.join();
  double longest = 0;
  for (double s : seconds) longest = std::max(longest, s);
  return longest * 1e9 / kFramesPerThread;
}

template <typename Deliver>
double Median(int threads, Deliver deliver) {
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(NsPerFrame(threads, deliver));
  return bench::Percentile(&runs, 500);
}

}  // namespace

int main() {
  auto receiver = std::make_shared<Receiver>();
  AudioDataSinkAdaptor adaptor;
  adaptor.setIAudioDataSinkAdaptor(receiver);
  // Read back through volatile, so neither call is resolved at compile time: both go
  // through their interface, as the engine's and the interface's calls do.
  IAudioDataSink* volatile sinkHeld = adaptor.getAudioDataSinkPtr();
  IAudioDataReceiver* volatile directHeld = receiver.get();
  IAudioDataSink* const sink = sinkHeld;
  IAudioDataReceiver* const direct = directHeld;
  std::printf("%-8s %12s %12s %8s\n", "threads", "sink ns", "direct ns", "x");
  for (int threads : {1, 4}) {
    Median(threads, [&](const uint8_t* frame) { sink->OnAudioData(frame, kFrameBytes, 7); });  // warm-up
    const double throughSink =
        Median(threads, [&](const uint8_t* frame) { sink->OnAudioData(frame, kFrameBytes, 7); });
    const double directCall =
        Median(threads, [&](const uint8_t* frame) { direct->onAudioData(frame, kFrameBytes, 7); });
    std::printf("%-8d %12.2f %12.2f %8.2f\n", threads, throughSink, directCall, throughSink / directCall);
  }
  std::printf("(nanoseconds per frame; x = the sink's over the direct call's, above 1: the sink costs more; "
              "checksum %llu)\n",
              static_cast<unsigned long long>(g_heard.load()));
  return 0;
}
