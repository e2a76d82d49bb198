// Retransmission of layered video, the sender's side: what its store of sent segments
// answers to NACK requests and probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::V1MediaSegment;
using avqos_transfer::V1NackBuffer;
using Seqs = std::vector<uint16_t>;

std::shared_ptr<V1MediaSegment> Segment(uint32_t length, uint8_t fill = 0) {
  std::vector<uint8_t> bytes(length, fill);
  bytes[0] = 0;  // a continuation segment: 3-byte header
  return V1MediaSegment::Make(bytes.data(), length, 0, 0, 0);
}

struct SentCopies final : avqos_transfer::IV1NackBufferListener {
  std::vector<uint16_t> resent;
  std::vector<uint16_t> probed;
  std::vector<uint32_t> lengths;
  void OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override {
    resent.push_back(seq);
    lengths.push_back(segment->Length());
  }
  void OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override {
    probed.push_back(seq);
    lengths.push_back(segment->Length());
  }
};

class V1NackBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { buffer.SetListener(&sent); }
  // Sequences first..last added at `now`, segment length 100 + sequence.
  void AddRun(uint32_t now, uint16_t first, uint16_t last) {
    for (uint16_t s = first;; ++s) {
      buffer.Add(now, Segment(100 + s % 1000), s);
      if (s == last) break;
    }
  }

  static constexpr uint32_t kT = 100000;
  V1NackBuffer buffer;
  SentCopies sent;
};

TEST_F(V1NackBufferTest, KeepsSegmentsForRttPlus900Ms) {
  buffer.UpdateState(0, 0, 100);
  AddRun(kT, 1, 2);
  buffer.Add(kT + 1000, Segment(50), 3);  // 1000 ms later: 1 and 2 are at the limit, kept
  buffer.Add(kT + 1001, Segment(50), 4);  // now past it
  buffer.OnNackReq(kT + 1001, {1, 2, 3});
  EXPECT_EQ(sent.resent, Seqs{3});
  EXPECT_EQ(buffer.Size(), 2u);
}

TEST_F(V1NackBufferTest, ResendsASegmentOncePerHalfRttAtLeast20Ms) {
  struct Case {
    int rtt;
    uint32_t gap;  // a repeat needs more than this
  };
  for (const Case c : {Case{0, 20}, Case{40, 20}, Case{100, 50}}) {
    SCOPED_TRACE(c.rtt);
    V1NackBuffer b;
    SentCopies s;
    b.SetListener(&s);
    b.UpdateState(100, 0, c.rtt);  // loss above 99: one copy each time
    b.Add(kT, Segment(60), 7);
    b.OnNackReq(kT, {7});
    b.OnNackReq(kT + c.gap, {7, 7});
    EXPECT_EQ(s.resent, Seqs{7});
    b.OnNackReq(kT + c.gap + 1, {7});
    EXPECT_EQ(s.resent, (Seqs{7, 7}));
    EXPECT_EQ(b.ResendCount(7), 2);
  }
}

TEST_F(V1NackBufferTest, RepeatedResendsCarryCopiesByLossAndFeedbackLoss) {
  struct Case {
    int loss;
    int extra;
    int second;  // copies on the second resend
  };
  const Case cases[] = {{0, 0, 1},  {9, 0, 2},  {10, 0, 3}, {21, 0, 3},  {22, 0, 4},
                        {50, 0, 4}, {99, 0, 4}, {100, 0, 1}, {0, 10, 1}, {0, 11, 2},
                        {0, 25, 3}, {10, 11, 4}, {0, 90, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.loss) + "% extra " + std::to_string(c.extra));
    V1NackBuffer b;
    SentCopies s;
    b.SetListener(&s);
    b.UpdateState(c.loss, 0, 0);
    b.SetExtraFactor(c.extra);
    b.Add(kT, Segment(60), 7);
    b.OnNackReq(kT, {7});
    EXPECT_EQ(s.resent.size(), 1u) << "the first resend is one copy";
    s.resent.clear();
    b.OnNackReq(kT + 21, {7});
    EXPECT_EQ(s.resent, Seqs(c.second, 7));
  }
}

TEST_F(V1NackBufferTest, CopiesOfSeveralSegmentsInterleave) {
  buffer.UpdateState(50, 0, 0);
  AddRun(kT, 1, 3);
  buffer.OnNackReq(kT, {1, 3});
  buffer.OnNackReq(kT + 21, {3, 1, 2});
  EXPECT_EQ(sent.resent, (Seqs{1, 3, 3, 1, 2, 3, 1, 3, 1, 3, 1}));
}

TEST_F(V1NackBufferTest, ABudgetBoundsTheCopiesOfOneRequest) {
  buffer.SetLimited(true);
  EXPECT_EQ(buffer.Budget(), 8);
  buffer.UpdateState(0, 10, 0);  // smoothed FEC loss rises: 8 → 7
  buffer.UpdateState(0, 20, 0);  // 8 + 2 = 10 > 4: 6
  buffer.UpdateState(0, 0, 0);   // falls: 7
  EXPECT_EQ(buffer.Budget(), 7);
  for (int rise = 1; rise <= 8; ++rise) buffer.UpdateState(0, 100 * rise, 0);
  EXPECT_EQ(buffer.Budget(), 1);
  buffer.UpdateState(0, 0, 0);
  EXPECT_EQ(buffer.Budget(), 2);
  AddRun(kT, 1, 5);
  buffer.OnNackReq(kT, {4, 9, 2, 3});  // 9 is not buffered and costs nothing
  EXPECT_EQ(sent.resent, (Seqs{4, 2}));
  buffer.SetLimited(false);
  EXPECT_EQ(buffer.Budget(), -1);
  buffer.OnNackReq(kT + 100, {1, 2, 3, 4, 5});
  EXPECT_EQ(sent.resent.size(), 7u);
}

// An unlimited budget stays unlimited whatever the reports say; before, the first report
// made it 1 or 0, and 0 cut every request to its first sequence.
TEST_F(V1NackBufferTest, AnUnlimitedBudgetSurvivesStateReports) {
  for (const int fecLoss : {0, 30, 60, 10}) {
    buffer.UpdateState(5, fecLoss, 40);
    EXPECT_EQ(buffer.Budget(), -1) << fecLoss;
  }
  buffer.SetLimited(true);
  buffer.SetLimited(false);
  buffer.UpdateState(5, 0, 40);
  EXPECT_EQ(buffer.Budget(), -1);
  AddRun(kT, 1, 12);
  buffer.OnNackReq(kT, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  EXPECT_EQ(sent.resent.size(), 12u);
}

TEST_F(V1NackBufferTest, AddingABufferedSequenceReplacesItsSegmentAndKeepsItsCount) {
  buffer.UpdateState(100, 0, 0);
  AddRun(kT, 65534, 1);  // across the wrap
  buffer.Add(kT, Segment(300), 65533);  // older than all: goes first
  buffer.OnNackReq(kT, {0});
  buffer.Add(kT + 5, Segment(222), 0);
  EXPECT_EQ(buffer.Size(), 5u);
  EXPECT_EQ(buffer.ResendCount(0), 1);
  buffer.OnNackReq(kT + 30, {0, 65533});
  EXPECT_EQ(sent.resent, (Seqs{0, 0, 65533}));
  EXPECT_EQ(sent.lengths, (std::vector<uint32_t>{100, 222, 300}));
  // The newest in serial order is 1, whatever was added last.
  EXPECT_EQ(buffer.ProbeSend(0, 2000), 101u);
  EXPECT_EQ(sent.probed, Seqs{1});
}

TEST_F(V1NackBufferTest, ProbesWithTheNewestSegmentWhenItFitsTheBudget) {
  EXPECT_EQ(buffer.ProbeSend(0, 5000), 0u);  // empty
  buffer.Add(kT, Segment(400), 10);
  buffer.Add(kT, Segment(600), 11);
  EXPECT_EQ(buffer.ProbeSend(0, 599), 0u);
  EXPECT_TRUE(sent.probed.empty());
  EXPECT_EQ(buffer.ProbeSend(0, 600), 600u);
  EXPECT_EQ(sent.probed, Seqs{11});
  EXPECT_TRUE(sent.resent.empty());
}

// What a peer reports cannot stretch the store, a relay's for a receiver or a sender's
// own: an RTT of 0x7FFFFFFF, or one that is negative after the cast, is taken into
// 0..1000 ms, so segments stay for at most 1900 ms and retransmission keeps answering.
TEST_F(V1NackBufferTest, AnAbsurdOrNegativeRttKeepsTheStoreSmallAndAnswering) {
  const auto segment = Segment(1000);
  uint16_t seq = 0;
  struct Case {
    bool relay;
    uint32_t reported;
  };
  for (const Case c : {Case{true, 0x7FFFFFFFu}, Case{true, 0xFFFFFFFBu}, Case{true, 0x80000000u},
                       Case{false, 0x7FFFFFFFu}, Case{false, 0xFFFFFFFBu}, Case{false, 0x80000000u}}) {
    const uint32_t reported = c.reported;
    SCOPED_TRACE(std::to_string(reported) + (c.relay ? " relay" : " sender"));
    V1NackBuffer b;
    SentCopies s;
    b.SetListener(&s);
    b.SetReceiverBounds(c.relay);
    b.UpdateState(0, 0, static_cast<int>(reported));
    // 3 s of 100 segments a second.
    uint32_t now = kT;
    size_t most = 0;
    for (int i = 0; i < 300; ++i, now += 10) {
      b.Add(now, segment, seq++);
      most = std::max(most, b.Size());
      ASSERT_LE(b.StoredBytes(), b.ByteCap());
    }
    EXPECT_LE(most, 191u) << "1900 ms of 10 ms segments at most";
    // A real loss 100 ms ago is answered, and again once the resend spacing allows.
    const uint16_t lost = static_cast<uint16_t>(seq - 10);
    b.OnNackReq(now, {lost});
    b.OnNackReq(now + 600, {lost});
    EXPECT_EQ(s.resent, (Seqs{lost, lost}));
  }
}

TEST_F(V1NackBufferTest, TheStoreKeepsAtMostEightMegabytes) {
  const auto segment = Segment(1000);
  for (const bool relay : {true, false}) {
    SCOPED_TRACE(relay ? "relay" : "sender");
    V1NackBuffer b;
    b.SetReceiverBounds(relay);
    b.UpdateState(0, 0, 1000);
    // 10 MB within one second: far above anything the time limit would drop.
    for (int i = 0; i < 10000; ++i) b.Add(kT + i / 10, segment, static_cast<uint16_t>(i));
    EXPECT_LE(b.StoredBytes(), V1NackBuffer::kMaxStoreBytes);
    EXPECT_GT(b.StoredBytes(), V1NackBuffer::kMaxStoreBytes - 2000);
    EXPECT_EQ(b.StoredBytes(), b.Size() * 1000);
  }
}

// A sequence stored again with another segment counts the new one's bytes, and so do the
// expiry and the byte cap that later take it out: the count ends where the store does.
TEST_F(V1NackBufferTest, ASegmentStoredAgainIsCountedAtItsNewLength) {
  buffer.Add(kT, Segment(1000), 1);
  buffer.Add(kT, Segment(300), 1);
  EXPECT_EQ(buffer.StoredBytes(), 300u);
  buffer.Add(kT + 5000, Segment(500), 2);  // 1 has expired
  EXPECT_EQ(buffer.Size(), 1u);
  EXPECT_EQ(buffer.StoredBytes(), 500u);
}

// 50 requests within one second, each for every buffered sequence, at a reported loss of
// 50 % (4 copies a resend): one request is served for at most 64 sequences and the
// copies stay within twice the bytes forwarded over the last second.
TEST_F(V1NackBufferTest, AFloodOfRequestsGetsBoundedResends) {
  const auto segment = Segment(1000);
  buffer.SetReceiverBounds(true);
  buffer.UpdateState(50, 0, 0);
  uint32_t now = kT;
  uint16_t seq = 0;
  for (int i = 0; i < 100; ++i, now += 10) buffer.Add(now, segment, seq++);  // 100 kB a second
  Seqs everything;
  for (uint16_t s = 0; s < seq; ++s) everything.push_back(s);
  for (int r = 0; r < 50; ++r, now += 20) {
    buffer.Add(now, segment, seq++);  // the stream goes on: 50 kB more over the second
    const size_t before = sent.resent.size();
    buffer.OnNackReq(now, everything);
    Seqs got(sent.resent.begin() + static_cast<std::ptrdiff_t>(before), sent.resent.end());
    std::sort(got.begin(), got.end());
    got.erase(std::unique(got.begin(), got.end()), got.end());
    EXPECT_LE(got.size(), V1NackBuffer::kMaxSeqsPerRequest) << r;
  }
  // At most twice the 100 kB forwarded in the second before any request, plus the 50 kB since.
  EXPECT_LE(sent.resent.size() * 1000, 2u * 150000u);
  EXPECT_GT(sent.resent.size(), 100u) << "repairs are limited, not stopped";
}

// A thin or paused stream still gets repairs: nothing was forwarded over the last
// second (a still picture), yet its last 2 kB are resent within the 16 kB floor.
TEST_F(V1NackBufferTest, AThinBoundedStreamStillGetsItsFloorOfRepairs) {
  buffer.SetReceiverBounds(true);
  buffer.UpdateState(0, 0, 1000);
  for (uint16_t s = 0; s < 20; ++s) buffer.Add(kT + s * 50, Segment(100), s);
  Seqs all;
  for (uint16_t s = 0; s < 20; ++s) all.push_back(s);
  buffer.OnNackReq(kT + 1990, all);
  EXPECT_EQ(sent.resent.size(), 20u);
}

// A sender's own buffer leaves the resend limits off: its repairs follow its estimator,
// not the rate it has sunk to behind a bottleneck. 100 sequences in one request and
// five times the second's bytes are all served.
TEST_F(V1NackBufferTest, ASendersOwnBufferServesEveryRequestInFull) {
  const auto segment = Segment(1000);
  buffer.UpdateState(50, 0, 1000);
  for (uint16_t s = 0; s < 100; ++s) buffer.Add(kT + s * 10, segment, s);  // 100 kB a second
  EXPECT_EQ(buffer.Size(), 100u);
  Seqs all;
  for (uint16_t s = 0; s < 100; ++s) all.push_back(s);
  buffer.OnNackReq(kT + 1000, all);
  EXPECT_EQ(sent.resent.size(), 100u);
  buffer.OnNackReq(kT + 1501, all);  // 4 copies each at 50 % loss, all still kept
  EXPECT_EQ(sent.resent.size(), 500u);
}

TEST_F(V1NackBufferTest, DisabledOrClearedItAnswersNothing) {
  qostest::QosLogLines log;
  AddRun(kT, 1, 2);
  buffer.SetNackParam(0);
  EXPECT_TRUE(log.HasPrefix("SetNackParam enable:0"));
  buffer.OnNackReq(kT, {1});
  buffer.SetNackParam(1);
  buffer.OnNackReq(kT, {});
  buffer.Clear();
  buffer.OnNackReq(kT, {1, 2});
  EXPECT_TRUE(sent.resent.empty());
  EXPECT_EQ(buffer.ProbeSend(0, 5000), 0u);
}

// The store runs round one array: entries expire from its front while it grows, and a
// late sequence goes between the ones already there. What expires, and in what order
// the rest is kept, must not depend on where the array's front lies.
TEST_F(V1NackBufferTest, KeepsSerialOrderWhileItWrapsGrowsAndTakesLateSequences) {
  AddRun(kT, 1, 60);
  AddRun(kT + 901, 61, 100);   // 1..60 expire; the oldest entry now sits mid-array
  AddRun(kT + 1000, 101, 300);  // grows twice with its front mid-array
  for (uint16_t late : {310, 305, 302, 308, 301}) buffer.Add(kT + 1000, Segment(100 + late), late);
  EXPECT_EQ(buffer.Size(), 245u);
  buffer.Add(kT + 1802, Segment(50), 311);  // 61..100 expire, 101.. stay
  EXPECT_EQ(buffer.Size(), 206u);
  const Seqs asked = {60, 61, 64, 100, 101, 250, 300, 301, 302, 305, 308, 310, 303};
  buffer.OnNackReq(kT + 1802, asked);
  EXPECT_EQ(sent.resent, (Seqs{101, 250, 300, 301, 302, 305, 308, 310}));
  EXPECT_EQ(sent.lengths, (std::vector<uint32_t>{201, 350, 400, 401, 402, 405, 408, 410}));
  // Serial order: the probe takes the newest sequence, and a late one lands before it.
  buffer.Add(kT + 1802, Segment(60), 309);
  EXPECT_EQ(buffer.ProbeSend(0, 5000), 50u);
  EXPECT_EQ(sent.probed, Seqs{311});
}

// Sequences are 16 bits: a store holding more than half their space within its time
// window (tiny segments at a high rate) would hold one sequence twice and answer a
// request with the segment sent 65536 packets earlier. It keeps the newest half.
TEST_F(V1NackBufferTest, KeepsAtMostHalfTheSequenceSpace) {
  const auto early = Segment(3);
  const auto late = Segment(4);
  for (uint32_t i = 0; i < 65536 + 100; ++i) buffer.Add(kT, i < 65536 ? early : late, static_cast<uint16_t>(i));
  EXPECT_EQ(buffer.Size(), 0x8000u);
  buffer.OnNackReq(kT, {5, 99, 100, 65535 - 0x8000 + 100, 65535 - 0x8000 + 101});
  EXPECT_EQ(sent.resent, (Seqs{5, 99, static_cast<uint16_t>(65535 - 0x8000 + 101)}));
  EXPECT_EQ(sent.lengths, (std::vector<uint32_t>{4, 4, 3}));
}

// Random streams against a plain map of the kept segments under the same rules: front
// expiry, late and repeated sequences, bursts that grow the store with its front
// anywhere, sequences that wrap, requests for what is kept and for what is older or newer
// than everything, probes and clears. Copies stay at one (loss above 99 %).
TEST_F(V1NackBufferTest, MatchesAPlainMapOfKeptSegmentsOnRandomStreams) {
  struct Kept {
    uint32_t length;
    uint32_t storedTime;
    uint32_t lastResend = 0;
    int resends = 0;
  };
  for (const uint32_t seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    V1NackBuffer b;
    SentCopies s;
    b.SetListener(&s);
    std::map<int64_t, Kept> model;  // by unwrapped sequence
    uint64_t modelBytes = 0;
    int rtt = 0;
    uint32_t now = kT;
    int64_t top = 65000;  // the newest sequence given so far; 16 bits wrap soon
    const auto drop = [&](std::map<int64_t, Kept>::iterator it) {
      modelBytes -= it->second.length;
      return model.erase(it);
    };
    const auto add = [&](int64_t seq) {
      const uint32_t length = 3 + random() % 1398;
      b.Add(now, Segment(length), static_cast<uint16_t>(seq));
      const int64_t keep = rtt + 900;
      while (!model.empty() && static_cast<int64_t>(now - model.begin()->second.storedTime) > keep) {
        drop(model.begin());
      }
      auto [it, added] = model.try_emplace(seq, Kept{length, now});
      if (!added) modelBytes -= it->second.length;
      it->second.length = length;
      modelBytes += length;
      while (modelBytes > b.ByteCap() && model.size() > 1) drop(model.begin());
      top = std::max(top, seq);
    };
    for (int step = 0; step < 20000; ++step) {
      SCOPED_TRACE(step);
      const uint32_t op = random() % 100;
      now += random() % 100 < 3 ? 500 + random() % 1500 : random() % 20;
      if (op < 55) {
        add(top + 1 + (random() % 10 == 0 ? random() % 40 : 0));
      } else if (op < 65) {
        add(top - 1 - random() % 60);  // late, kept or long gone
      } else if (op < 70 && !model.empty()) {
        add(std::next(model.begin(), random() % model.size())->first);  // again
      } else if (op < 72) {
        for (uint32_t n = 50 + random() % 600; n > 0; --n) add(top + 1);
      } else if (op < 90) {
        std::vector<int64_t> asked;
        for (uint32_t n = 1 + random() % 6; n > 0; --n) {
          const uint32_t pick = random() % 4;
          if (pick == 0 || model.empty()) {
            asked.push_back(top + 1 + random() % 100);  // newer than the newest
          } else if (pick == 1) {
            asked.push_back(model.begin()->first - 1 - random() % 100);  // older than all kept
          } else {
            asked.push_back(std::next(model.begin(), random() % model.size())->first);
          }
        }
        Seqs wire, want;
        std::vector<uint32_t> wantLengths;
        const uint32_t minGap = static_cast<uint32_t>(std::max(rtt, 40)) / 2;
        for (const int64_t seq : asked) {
          wire.push_back(static_cast<uint16_t>(seq));
          auto it = model.find(seq);
          if (it == model.end() || now - it->second.lastResend <= minGap) continue;
          want.push_back(static_cast<uint16_t>(seq));
          wantLengths.push_back(it->second.length);
          it->second.lastResend = now;
          ++it->second.resends;
        }
        s.resent.clear();
        s.lengths.clear();
        b.OnNackReq(now, wire);
        ASSERT_EQ(s.resent, want);
        ASSERT_EQ(s.lengths, wantLengths);
      } else if (op < 95) {
        const uint32_t budget = random() % 1500;
        const uint32_t want =
            model.empty() || model.rbegin()->second.length > budget ? 0 : model.rbegin()->second.length;
        s.probed.clear();
        ASSERT_EQ(b.ProbeSend(now, budget), want);
        if (want != 0) {
          ASSERT_EQ(s.probed, Seqs{static_cast<uint16_t>(model.rbegin()->first)});
        }
      } else if (op < 99) {
        rtt = static_cast<int>(random() % 120);
        b.UpdateState(100, 0, rtt);
      } else {
        b.Clear();
        model.clear();
        modelBytes = 0;
      }
      ASSERT_EQ(b.Size(), model.size());
      ASSERT_EQ(b.StoredBytes(), modelBytes);
      if (step % 64 == 0) {
        for (const auto& [seq, kept] : model) ASSERT_EQ(b.ResendCount(static_cast<uint16_t>(seq)), kept.resends) << seq;
      }
    }
  }
}

}  // namespace
