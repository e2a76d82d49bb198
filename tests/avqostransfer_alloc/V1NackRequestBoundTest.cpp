// A NACK request from a receiver of the layered relay, read by the relay's parser and
// answered by its item: however many entries the packet announces, the relay answers
// the first sequences it serves, as for a request a writer of ours sends, and never
// holds more than a writer's request would ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "base/ByteOrder.h"
#include "platform/clock.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace v1relaytest;

constexpr uint32_t kReceiver = 10;

// A NackReqV1 control packet of `count` entries, each asking for all 32 sequences from
// its base (entry i starts at 32 i).
std::vector<uint8_t> NackRequest(uint32_t count) {
  const uint32_t length = 5 + 6 * count;
  std::vector<uint8_t> packet(length);
  packet[0] = 0xd3;  // control, sub-type 13
  WBASELIB::PutLe16(&packet[1], length);
  WBASELIB::PutLe16(&packet[3], count);
  for (uint32_t i = 0; i < count; ++i) {
    WBASELIB::PutLe16(&packet[5 + 6 * i], uint16_t(32 * i));
    WBASELIB::PutLe32(&packet[7 + 6 * i], 0xFFFFFFFFu);
  }
  return packet;
}

TEST(V1NackRequestBound, AHostileCountIsAnsweredLikeAWritersRequestWithinItsRoom) {
  // A full request of a writer holds this many sequences.
  constexpr size_t kWriterListBytes =
      avqos_transfer::CAVQosMsgParser::kMaxNackReqV1Entries * 32 * sizeof(uint16_t);
  const struct {
    const char* name;
    uint32_t count;
  } cases[] = {
      {"one entry", 1},
      {"as many entries as a writer sends", avqos_transfer::CAVQosMsgParser::kMaxNackReqV1Entries},
      {"the most a 64 KB packet holds", (0xFFFF - 5) / 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FreezeClockForTest();
    {
      Wire wire;
      Relay relay(wire, 1);
      relay.server.AddReceiver(kReceiver, kReceiver, 1, 0);
      for (uint16_t f = 0; f < 100; ++f) {
        const auto bytes = SegmentBytes(true, true, f, 300, uint8_t(f), 300, f, f == 0 ? 0 : uint16_t(f - 1));
        relay.server.OnDataUnitV1MediaSeg(f, bytes.data(), uint32_t(bytes.size()), f == 0 ? 1 : 0, 0, 0, kSource,
                                          kSourceSession);
      }
      ASSERT_EQ(wire.MediaTo(kReceiver), 100u);
      avqos_transfer::CAVQosMsgParser reader;
      reader.SetMsgProcessor(&relay.server);
      const auto packet = NackRequest(c.count);
      wire.resends.reserve(avqos_transfer::V1NackBuffer::kMaxSeqsPerRequest);
      testsupport::ResetLargestAllocationOnThisThread();
      ASSERT_TRUE(reader.Parse(packet.data(), uint32_t(packet.size()), kReceiver, kReceiver));
      EXPECT_LE(testsupport::LargestAllocationOnThisThread(), kWriterListBytes);
      // The first sequences asked for, up to what one request is served.
      const size_t served = std::min<size_t>(32 * c.count, avqos_transfer::V1NackBuffer::kMaxSeqsPerRequest);
      ASSERT_EQ(wire.resends.size(), served);
      for (size_t i = 0; i < served; ++i) {
        EXPECT_EQ(wire.resends[i].seq, i);
        EXPECT_EQ(wire.resends[i].channelId, kReceiver);
      }
    }
    platform::ResetClockForTest();
  }
}

}  // namespace
