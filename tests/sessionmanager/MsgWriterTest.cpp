#include <gtest/gtest.h>

#include <functional>

#include "base/WClock.h"
#include "gantrel/sessionmanager/MsgWriter.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "Hex.h"
#include "LogCapture.h"
#include "SessionFakes.h"

namespace {

class MsgWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(writer.Init(&net, &alloc)); }

  RecordingSender net;
  CountingAllocator alloc;
  CMsgWriter writer;
};

TEST_F(MsgWriterTest, GoldenBytesOfEveryPacketType) {
  struct Case {
    const char* name;
    std::function<HRESULT()> write;
    const char* hex;
    bool tcp;
    bool control;
  };
  auto sendBuilt = [this](IWBuffer* b) {
    WBufferRef hold(b);
    return writer.WriteBuffer(b, 11, true, 0, 0);
  };
  const Case cases[] = {
      {"request", [&] { return sendBuilt(writer.MakeSessionRequest(7, 12, 1)); }, "000e000013410007000c00010203", true,
       false},
      {"reply", [&] { return writer.WriteSessionReply(12, 7, 0, 3, 0, 11, true, 0, 0); }, "000a000c233000070000", true,
       false},
      {"reply rejected, to a reconnect",
       [&] { return writer.WriteSessionReply(0x0102, 0x0304, 15, 2, 0xabcd, 11, true, 0, 0); },
       "000a0102232f0304abcd", true, false},
      {"bye", [&] { return writer.WriteSessionBye(0x1234, 3, 11, true, 0, 0); }, "0005123433", true, true},
      {"reconnect", [&] { return sendBuilt(writer.MakeSessionReconnect(0x0102, 2, 7, 12, 0, 2, 0x0304)); },
       "000c01024220000700 0c0304", true, false},
      {"ack", [&] { return writer.WriteSessionAck(5, 3, 0xbeef, 11, true, 0, 0); }, "0008000553 01beef", true, false},
      {"heartbeat", [&] { return writer.WriteSessionHeartbeat(0x1234, 2, 11, true, 0, 0); }, "0005123462", true, true},
      {"ping reply", [&] { return writer.WriteSessionPingReply(11, 0x0a000001, 0x11223344, 0, 0); },
       "000d0000830a00000111223344", false, false},
      {"heartbeat ack", [&] { return writer.WriteSessionHeartbeatAck(0x1234, 3, 11, true, 0, 0); }, "0005123493", true,
       true},
      {"data, reliable, no cipher",
       [&] {
         const uint8_t abc[] = {'a', 'b', 'c'};
         return sendBuilt(writer.MakeSessionData(9, 3, 0x0102, GetSessionSecurity(0), 0, abc, 3));
       },
       "000a000903 0102616263", true, false},
      {"data, stream, xor",
       [&] {
         const uint8_t four[] = {0, 0, 0, 0, 7};
         return sendBuilt(writer.MakeSessionData(9, 3, 0x0102, GetSessionSecurity(1), 2, four, 5));
       },
       "000a0009035d31e9b607", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net.sent.clear();
    ASSERT_EQ(c.write(), S_OK);
    ASSERT_EQ(net.sent.size(), 1u);
    std::string expected;
    for (const char* h = c.hex; *h; ++h)
      if (*h != ' ') expected += *h;
    EXPECT_EQ(ToHex(net.sent[0].bytes), expected);
    EXPECT_EQ(net.sent[0].tcp, c.tcp);
    EXPECT_EQ(net.sent[0].control, c.control);
    EXPECT_EQ(net.sent[0].sock, 11u);
  }
}

TEST_F(MsgWriterTest, PingCarriesAddressAndTick) {
  const uint32_t before = WBASELIB::WGetTickCount();
  ASSERT_EQ(writer.WriteSessionPing(4, 0x0100007f, 9000), S_OK);
  const uint32_t after = WBASELIB::WGetTickCount();
  ASSERT_EQ(net.sent.size(), 1u);
  const auto& s = net.sent[0];
  EXPECT_FALSE(s.tcp);
  EXPECT_EQ(s.ip, 0x0100007fu);
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(ToHex(s.bytes).substr(0, 18), "000d0000730100007f");
  SessionPingView ping;
  ASSERT_TRUE(ParseSessionPing(s.bytes.data(), uint32_t(s.bytes.size()), &ping));
  EXPECT_EQ(ping.dwFirst, 0x0100007fu);
  EXPECT_LE(ping.dwSecond - before, after - before);
}

TEST_F(MsgWriterTest, DataPacketSizesWithBlockCipher) {
  struct Case {
    uint8_t sessionType;
    uint8_t security;
    uint32_t payload;
    uint32_t size;
  };
  const Case cases[] = {
      {SESSION_TYPE_RELIABLE, 2, 16, 24}, {SESSION_TYPE_DATAGRAM, 2, 16, 22}, {SESSION_TYPE_STREAM, 2, 16, 22},
      {SESSION_TYPE_RELIABLE, 2, 17, 40}, {SESSION_TYPE_DATAGRAM, 3, 0, 6},   {SESSION_TYPE_RELIABLE, 0, 0, 7},
  };
  std::vector<uint8_t> payload(64);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.sessionType) << " security " << int(c.security) << " len "
                                    << c.payload);
    WBufferRef b(writer.MakeSessionData(3, 3, 77, GetSessionSecurity(c.security), c.sessionType,
                                              payload.data(), c.payload));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->DataLen(), c.size);
    EXPECT_EQ(ReadBe16(b->Buffer()), c.size);
    EXPECT_EQ(b->Buffer()[4], 0x03);
    const uint32_t head = c.sessionType == SESSION_TYPE_RELIABLE ? 7 : 5;
    if (c.sessionType == SESSION_TYPE_RELIABLE) {
      void* user = nullptr;
      b->GetUserData(&user);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(user), 77u);
    }
    std::vector<uint8_t> back(64);
    uint32_t used = 0;
    ASSERT_TRUE(GetSessionSecurity(c.security)->Decrypt(b->Buffer() + head, c.size - head, nullptr, back.data(),
                                                        64, &used));
    ASSERT_EQ(used, c.payload);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + used, payload.begin()));
  }
}

// The size field is 16 bits: a packet that would not fit it is refused, not truncated.
TEST_F(MsgWriterTest, RefusesDataThatDoesNotFitTheSizeField) {
  std::vector<uint8_t> payload(70000);
  WBufferRef fits(writer.MakeSessionData(3, 3, 0, GetSessionSecurity(0), SESSION_TYPE_DATAGRAM, payload.data(),
                                               65530));
  ASSERT_TRUE(fits);
  EXPECT_EQ(ReadBe16(fits->Buffer()), 65535);
  EXPECT_FALSE(WBufferRef(
      writer.MakeSessionData(3, 3, 0, GetSessionSecurity(0), SESSION_TYPE_DATAGRAM, payload.data(), 65531)));
  WBufferRef blockFits(
      writer.MakeSessionData(3, 3, 0, GetSessionSecurity(2), SESSION_TYPE_RELIABLE, payload.data(), 65520));
  ASSERT_TRUE(blockFits);
  EXPECT_EQ(ReadBe16(blockFits->Buffer()), 7 + 1 + 65520);
  EXPECT_FALSE(WBufferRef(
      writer.MakeSessionData(3, 3, 0, GetSessionSecurity(2), SESSION_TYPE_RELIABLE, payload.data(), 65521)));
  EXPECT_FALSE(WBufferRef(
      writer.MakeSessionData(3, 3, 0, GetSessionSecurity(2), SESSION_TYPE_RELIABLE, payload.data(), UINT32_MAX)));
}

TEST_F(MsgWriterTest, BuilderFailuresLogAndReturnNull) {
  LogCapture log;
  alloc.failFrom = 1;
  const uint8_t payload[4] = {1, 2, 3, 4};
  EXPECT_EQ(writer.MakeSessionRequest(1, 2, 0), nullptr);
  EXPECT_EQ(writer.MakeSessionReconnect(1, 3, 1, 2, 0, 0, 0), nullptr);
  EXPECT_EQ(writer.MakeSessionData(9, 3, 0, GetSessionSecurity(2), 1, payload, 4), nullptr);
  EXPECT_TRUE(log.Contains("MakeSessionData alloc memory failed,dst sessionid = 9,size = 22.\n"));
  alloc.failFrom = 0;
  // A null payload makes the cipher refuse.
  EXPECT_EQ(writer.MakeSessionData(9, 3, 0, GetSessionSecurity(3), 1, nullptr, 4), nullptr);
  EXPECT_TRUE(log.Contains("MakeSessionData encrypt data failed,dst sessionid = 9,size = 22,security type = 3.\n"));
  for (const auto& r : log.records())
    if (r.text.rfind("MakeSessionData", 0) == 0) {
      EXPECT_EQ(r.logger, "KQNet");
    }
}

TEST_F(MsgWriterTest, SendResultsMapToResultCodes) {
  struct Case {
    uint32_t answer;
    HRESULT expected;
  };
  const Case cases[] = {{0, S_OK}, {5, E_INVALIDARG}, {8, E_PENDING}, {1, E_FAIL}, {17, E_FAIL}};
  const uint8_t bytes[] = {1, 2, 3};
  for (const auto& c : cases) {
    net.answer = c.answer;
    EXPECT_EQ(writer.WriteData(bytes, 3, 5, true, 0, 0, false), c.expected) << c.answer;
    EXPECT_EQ(writer.WriteData(bytes, 3, 5, false, 1, 2, false), c.expected) << c.answer;
  }
  net.answer = 0;
  net.sent.clear();
  EXPECT_EQ(writer.WriteData(bytes, 3, 0, true, 0, 0, false), E_HANDLE);
  EXPECT_EQ(writer.WriteBuffer(nullptr, 5, true, 0, 0), E_POINTER);
  EXPECT_TRUE(net.sent.empty());
  writer.Release();
  EXPECT_EQ(writer.WriteData(bytes, 3, 5, true, 0, 0, false), E_POINTER);
  EXPECT_EQ(writer.MakeSessionRequest(1, 2, 0), nullptr);
  EXPECT_FALSE(writer.Init(nullptr, &alloc));
  EXPECT_FALSE(writer.Init(&net, nullptr));
}

TEST(SessionPacketParsers, AcceptOnlyTheExpectedLengths) {
  uint8_t reply[11];
  EncodeSessionReply(reply, 1, 2, 0, 3, 0);
  SessionReplyView rv;
  ASSERT_TRUE(ParseSessionReply(reply, 10, &rv));
  EXPECT_EQ(rv.bSecurityType, 3);
  EXPECT_EQ(rv.wSrcSessionID, 2);
  WriteBe16(reply, 11);
  EXPECT_FALSE(ParseSessionReply(reply, 11, &rv)) << "a reply of 11 bytes is ignored";
  WriteBe16(reply, 10);
  EXPECT_FALSE(ParseSessionReply(reply, 9, &rv));

  uint8_t ack[8];
  EncodeSessionAck(ack, 4, 3, 99);
  SessionAckView av;
  ASSERT_TRUE(ParseSessionAck(ack, 8, &av));
  EXPECT_EQ(av.wLastRecvSeq, 99);
  ack[5] = 0x02;
  EXPECT_FALSE(ParseSessionAck(ack, 8, &av)) << "only acknowledgement kind 1";

  uint8_t ping[13];
  EncodeSessionPing(ping, SESSION_PACKET_PINGREPLY, 1, 2);
  ping[4] = 0x8f;  // any version nibble
  SessionPingView pv;
  ASSERT_TRUE(ParseSessionPing(ping, 13, &pv));
  EXPECT_EQ(pv.bType, SESSION_PACKET_PINGREPLY);
  EXPECT_FALSE(ParseSessionPing(ping, 12, &pv));

  const auto request = FromHex("000e000013410007000c00010203");
  SessionRequestView req;
  ASSERT_TRUE(ParseSessionRequest(request.data(), 14, &req));
  EXPECT_EQ(req.bSessionType, 1);
  EXPECT_EQ(req.wDstApplicationID, 7);
  EXPECT_EQ(req.wSrcSessionID, 12);
  ASSERT_EQ(req.bSecurityCount, 4);
  EXPECT_EQ(ToHex(req.pSecurityTypes, 4), "00010203");
  auto shortCount = request;
  shortCount[5] = 0x51;  // claims 5 types, carries 4
  EXPECT_FALSE(ParseSessionRequest(shortCount.data(), 14, &req));
  EXPECT_FALSE(ParseSessionRequest(request.data(), 9, &req));

  uint8_t reconnect[12];
  EncodeSessionReconnect(reconnect, 1, 3, 7, 12, 0, 2, 5);
  SessionReconnectView rc;
  ASSERT_TRUE(ParseSessionReconnect(reconnect, 12, &rc));
  EXPECT_EQ(rc.bSecurityType, 2);
  EXPECT_EQ(rc.wLastRecvSeq, 5);
  EXPECT_FALSE(ParseSessionReconnect(reconnect, 11, &rc)) << "bytes 5-11 of a short reconnect are never read";

  EXPECT_TRUE(IsSessionDatagram(reconnect, 12));
  EXPECT_FALSE(IsSessionDatagram(reconnect, 13));
  EXPECT_FALSE(IsSessionDatagram(reconnect, 4));
}

}  // namespace
