// A send client and a receive client of one stream joined by a simulated link on the
// test clock: loss (uniform or in bursts), delay and reordering both ways, the
// receiver's 10 ms tick. Every delivered sample must equal its original.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tools/qostool/GilbertElliott.h"

using avqos_transfer::CAVQosClientR;
using avqos_transfer::CAVQosClientS;

namespace {

// Settings of one direction. loss and reorder are shares from 0 to 1; delayMs is the time one way,
// so a round trip takes twice that.
struct LinkConfig {
  double loss = 0;
  double burst = 1;  // mean run of losses
  double reorder = 0;
  uint32_t delayMs = 0;
  uint64_t seed = 1;
};

// One direction of the link: packets held until their time comes.
class SimLink {
 public:
  // Both generators start from the seed, so equal settings repeat the same run. They are separate,
  // so drawing for the reordering does not change which packets are lost.
  explicit SimLink(const LinkConfig& config) : m_config(config), m_loss(config.loss, config.burst, config.seed),
                                               m_random(static_cast<uint32_t>(config.seed)) {}
  void Put(const uint8_t* bytes, uint32_t length, bool dataUnit) {
    if (dataUnit) ++dataSeen;
    // The loss model is not asked at all when loss is 0. Messages and data units share it, so
    // State and NACK messages are lost as well, though only data units are counted.
    if (m_config.loss > 0 && m_loss.Lost()) {
      if (dataUnit) ++dataDropped;
      return;
    }
    uint32_t due = WBASELIB::WGetTickCount() + m_config.delayMs;
    // A late packet is overtaken by those put on the link less than 20 ms after it. One put
    // exactly 20 ms later is due at the same time and stays behind it, because the order number
    // decides ties.
    if (std::uniform_real_distribution<double>(0, 1)(m_random) < m_config.reorder) due += 20;
    m_held.emplace(std::make_pair(due, m_order++), std::vector<uint8_t>(bytes, bytes + length));
  }
  template <typename Handler>
  void Deliver(Handler deliver) {
    const uint32_t now = WBASELIB::WGetTickCount();
    // The difference is taken as signed, so the comparison still holds when the 32-bit tick count
    // wraps around.
    while (!m_held.empty() && static_cast<int32_t>(now - m_held.begin()->first.first) >= 0) {
      // The bytes are moved out and the entry erased before the handler runs, so the handler may
      // put packets on this same link.
      const std::vector<uint8_t> packet = std::move(m_held.begin()->second);
      m_held.erase(m_held.begin());
      deliver(packet);
    }
  }
  uint64_t dataSeen = 0;
  uint64_t dataDropped = 0;

 private:
  LinkConfig m_config;
  qostool::GilbertElliott m_loss;
  std::mt19937 m_random;
  uint64_t m_order = 0;
  // Sorted by due time, then by order of arrival, so begin() is the next packet to deliver.
  std::map<std::pair<uint32_t, uint64_t>, std::vector<uint8_t>> m_held;
};

// What a send client writes goes on the link; what a receive client writes, too.
class LinkSink final : public AVQosPacketSink {
 public:
  // The link is borrowed and must outlive the sink; RunLoop declares the links first for that
  // reason.
  explicit LinkSink(SimLink* link) : m_link(link) {}
  virtual ~LinkSink() = default;
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    m_link->Put(packet, length, false);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    m_link->Put(packet, length, true);
    return S_OK;
  }

 private:
  SimLink* m_link;
};

struct Samples final : IAVQosSampleCallback {
  virtual ~Samples() = default;
  std::vector<std::vector<uint8_t>> received;
  int primes = 0;
  // The send client's three priming units reach an audio receiver as 1-byte samples.
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    // Audio frames in these tests are 160 bytes long, so a length of 1 can only be a priming unit.
    // Counting it apart keeps it out of the comparison with the sent frames.
    if (length == 1) {
      ++primes;
      return;
    }
    received.emplace_back(data, data + length);
  }
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    received.emplace_back(data, data + length);
  }
};

struct StateLog final : IAVQosClientSCallback {
  virtual ~StateLog() = default;
  std::vector<QosState> states;
  HRESULT OnQosState(const QosState* state, uint32_t, uint32_t) override {
    // Stores a copy of the report, so the list does not depend on the caller's object after the
    // callback.
    states.push_back(*state);
    return S_OK;
  }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}
};

// What one run leaves behind for the checks. linkLoss is the percentage of data units the forward
// link dropped, the same unit as lossRate in the states.
struct LoopResult {
  std::vector<std::vector<uint8_t>> sent;
  std::vector<std::vector<uint8_t>> received;
  std::vector<QosState> states;
  double linkLoss = 0;
  int primes = 0;
};

// Reads back the number that RunLoop writes into the first four bytes. The caller must make sure
// that the sample has at least that many.
uint32_t IndexOf(const std::vector<uint8_t>& sample) {
  uint32_t index = 0;
  std::memcpy(&index, sample.data(), sizeof(index));
  return index;
}

// Runs one stream for `seconds`: audio sends 160-byte frames every 20 ms, video sends
// a sample every 40 ms (a key frame every 2 s) of 300 to 6000 bytes.
LoopResult RunLoop(int32_t mediaType, const LinkConfig& config, bool nack, int seconds) {
  SimLink forward(config);
  LinkConfig backConfig = config;
  // Another seed for the way back, so the two directions do not lose packets in the same pattern.
  backConfig.seed = config.seed + 100;
  SimLink back(backConfig);
  LinkSink toReceiver(&forward);
  LinkSink toSender(&back);
  StateLog stateLog;
  Samples samples;

  CAVQosClientS sender(mediaType, 7, 9);
  sender.SetNackParam(nack);
  CAVQosClientR receiver(mediaType, 7, 9, &toSender);
  avqos_transfer::CAVQosMsgParser parser;
  parser.SetMsgProcessor(&receiver);
  parser.m_pMsgCallback = &toSender;
  receiver.m_pParser = &parser;
  receiver.SetNackParam(nack);
  receiver.SetCallback(nullptr, &samples);
  // This call already sends the three priming units. They wait on the forward link until the first
  // Deliver of the loop.
  sender.SetCallback(&toReceiver, &stateLog);
  if (mediaType == 2) {
    VideoEncLayerParam layers;
    layers.snum = 1;
    layers.tlnum[0] = 1;
    layers.fr[0] = 25;
    layers.br[0][0] = 600000;
    sender.ChangeVideoEncParam(&layers, false);
  }

  LoopResult result;
  std::mt19937 random(static_cast<uint32_t>(config.seed));
  const uint32_t interval = mediaType == 1 ? 20 : 40;
  // One pass is 10 ms. In 20 seconds there are 2000 passes, which give 1000 audio frames or 500
  // video samples.
  for (uint32_t tick = 0; tick * 10 < static_cast<uint32_t>(seconds) * 1000; ++tick) {
    if ((tick * 10) % interval == 0) {
      const auto index = static_cast<uint32_t>(result.sent.size());
      const size_t length = mediaType == 1 ? 160 : 300 + random() % 5700;
      std::vector<uint8_t> sample(length);
      for (auto& byte : sample) byte = static_cast<uint8_t>(random());
      // Overwrites the start of the random bytes with the index, so a received sample can be
      // matched to its original even when others are missing.
      std::memcpy(sample.data(), &index, sizeof(index));
      result.sent.push_back(sample);
      if (mediaType == 1) {
        sender.WriteAudioSample(sample.data(), static_cast<uint32_t>(length), 20);
      } else {
        sender.WriteVideoSample(sample.data(), static_cast<uint32_t>(length), index % 50 == 0);
      }
    }
    // The order within a pass matters: with no delay a sample arrives in the pass that wrote it,
    // while a resend triggered by the way back, or a message from OnTimer, waits until the next
    // one.
    forward.Deliver([&](const std::vector<uint8_t>& packet) {
      parser.Parse(packet.data(), static_cast<uint32_t>(packet.size()), 7, 9);
    });
    back.Deliver([&](const std::vector<uint8_t>& packet) {
      sender.WriteQosData(packet.data(), static_cast<uint32_t>(packet.size()), 7, 9);
    });
    receiver.OnTimer();
    platform::AdvanceClockForTest(10 * 1000);
  }
  // Packets still on the link when the loop ends are never delivered, so with a delay the last
  // samples can be missing from the result.
  result.received = samples.received;
  result.primes = samples.primes;
  result.states = stateLog.states;
  // Counts all data units on the forward link, including priming and repair packets and resends.
  // Without data units the loss is 0 and the division is skipped.
  result.linkLoss = forward.dataSeen == 0 ? 0 : 100.0 * double(forward.dataDropped) / double(forward.dataSeen);
  return result;
}

// A frozen clock makes a run independent of the machine's speed; RunLoop alone moves it. Two runs
// in one test follow each other on the same clock.
class QosLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(200000);
    avqos_transfer::CParamConfig::SetParam(avqos_transfer::QosParamRecord{});
  }
  void TearDown() override { platform::ResetClockForTest(); }
};

// Delivered samples are originals, each once and in order; the share delivered.
double CheckDelivered(const LoopResult& result) {
  uint32_t previous = 0;
  bool first = true;
  for (const auto& sample : result.received) {
    EXPECT_GE(sample.size(), 4u);
    if (sample.size() < 4) return 0;
    const uint32_t index = IndexOf(sample);
    EXPECT_LT(index, result.sent.size());
    // EXPECT does not end the function, so this return is what keeps a bad index from reading
    // outside the sent list.
    if (index >= result.sent.size()) return 0;
    EXPECT_EQ(sample, result.sent[index]) << "sample " << index;
    if (!first) {
      // Strictly rising indices rule out both a swap and a repeat. Gaps are allowed and show up in
      // the returned percentage instead.
      EXPECT_GT(index, previous) << "sample " << index << " out of order or twice";
    }
    previous = index;
    first = false;
  }
  return 100.0 * double(result.received.size()) / double(result.sent.size());
}

TEST_F(QosLoopTest, WithoutImpairmentEverySampleArrivesOnceInOrder) {
  for (const int32_t media : {1, 2}) {
    const LoopResult result = RunLoop(media, LinkConfig{}, false, 6);
    SCOPED_TRACE(media == 1 ? "audio" : "video");
    CheckDelivered(result);
    // Video holds the last sample's final byte back until a next sample comes.
    ASSERT_EQ(result.received.size() + (media == 2 ? 1 : 0), result.sent.size());
    EXPECT_EQ(result.primes, media == 1 ? 3 : 0);
    // Without this check, the loop below would pass on an empty list.
    EXPECT_FALSE(result.states.empty());
    for (const QosState& state : result.states) EXPECT_EQ(state.lossRate, 0u);
  }
}

TEST_F(QosLoopTest, FivePercentLossWithReorderAndNackLosesAlmostNothing) {
  LinkConfig config;
  // Applies to both directions, so requests for missing packets get lost at the same rate as the
  // data.
  config.loss = 0.05;
  config.reorder = 0.05;
  config.delayMs = 20;
  config.seed = 7;
  for (const int32_t media : {1, 2}) {
    SCOPED_TRACE(media == 1 ? "audio" : "video");
    const LoopResult result = RunLoop(media, config, true, 20);
    const double delivered = CheckDelivered(result);
    // Of 1000 audio frames at most 10 may be missing, and of 500 video samples at most 25. A large
    // video sample needs several packets, so it is more easily spoiled than a frame that fits in
    // one; the last sample held back counts as missing too.
    EXPECT_GE(delivered, media == 1 ? 99.0 : 95.0);
  }
}

TEST_F(QosLoopTest, BurstyLossDeliversOnlyOriginalsAndTheStateReportsTheLoss) {
  LinkConfig config;
  config.loss = 0.20;
  // Losses come in runs of four on average, with NACK off, so gaps remain. The share delivered is
  // not checked, only that what arrives is original and in order.
  config.burst = 4;
  config.delayMs = 20;
  config.seed = 11;
  for (const int32_t media : {1, 2}) {
    SCOPED_TRACE(media == 1 ? "audio" : "video");
    const LoopResult result = RunLoop(media, config, false, 20);
    CheckDelivered(result);
    // About one State a second is sent, and some are lost on the way back, so 20 seconds must
    // still leave at least ten to average.
    ASSERT_GE(result.states.size(), 10u);
    double reported = 0;
    for (const QosState& state : result.states) reported += state.lossRate;
    reported /= double(result.states.size());
    // The average covers only the reports that arrived, while the link's figure covers the whole
    // run, so the two may differ by up to 4 percentage points.
    EXPECT_NEAR(reported, result.linkLoss, 4.0) << "link lost " << result.linkLoss << " %";
  }
}

}  // namespace
