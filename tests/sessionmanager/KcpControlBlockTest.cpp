#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/KcpControlBlock.h"
#include "Hex.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Collects what one channel outputs.
struct Outbox {
  std::vector<Bytes> datagrams;
  std::vector<std::string> logs;
};

int CaptureOutput(const char* data, int len, KcpControlBlock*, void* user) {
  auto* out = static_cast<Outbox*>(user);
  out->datagrams.emplace_back(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + len);
  return 0;
}

void CaptureLog(const char* line, KcpControlBlock*, void* user) { static_cast<Outbox*>(user)->logs.emplace_back(line); }

// A channel set up the way a KCP session sets up its own, first update at `now`.
std::unique_ptr<KcpControlBlock> SessionChannel(Outbox* out, uint32_t now) {
  auto kcp = KcpControlBlock::Create(kKcpConv, out);
  if (!kcp) return kcp;
  kcp->SetOutput(&CaptureOutput);
  kcp->WindowSize(128, 128);
  kcp->NoDelay(1, 10, 2, 1);
  kcp->SetMinRto(30);
  kcp->SetFastResend(1);
  kcp->SetStreamMode(false);
  kcp->Update(now);
  return kcp;
}

struct Seg {
  uint32_t conv;
  uint8_t cmd, frg;
  uint16_t wnd;
  uint32_t ts, sn, una, len;
};

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::vector<Seg> Decode(const Bytes& d) {
  std::vector<Seg> out;
  for (size_t at = 0; at + kKcpHeadLen <= d.size();) {
    const uint8_t* p = d.data() + at;
    Seg s{Le32(p), p[4], p[5], uint16_t(p[6] | (p[7] << 8)), Le32(p + 8), Le32(p + 12), Le32(p + 16), Le32(p + 20)};
    out.push_back(s);
    at += kKcpHeadLen + s.len;
  }
  return out;
}

std::vector<Seg> DecodeAll(const std::vector<Bytes>& datagrams) {
  std::vector<Seg> out;
  for (const Bytes& d : datagrams)
    for (const Seg& s : Decode(d)) out.push_back(s);
  return out;
}

void FeedAll(KcpControlBlock& to, Outbox& from) {
  for (const Bytes& d : from.datagrams) EXPECT_EQ(to.Input(d.data(), uint32_t(d.size())), 0);
  from.datagrams.clear();
}

// The receive loop a session runs: a buffer sized by each waiting message.
std::vector<Bytes> Drain(KcpControlBlock& kcp) {
  std::vector<Bytes> got;
  for (int size; (size = kcp.PeekSize()) >= 0;) {
    Bytes msg(static_cast<size_t>(size));
    EXPECT_EQ(kcp.Recv(msg.data(), size), size);
    got.push_back(std::move(msg));
  }
  return got;
}

Bytes Pattern(uint32_t len, uint32_t tag) {
  Bytes b(len);
  for (uint32_t i = 0; i < len; ++i) b[i] = uint8_t(tag * 31 + i * 7 + (i >> 8));
  return b;
}

int SendBytes(KcpControlBlock& kcp, const Bytes& b) { return kcp.Send(b.data(), int(b.size())); }

// Runs two channels on a clean link, 10 ms a step, until `until` holds or 5 s passed.
template <typename Pred>
void Pump(KcpControlBlock& ka, Outbox& a, KcpControlBlock& kb, Outbox& b, uint32_t& t, Pred until) {
  for (uint32_t end = t + 5000; t != end && !until(); t += 10) {
    ka.Update(t);
    kb.Update(t);
    FeedAll(kb, a);
    FeedAll(ka, b);
  }
}

TEST(KcpChannel, SegmentHeadersAreLittleEndianByteExact) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 1000);
  auto kb = SessionChannel(&b, 5000);
  ASSERT_TRUE(ka && kb);

  ASSERT_EQ(ka->Send(reinterpret_cast<const uint8_t*>("hello"), 5), 0);
  ka->Update(1010);
  ASSERT_EQ(a.datagrams.size(), 1u);
  // conv | cmd 81 | frg 0 | wnd 128 | ts 1010 | sn 0 | una 0 | len 5 | payload
  EXPECT_EQ(ToHex(a.datagrams[0]), "44332211" "51" "00" "8000" "f2030000" "00000000" "00000000" "05000000" "68656c6c6f");

  FeedAll(*kb, a);
  kb->Update(5010);
  ASSERT_EQ(b.datagrams.size(), 1u);
  // The acknowledgement echoes ts and sn; una 1; one message waits, so the window is 127.
  EXPECT_EQ(ToHex(b.datagrams[0]), "44332211" "52" "00" "7f00" "f2030000" "00000000" "01000000" "00000000");
  b.datagrams.clear();

  // A window probe is answered with the window.
  const Bytes probe = FromHex("44332211" "53" "00" "2000" "00000000" "00000000" "01000000" "00000000");
  ASSERT_EQ(kb->Input(probe.data(), uint32_t(probe.size())), 0);
  kb->Update(5020);
  ASSERT_EQ(b.datagrams.size(), 1u);
  EXPECT_EQ(ToHex(b.datagrams[0]), "44332211" "54" "00" "7f00" "00000000" "00000000" "01000000" "00000000");

  // A peer that reports a closed window is probed 7 s later.
  const Bytes closed = FromHex("44332211" "54" "00" "0000" "00000000" "00000000" "01000000" "00000000");
  ASSERT_EQ(ka->Input(closed.data(), uint32_t(closed.size())), 0);
  a.datagrams.clear();
  uint32_t probedAt = 0;
  for (uint32_t t = 1020; t <= 9000 && probedAt == 0; t += 10) {
    ka->Update(t);
    for (const Seg& s : DecodeAll(a.datagrams))
      if (s.cmd == KCP_CMD_WASK) probedAt = t;
    if (probedAt) {
      EXPECT_EQ(ToHex(a.datagrams.back()), "44332211" "53" "00" "8000" "00000000" "00000000" "00000000" "00000000");
    }
    a.datagrams.clear();
  }
  EXPECT_EQ(probedAt, 1020u + 7000u);
}

TEST(KcpChannel, ReceiveWindowIsExactlyTheValueGiven) {
  Outbox a;
  auto ka = KcpControlBlock::Create(kKcpConv, &a);
  ASSERT_TRUE(ka);
  ka->SetOutput(&CaptureOutput);
  ka->WindowSize(16, 16);
  ka->NoDelay(1, 10, 1, 1);
  ka->Update(0);
  ASSERT_EQ(ka->Send(reinterpret_cast<const uint8_t*>("x"), 1), 0);
  ka->Update(10);
  ASSERT_EQ(a.datagrams.size(), 1u);
  EXPECT_EQ(Decode(a.datagrams[0])[0].wnd, 16);
}

TEST(KcpChannel, FragmentsMessagesByTheSegmentSize) {
  struct Case {
    int len;
    int result;
    uint32_t segments;  // queued
  };
  const Case cases[] = {
      {0, 0, 1},         {1, 0, 1},          {1376, 0, 1},      {1377, 0, 2},  {2752, 0, 2},
      {2753, 0, 3},      {350880, 0, 255},   {350881, -2, 0},   {-1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    Outbox out;
    auto kcp = SessionChannel(&out, 0);
    ASSERT_TRUE(kcp);
    const Bytes msg = Pattern(uint32_t(std::max(c.len, 0)), 1);
    EXPECT_EQ(kcp->Send(msg.data(), c.len), c.result);
    EXPECT_EQ(kcp->WaitSnd(), c.segments);
    EXPECT_EQ(kcp->PendingBytes(), c.result == 0 ? uint32_t(c.len) : 0u);
    if (c.result != 0) continue;

    kcp->Update(10);
    const std::vector<Seg> segs = DecodeAll(out.datagrams);
    ASSERT_EQ(segs.size(), std::min<size_t>(c.segments, 32));  // the peer's window until it says otherwise
    uint32_t bytes = 0;
    for (size_t i = 0; i < segs.size(); ++i) {
      EXPECT_EQ(segs[i].frg, c.segments - 1 - i);
      EXPECT_EQ(segs[i].len, std::min<uint32_t>(kKcpMss, uint32_t(c.len) - bytes));
      bytes += segs[i].len;
    }
    for (const Bytes& d : out.datagrams) EXPECT_LE(d.size(), kKcpMtu);
  }
}

TEST(KcpChannel, SendQueueLimit) {
  struct Case {
    uint32_t queued;  // one-byte messages already waiting
    int len;
    int result;
    uint32_t queuedAfter;
  };
  const Case cases[] = {
      {2047, 1, 0, 2048},
      {2047, 4000, 0, 2050},  // the limit is checked before fragmenting
      {2048, 1, -1, 2048},
      {2048, 0, -1, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queued << " + " << c.len);
    Outbox out;
    auto kcp = SessionChannel(&out, 0);
    ASSERT_TRUE(kcp);
    kcp->SetLog(&CaptureLog, KCP_LOG_SEND);
    for (uint32_t i = 0; i < c.queued; ++i) ASSERT_EQ(kcp->Send(reinterpret_cast<const uint8_t*>("q"), 1), 0);
    const Bytes msg = Pattern(uint32_t(c.len), 2);
    EXPECT_EQ(kcp->Send(msg.data(), c.len), c.result);
    EXPECT_EQ(kcp->WaitSnd(), c.queuedAfter);
    EXPECT_EQ(kcp->PendingBytes(), c.queued + (c.result == 0 ? uint32_t(c.len) : 0u));
    if (c.result == 0) {
      EXPECT_TRUE(out.logs.empty());
      continue;
    }
    char expected[128];
    std::snprintf(expected, sizeof(expected), "send data: nsnd_que=2048,snd_wnd=128,kcp = %p\n",
                  static_cast<void*>(kcp.get()));
    ASSERT_EQ(out.logs.size(), 1u);
    EXPECT_EQ(out.logs[0], expected);
  }
}

TEST(KcpChannel, SendsAgainOnceTheQueueDrainsBelowTheLimit) {
  Outbox out;
  auto kcp = SessionChannel(&out, 0);
  ASSERT_TRUE(kcp);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(kcp->Send(reinterpret_cast<const uint8_t*>("q"), 1), 0);
  EXPECT_EQ(kcp->Send(reinterpret_cast<const uint8_t*>("q"), 1), -1);
  kcp->Update(10);  // moves a send window's worth into the send buffer
  EXPECT_EQ(kcp->WaitSnd(), 2048u);
  EXPECT_EQ(kcp->Send(reinterpret_cast<const uint8_t*>("q"), 1), 0);
  EXPECT_EQ(kcp->WaitSnd(), 2049u);
}

TEST(KcpChannel, LogsOnlyWhatTheMaskAsksFor) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  kb->SetLog(&CaptureLog, KCP_LOG_INPUT | KCP_LOG_IN_DATA | KCP_LOG_RECV);
  ka->SetLog(&CaptureLog, 0);
  ASSERT_EQ(ka->Send(reinterpret_cast<const uint8_t*>("abc"), 3), 0);
  ka->Update(10);
  FeedAll(*kb, a);
  Drain(*kb);
  EXPECT_TRUE(a.logs.empty());
  EXPECT_EQ(b.logs, (std::vector<std::string>{"[RI] 27 bytes", "input psh: sn=0 ts=10", "recv sn=0"}));
}

TEST(KcpChannel, PendingBytesFollowAcknowledgements) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  ASSERT_EQ(SendBytes(*ka, Pattern(100, 1)), 0);
  ASSERT_EQ(SendBytes(*ka, Pattern(2000, 2)), 0);
  EXPECT_EQ(ka->PendingBytes(), 2100u);

  ka->Update(10);
  a.datagrams.clear();  // lost
  for (uint32_t t = 20; t <= 400; t += 10) ka->Update(t);  // retransmissions count nothing twice
  EXPECT_EQ(ka->PendingBytes(), 2100u);

  FeedAll(*kb, a);
  kb->Update(410);
  const std::vector<Bytes> acks = b.datagrams;
  FeedAll(*ka, b);
  EXPECT_EQ(ka->PendingBytes(), 0u);
  for (const Bytes& d : acks) ka->Input(d.data(), uint32_t(d.size()));  // a repeated ack subtracts nothing
  EXPECT_EQ(ka->PendingBytes(), 0u);
  EXPECT_EQ(Drain(*kb), (std::vector<Bytes>{Pattern(100, 1), Pattern(2000, 2)}));

  // Acknowledged through una alone (an ack of sn 1 after sn 0's ack was lost).
  ASSERT_EQ(SendBytes(*ka, Pattern(10, 3)), 0);
  ASSERT_EQ(SendBytes(*ka, Pattern(20, 4)), 0);
  ka->Update(420);
  FeedAll(*kb, a);
  const Bytes unaOnly = FromHex("44332211" "54" "00" "8000" "00000000" "00000000" "05000000" "00000000");
  ASSERT_EQ(ka->Input(unaOnly.data(), uint32_t(unaOnly.size())), 0);
  EXPECT_EQ(ka->PendingBytes(), 0u);

  ASSERT_EQ(SendBytes(*ka, Pattern(300, 5)), 0);
  ka->Release();
  EXPECT_EQ(ka->PendingBytes(), 0u);
  EXPECT_EQ(ka->WaitSnd(), 0u);
}

TEST(KcpChannel, RefusesMalformedDatagrams) {
  const std::string push = "44332211" "51" "00" "8000" "00000000" "00000000" "00000000" "03000000" "616263";
  struct Case {
    const char* name;
    std::string hex;
    int result;
    size_t messages;  // receivable afterwards
  };
  const Case cases[] = {
      {"23 bytes", push.substr(0, 46), -1, 0},
      {"another conversation", "44332212" + push.substr(8), -1, 0},
      {"big-endian conversation", "11223344" + push.substr(8), -1, 0},
      {"payload longer than the datagram", push.substr(0, push.size() - 2), -2, 0},
      {"unknown command 85", push.substr(0, 8) + "55" + push.substr(10), -3, 0},
      {"unknown command 80", push.substr(0, 8) + "50" + push.substr(10), -3, 0},
      {"good segment then a truncated one",
       push + "44332211" "51" "00" "8000" "00000000" "01000000" "00000000" "09000000" "61", -2, 1},
      {"good segment then another conversation", push + "44332212" + push.substr(8), -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outbox out;
    auto kcp = SessionChannel(&out, 0);
    ASSERT_TRUE(kcp);
    const Bytes d = FromHex(c.hex);
    EXPECT_EQ(kcp->Input(d.data(), uint32_t(d.size())), c.result);
    kcp->Update(10);
    // Only what was applied is acknowledged.
    EXPECT_EQ(DecodeAll(out.datagrams).size(), c.messages);
    EXPECT_EQ(Drain(*kcp).size(), c.messages);
  }
}

TEST(KcpChannel, IgnoresSegmentsLongerThanTheSegmentSize) {
  Outbox out;
  auto kcp = SessionChannel(&out, 0);
  ASSERT_TRUE(kcp);
  Bytes d = FromHex("44332211" "51" "00" "8000" "00000000" "00000000" "00000000" "61050000");  // 1377
  d.resize(d.size() + 1377, 'x');
  EXPECT_EQ(kcp->Input(d.data(), uint32_t(d.size())), 0);
  kcp->Update(10);
  EXPECT_TRUE(out.datagrams.empty());
  EXPECT_EQ(kcp->PeekSize(), -1);
}

TEST(KcpChannel, FastResendsASegmentWhoseSuccessorWasAcknowledged) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  ASSERT_EQ(SendBytes(*ka, Pattern(10, 1)), 0);
  ka->Update(10);
  a.datagrams.clear();  // sn 0 lost
  ASSERT_EQ(SendBytes(*ka, Pattern(10, 2)), 0);
  ka->Update(20);
  FeedAll(*kb, a);  // sn 1 arrives
  kb->Update(20);

  ka->Update(30);  // before the ack: nothing is due
  EXPECT_TRUE(a.datagrams.empty());
  FeedAll(*ka, b);
  ka->Update(40);  // well before the retransmission time-out
  const std::vector<Seg> segs = DecodeAll(a.datagrams);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].cmd, KCP_CMD_PUSH);
  EXPECT_EQ(segs[0].sn, 0u);
  EXPECT_EQ(segs[0].ts, 40u);

  FeedAll(*kb, a);
  EXPECT_EQ(Drain(*kb), (std::vector<Bytes>{Pattern(10, 1), Pattern(10, 2)}));
}

TEST(KcpChannel, RetransmissionTimeoutGrowsByTheCurrentRto) {
  struct Case {
    int nodelay;
    std::vector<uint32_t> sentAt;  // after the first send
  };
  const Case cases[] = {
      {1, {0, 200, 500, 900}},   // rto 200, then + 100 each time
      {0, {0, 230, 630, 1230}},  // + rto/8 the first time, then + 200 each time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodelay);
    Outbox out;
    auto kcp = KcpControlBlock::Create(kKcpConv, &out);
    ASSERT_TRUE(kcp);
    kcp->SetOutput(&CaptureOutput);
    kcp->WindowSize(128, 128);
    kcp->NoDelay(c.nodelay, 10, 0, 1);
    kcp->Update(1000);
    ASSERT_EQ(kcp->Send(reinterpret_cast<const uint8_t*>("x"), 1), 0);
    std::vector<uint32_t> sent;
    for (uint32_t t = 1010; t <= 1010 + 1300; t += 10) {
      kcp->Update(t);
      if (!out.datagrams.empty()) sent.push_back(t - 1010);
      out.datagrams.clear();
    }
    EXPECT_EQ(sent, c.sentAt);
  }
}

TEST(KcpChannel, AcknowledgementEchoingAnAncientTimestampKeepsTheChannelWorking) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0x80000010u);
  auto kb = SessionChannel(&b, 0x80000010u);
  ASSERT_TRUE(ka && kb);
  // Acknowledges sn 5 (never sent) with ts 0x11: an rtt sample of 2^31 - 1 ms, twice.
  const Bytes ancient = FromHex("44332211" "52" "00" "8000" "11000000" "05000000" "00000000" "00000000");
  ASSERT_EQ(ka->Input(ancient.data(), uint32_t(ancient.size())), 0);
  ASSERT_EQ(ka->Input(ancient.data(), uint32_t(ancient.size())), 0);
  ASSERT_EQ(SendBytes(*ka, Pattern(50, 1)), 0);
  uint32_t t = 0x80000020u;
  std::vector<Bytes> got;
  Pump(*ka, a, *kb, b, t, [&] {
    for (Bytes& m : Drain(*kb)) got.push_back(std::move(m));
    return !got.empty() && ka->WaitSnd() == 0;
  });
  EXPECT_EQ(got, std::vector<Bytes>{Pattern(50, 1)});
  EXPECT_EQ(ka->PendingBytes(), 0u);
}

TEST(KcpChannel, ReceiveIntoASmallBufferKeepsTheMessage) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  ASSERT_EQ(SendBytes(*ka, Pattern(2000, 1)), 0);
  ASSERT_EQ(SendBytes(*ka, Pattern(5, 2)), 0);
  ka->Update(10);
  FeedAll(*kb, a);

  Bytes buf(65536);
  EXPECT_EQ(kb->Recv(buf.data(), 1999), -3);
  EXPECT_EQ(kb->PeekSize(), 2000);
  EXPECT_EQ(kb->Recv(buf.data(), -2000), 2000);  // a peek removes nothing
  EXPECT_EQ(kb->Recv(buf.data(), 2000), 2000);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 2000), Pattern(2000, 1));
  EXPECT_EQ(kb->Recv(buf.data(), int(buf.size())), 5);
  EXPECT_EQ(kb->Recv(buf.data(), int(buf.size())), -1);
}

// A message longer than the session's 64 KiB buffer is received into one sized by
// PeekSize, and the ones behind it follow.
TEST(KcpChannel, MessageLongerThanTheSessionBufferDoesNotBlockLaterOnes) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  const std::vector<Bytes> sent = {Pattern(100000, 1), Pattern(7, 2), Pattern(3000, 3)};
  for (const Bytes& m : sent) ASSERT_EQ(SendBytes(*ka, m), 0);
  uint32_t t = 10;
  Pump(*ka, a, *kb, b, t, [&] { return kb->PeekSize() >= 0; });

  Bytes sessionBuffer(65536);
  EXPECT_EQ(kb->Recv(sessionBuffer.data(), int(sessionBuffer.size())), -3);
  EXPECT_EQ(kb->PeekSize(), 100000);
  std::vector<Bytes> got;
  Pump(*ka, a, *kb, b, t, [&] {
    for (Bytes& m : Drain(*kb)) got.push_back(std::move(m));
    return got.size() == sent.size();
  });
  EXPECT_EQ(got, sent);
}

TEST(KcpChannel, EmptyMessageIsDeliveredAndHoldsNothingBack) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  const std::vector<Bytes> sent = {Pattern(3, 1), {}, {}, Pattern(4, 2)};
  for (const Bytes& m : sent) ASSERT_EQ(SendBytes(*ka, m), 0);
  ka->Update(10);
  FeedAll(*kb, a);
  Bytes buf(16);
  EXPECT_EQ(kb->Recv(buf.data(), 16), 3);
  EXPECT_EQ(kb->Recv(buf.data(), 16), 0);  // an empty message, not "none queued" (-1)
  EXPECT_EQ(kb->PeekSize(), 0);
  EXPECT_EQ(kb->Recv(nullptr, 0), 0);
  EXPECT_EQ(kb->Recv(buf.data(), 16), 4);
  EXPECT_EQ(kb->Recv(buf.data(), 16), -1);
}

// The largest message has more fragments than the receive window holds; it must still
// complete instead of closing the window for good.
TEST(KcpChannel, LargestMessageCompletesThoughItExceedsTheReceiveWindow) {
  Outbox a, b;
  auto ka = SessionChannel(&a, 0);
  auto kb = SessionChannel(&b, 0);
  ASSERT_TRUE(ka && kb);
  const std::vector<Bytes> sent = {Pattern(kKcpMaxMessageLen, 1), Pattern(10, 2)};
  for (const Bytes& m : sent) ASSERT_EQ(SendBytes(*ka, m), 0);
  std::vector<Bytes> got;
  uint32_t t = 10;
  Pump(*ka, a, *kb, b, t, [&] {
    for (Bytes& m : Drain(*kb)) got.push_back(std::move(m));
    return got.size() == sent.size();
  });
  EXPECT_EQ(got, sent);
}

// Two channels joined by a link that loses, duplicates and reorders datagrams, driven by
// a virtual clock that crosses the 32-bit wrap.
class LossyLink {
 public:
  LossyLink(double loss, uint64_t seed) : m_loss(loss), m_rng(seed) {}

  struct Side {
    LossyLink* link;
    int index;
    std::unique_ptr<KcpControlBlock> kcp;
    uint32_t nextUpdate = 0;
    std::vector<Bytes> toSend;
    size_t sentCount = 0;
    std::vector<Bytes> received;
  };

  static int Output(const char* data, int len, KcpControlBlock*, void* user) {
    auto* side = static_cast<Side*>(user);
    side->link->Carry(1 - side->index, Bytes(data, data + len));
    return 0;
  }

  void Carry(int to, Bytes d) {
    std::uniform_real_distribution<double> unit(0, 1);
    const bool lost = unit(m_rng) < m_loss;
    const bool twice = unit(m_rng) < 0.05;
    const uint32_t delay = 20 + uint32_t(m_rng() % 40);  // spread wide enough to reorder
    if (lost) return;
    m_flight.emplace(std::make_pair(m_now + delay, m_order++), std::make_pair(to, d));
    if (twice) m_flight.emplace(std::make_pair(m_now + delay + uint32_t(m_rng() % 20), m_order++), std::make_pair(to, d));
  }

  // Runs until every message arrived at both ends or the time limit; virtual ms.
  void Run(Side* sides, uint32_t start, uint32_t limitMs) {
    m_now = 0;
    for (uint32_t elapsed = 0; elapsed < limitMs; elapsed += 5, m_now += 5) {
      const uint32_t t = start + elapsed;
      for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        while (s.sentCount < s.toSend.size() && s.kcp->WaitSnd() < 256)
          ASSERT_EQ(SendBytes(*s.kcp, s.toSend[s.sentCount++]), 0);
        if (int32_t(t - s.nextUpdate) >= 0) {
          s.kcp->Update(t);
          s.nextUpdate = s.kcp->Check(t);
          ASSERT_LE(int32_t(s.nextUpdate - t), 10);
        }
      }
      while (!m_flight.empty() && m_flight.begin()->first.first <= m_now) {
        auto [to, d] = m_flight.begin()->second;
        m_flight.erase(m_flight.begin());
        Side& s = sides[to];
        ASSERT_EQ(s.kcp->Input(d.data(), uint32_t(d.size())), 0);
        for (Bytes& m : Drain(*s.kcp)) s.received.push_back(std::move(m));
      }
      if (Done(sides[0], sides[1]) && Done(sides[1], sides[0])) return;
    }
  }

  static bool Done(const Side& sender, const Side& receiver) {
    return sender.sentCount == sender.toSend.size() && sender.kcp->WaitSnd() == 0 &&
           receiver.received.size() == sender.toSend.size();
  }

 private:
  double m_loss;
  std::mt19937_64 m_rng;
  uint32_t m_now = 0;
  uint64_t m_order = 0;
  std::map<std::pair<uint32_t, uint64_t>, std::pair<int, Bytes>> m_flight;
};

std::vector<Bytes> Messages(uint64_t seed, int count) {
  std::mt19937 rng{uint32_t(seed)};
  std::vector<Bytes> out;
  const uint32_t fixed[] = {0, 1, kKcpMss, kKcpMss + 1, 100000, 0, kKcpMaxMessageLen};
  for (int i = 0; i < count; ++i) {
    const uint32_t len = i < 7 ? fixed[i] : rng() % 6000;
    out.push_back(Pattern(len, uint32_t(i)));
  }
  return out;
}

class KcpOverLossyLink : public testing::TestWithParam<double> {};

TEST_P(KcpOverLossyLink, DeliversEveryMessageOnceInOrder) {
  const double loss = GetParam();
  LossyLink link(loss, 20240601);
  const uint32_t start = 0xFFFFFFFFu - 3000;  // the tick wraps early in the run
  LossyLink::Side sides[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].link = &link;
    sides[i].index = i;
    sides[i].kcp = KcpControlBlock::Create(kKcpConv, &sides[i]);
    ASSERT_TRUE(sides[i].kcp);
    KcpControlBlock& k = *sides[i].kcp;
    k.SetOutput(&LossyLink::Output);
    k.WindowSize(128, 128);
    k.NoDelay(1, 10, 2, 1);
    k.SetMinRto(30);
    k.SetFastResend(1);
    k.SetStreamMode(false);
    k.Update(start);
    sides[i].nextUpdate = start;
  }
  sides[0].toSend = Messages(1, 200);
  sides[1].toSend = Messages(2, 60);

  link.Run(sides, start, 600000);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::vector<Bytes>& sent = sides[1 - i].toSend;
    ASSERT_EQ(sides[i].received.size(), sent.size());
    for (size_t m = 0; m < sent.size(); ++m) ASSERT_EQ(sides[i].received[m], sent[m]) << "message " << m;
    EXPECT_EQ(sides[i].kcp->PendingBytes(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, KcpOverLossyLink, testing::Values(0.0, 0.10, 0.30),
                         [](const testing::TestParamInfo<double>& p) {
                           return std::to_string(int(p.param * 100)) + "percent";
                         });

}  // namespace
