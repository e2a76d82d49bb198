// A first-generation receiver behind the second-generation relay in a long meeting, on a
// virtual clock: its lost frames are repaired late in the meeting as early on. The frame
// keys (group x 32 + index, 1,024 groups) come round every 4,096 frames; the stream runs
// at 2,400 frames a second so that 30 s see some eighteen rounds, as ten minutes of an
// ordinary stream would. That is enough: a receiver that repeats its request until the
// repair arrives uses up a key's 11 answers with one loss, so a relay that never forgets
// them leaves every key lost before unanswered when it is lost again.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/avqostransfer/V1RelayTestKit.h"

using namespace v1relaytest;

namespace v1relayv0_test {

using qostest::SeededLoss;

constexpr uint32_t kReceiver = 5, kReceiverSession = 50;
constexpr int kFramesPerMs = 2;  // and one more in two of every five milliseconds: 2,400 a second
constexpr uint32_t kRttMs = 120;
constexpr uint32_t kRetryMs = 8;  // the receiver repeats its request until the repair comes
constexpr uint32_t kSeconds = 30;

TEST(V1RelayV0Repair, LateLossesOfALongMeetingAreRepairedAsEarlyOnes) {
  platform::FreezeClockForTest();
  Wire wire;
  Relay relay(wire);
  avqos_transfer::V1QosServer& server = relay.server;
  server.AddReceiver(kReceiver, kReceiverSession, 0, 0);
  SeededLoss loss(0.02, 11);

  struct Lost {
    uint32_t at;
    bool repaired;
  };
  std::vector<Lost> losses;
  std::map<uint16_t, size_t> waiting;                      // key -> index in losses
  std::deque<std::pair<uint32_t, uint16_t>> inFlight;      // resends: (arrival, key)
  const uint32_t start = uint32_t(platform::MonotonicUs() / 1000);
  uint16_t seq = 0;
  // Takes the first-generation frames the relay wrote; resends travel one RTT.
  const auto take = [&](uint32_t now, bool resends) {
    for (const auto& [channel, frame] : wire.v0Frames) {
      if (channel != kReceiver || frame.size() < 2) continue;
      const uint16_t word = uint16_t(frame[0] | frame[1] << 8);
      if (avqos_transfer::FecIndexOf(word) >= 4) continue;  // repairs of a group
      const uint16_t key = avqos_transfer::FecRetransmissionKey(word);
      if (loss.Lost()) {
        if (!resends && waiting.count(key) == 0) {
          waiting[key] = losses.size();
          losses.push_back({now, false});
        }
        continue;
      }
      if (resends) {
        inFlight.emplace_back(now + kRttMs, key);
      } else if (auto it = waiting.find(key); it != waiting.end()) {
        waiting.erase(it);  // a newer frame of the same key: the old loss is past repair
      }
    }
    wire.v0Frames.clear();
    wire.v0Units.clear();
  };
  for (uint32_t ms = 0; ms < kSeconds * 1000; ++ms) {
    const uint32_t now = start + ms;
    for (int i = 0; i < kFramesPerMs + (ms % 5 < 2 ? 1 : 0); ++i, ++seq) {
      const auto bytes = SegmentBytes(true, true, seq, 200, uint8_t(seq), 200, seq, seq);
      server.OnDataUnitV1MediaSeg(seq, bytes.data(), uint32_t(bytes.size()), 1, 0, 0, kSource, kSourceSession);
    }
    take(now, false);
    while (!inFlight.empty() && inFlight.front().first <= now) {
      auto it = waiting.find(inFlight.front().second);
      if (it != waiting.end()) {
        losses[it->second].repaired = true;
        waiting.erase(it);
      }
      inFlight.pop_front();
    }
    // Requests older than the sender's one-second store are given up.
    for (auto it = waiting.begin(); it != waiting.end();) {
      it = now - losses[it->second].at > 1000 ? waiting.erase(it) : std::next(it);
    }
    if (ms % kRetryMs == 0 && !waiting.empty()) {
      std::map<uint16_t, uint16_t> rows;  // group -> mask
      for (const auto& [key, index] : waiting) rows[key >> 5] |= uint16_t(1u << (key & 31));
      std::vector<uint8_t> entries;
      for (const auto& [group, mask] : rows) {
        entries.insert(entries.end(), {uint8_t(group), uint8_t(group >> 8), uint8_t(mask), uint8_t(mask >> 8)});
      }
      server.OnNACK(entries.data(), uint32_t(rows.size()), kReceiver, kReceiverSession);
      take(now, true);
    }
    if (ms % 1000 == 0) {
      server.OnState(QosState{}, uint16_t(ms / 1000), kReceiver, kReceiverSession, 0);
      server.OnTimer();
    }
    platform::AdvanceClockForTest(1000);
  }
  platform::ResetClockForTest();

  // Repaired share of the losses in the first and the last 10 s (those of the last
  // second of the run had no time).
  int lost[2] = {}, repaired[2] = {};
  for (const Lost& l : losses) {
    const uint32_t at = l.at - start;
    const int third = at < 10000 ? 0 : at >= 20000 && at < 29000 ? 1 : -1;
    if (third < 0) continue;
    ++lost[third];
    repaired[third] += l.repaired;
  }
  std::printf("first 10 s: %d of %d losses repaired; last 10 s: %d of %d\n", repaired[0], lost[0], repaired[1], lost[1]);
  ASSERT_GT(lost[0], 300);
  ASSERT_GT(lost[1], 300);
  EXPECT_GE(repaired[0] * 100, lost[0] * 95);
  EXPECT_GE(repaired[1] * 100, lost[1] * 95);
}

}  // namespace v1relayv0_test

namespace v1relayv0_flood_test {

// A first-generation receiver that asks for every frame the relay still keeps, every
// 8 ms for a second: the relay resends it at most twice what it forwarded it in that
// second (and 16 kB), not many times its stream.
TEST(V1RelayV0Repair, AFloodOfRequestsGetsAtMostTwiceTheStreamResent) {
  platform::FreezeClockForTest();
  v1relaytest::Wire wire;
  v1relaytest::Relay relay(wire);
  avqos_transfer::V1QosServer& server = relay.server;
  constexpr uint32_t kReceiver = 5, kReceiverSession = 50;
  server.AddReceiver(kReceiver, kReceiverSession, 0, 0);
  uint16_t seq = 0;
  uint64_t forwarded = 0, resent = 0;
  const auto bytesTo = [&] {
    uint64_t bytes = 0;
    for (const auto& [channel, frame] : wire.v0Frames) bytes += channel == kReceiver ? frame.size() : 0;
    wire.v0Frames.clear();
    wire.v0Units.clear();
    return bytes;
  };
  for (uint32_t ms = 0; ms < 2000; ++ms) {
    if (ms % 10 == 0) {  // a hundred frames a second
      const auto bytes = v1relaytest::SegmentBytes(true, true, seq, 200, uint8_t(seq), 200, seq, seq);
      server.OnDataUnitV1MediaSeg(seq, bytes.data(), uint32_t(bytes.size()), 1, 0, 0, v1relaytest::kSource,
                                  v1relaytest::kSourceSession);
      ++seq;
      const uint64_t sent = bytesTo();
      if (ms >= 1000) forwarded += sent;
    }
    if (ms >= 1000 && ms % 8 == 0) {
      std::vector<uint8_t> entries;
      for (uint16_t group = 0; group < 64; ++group)
        entries.insert(entries.end(), {uint8_t(group), uint8_t(group >> 8), 0xFF, 0xFF});
      server.OnNACK(entries.data(), uint32_t(entries.size() / 4), kReceiver, kReceiverSession);
      resent += bytesTo();
    }
    platform::AdvanceClockForTest(1000);
  }
  platform::ResetClockForTest();
  std::printf("forwarded %llu bytes, resent %llu in the flooded second\n", (unsigned long long)forwarded,
              (unsigned long long)resent);
  ASSERT_GT(forwarded, 10000u);
  EXPECT_GT(resent, 0u) << "requests are still answered";
  EXPECT_LE(resent, 2 * forwarded + 16 * 1024);
}

}  // namespace v1relayv0_flood_test
