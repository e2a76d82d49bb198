// The output's pushers: one per URL of the list, kept, stopped and added as the list
// changes; and every AAC frame of the audio reaching them, however long the chunk.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/kelpdeskoutput/OutputFixture.h"
#include "windows/assistant/RtmpSession.h"

namespace outputtest {
namespace {

using streammanager::IRtmpSession;
using streammanager::RtmpPusher;
using streammanager::RtmpPusherOptions;

// Sessions that connect at once and count the audio frames sent (the AAC sequence
// header, two bytes of body after the tag, apart).
struct CountingPeer {
  std::mutex lock;
  std::condition_variable changed;
  size_t audioFrames = 0;

  bool WaitForAudio(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, timeout, [&] { return audioFrames >= count; });
  }
};

class CountingSession final : public IRtmpSession {
 public:
  explicit CountingSession(CountingPeer* peer) : m_peer(peer) {}
  bool SetupURL(const char*) override { return true; }
  bool Connect() override { return true; }
  bool ConnectStream() override { return true; }
  bool SendPacket(uint8_t type, uint32_t, uint32_t, const uint8_t* body, uint32_t size) override {
    // An AAC raw frame carries packet type 1 in its second byte; the header carries 0.
    if (type == RtmpPusher::kAudioMessage && size > 2 && body[1] == 1) {
      std::lock_guard<std::mutex> guard(m_peer->lock);
      ++m_peer->audioFrames;
      m_peer->changed.notify_all();
    }
    return true;
  }
  void Close() override {}

 private:
  CountingPeer* m_peer;
};

// The framework's pool, which the pushers copy queued frames into.
class Pool {
 public:
  Pool() {
    void* found = nullptr;
    if (SUCCEEDED(MixerFramework()->QueryInterface(IID_IMemoryAllocator, &found)))
      m_pool = static_cast<IMemoryAllocator*>(found);
  }
  ~Pool() {
    if (m_pool) m_pool->Release();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  IMemoryAllocator* get() const { return m_pool; }

 private:
  IMemoryAllocator* m_pool = nullptr;
};

RtmpPusherOptions CountingPushers(CountingPeer* peer) {
  RtmpPusherOptions options;
  options.retryPauseMs = 20;
  options.waitSliceMs = 10;
  options.sessions = [peer] { return std::make_unique<CountingSession>(peer); };
  return options;
}

struct ListCase {
  const char* name;
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::vector<int> kept;  // for each pusher after the second list: index of the first list's pusher, or -1 for new
  std::vector<int> stopped;  // indexes of the first list's pushers that were stopped
};

class PusherLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(PusherLists, MatchEachURLWithAtMostOnePusher) {
  const ListCase& c = GetParam();
  Pool pool;
  CountingPeer peer;
  testsupport::OutputTestContext context;
  Output output(CountingPushers(&peer));
  ASSERT_EQ(output.Init(&context, pool.get(), MixerFramework(), Pcm(16000, 1)), 0);
  ASSERT_EQ(output.InitRtmpPusher(c.first), 0);
  const auto before = output.Pushers();
  ASSERT_EQ(output.InitRtmpPusher(c.second), 0);
  const auto after = output.Pushers();
  ASSERT_EQ(after.size(), c.kept.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (c.kept[i] >= 0) {
      EXPECT_EQ(after[i], before[size_t(c.kept[i])]) << "pusher " << i;
    } else {
      for (const auto& old : before) EXPECT_NE(after[i], old) << "pusher " << i;
    }
    EXPECT_NE(after[i]->GetState(), RtmpPusher::kReleased) << "pusher " << i;
  }
  for (size_t i = 0; i < before.size(); ++i) {
    const bool stopped = std::find(c.stopped.begin(), c.stopped.end(), int(i)) != c.stopped.end();
    EXPECT_EQ(before[i]->GetState() == RtmpPusher::kReleased, stopped) << "first pusher " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PusherLists,
    ::testing::Values(ListCase{"SameListKeepsEveryPusher", {"rtmp://a/live/1", "rtmp://b/live/2"},
                               {"rtmp://a/live/1", "rtmp://b/live/2"}, {0, 1}, {}},
                      ListCase{"DroppedURLStopsExactlyItsPusher",
                               {"rtmp://a/live/1", "rtmp://b/live/2", "rtmp://c/live/3"},
                               {"rtmp://a/live/1", "rtmp://c/live/3"}, {0, 2}, {1}},
                      ListCase{"EmptyListStopsThemAll", {"rtmp://a/live/1", "rtmp://b/live/2"}, {}, {}, {0, 1}},
                      ListCase{"URLGivenTwiceGivesTwoPushers", {"rtmp://a/live/1"},
                               {"rtmp://a/live/1", "rtmp://a/live/1"}, {0, -1}, {}},
                      ListCase{"EmptyURLGetsNoPusher", {}, {"", "rtmp://a/live/1"}, {-1}, {}}),
    [](const ::testing::TestParamInfo<ListCase>& p) { return std::string(p.param.name); });

TEST(OutputPushers, NeedAContext) {
  Output output;
  ASSERT_EQ(output.Init(nullptr, nullptr, MixerFramework(), Pcm(16000, 1)), 0);
  EXPECT_EQ(output.InitRtmpPusher({"rtmp://a/live/1"}), E_FAIL);
  EXPECT_TRUE(output.Pushers().empty());
}

// 16-bit PCM of a 440 Hz tone.
std::vector<uint8_t> Tone(uint32_t rate, uint16_t channels, size_t bytes) {
  std::vector<uint8_t> pcm(bytes);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const size_t frame = i / 2 / channels;
    const auto sample = int16_t(8000 * std::sin(2 * M_PI * 440 * double(frame) / rate));
    pcm[i] = uint8_t(sample & 0xFF);
    pcm[i + 1] = uint8_t((sample >> 8) & 0xFF);
  }
  return pcm;
}

struct ChunkCase {
  uint32_t chunkBytes;
};

class AudioChunks : public ::testing::TestWithParam<ChunkCase> {};

// 3.2 s of 16 kHz mono is 150 AAC frames of 1024 samples at 48 kHz; the encoder keeps
// up to two back.
TEST_P(AudioChunks, EveryAacFrameReachesThePushers) {
  Pool pool;
  CountingPeer peer;
  testsupport::OutputTestContext context;
  Output output(CountingPushers(&peer));
  ASSERT_EQ(output.Init(&context, pool.get(), MixerFramework(), Pcm(16000, 1)), 0);
  ASSERT_EQ(output.InitRtmpPusher({"rtmp://a/live/1"}), 0);
  const uint32_t chunk = GetParam().chunkBytes;
  const std::vector<uint8_t> pcm = Tone(16000, 1, 16000 * 2 * 32 / 10);
  MediaDataDesc desc;
  desc.mediaType = 1;
  for (size_t at = 0; at < pcm.size(); at += chunk)
    output.OnMediaData(50, desc, pcm.data() + at, uint32_t(std::min<size_t>(chunk, pcm.size() - at)));
  EXPECT_TRUE(peer.WaitForAudio(148, std::chrono::seconds(10))) << peer.audioFrames;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard<std::mutex> guard(peer.lock);
  EXPECT_LE(peer.audioFrames, 150u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AudioChunks, ::testing::Values(ChunkCase{640}, ChunkCase{2048}, ChunkCase{6400}),
                         [](const ::testing::TestParamInfo<ChunkCase>& p) {
                           return std::to_string(p.param.chunkBytes) + "Bytes";
                         });

}  // namespace
}  // namespace outputtest
