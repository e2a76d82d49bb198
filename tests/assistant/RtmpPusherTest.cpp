#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>

#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "gantrel/framework/memoryallocator.h"
#include "platform/clock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/RtmpPusher.h"
#include "windows/assistant/RtmpUrlText.h"

using streammanager::IRtmpSession;
using streammanager::RtmpPusher;
using streammanager::RtmpPusherOptions;

namespace {

struct SentMessage {
  int session;
  uint8_t type;
  uint32_t chunk;
  uint32_t timestamp;
  std::vector<uint8_t> body;
};

// The server side of the sessions the pusher makes: what each session sends, and which
// connects and sends fail.
struct FakePeer {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SentMessage> sent;
  std::vector<uint32_t> connectTicks;
  std::string lastUrl;
  int connectFailures = 0;  // the first this many connects fail
  int failSendAt = -1;      // the send with this index (over all sessions) fails
  int sends = 0;
  int sessions = 0;

  streammanager::RtmpSessionFactory Factory();

  bool WaitForSent(size_t n, int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return sent.size() >= n; });
  }
  std::vector<SentMessage> Sent() {
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
  }
};

class FakeSession final : public IRtmpSession {
 public:
  FakeSession(FakePeer* peer, int id) : m_peer(peer), m_id(id) {}
  bool SetupURL(const char* url) override {
    std::lock_guard<std::mutex> lock(m_peer->mutex);
    m_peer->lastUrl = url;
    return true;
  }
  bool Connect() override {
    std::lock_guard<std::mutex> lock(m_peer->mutex);
    m_peer->connectTicks.push_back(WBASELIB::WGetTickCount());
    if (m_peer->connectFailures > 0) {
      --m_peer->connectFailures;
      return false;
    }
    return true;
  }
  bool ConnectStream() override { return true; }
  bool SendPacket(uint8_t type, uint32_t chunk, uint32_t timestamp, const uint8_t* body, uint32_t size) override {
    std::lock_guard<std::mutex> lock(m_peer->mutex);
    if (m_peer->sends++ == m_peer->failSendAt) return false;
    m_peer->sent.push_back(SentMessage{m_id, type, chunk, timestamp, std::vector<uint8_t>(body, body + size)});
    m_peer->changed.notify_all();
    return true;
  }
  void Close() override {}

 private:
  FakePeer* m_peer;
  int m_id;
};

streammanager::RtmpSessionFactory FakePeer::Factory() {
  return [this]() -> std::unique_ptr<IRtmpSession> {
    std::lock_guard<std::mutex> lock(mutex);
    return std::make_unique<FakeSession>(this, ++sessions);
  };
}

std::unique_ptr<CMemoryAllocator> MakePool() {
  auto pool = std::make_unique<CMemoryAllocator>(nullptr, nullptr);
  EXPECT_EQ(pool->Init(128, 35389440, 2), 1);
  return pool;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& more) { out->insert(out->end(), more.begin(), more.end()); }

std::vector<uint8_t> Unit(int header, size_t size, bool fourByteStart = true) {
  std::vector<uint8_t> u = fourByteStart ? Bytes({0, 0, 0, 1}) : Bytes({0, 0, 1});
  u.push_back(uint8_t(header));
  for (size_t i = 1; i < size; ++i) u.push_back(uint8_t(0x40 + i % 64));
  return u;
}

// The key frame of the examples: a 20-byte SPS, a 4-byte PPS and a slice of 200 bytes.
std::vector<uint8_t> KeyFrame(size_t spsBytes = 20, size_t sliceBytes = 200) {
  std::vector<uint8_t> f = Unit(0x67, spsBytes);
  Append(&f, Bytes({0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80}));
  Append(&f, Unit(0x65, sliceBytes));
  return f;
}

std::vector<uint8_t> AacFrame(size_t size) {
  std::vector<uint8_t> f(size);
  f[0] = 0xFF;
  f[1] = 0xF1;
  for (size_t i = 2; i < size; ++i) f[i] = uint8_t(i);
  return f;
}

double ReadDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// The number property `name` in an AMF0 metadata body.
double Property(const std::vector<uint8_t>& body, const std::string& name) {
  std::vector<uint8_t> key = {uint8_t(name.size() >> 8), uint8_t(name.size())};
  key.insert(key.end(), name.begin(), name.end());
  key.push_back(0x00);
  auto at = std::search(body.begin(), body.end(), key.begin(), key.end());
  if (at == body.end()) return -1;
  return ReadDouble(&*at + key.size());
}

bool WaitForState(RtmpPusher& pusher, uint32_t state, int ms) {
  for (int i = 0; i < ms / 5; ++i) {
    if (pusher.GetState() == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pusher.GetState() == state;
}

class RtmpPusherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelpdesk::SetAssistantLog(&log);
    RtmpPusher::ResetDropCountForTest();
  }
  void TearDown() override {
    kelpdesk::ClearAssistantLog();
    platform::ResetClockForTest();
  }
  RtmpPusherOptions Options(uint32_t retryPauseMs = 20) {
    RtmpPusherOptions o;
    o.retryPauseMs = retryPauseMs;
    o.sessions = peer.Factory();
    return o;
  }
  void Queue(RtmpPusher& p, uint32_t kind, const std::vector<uint8_t>& data, uint32_t key = 0) {
    p.HandleAudioMixData(kind, uint32_t(data.size()), data.data(), key);
  }
  testsupport::TextLogRecorder log;
  FakePeer peer;
  std::unique_ptr<CMemoryAllocator> pool = MakePool();
};

// The messages of one connection, byte for byte: audio before the first key frame with
// parameter sets is dropped while the video status is set; the key frame goes behind one
// metadata message and one AVC sequence header, the next audio frame behind one AAC
// sequence header; the first item has time stamp 0 and one queued 40 ms later has 40.
TEST_F(RtmpPusherTest, SendsMetadataHeadersAndFramesAsTheServerReadsThem) {
  RtmpPusher pusher(pool.get(), Options());
  pusher.SetMetaData(1280, 720, 25);
  pusher.SetVideoStatus();
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1:1935/live/secretkey", 7), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));

  // The clock moves only when the test moves it: time stamps are exact.
  platform::FreezeClockForTest();
  Queue(pusher, 1, AacFrame(371));
  platform::AdvanceClockForTest(40 * 1000);
  const std::vector<uint8_t> key = KeyFrame();
  Queue(pusher, 2, key, 1);
  Queue(pusher, 1, AacFrame(371));
  Queue(pusher, 1, AacFrame(300));
  ASSERT_TRUE(peer.WaitForSent(6, 3000));
  const std::vector<SentMessage> sent = peer.Sent();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(log.Count("RtmpPusher::PushAudioStream, Wait video key frame, context: 7, cdn: Other CDN.\n"), 1u);

  const SentMessage& meta = sent[0];
  EXPECT_EQ(meta.type, 18);
  EXPECT_EQ(meta.chunk, 4u);
  EXPECT_EQ(meta.timestamp, 0u);
  ASSERT_EQ(meta.body.size(), 131u);
  EXPECT_EQ(Property(meta.body, "width"), 1280.0);
  EXPECT_EQ(Property(meta.body, "height"), 720.0);
  EXPECT_EQ(Property(meta.body, "framerate"), 25.0);
  EXPECT_EQ(Property(meta.body, "videocodecid"), 7.0);
  EXPECT_EQ(std::string(meta.body.begin() + 3, meta.body.begin() + 16), "@setDataFrame");

  const SentMessage& avc = sent[1];
  EXPECT_EQ(avc.type, 9);
  EXPECT_EQ(avc.chunk, 4u);
  EXPECT_EQ(avc.timestamp, 40u);
  ASSERT_EQ(avc.body.size(), 40u);
  EXPECT_EQ(std::vector<uint8_t>(avc.body.begin(), avc.body.begin() + 13),
            Bytes({0x17, 0, 0, 0, 0, 1, key[5], key[6], key[7], 0xFF, 0xE1, 0, 20}));
  EXPECT_EQ(std::vector<uint8_t>(avc.body.begin() + 13, avc.body.begin() + 33),
            std::vector<uint8_t>(key.begin() + 4, key.begin() + 24));
  EXPECT_EQ(std::vector<uint8_t>(avc.body.begin() + 33, avc.body.end()), Bytes({1, 0, 4, 0x68, 0xCE, 0x3C, 0x80}));

  const SentMessage& video = sent[2];
  EXPECT_EQ(video.type, 9);
  EXPECT_EQ(video.timestamp, 40u);
  ASSERT_EQ(video.body.size(), 9u + 200u);
  EXPECT_EQ(std::vector<uint8_t>(video.body.begin(), video.body.begin() + 10),
            Bytes({0x17, 0x01, 0, 0, 0, 0, 0, 0, 200, 0x65}));

  const SentMessage& aacHeader = sent[3];
  EXPECT_EQ(aacHeader.type, 8);
  EXPECT_EQ(aacHeader.chunk, 5u);
  EXPECT_EQ(aacHeader.timestamp, 40u);
  EXPECT_EQ(aacHeader.body, Bytes({0xAF, 0x00, 0x11, 0x90}));

  const SentMessage& audio = sent[4];
  EXPECT_EQ(audio.type, 8);
  EXPECT_EQ(audio.chunk, 5u);
  ASSERT_EQ(audio.body.size(), 366u);
  EXPECT_EQ(audio.body[0], 0xAF);
  EXPECT_EQ(audio.body[1], 0x01);
  EXPECT_EQ(audio.body[2], 7) << "the ADTS header is stripped";
  EXPECT_EQ(audio.timestamp, 40u);
  EXPECT_EQ(sent[5].timestamp, 41u) << "a second frame of the same millisecond still rises";
  platform::ThawClockForTest();
  pusher.StopRtmpThread();
  EXPECT_EQ(pusher.GetState(), uint32_t(RtmpPusher::kReleased));
}

struct ParseCase {
  const char* name;
  std::vector<uint8_t> frame;
  uint32_t offset;
  size_t sps;
  size_t pps;
};

// Parameter sets of any size are kept whole, with three- and four-byte start codes, and
// the payload starts at the first unit that is not SEI, SPS, PPS or delimiter.
TEST(RtmpPusherParse, FindsParameterSetsAndTheFirstSlice) {
  std::vector<uint8_t> delimited = Unit(0x09, 2);
  Append(&delimited, Unit(0x06, 10, false));
  Append(&delimited, KeyFrame());
  std::vector<uint8_t> threeByte = Unit(0x67, 20, false);
  Append(&threeByte, Unit(0x68, 4, false));
  Append(&threeByte, Unit(0x65, 50, false));
  const ParseCase cases[] = {
      {"the example key frame", KeyFrame(), 36, 20, 4},
      {"delimiter and SEI first", delimited, 6 + 13 + 36, 20, 4},
      {"three-byte start codes", threeByte, 3 + 20 + 3 + 4 + 3, 20, 4},
      {"an SPS of 300 bytes", KeyFrame(300), 316, 300, 4},
      {"a P frame", Unit(0x41, 30), 4, 0, 0},
      {"parameter sets alone", [] { auto f = Unit(0x67, 20); Append(&f, Unit(0x68, 4)); return f; }(), 0, 20, 0},
      {"no start code", Bytes({1, 2, 3, 4, 5}), 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    std::vector<uint8_t> sps, pps;
    EXPECT_EQ(RtmpPusher::ParseParameterSets(c.frame.data(), uint32_t(c.frame.size()), &sps, &pps), c.offset)
        << c.name;
    EXPECT_EQ(sps.size(), c.sps) << c.name;
    EXPECT_EQ(pps.size(), c.pps) << c.name;
  }
}

// An SPS longer than a small fixed buffer goes out whole in the sequence header; a key
// frame whose SPS is too short to hold profile, compatibility and level sends no
// sequence header, and neither it nor a P frame goes out before one was sent.
TEST_F(RtmpPusherTest, SequenceHeaderOnlyWithAWholeSps) {
  RtmpPusher pusher(pool.get(), Options());
  pusher.SetMetaData(640, 360, 25);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 1), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  // Connected first: key frames queued before the connection replace one another.
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
  Queue(pusher, 2, Unit(0x41, 50));
  Queue(pusher, 2, KeyFrame(3, 100), 1);
  Queue(pusher, 2, KeyFrame(300, 100), 1);
  Queue(pusher, 2, Unit(0x41, 60));
  ASSERT_TRUE(peer.WaitForSent(4, 3000));
  const std::vector<SentMessage> sent = peer.Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(log.Count("RtmpPusher::PushVideoStream, Wait video key frame, context: 1, cdn: Other CDN.\n"), 2u);
  EXPECT_EQ(sent[0].type, 18);
  EXPECT_EQ(sent[1].body.size(), 300u + 4u + 16u);
  EXPECT_EQ(sent[1].body[11], 0x01);
  EXPECT_EQ(sent[1].body[12], 0x2C);
  EXPECT_EQ(sent[2].body.size(), 9u + 100u);
  EXPECT_EQ(sent[3].body.size(), 9u + 60u);
  pusher.StopRtmpThread();
}

// A key frame with other parameter sets (the mixer's new canvas size) goes behind a new
// metadata message and sequence header; one with the same sets does not.
TEST_F(RtmpPusherTest, NewParameterSetsGetANewSequenceHeader) {
  RtmpPusher pusher(pool.get(), Options());
  pusher.SetMetaData(640, 360, 25);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 1), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  // Connected first: key frames queued before the connection replace one another.
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
  Queue(pusher, 2, KeyFrame(20, 100), 1);
  Queue(pusher, 2, KeyFrame(20, 100), 1);
  Queue(pusher, 2, KeyFrame(24, 100), 1);
  ASSERT_TRUE(peer.WaitForSent(7, 3000));
  const std::vector<SentMessage> sent = peer.Sent();
  ASSERT_EQ(sent.size(), 7u);
  const std::vector<uint8_t> types = {sent[0].type, sent[1].type, sent[2].type, sent[3].type,
                                      sent[4].type, sent[5].type, sent[6].type};
  EXPECT_EQ(types, (std::vector<uint8_t>{18, 9, 9, 9, 18, 9, 9}));
  EXPECT_EQ(sent[1].body.size(), 20u + 4u + 16u);
  EXPECT_EQ(sent[5].body.size(), 24u + 4u + 16u);
  EXPECT_EQ(sent[5].body[1], 0x00);  // AVC sequence header
  EXPECT_EQ(sent[6].body.size(), 9u + 100u);
  pusher.StopRtmpThread();
}

// A full cache drops each new frame and gives its buffer back; one line for every 102
// drops.
TEST_F(RtmpPusherTest, FullCacheDropsNewFramesAndReleasesTheirBuffers) {
  RtmpPusher pusher(pool.get(), Options());
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 3), 0);
  const std::vector<uint8_t> frame = AacFrame(300);
  for (uint32_t i = 0; i < RtmpPusher::kCacheLimit; ++i) Queue(pusher, 1, frame);
  EXPECT_EQ(pusher.CacheSize(), 7500u);
  EXPECT_EQ(pool->GetCounts().inUse, 7500u);
  const std::string full = "context: 3 Other CDN cash push data, but m_cache_push_data_list is full: 7500.\n";
  for (int drop = 1; drop <= 101; ++drop) Queue(pusher, 1, frame);
  EXPECT_EQ(pusher.CacheSize(), 7500u);
  EXPECT_EQ(pool->GetCounts().inUse, 7500u) << "every dropped frame's buffer went back";
  EXPECT_EQ(log.Count(full), 0u);
  Queue(pusher, 1, frame);
  EXPECT_EQ(log.Count(full), 1u);
  EXPECT_GT(log.CountContaining("RtmpPusher::CheckPushDataSize, Context [3] push data cache size"), 0u);
  pusher.StopRtmpThread();
  EXPECT_EQ(pusher.CacheSize(), 0u);
  EXPECT_EQ(pool->GetCounts().inUse, 0u);
}

// The output may hand a frame to a pusher it has just stopped: the frame is dropped with
// its buffer, not kept in a cache nobody sends or empties any more.
TEST_F(RtmpPusherTest, FramesHandedToAStoppedPusherAreDropped) {
  RtmpPusher pusher(pool.get(), Options());
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 3), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  pusher.StopRtmpThread();
  Queue(pusher, 1, AacFrame(300));
  Queue(pusher, 2, std::vector<uint8_t>{0, 0, 0, 1, 0x65, 1, 2, 3});
  EXPECT_EQ(pusher.CacheSize(), 0u);
  EXPECT_EQ(pool->GetCounts().inUse, 0u);
}

// A refused connection is tried again after the pause; frames queued meanwhile go out in
// order once it is up.
TEST_F(RtmpPusherTest, RetriesRefusedConnectionsAndThenSendsWhatWaited) {
  peer.connectFailures = 3;
  RtmpPusher pusher(pool.get(), Options(60));
  pusher.SetMetaData(320, 240, 25);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 2), 0);
  std::vector<uint8_t> key = KeyFrame();
  Queue(pusher, 2, key, 1);
  for (int i = 0; i < 9; ++i) Queue(pusher, 2, Unit(0x41, 20 + size_t(i)));
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(peer.WaitForSent(12, 5000));
  const std::vector<SentMessage> sent = peer.Sent();
  ASSERT_EQ(sent.size(), 12u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(sent[3 + i].body.size(), 9u + 20u + size_t(i));
  std::lock_guard<std::mutex> lock(peer.mutex);
  ASSERT_EQ(peer.connectTicks.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_GE(peer.connectTicks[i] - peer.connectTicks[i - 1], 55u);
  EXPECT_EQ(log.Count("Context: 2 connected to Other CDN: rtmp://127.0.0.1/live failed.\n"), 3u);
  EXPECT_EQ(log.Count("Context: 2 connected to Other CDN: rtmp://127.0.0.1/live success.\n"), 1u);
}

// While the pusher is not connected, each key frame queued drops what waited before
// it: at most one key-frame interval waits, and the connection starts at a key frame.
TEST_F(RtmpPusherTest, WhileNotConnectedAKeyFrameDropsWhatWaited) {
  peer.connectFailures = 1000;
  RtmpPusher pusher(pool.get(), Options(60));
  pusher.SetMetaData(320, 240, 25);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 2), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  Queue(pusher, 2, Unit(0x41, 20));
  Queue(pusher, 1, AacFrame(300));
  Queue(pusher, 2, KeyFrame(), 1);
  Queue(pusher, 2, Unit(0x41, 21));
  Queue(pusher, 1, AacFrame(300));
  EXPECT_EQ(pusher.CacheSize(), 3u) << "the key frame, the P frame and the sound after it";
  Queue(pusher, 2, KeyFrame(), 1);
  EXPECT_EQ(pusher.CacheSize(), 1u) << "the last key frame and nothing before it";
  Queue(pusher, 2, Unit(0x41, 22));
  EXPECT_EQ(pusher.CacheSize(), 2u);
  EXPECT_EQ(pool->GetCounts().inUse, 2u) << "the dropped frames' buffers went back";
  pusher.StopRtmpThread();
}

// A pusher that can ask for a key frame starts every connection live: what waited is
// dropped, the key frame is asked for once, and the stream starts with it.
TEST_F(RtmpPusherTest, ANewConnectionAsksForAKeyFrameAndDropsWhatWaited) {
  peer.connectFailures = 2;
  std::atomic<int> asked{0};
  RtmpPusherOptions options = Options(30);
  options.keyFrameWanted = [&] { ++asked; };
  RtmpPusher pusher(pool.get(), options);
  pusher.SetMetaData(320, 240, 25);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 2), 0);
  Queue(pusher, 2, KeyFrame(), 1);
  Queue(pusher, 2, Unit(0x41, 20));
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 3000));
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(pusher.CacheSize(), 0u);
  Queue(pusher, 2, KeyFrame(20, 120), 1);
  ASSERT_TRUE(peer.WaitForSent(3, 3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<SentMessage> sent = peer.Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].type, 18);
  EXPECT_EQ(sent[2].body.size(), 9u + 120u) << "the key frame asked for, and nothing of what waited";
  pusher.StopRtmpThread();
}

// A failed send drops the connection and the queue and connects again; the new
// connection starts with metadata and sequence headers, and time stamps go on.
TEST_F(RtmpPusherTest, FailedSendReconnectsAndSendsHeadersAgain) {
  peer.failSendAt = 3;
  RtmpPusher pusher(pool.get(), Options());
  pusher.SetMetaData(320, 240, 25);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 4), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
  Queue(pusher, 2, KeyFrame(), 1);
  platform::AdvanceClockForTest(40 * 1000);
  Queue(pusher, 2, Unit(0x41, 30));
  ASSERT_TRUE(log.WaitFor("streammanager::RtmpPusher::ReInitRtmpPusher()\n", 3000));
  for (int i = 0; i < 200 && [&] { std::lock_guard<std::mutex> l(peer.mutex); return peer.sessions; }() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
  platform::AdvanceClockForTest(40 * 1000);
  Queue(pusher, 2, KeyFrame(), 1);
  ASSERT_TRUE(peer.WaitForSent(6, 3000));
  const std::vector<SentMessage> sent = peer.Sent();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[3].session, 2);
  EXPECT_EQ(sent[3].type, 18);
  EXPECT_EQ(sent[4].body.size(), 40u);
  // 80 ms on the shifted clock, plus the little real time the test took.
  EXPECT_GE(sent[5].timestamp, 80u) << "the time base survives the restart";
  EXPECT_LT(sent[5].timestamp, 1080u);
  EXPECT_EQ(log.Count("RtmpPusher::SendVideoData, Send video data failed, error = 0, context = 4, cdn: Other CDN.\n") +
                log.CountContaining("RtmpPusher::SendVideoData, Send video data failed"),
            2u);
  EXPECT_EQ(log.Count("streammanager::RtmpPusher::ReInitRtmpPusher()\n"), 1u) << "one restart per failure";
  pusher.StopRtmpThread();
}

struct FailedSendCase {
  const char* name;
  bool videoStatus;
  bool audioFirst;  // queue an audio frame before the key frame
  int failSendAt;   // index of the send that fails, over all sessions
};

// A send that fails restarts the pusher once: the same item does not go on to a second
// send that finds no session and pauses and restarts again.
TEST_F(RtmpPusherTest, FailedSendRestartsOnce) {
  const FailedSendCase cases[] = {
      {"metadata", false, false, 0},
      {"AVC sequence header", false, false, 1},
      {"AAC sequence header", false, true, 0},
      {"AAC sequence header after the video's", true, false, 3},
      {"audio frame", false, true, 1},
  };
  for (const FailedSendCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer failing;
    failing.failSendAt = c.failSendAt;
    RtmpPusherOptions options = Options();
    options.sessions = failing.Factory();
    log.Clear();
    {
      RtmpPusher pusher(pool.get(), options);
      pusher.SetMetaData(320, 240, 25);
      if (c.videoStatus) pusher.SetVideoStatus();
      ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 5), 0);
      if (c.audioFirst) Queue(pusher, 1, AacFrame(100));
      Queue(pusher, 2, KeyFrame(), 1);
      Queue(pusher, 1, AacFrame(100));
      Queue(pusher, 1, AacFrame(100));
      ASSERT_NE(pusher.StartThread(), 0);
      ASSERT_TRUE(log.WaitFor("streammanager::RtmpPusher::ReInitRtmpPusher()\n", 3000));
      for (int i = 0; i < 400 && [&] {
             std::lock_guard<std::mutex> l(failing.mutex);
             return failing.sessions;
           }() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
      // Whatever the failed item still did, it did before the thread connected again.
      Queue(pusher, 2, KeyFrame(), 1);
      Queue(pusher, 1, AacFrame(100));
      ASSERT_TRUE(failing.WaitForSent(size_t(c.failSendAt) + 4, 3000));
      pusher.StopRtmpThread();
    }
    std::lock_guard<std::mutex> lock(failing.mutex);
    EXPECT_EQ(log.Count("streammanager::RtmpPusher::ReInitRtmpPusher()\n"), 1u);
    EXPECT_EQ(failing.sessions, 2);
    ASSERT_GE(failing.sent.size(), size_t(c.failSendAt) + 4);
    for (int i = 0; i < c.failSendAt; ++i) EXPECT_EQ(failing.sent[size_t(i)].session, 1);
    // The new connection starts over with metadata, the AVC header and the key frame.
    const size_t first = size_t(c.failSendAt);
    EXPECT_EQ(failing.sent[first].session, 2);
    EXPECT_EQ(failing.sent[first].type, 18);
    EXPECT_EQ(failing.sent[first + 1].body.size(), 40u);
    EXPECT_EQ(failing.sent[first + 2].body[0], 0x17);
    EXPECT_EQ(failing.sent[first + 3].body, Bytes({0xAF, 0x00, 0x11, 0x90}));
  }
}

// The wake-up is the process's own: pushers post nothing on a name that another process
// could open, so neither can steal the other's wake-ups.
TEST_F(RtmpPusherTest, WakeUpIsNotANamedSemaphore) {
  const char* names[] = {"/SemRtmpPusher", "/Global\\SemRtmpPusher"};
  sem_t* named[2];
  int before[2];
  for (int i = 0; i < 2; ++i) {
    named[i] = sem_open(names[i], O_CREAT, 0600, 0);
    ASSERT_NE(named[i], SEM_FAILED) << names[i];
    ASSERT_EQ(sem_getvalue(named[i], &before[i]), 0);
  }
  {
    RtmpPusher pusher(pool.get(), Options());
    ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 1), 0);
    for (int i = 0; i < 5; ++i) Queue(pusher, 1, AacFrame(50));
    EXPECT_EQ(pusher.CacheSize(), 5u);
    for (int i = 0; i < 2; ++i) {
      int now = -1;
      ASSERT_EQ(sem_getvalue(named[i], &now), 0);
      EXPECT_EQ(now, before[i]) << names[i];
    }
    pusher.StopRtmpThread();
  }
  for (int i = 0; i < 2; ++i) {
    sem_close(named[i]);
    sem_unlink(names[i]);
  }
}

// Producers run on the audio reader's and the mixer's threads: once the pool is warm,
// queueing a frame costs no allocation.
TEST_F(RtmpPusherTest, QueueingAWarmFrameDoesNotAllocate) {
  RtmpPusher pusher(pool.get(), Options());
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 1), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
  const std::vector<uint8_t> key = KeyFrame();
  const std::vector<uint8_t> audio = AacFrame(371);
  const std::vector<uint8_t> delta = Unit(0x41, 3000);
  auto queueRound = [&] {
    Queue(pusher, 2, key, 1);
    for (int i = 0; i < 20; ++i) {
      Queue(pusher, 1, audio);
      Queue(pusher, 2, delta);
    }
  };
  // Warm: the pool holds as many buffers of each size as one round can have queued.
  for (size_t size : {key.size(), audio.size(), delta.size()}) {
    std::vector<IWBuffer*> held(41, nullptr);
    for (IWBuffer*& b : held) ASSERT_EQ(pool->Alloc(uint32_t(size), &b), S_OK);
    for (IWBuffer* b : held) b->Release();
  }
  queueRound();
  ASSERT_TRUE(peer.WaitForSent(2 + 41 + 1, 3000));
  // The last frame's buffer goes back to the pool just after its send.
  for (int i = 0; i < 400 && pool->GetCounts().inUse != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(pool->GetCounts().inUse, 0u);
  size_t sentBefore = peer.Sent().size();
  testsupport::AllocationCount count;
  queueRound();
  EXPECT_EQ(count.Made(), 0u);
  EXPECT_TRUE(peer.WaitForSent(sentBefore + 41, 3000));
  pusher.StopRtmpThread();
}

struct InitCase {
  const char* name;
  std::string url;
  HRESULT result;
  const char* line;
};

// What InitRtmpPusher refuses, each with its line.
TEST_F(RtmpPusherTest, RefusesMissingOverlongAndSecondUrls) {
  const std::string base = "rtmp://127.0.0.1/live/";
  const InitCase cases[] = {
      {"2047 bytes", base + std::string(2047 - base.size(), 'k'), 0, nullptr},
      {"2048 bytes", base + std::string(2048 - base.size(), 'k'), E_FAIL,
       "RtmpPusher init failed. cdn url is 2048 bytes, more than 2047 .\n"},
  };
  for (const InitCase& c : cases) {
    RtmpPusher pusher(pool.get(), Options());
    EXPECT_EQ(pusher.InitRtmpPusher(c.url.c_str(), 1), c.result) << c.name;
    if (c.line) {
      EXPECT_EQ(log.Count(c.line), 1u) << c.name;
    }
  }
  RtmpPusher pusher(pool.get(), Options());
  EXPECT_EQ(pusher.InitRtmpPusher(nullptr, 1), E_FAIL);
  EXPECT_EQ(log.Count("RtmpPusher init failed. cdn url is NULL .\n"), 1u);
  EXPECT_EQ(pusher.InitRtmpPusher("rtmp://h/live/a", 1), 0);
  EXPECT_EQ(pusher.InitRtmpPusher("rtmp://h/live/b", 1), E_FAIL);
  EXPECT_EQ(log.Count("RtmpPusher inited . cdn url: rtmp://h/live .\n"), 1u);
}

// Stream keys never reach the log: a connection that fails, then succeeds and sends.
TEST_F(RtmpPusherTest, LogLinesNeverShowTheStreamName) {
  peer.connectFailures = 1;
  RtmpPusher pusher(pool.get(), Options());
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://user:pw@127.0.0.1:1935/live/secretkey?token=abc", 9), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 3000));
  pusher.StopRtmpThread();
  EXPECT_EQ(peer.lastUrl, "rtmp://user:pw@127.0.0.1:1935/live/secretkey?token=abc");
  const std::vector<std::string> lines = log.Lines();
  ASSERT_GT(log.CountContaining("rtmp://127.0.0.1:1935/live"), 3u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("secretkey"), std::string::npos) << line;
    EXPECT_EQ(line.find("abc"), std::string::npos) << line;
    EXPECT_EQ(line.find("pw"), std::string::npos) << line;
  }
}

TEST(RtmpUrlText, ShowsSchemeHostPortAndApplicationOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"rtmp://127.0.0.1:1935/live/key", "rtmp://127.0.0.1:1935/live"},
      {"rtmp://h/app/inst/key?x=1", "rtmp://h/app"},
      {"rtmp://u:p@h:1/app/key", "rtmp://h:1/app"},
      {"rtmp://h:1", "rtmp://h:1"},
      {"rtmp://h?key", "rtmp://h"},
      {"no scheme at all", "(no scheme)"},
  };
  for (auto [url, shown] : cases) EXPECT_EQ(streammanager::RtmpUrlForLog(url), shown) << url;
  const std::pair<const char*, const char*> labels[] = {
      {"rtmp://push.aliyuncs.com/live/k", "Ali CDN"},
      {"rtmp://royalist.example/live/k", "Ali CDN"},
      {"rtmp://x.example/pushonly/k", "Live CDN"},
      {"rtmp://livecdn.example/app/k", "Live CDN"},
      {"rtmp://127.0.0.1/live/k", "Other CDN"},
  };
  for (auto [url, label] : labels) EXPECT_STREQ(streammanager::CdnLabelOf(url), label) << url;
}

// Pushers share one wake-up: every frame of two busy pushers reaches its own server.
TEST_F(RtmpPusherTest, TwoPushersEachSendEveryFrame) {
  FakePeer second;
  RtmpPusherOptions other = Options();
  other.sessions = second.Factory();
  RtmpPusher a(pool.get(), Options());
  RtmpPusher b(pool.get(), other);
  ASSERT_EQ(a.InitRtmpPusher("rtmp://127.0.0.1/live/a", 1), 0);
  ASSERT_EQ(b.InitRtmpPusher("rtmp://127.0.0.1/live/b", 2), 0);
  ASSERT_NE(a.StartThread(), 0);
  ASSERT_NE(b.StartThread(), 0);
  std::thread producer([&] {
    for (int i = 0; i < 200; ++i) {
      Queue(a, 2, i == 0 ? KeyFrame() : Unit(0x41, 40), i == 0);
      Queue(b, 2, i == 0 ? KeyFrame() : Unit(0x41, 40), i == 0);
      if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  producer.join();
  // Each: metadata, the sequence header and 200 frames.
  EXPECT_TRUE(peer.WaitForSent(202, 5000));
  EXPECT_TRUE(second.WaitForSent(202, 5000));
  a.StopRtmpThread();
  b.StopRtmpThread();
  EXPECT_EQ(pool->GetCounts().inUse, 0u);
}

// A pusher whose URL was refused has nothing to connect to: frames queued to it wait in
// the cache, and its thread waits too instead of spinning over them.
TEST_F(RtmpPusherTest, RefusedPusherWaitsWithoutSpinning) {
  RtmpPusher pusher(pool.get(), Options());
  const std::string overlong = "rtmp://127.0.0.1/live/" + std::string(3000, 'k');
  ASSERT_EQ(pusher.InitRtmpPusher(overlong.c_str(), 1), E_FAIL);
  ASSERT_NE(pusher.StartThread(), 0);
  Queue(pusher, 2, KeyFrame(), 1);
  // Only the pusher's own thread is measured: other threads of this process and the rest
  // of the machine do not count. A busy machine can only make a spinning thread look
  // better, never a waiting one worse.
  clockid_t pusherClock{};
  ASSERT_EQ(pthread_getcpuclockid(pusher.GetThreadHandle(), &pusherClock), 0);
  const auto cpuNow = [&] {
    timespec at{};
    clock_gettime(pusherClock, &at);
    return double(at.tv_sec) + double(at.tv_nsec) / 1e9;
  };
  const double before = cpuNow();
  const auto wallStart = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const double cpuSeconds = cpuNow() - before;
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // A waiting thread wakes a few times a second and uses next to nothing, if more under
  // ThreadSanitizer; a spinning one uses well over half of every second it is scheduled.
  EXPECT_LT(cpuSeconds, 0.1 * wallSeconds + 0.02);
  EXPECT_EQ(pusher.CacheSize(), 1u);
  pusher.StopRtmpThread();
  EXPECT_EQ(pool->GetCounts().inUse, 0u);
}

// Stopping never waits out a reconnection pause.
TEST_F(RtmpPusherTest, StopDuringTheReconnectPauseReturnsAtOnce) {
  peer.connectFailures = 1000;
  RtmpPusher pusher(pool.get(), Options(20000));
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 1), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(log.WaitFor("Context: 1 connected to Other CDN: rtmp://127.0.0.1/live failed.\n", 2000));
  const auto start = std::chrono::steady_clock::now();
  pusher.StopRtmpThread();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A server that takes the TCP connection and then says nothing (the kernel completes the
// handshake; nobody accepts or reads) holds librtmp's handshake until its time-out of
// 5 s; a stop in the middle of it aborts the call and comes back at once.
TEST(RtmpPusherSilentPeer, StopDuringAConnectToASilentServerAbortsIt) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/live/x";

  testsupport::TextLogRecorder log;
  kelpdesk::SetAssistantLog(&log);
  auto pool = MakePool();
  RtmpPusherOptions options;
  options.sessions = [] { return streammanager::MakeLibRtmpSession({5000, 5000}); };
  {
    RtmpPusher pusher(pool.get(), options);
    ASSERT_EQ(pusher.InitRtmpPusher(url.c_str(), 1), 0);
    ASSERT_NE(pusher.StartThread(), 0);
    ASSERT_TRUE(log.WaitFor("Context: 1 Other CDN RTMP_SetupURL: rtmp://127.0.0.1:" +
                                std::to_string(ntohs(address.sin_port)) + "/live.\n",
                            2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    pusher.StopRtmpThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(log.Count("Context: 1 rtmp connect Other CDN failed.\n"), 1u);
  }
  kelpdesk::ClearAssistantLog();
  close(listener);
}

// A waiting pusher stops within one 100 ms wait.
TEST(RtmpPusherStop, StopOfAWaitingPusherReturnsWithinOneWait) {
  FakePeer peer;
  auto pool = MakePool();
  RtmpPusherOptions options;
  options.sessions = peer.Factory();
  RtmpPusher pusher(pool.get(), options);
  ASSERT_EQ(pusher.InitRtmpPusher("rtmp://127.0.0.1/live/x", 1), 0);
  ASSERT_NE(pusher.StartThread(), 0);
  ASSERT_TRUE(WaitForState(pusher, RtmpPusher::kConnected, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const auto start = std::chrono::steady_clock::now();
  pusher.StopRtmpThread();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
