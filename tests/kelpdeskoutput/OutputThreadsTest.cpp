// The output's threads together: three video readers and the audio reader deliver, the
// mixer composes and calls back, the pushers send, while the link thread changes the
// layout, the canvas and the inputs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/kelpdeskoutput/OutputFixture.h"
#include "windows/assistant/RtmpSession.h"

namespace outputtest {
namespace {

using namespace std::chrono_literals;

// A session that takes everything and counts the video messages.
class SinkSession final : public streammanager::IRtmpSession {
 public:
  // The counter belongs to the test and must outlive the sessions. It is atomic because sessions
  // of two pushers add to it.
  explicit SinkSession(std::atomic<uint32_t>* video) : m_video(video) {}
  bool SetupURL(const char*) override { return true; }
  bool Connect() override { return true; }
  bool ConnectStream() override { return true; }
  bool SendPacket(uint8_t type, uint32_t, uint32_t, const uint8_t*, uint32_t) override {
    if (type == streammanager::RtmpPusher::kVideoMessage) m_video->fetch_add(1);
    return true;
  }
  void Close() override {}

 private:
  std::atomic<uint32_t>* m_video;
};

TEST(OutputThreads, ReadersMixerAndPushersRunWhileTheLayoutChanges) {
  std::atomic<uint32_t> videoSent{0};
  streammanager::RtmpPusherOptions pushers;
  pushers.retryPauseMs = 20;
  pushers.waitSliceMs = 10;
  pushers.sessions = [&videoSent] { return std::make_unique<SinkSession>(&videoSent); };
  void* found = nullptr;
  ASSERT_EQ(MixerFramework()->QueryInterface(IID_IMemoryAllocator, &found), S_OK);
  auto* pool = static_cast<IMemoryAllocator*>(found);
  // Declared outside the block so that it outlives the output, which was given its address.
  testsupport::OutputTestContext context;
  {
    Output output(pushers);
    context.SetSink(&output);
    context.SetInput(50, 1);
    for (uint32_t handle : {101u, 102u, 103u}) context.SetInput(handle, handle == 102 ? 6 : 3);
    ASSERT_EQ(output.Init(&context, pool, MixerFramework(), Pcm(16000, 1)), 0);
    ASSERT_EQ(output.InitRtmpPusher({"rtmp://a/live/1", "rtmp://b/live/2"}), 0);

    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (uint32_t handle : {101u, 102u, 103u}) {
      // The handle is captured by value because the loop variable changes while the thread runs;
      // the stop flag is shared by reference.
      readers.emplace_back([&, handle] {
        RawFrame small(160, 90, uint8_t(handle == 102 ? 6 : 3));
        RawFrame large(320, 180, uint8_t(handle == 102 ? 6 : 3));
        for (uint32_t i = 0; !stop.load(); ++i) {
          // 25 small frames, then 25 large ones, so the size switches about every 250 ms,
          // independently of the layout rounds.
          const RawFrame& frame = i % 50 < 25 ? small : large;  // sizes change too
          context.Feed(handle, frame.desc, frame.planes.data(), uint32_t(frame.planes.size()));
          std::this_thread::sleep_for(10ms);
        }
      });
    }
    readers.emplace_back([&] {
      // 640 zero bytes are 20 ms of silence at 16 kHz mono, matching the pause below.
      std::vector<uint8_t> pcm(640);
      MediaDataDesc desc;
      desc.mediaType = 1;
      while (!stop.load()) {
        context.Feed(50, desc, pcm.data(), uint32_t(pcm.size()));
        std::this_thread::sleep_for(20ms);
      }
    });

    const auto audio = Audio(1, {50});
    for (int round = 0; round < 12; ++round) {
      // Canvas size repeats every 4 rounds and layout every 3, so 12 rounds meet each pairing
      // once. Rounds 3, 7 and 11 use the larger canvas.
      const uint32_t width = round % 4 == 3 ? 480 : 320, height = round % 4 == 3 ? 270 : 180;
      const auto mixer = MixerParam(width, height, 25);
      VideoOutputParam layout;
      if (round % 3 == 0) {
        layout = Layout(width, height, {{101, 1, 0, 0, 160, 90}, {102, 2, 160, 0, 160, 90, 2}, {103, 3, 0, 90, 160, 90}});
      } else if (round % 3 == 1) {
        layout = Layout(width, height, {{103, 1, 0, 0, 320, 180, 3, 4}, {101, 2, 160, 90, 160, 90}});
      } else {
        layout = Layout(width, height, {});
      }
      EXPECT_EQ(output.SetOutputParam(&audio, &mixer, &layout), 0) << "round " << round;
      // Round 7 has just placed 103 (7 % 3 is 1), so the removal hits an input in use while its
      // reader keeps delivering.
      if (round == 7) output.RemoveMediaInput(3, 103);
      if (round == 9) {
        // Drops one of the two URLs while the mixer is still producing frames.
        EXPECT_EQ(output.InitRtmpPusher({"rtmp://b/live/2"}), 0);
      }
      std::this_thread::sleep_for(120ms);
    }
    // The order matters: the readers end before the sink is cleared, the output dies at the
    // closing brace, and only then is the pool released.
    stop.store(true);
    for (auto& reader : readers) reader.join();
    output.StopRtmpPushers();
    context.SetSink(nullptr);
  }
  // 12 rounds of 120 ms are about 1.4 s, or some 36 frames at 25 per second for one pusher; 10
  // leaves room for a slow machine.
  EXPECT_GT(videoSent.load(), 10u);
  pool->Release();
}

}  // namespace
}  // namespace outputtest
