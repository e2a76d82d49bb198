/*
 * Runs real media sessions against a fake stream server and compares the bytes on the wire with
 * what the sessions report. The fixture's tests repeat over tcp, udp and kcp. Open sets up and
 * connects a session, LoggedIn waits for its result, and ServerSideOf finds the matching session
 * at the server by login order. Sessions use either direct framing with one leading type byte or,
 * in access point mode, tagged messages and a raw version 1 form. Work happens on other threads,
 * so tests wait for a visible effect before they look at the rest.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/ClientVersion.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/clock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"
#include "tests/wmultiavmp/ProbeSession.h"

namespace {

using avmptest::WaitFor;
using Bytes = std::vector<uint8_t>;
using avmptest::ProbeSession;
using testsupport::StreamLoginScript;

constexpr uint16_t kMediaApp = 43;
constexpr char kToken[] = "pub-token-7f3a9c";

struct Transport {
  const char* name;
  int32_t sessionType;
};
// GoogleTest finds this through the argument's namespace and prints the transport's name for a
// failing case instead of its raw bytes.
void PrintTo(const Transport& transport, std::ostream* out) { *out << transport.name; }

class MediaSessionProtocolTest : public ::testing::TestWithParam<Transport> {
 protected:
  // A failed ASSERT here keeps the test body from running. The server has to listen before Open
  // can connect to its address.
  void SetUp() override {
    ASSERT_TRUE(scope.started);
    ASSERT_EQ(globals.result, S_OK);
    ASSERT_NE(server.Listen(GetParam().name), 0);
  }
  // A stream connected to the server: direct framing unless accessPoint.
  std::unique_ptr<ProbeSession> Open(bool sender, bool accessPoint, uint8_t mediaType = 2,
                                     const std::string& streamId = "stream-1") {
    // Whatever goes into the login request is set before Connect, because the login follows the
    // connection without another call from the test.
    auto session = std::make_unique<ProbeSession>(sender, GetParam().sessionType);
    session->SetStreamKey("1001", mediaType, "3", 55);
    session->SetChannel(0x01020304, 0x0A0B0C0D);
    if (accessPoint) {
      session->SetAccessPointMode(true);
      session->SetStreamInfo(streamId.c_str(), kToken, "ident-9", server.AddrLink(), true);
    }
    session->SetGlobalInterface(&globals.global);
    EXPECT_TRUE(session->Connect(kMediaApp, server.AddrLink().c_str(), 0));
    return session;
  }
  // The session marks itself logged in before it reports the result: wait for both.
  bool LoggedIn(ProbeSession* session) {
    return WaitFor([&] { return session->IsLoggedIn() && !session->Results().empty(); });
  }
  // The server's session of the n-th login.
  uint16_t ServerSideOf(size_t login) {
    // If the login does not arrive within five seconds, the failure is recorded and 0 returned;
    // the size is checked again so that the index stays in range.
    EXPECT_TRUE(server.WaitUntil([&] { return server.Logins().size() > login; }, 5000));
    auto logins = server.Logins();
    return logins.size() > login ? logins[login].sessionId : 0;
  }

  // Order matters: connection must exist before globals takes its address. Destruction runs in
  // reverse, so the server goes first and the executor scope last, after the sessions that the
  // test bodies own.
  avmptest::ExecutorScope scope;
  avmptest::FakeJwpConnection connection;
  avmptest::TestGlobal globals{&connection};
  testsupport::FakeStreamServer server{testsupport::Framework(), kMediaApp, SESSION_SECURITY_NONE};
};

TEST_P(MediaSessionProtocolTest, DirectSendLoginCarriesChannelAndCheckCodeBigEndian) {
  auto session = Open(true, false);
  ASSERT_TRUE(LoggedIn(session.get()));
  const uint16_t serverSide = ServerSideOf(0);
  const auto received = server.ReceivedBy(serverSide);
  ASSERT_FALSE(received.empty());
  // After the two leading bytes come both values given to SetChannel in Open, each with its high
  // byte first.
  EXPECT_EQ(received[0], (Bytes{0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(session->Results(), std::vector<bool>{true});
  EXPECT_TRUE(session->IsSender());
}

TEST_P(MediaSessionProtocolTest, ALoginReplyOfFiveBytesIsIgnored) {
  StreamLoginScript script;
  // Five bytes are too short for a login reply. It counts neither as success nor as refusal, so
  // Results stays empty.
  script.directLength = 5;
  server.SetLoginScript(script);
  auto session = Open(false, false);
  const uint16_t serverSide = ServerSideOf(0);
  // A media packet after the reply shows the reply was taken and passed over.
  ASSERT_EQ(server.Server().Send(serverSide, {5, 0xAA, 0xBB}), S_OK);
  ASSERT_TRUE(WaitFor([&] { return session->Media().size() == 1; }));
  // The media packet is delivered although the session never logged in; the leading 5 is its type
  // byte and has been removed.
  EXPECT_EQ(session->Media()[0], (Bytes{0xAA, 0xBB}));
  EXPECT_TRUE(session->Results().empty());
  EXPECT_FALSE(session->IsLoggedIn());
}

TEST_P(MediaSessionProtocolTest, TlvSendRequestHoldsItsItemsInTagOrder) {
  auto session = Open(true, true, 2);
  ASSERT_TRUE(LoggedIn(session.get()));
  const auto received = server.ReceivedBy(ServerSideOf(0));
  ASSERT_FALSE(received.empty());
  Bytes expected;
  // Builds one item as a tag byte, a four-byte length with the high byte first, and the value. Tag
  // 20 with "stream-1" starts 14 00 00 00 09.
  auto item = [&](uint8_t tag, const Bytes& value) {
    expected.push_back(tag);
    for (int shift = 24; shift >= 0; shift -= 8) expected.push_back(uint8_t(value.size() >> shift));
    expected.insert(expected.end(), value.begin(), value.end());
  };
  // Text travels with its terminating zero, so the eight characters of "stream-1" have length 9.
  auto text = [](const std::string& s) { return Bytes(s.c_str(), s.c_str() + s.size() + 1); };
  item(10, {10});
  item(20, text("stream-1"));
  item(21, text(kToken));
  item(22, text("ident-9"));
  item(23, text(wmultiavmp::kClientVersionText));
  item(24, {0x00, 0x01});  // media version 1, big-endian
  EXPECT_EQ(received[0], expected);
  const std::string version = wmultiavmp::kClientVersionText;
  EXPECT_EQ(version.substr(version.size() - 6), "_macos");
}

TEST_P(MediaSessionProtocolTest, AcceptedSendLoginTakesTheServersVersionForVideoOnly) {
  avmptest::AvmpLogLines log;
  StreamLoginScript script;
  script.mediaVersion = 1;
  server.SetLoginScript(script);
  auto audio = Open(true, true, 1, "audio-1");
  ASSERT_TRUE(LoggedIn(audio.get()));
  // The script offers version 1 to both streams, but the audio session stays at 0.
  EXPECT_EQ(audio->GetMediaVersion(), 0);
  auto video = Open(true, true, 2, "video-1");
  ASSERT_TRUE(LoggedIn(video.get()));
  EXPECT_EQ(video->GetMediaVersion(), 1);
  // The result goes to the stream business just after the session counts as logged in.
  EXPECT_TRUE(WaitFor([&] { return connection.av.Calls().size() >= 2; }));
  // Each entry begins with the login result and the stream id. The order is fixed because the
  // video stream is opened after the audio login has finished.
  EXPECT_EQ(connection.av.Calls(), (std::vector<std::string>{"0,audio-1,1", "0,video-1,1"}));
  // The token went to the server, and never into a log line.
  EXPECT_EQ(server.Logins()[0].token, kToken);
  // Both sessions stop before the log is read, so lines written while stopping are searched for
  // the token as well.
  audio->Stop();
  video->Stop();
  for (const std::string& line : log.Get()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  // Shows that login replies were logged at all; on an empty log the search above would pass
  // without proving anything.
  EXPECT_TRUE(log.Contains("SEND_RES"));
}

TEST_P(MediaSessionProtocolTest, ARefusedPublishIsReportedWithTheServersResult) {
  StreamLoginScript script;
  script.result = 7;
  server.SetLoginScript(script);
  auto video = Open(true, true, 2, "video-1");
  // Waiting for the report first makes the next check meaningful: the session has already dealt
  // with the reply when it is asked whether it is logged in.
  EXPECT_TRUE(WaitFor([&] { return !connection.av.Calls().empty(); }));
  EXPECT_FALSE(video->IsLoggedIn());
  ASSERT_FALSE(connection.av.Calls().empty());
  EXPECT_EQ(connection.av.Calls()[0], "7,video-1,1") << "not reported as a success";
  video->Stop();
}

TEST_P(MediaSessionProtocolTest, ARecvReplyWithoutResultIsRefusedAndTheLoginRepeatsAfterTwoSeconds) {
  StreamLoginScript script;
  // The reply arrives but has no result item, and that has to count as a refusal rather than as
  // success.
  script.withResult = false;
  server.SetLoginScript(script);
  auto session = Open(false, true, 2);
  ASSERT_TRUE(WaitFor([&] { return session->Results().size() == 1; }));
  EXPECT_EQ(session->Results()[0], false);
  EXPECT_FALSE(session->IsLoggedIn());
  EXPECT_EQ(session->logins.load(), 1);
  // Held still, so that only the test moves the clock between the two looks.
  platform::FreezeClockForTest();
  const uint32_t sent = session->GetLastLoginTime();
  // Sets the 32-bit tick to the given value, the 64-bit clock moving the least.
  auto setTick = [](uint32_t tick) {
    // The 32-bit difference is taken as signed, so the clock takes the shorter way, also across a
    // wrap. With now at 0x100000005 and tick 0xFFFFFFFF the difference is -6, giving 0xFFFFFFFF
    // rather than a jump of almost 2^32 ms.
    const uint64_t now = platform::MonotonicUs() / 1000;
    platform::SetMonotonicMsForTest(uint64_t(int64_t(now) + int32_t(tick - uint32_t(now))));
  };
  // At 1,999 ms the retry does nothing; at exactly 2,000 ms it sends, so the limit itself is
  // included.
  setTick(sent + 1999u);
  session->RetryLogin();
  EXPECT_EQ(session->logins.load(), 1);
  setTick(sent + 2000u);
  session->RetryLogin();
  EXPECT_EQ(session->logins.load(), 2);
  platform::ThawClockForTest();
  EXPECT_TRUE(server.WaitUntil([&] { return server.Logins().size() == 2; }, 5000));
}

TEST_P(MediaSessionProtocolTest, RawPacketsOfVersionZeroAreLoggedAndDropped) {
  avmptest::AvmpLogLines log;
  auto session = Open(false, true, 1);  // audio: version 0
  ASSERT_TRUE(LoggedIn(session.get()));
  const uint16_t serverSide = ServerSideOf(0);
  // The first byte 0x80 is the 128 in the log line and marks a raw version 1 packet, which a
  // session at version 0 does not accept.
  ASSERT_EQ(server.Server().Send(serverSide, {0x80, 1, 2, 3}), S_OK);
  // A TLV media message after it arrives; the raw one never did.
  avqos_transfer::CTlvPacket marker;
  marker.AddUInt8(10, 20);
  const uint8_t payload[3] = {7, 8, 9};
  marker.AddBytes(30, payload, 3, false);
  // The message has to be serialized before its data and length are read.
  marker.Serialize();
  ASSERT_EQ(server.Server().Send(serverSide, Bytes(marker.GetData(), marker.GetData() + marker.GetLength())), S_OK);
  ASSERT_TRUE(WaitFor([&] { return session->Media().size() == 1; }));
  EXPECT_EQ(session->Media()[0], (Bytes{7, 8, 9}));
  EXPECT_TRUE(log.Contains("OnSessionData error, v1packet firstbyte:128, mediaversiono:0"));
}

TEST_P(MediaSessionProtocolTest, VersionOnePacketsTravelBehindTheirOneByteHeaderBothWays) {
  StreamLoginScript script;
  script.mediaVersion = 1;
  server.SetLoginScript(script);
  auto publisher = Open(true, true, 2, "v1-stream");
  ASSERT_TRUE(LoggedIn(publisher.get()));
  auto subscriber = Open(false, true, 2, "v1-stream");
  ASSERT_TRUE(LoggedIn(subscriber.get()));
  ASSERT_EQ(subscriber->GetMediaVersion(), 1);

  // Index 0 is left free for the header byte, which the session writes in place; the packet itself
  // starts at index 1.
  Bytes media = {0, 0x11, 0x22, 0x33};
  ASSERT_TRUE(publisher->WriteV1MediaHeader(media.data()));
  ASSERT_TRUE(publisher->Writer().Write(publisher->GetSessionId(), media.data(), uint32_t(media.size())));
  Bytes qos = {0, 0x44, 0x55};
  ASSERT_TRUE(subscriber->WriteV1QosHeader(qos.data()));
  // QoS runs the other way, from subscriber to publisher, under a header byte of its own: 0x81
  // where media has 0x80.
  ASSERT_TRUE(subscriber->Writer().Write(subscriber->GetSessionId(), qos.data(), uint32_t(qos.size())));

  ASSERT_TRUE(WaitFor([&] { return subscriber->Media().size() == 1 && publisher->Qos().size() == 1; }));
  EXPECT_EQ(subscriber->Media()[0], (Bytes{0x11, 0x22, 0x33}));
  EXPECT_EQ(publisher->Qos()[0], (Bytes{0x44, 0x55}));
  // On the wire: the header byte, then the packet.
  const auto fromPublisher = server.ReceivedBy(ServerSideOf(0));
  // The login is the first message, the media packet the second.
  ASSERT_EQ(fromPublisher.size(), 2u);
  EXPECT_EQ(fromPublisher[1], (Bytes{0x80, 0x11, 0x22, 0x33}));
  const auto fromSubscriber = server.ReceivedBy(ServerSideOf(1));
  ASSERT_EQ(fromSubscriber.size(), 2u);
  EXPECT_EQ(fromSubscriber[1], (Bytes{0x81, 0x44, 0x55}));
}

TEST_P(MediaSessionProtocolTest, DirectPayloadsUpTo1429BytesAreFramedAndLongerOnesRefused) {
  auto publisher = Open(true, false);
  ASSERT_TRUE(LoggedIn(publisher.get()));
  auto subscriber = Open(false, false);
  ASSERT_TRUE(LoggedIn(subscriber.get()));
  // The type byte comes on top: 1429 + 1 = 1430 bytes on the wire, while a payload of 1430 would
  // make 1431.
  const Bytes longest(1429, 0x5A);
  const Bytes tooLong(1430, 0x5B);
  publisher->Writer().WriteAVData(longest.data(), 1429, publisher->GetSessionId());
  publisher->Writer().WriteAVData(tooLong.data(), 1430, publisher->GetSessionId());
  publisher->Writer().WriteQosData(tooLong.data(), 1430, publisher->GetSessionId());
  const Bytes last = {1, 2, 3};
  publisher->Writer().WriteQosData(last.data(), 3, publisher->GetSessionId());
  // The short QoS packet is written after the refused ones, so its arrival is the signal to look
  // at what came before it.
  ASSERT_TRUE(WaitFor([&] { return subscriber->Qos().size() == 1; }));
  EXPECT_EQ(subscriber->Qos()[0], last);
  ASSERT_EQ(subscriber->Media().size(), 1u);
  EXPECT_EQ(subscriber->Media()[0], longest);
  const auto sent = server.ReceivedBy(ServerSideOf(0));
  ASSERT_EQ(sent.size(), 3u);  // login, the 1,430-byte media message, the QoS one
  EXPECT_EQ(sent[1].size(), 1430u);
  EXPECT_EQ(sent[1][0], 5);
  // Direct framing puts 6 in front of QoS and 5 in front of media.
  EXPECT_EQ(sent[2], (Bytes{6, 1, 2, 3}));
}

TEST_P(MediaSessionProtocolTest, StopOfALoggedInReceiverSendsThreeLogoutsAndOfOneNeverLoggedInNone) {
  auto receiver = Open(false, false);
  ASSERT_TRUE(LoggedIn(receiver.get()));
  const uint16_t loggedInSide = ServerSideOf(0);
  receiver->Stop();
  // One login and three logouts make four messages.
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(loggedInSide).size() == 4; }, 5000));
  const auto received = server.ReceivedBy(loggedInSide);
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_EQ(received[i].size(), 2u);
    // A logout is two bytes long and starts with 4.
    EXPECT_EQ(received[i][0], 4);
  }

  StreamLoginScript silent;
  silent.answer = false;
  server.SetLoginScript(silent);
  auto never = Open(false, false);
  const uint16_t neverSide = ServerSideOf(1);
  never->Stop();
  // Waiting until the server sees the session closed makes the count final: a logout sent by Stop
  // would have come before that.
  ASSERT_TRUE(server.WaitUntil([&] { return server.Server().HasCode(neverSide, SESSION_EVENT_CLOSED); }, 20000));
  EXPECT_EQ(server.ReceivedBy(neverSide).size(), 1u);  // the login alone
}

// With its records off the server forwards a publisher's media without allocating on its
// event thread: from one login to the next it allocates about as much whether 10 or 200
// messages passed (the sessions' own upkeep varies by a few), and each message reaches
// the subscriber once, whole and in order.
TEST_P(MediaSessionProtocolTest, ForwardingWithoutRecordsDoesNotAllocatePerMessage) {
  // Keeping records would itself allocate for each message and hide what the test measures.
  server.KeepRecords(false);
  std::mutex lock;
  std::vector<uint64_t> atLogin;  // the event thread's allocations at each login
  // The allocation count belongs to the calling thread, so it must be read inside the observer,
  // which runs on the event thread. The lock is there because the test thread reads the vector
  // later.
  server.SetLoginObserver([&](const testsupport::StreamServerLogin&) {
    std::lock_guard<std::mutex> hold(lock);
    atLogin.push_back(testsupport::AllocationsOnThisThread());
  });
  auto publisher = Open(true, false);
  ASSERT_TRUE(LoggedIn(publisher.get()));
  auto subscriber = Open(false, false);
  ASSERT_TRUE(LoggedIn(subscriber.get()));
  std::vector<std::unique_ptr<ProbeSession>> markers;
  uint32_t sent = 0;
  // The first round warms the server up; a login on a stream of its own ends each round.
  for (const uint32_t messages : {10u, 10u, 200u}) {
    for (uint32_t i = 0; i < messages; ++i, ++sent) {
      Bytes media(1200, uint8_t(sent));
      // The first four bytes carry the message number, low byte first, and the rest repeats its
      // low byte. Message 200 starts C8 00 00 00 and is filled with C8.
      for (int b = 0; b < 4; ++b) media[b] = uint8_t(sent >> (8 * b));
      publisher->Writer().WriteAVData(media.data(), uint32_t(media.size()), publisher->GetSessionId());
      // A few at a time, so that no datagram session drops any.
      if (i % 10 == 9) {
        ASSERT_TRUE(WaitFor([&] { return subscriber->Media().size() == sent + 1; }));
      }
    }
    ASSERT_TRUE(WaitFor([&] { return subscriber->Media().size() == sent; }));
    // The marker sessions stay in the vector until the end, so none of them logs out between two
    // readings and disturbs the counts.
    markers.push_back(Open(false, true, 2, "marker-stream"));
    ASSERT_TRUE(LoggedIn(markers.back().get()));
  }
  const std::vector<Bytes> media = subscriber->Media();
  ASSERT_EQ(media.size(), sent);
  for (uint32_t n = 0; n < sent; ++n) {
    ASSERT_EQ(media[n].size(), 1200u) << n;
    const uint32_t number = media[n][0] | (media[n][1] << 8) | (media[n][2] << 16) | (uint32_t(media[n][3]) << 24);
    ASSERT_EQ(number, n);
    // The last byte still matching shows that the message was not cut or mixed with another.
    ASSERT_EQ(media[n][1199], uint8_t(n)) << n;
  }
  // KCP keeps every segment it sends in a buffer of its own, made on the sending thread.
  if (GetParam().sessionType == 2) return;
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_EQ(atLogin.size(), 5u);  // publisher, subscriber, three markers
  // Entries 2, 3 and 4 are the markers that end the rounds. The first difference covers the second
  // round of 10 messages, the next one the round of 200.
  const uint64_t few = atLogin[3] - atLogin[2];
  const uint64_t many = atLogin[4] - atLogin[3];
  // The allowance is 190 / 10 = 19, far below the 190 that one allocation per message would add.
  // The signed cast keeps the text readable when the longer round allocated less.
  EXPECT_LT(many, few + 190 / 10) << "the 190 more messages allocated " << int64_t(many - few) << " times";
}

// Each message is read on its own: a result item of an earlier message does not answer
// for a login reply that lacks one.
TEST(MediaSessionMessages, ALoginReplyWithoutResultIsRefusedAfterAMessageThatHadOne) {
  // No server is involved here: the messages are handed straight to OnSessionData, so their order
  // is certain.
  ProbeSession session(false, 0);
  session.SetStreamKey("1001", 2, "0", 1);
  session.SetAccessPointMode(true);
  auto tlv = [](std::vector<std::pair<uint8_t, Bytes>> items) {
    avqos_transfer::CTlvPacket packet;
    for (auto& [tag, value] : items) packet.AddBytes(tag, value.data(), uint32_t(value.size()), false);
    packet.Serialize();
    return Bytes(packet.GetData(), packet.GetData() + packet.GetLength());
  };
  // A media message, tag 10 with value 20, that also carries a result of 0 in tag 11.
  Bytes media = tlv({{10, {20}}, {11, {0}}, {30, {1, 2, 3}}});
  session.OnSessionData(media.data(), uint32_t(media.size()), 1);
  // A login reply with a version but no tag 11. If the 0 from the media message were still
  // remembered, this would pass as a successful login.
  const Bytes reply = tlv({{10, {13}}, {24, {0, 1}}});
  session.OnSessionData(reply.data(), uint32_t(reply.size()), 1);
  EXPECT_EQ(session.Results(), std::vector<bool>{false});
  EXPECT_FALSE(session.IsLoggedIn());
}

// Runs each TEST_P once per transport and ends the test's name in tcp, udp or kcp. The plain TEST
// above is not part of this and runs once.
INSTANTIATE_TEST_SUITE_P(Transports, MediaSessionProtocolTest,
                         ::testing::Values(Transport{"tcp", 0}, Transport{"udp", 1}, Transport{"kcp", 2}),
                         [](const ::testing::TestParamInfo<Transport>& p) { return std::string(p.param.name); });

}  // namespace
