#include <gtest/gtest.h>

#include <random>

#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/TcpPacketReader.h"
#include "Hex.h"
#include "LogCapture.h"
#include "SessionFakes.h"

namespace {

constexpr uint16_t kOwnId = 0x0102;
constexpr uint8_t kVersion = 3;

class Collector : public ITcpPacketCallback {
 public:
  virtual ~Collector() = default;
  bool OnTcpPacket(uint16_t dst, const WNET_EVENT& event, IWBuffer* packet, uint16_t own) override {
    EXPECT_EQ(dst, own);
    EXPECT_NE(event.dwSockID, 0u);
    packets.push_back(BufferBytes(packet));
    return answer;
  }
  std::vector<std::vector<uint8_t>> packets;
  bool answer = true;
};

// A stream of every packet type a session's TCP socket carries, big and small.
std::vector<std::vector<uint8_t>> SampleStream() {
  RecordingSender net;
  CHeapAllocator heap;
  CMsgWriter writer;
  writer.Init(&net, &heap);
  std::vector<uint8_t> payload(3000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
  auto add = [&](IWBuffer* b) {
    WBufferRef hold(b);
    writer.WriteBuffer(b, 1, true, 0, 0);
  };
  add(writer.MakeSessionData(kOwnId, kVersion, 1, GetSessionSecurity(0), 0, payload.data(), 3000));
  writer.WriteSessionHeartbeat(kOwnId, kVersion, 1, true, 0, 0);
  add(writer.MakeSessionData(kOwnId, kVersion, 2, GetSessionSecurity(2), 0, payload.data(), 17));
  writer.WriteSessionAck(kOwnId, kVersion, 2, 1, true, 0, 0);
  add(writer.MakeSessionData(kOwnId, kVersion, 0, GetSessionSecurity(3), 2, payload.data(), 0));
  add(writer.MakeSessionReconnect(kOwnId, kVersion, 7, 9, 0, 2, 5));
  writer.WriteSessionHeartbeatAck(kOwnId, kVersion, 1, true, 0, 0);
  add(writer.MakeSessionData(kOwnId, kVersion, 3, GetSessionSecurity(1), 1, payload.data(), 1));
  writer.WriteSessionBye(kOwnId, kVersion, 1, true, 0, 0);
  std::vector<std::vector<uint8_t>> packets;
  for (const auto& s : net.sent) packets.push_back(s.bytes);
  return packets;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint8_t> all;
  for (const auto& p : packets) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct ReaderHarness {
  ReaderHarness() {
    EXPECT_TRUE(reader.Init(&alloc, &collector));
    reader.SetVersion(kVersion);
  }
  bool Feed(const std::vector<uint8_t>& bytes, size_t from, size_t len, uint32_t sock = 1) {
    return reader.ProcessTcpData(TcpData(sock, bytes.data() + from, uint32_t(len)), kOwnId);
  }
  CountingAllocator alloc;
  Collector collector;
  CTcpPacketReader reader;
};

}  // namespace

// Whatever the split of the stream into events, the same packets come out in order.
TEST(TcpPacketReader, CutsTheStreamWhateverTheSplit) {
  const auto packets = SampleStream();
  const auto stream = Join(packets);
  using Splitter = std::function<std::vector<size_t>(size_t)>;
  auto randomSplit = [](unsigned seed, size_t maxChunk) {
    return Splitter([=](size_t total) {
      std::mt19937 rng(seed);
      std::vector<size_t> sizes;
      for (size_t left = total; left > 0;) {
        const size_t n = std::min(left, size_t(1 + rng() % maxChunk));
        sizes.push_back(n);
        left -= n;
      }
      return sizes;
    });
  };
  struct Case {
    const char* name;
    Splitter split;
  };
  const Case cases[] = {
      {"coalesced", [](size_t total) { return std::vector<size_t>{total}; }},
      {"one byte per event", [](size_t total) { return std::vector<size_t>(total, 1); }},
      {"header split 2+3", [&](size_t) {
         std::vector<size_t> sizes;
         for (const auto& p : packets) {
           sizes.push_back(2);
           sizes.push_back(p.size() - 2);
         }
         return sizes;
       }},
      {"random small", randomSplit(1, 7)},
      {"random medium", randomSplit(2, 300)},
      {"random large", randomSplit(3, 5000)},
      {"8 KiB reads", [](size_t total) {
         std::vector<size_t> sizes;
         for (size_t at = 0; at < total; at += 8192) sizes.push_back(std::min<size_t>(8192, total - at));
         return sizes;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHarness h;
    size_t at = 0;
    for (size_t n : c.split(stream.size())) {
      ASSERT_TRUE(h.Feed(stream, at, n));
      at += n;
    }
    ASSERT_EQ(at, stream.size());
    ASSERT_EQ(h.collector.packets.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(h.collector.packets[i], packets[i]) << "packet " << i;
    EXPECT_EQ(h.alloc.allocations, packets.size()) << "one buffer per packet";
  }
}

TEST(TcpPacketReader, OneBytePerEventCompletesOnlyOnTheLastByte) {
  const auto packet = SampleStream()[2];
  ReaderHarness h;
  for (size_t i = 0; i + 1 < packet.size(); ++i) {
    ASSERT_TRUE(h.Feed(packet, i, 1));
    ASSERT_TRUE(h.collector.packets.empty());
  }
  ASSERT_TRUE(h.Feed(packet, packet.size() - 1, 1));
  ASSERT_EQ(h.collector.packets.size(), 1u);
  EXPECT_EQ(h.collector.packets[0], packet);
}

TEST(TcpPacketReader, ThreeWholePacketsAndTheStartOfAFourth) {
  const auto packets = SampleStream();
  const auto stream = Join({packets[0], packets[1], packets[2], packets[3]});
  const size_t firstThree = packets[0].size() + packets[1].size() + packets[2].size();
  ReaderHarness h;
  ASSERT_TRUE(h.Feed(stream, 0, firstThree + 2));
  EXPECT_EQ(h.collector.packets.size(), 3u);
  ASSERT_TRUE(h.Feed(stream, firstThree + 2, stream.size() - firstThree - 2));
  ASSERT_EQ(h.collector.packets.size(), 4u);
  EXPECT_EQ(h.collector.packets[3], packets[3]);
}

TEST(TcpPacketReader, RefusesBadHeadersBeforeAllocating) {
  struct Case {
    const char* name;
    const char* hex;
    const char* log;
  };
  const Case cases[] = {
      {"size 4", "0004010233", "CheckPacketHead error,wPacketSize too small. wPacketSize = 4, DstSessionID = 258.\n"},
      {"size 0", "0000010233", "CheckPacketHead error,wPacketSize too small. wPacketSize = 0, DstSessionID = 258.\n"},
      {"other session", "0005010333", "CheckPacketHead error,wUserSessionID = 258, wDstSessionID = 259.\n"},
      {"other version", "0005010232", "CheckPacketHead error,bVersion = 2.\n"},
      {"type 10", "00050102a3", "CheckPacketHead error,bPacketType = 10.\n"},
      {"type 15", "00ff0102f3", "CheckPacketHead error,bPacketType = 15.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ReaderHarness h;
    EXPECT_FALSE(h.Feed(FromHex(c.hex), 0, 5));
    EXPECT_EQ(h.alloc.allocations, 0u);
    EXPECT_TRUE(h.collector.packets.empty());
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, c.log);
    EXPECT_EQ(records[0].logger, "KQNet");
    EXPECT_EQ(records[0].level, SESS_LOG_TRACE);
  }
}

TEST(TcpPacketReader, HeaderOnlyPacketOfSizeFive) {
  ReaderHarness h;
  ASSERT_TRUE(h.Feed(FromHex("0005010263"), 0, 5));
  ASSERT_EQ(h.collector.packets.size(), 1u);
  EXPECT_EQ(ToHex(h.collector.packets[0]), "0005010263");
}

TEST(TcpPacketReader, NewSocketDiscardsThePartialPacket) {
  const auto packets = SampleStream();
  ReaderHarness h;
  ASSERT_TRUE(h.Feed(packets[0], 0, 100, /*sock=*/1));
  ASSERT_TRUE(h.Feed(packets[1], 0, packets[1].size(), /*sock=*/2));
  ASSERT_EQ(h.collector.packets.size(), 1u);
  EXPECT_EQ(h.collector.packets[0], packets[1]);
  // And a header half gathered on the old socket does not join the new one's bytes.
  ASSERT_TRUE(h.Feed(packets[1], 0, 3, /*sock=*/2));
  ASSERT_TRUE(h.Feed(packets[3], 0, packets[3].size(), /*sock=*/3));
  ASSERT_EQ(h.collector.packets.size(), 2u);
  EXPECT_EQ(h.collector.packets[1], packets[3]);
}

TEST(TcpPacketReader, AllocationFailureIsAnError) {
  LogCapture log;
  ReaderHarness h;
  h.alloc.failFrom = 1;
  EXPECT_FALSE(h.Feed(FromHex("0009010203aabbccdd"), 0, 9));
  EXPECT_TRUE(log.Contains("Process TcpPacket error,out of memory,wPacketSize = 9, DstSessionID = 258.\n"));
}

// A pool that hands out less than asked must not be written past its end.
TEST(TcpPacketReader, RefusesABufferSmallerThanThePacket) {
  class ShortAllocator : public CHeapAllocator {
   public:
    virtual ~ShortAllocator() = default;
    HRESULT Alloc(uint32_t size, IWBuffer** out) override { return CHeapAllocator::Alloc(size / 2, out); }
  } shortAlloc;
  Collector collector;
  CTcpPacketReader reader;
  ASSERT_TRUE(reader.Init(&shortAlloc, &collector));
  reader.SetVersion(kVersion);
  const auto bytes = FromHex("0010010203000102030405060708090a");
  EXPECT_FALSE(reader.ProcessTcpData(TcpData(1, bytes.data(), uint32_t(bytes.size())), kOwnId));
  EXPECT_TRUE(collector.packets.empty());
}

TEST(TcpPacketReader, AnswersTheLastCallbackResult) {
  const auto packets = SampleStream();
  ReaderHarness h;
  h.collector.answer = false;
  EXPECT_FALSE(h.Feed(packets[1], 0, packets[1].size()));
  h.collector.answer = true;
  EXPECT_TRUE(h.Feed(packets[1], 0, 3)) << "a partial packet answers true";
  CTcpPacketReader unbound;
  EXPECT_FALSE(unbound.ProcessTcpData(TcpData(1, nullptr, 0), kOwnId));
  EXPECT_FALSE(unbound.Init(nullptr, &h.collector));
}
