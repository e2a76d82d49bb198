#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "RelayEndpoint.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"

using testsupport::VncRelay;

namespace {

constexpr uint16_t kRelayApp = 61;
constexpr uint32_t kHostUser = 1001, kViewerUser = 2002, kCheckCode = 0xC0DE5EED;

std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> out;
  for (const char* p = text; p[0] && p[1];) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

const uint8_t kIdentifier[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

// A raw session to the relay that records what it receives.
struct RawPeer {
  explicit RawPeer(const std::string& link)
      : manager(testsupport::ClientManager()), pump(manager, [this](uint32_t, SESSION_EVENT2* e) {
          std::lock_guard<std::mutex> guard(lock);
          if (e->type == SESSION_EVENT_CREATED) created = true;
          if (e->type == SESSION_EVENT_CLOSED) closed = true;
          if (e->type == SESSION_EVENT_DATA) got.emplace_back(e->data, e->data + e->length);
        }) {
    const WBASE_NOTIFY notify = pump.Notify();
    id = manager->CreateSession(link.c_str(), 0, kRelayApp, &notify);
  }
  ~RawPeer() {
    pump.Stop();
    manager->CloseSession(id);
  }
  void Send(const std::vector<uint8_t>& bytes) { ASSERT_EQ(manager->SendData(id, bytes.data(), uint32_t(bytes.size())), S_OK); }
  std::vector<std::vector<uint8_t>> Got() {
    std::lock_guard<std::mutex> guard(lock);
    return got;
  }
  bool WaitFor(size_t n) {
    for (int i = 0; i < 5000; ++i) {
      if (Got().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool WaitCreated() {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> guard(lock);
        if (created) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  ISessionManager2* manager;
  std::mutex lock;
  bool created = false, closed = false;
  std::vector<std::vector<uint8_t>> got;
  uint16_t id = 0;
  testsupport::SessionEventPump pump;
};

}  // namespace

// The relay against message bytes written out by hand from the message table.
TEST(VncRelay, AnswersAndForwardsHandWrittenMessages) {
  VncRelay relay(testsupport::Framework());
  ASSERT_NE(relay.Start(kRelayApp), 0);
  relay.SetHostLoginReply(0, 3);
  relay.SetFeedBackScript(2, {{80, 2}, {20, 1}});
  RawPeer host(relay.AddrLink()), viewer(relay.AddrLink()), stranger(relay.AddrLink());
  ASSERT_TRUE(host.WaitCreated() && viewer.WaitCreated() && stranger.WaitCreated());
  const char* id = "101112131415161718191A1B1C1D1E1F";
  // HostLogin: user 1001 (0x3E9), check code 0xC0DE5EED.
  host.Send(Hex((std::string("0013 01 00") + id + "E9030000 ED5EDEC0").c_str()));
  ASSERT_TRUE(host.WaitFor(1));
  EXPECT_EQ(host.Got()[0], Hex((std::string("1013 03 00 0000") + id + "E9030000").c_str()));
  // A wrong check code is refused; the right one accepted (user 2002 = 0x7D2).
  stranger.Send(Hex((std::string("0213 01 00") + id + "D2070000 E9030000 00000000").c_str()));
  viewer.Send(Hex((std::string("0213 01 00") + id + "D2070000 E9030000 ED5EDEC0").c_str()));
  ASSERT_TRUE(stranger.WaitFor(1) && viewer.WaitFor(1));
  EXPECT_EQ(stranger.Got()[0], Hex((std::string("1213 0000 0100") + id + "D2070000 E9030000").c_str()));
  EXPECT_EQ(viewer.Got()[0], Hex((std::string("1213 0000 0000") + id + "D2070000 E9030000").c_str()));
  // VncData both ways, unchanged; the stranger gets nothing; the 3rd is dropped.
  relay.DropVncData(3);
  host.Send(Hex("0413 0000 01 00 AABBCC"));
  host.Send(Hex("0413 0100 01 00 DD"));
  host.Send(Hex("0413 0200 01 00 EE"));
  ASSERT_TRUE(viewer.WaitFor(3));
  ASSERT_TRUE(host.WaitFor(2));
  // Sessions are not ordered among themselves: the viewer speaks once the host's are in.
  ASSERT_TRUE(relay.WaitUntil([&] { return relay.Passed().size() == 6; }, 5000));
  viewer.Send(Hex("0413 0000 01 00 5566"));
  ASSERT_TRUE(host.WaitFor(3));
  EXPECT_EQ(viewer.Got()[1], Hex("0413 0000 01 00 AABBCC"));
  EXPECT_EQ(viewer.Got()[2], Hex("0413 0100 01 00 DD"));
  // After two VncData from the host: FeedBack with 1 viewer, 0 weak, delay 80, command 2.
  EXPECT_EQ(host.Got()[1], Hex("0513 0000 0100 0000 5000 0200"));
  EXPECT_EQ(host.Got()[2], Hex("0413 0000 01 00 5566"));
  // HostBye reaches the viewer as its ViewBye.
  host.Send(Hex((std::string("0113 0000") + id + "E9030000").c_str()));
  ASSERT_TRUE(viewer.WaitFor(4));
  EXPECT_EQ(viewer.Got()[3], Hex((std::string("0313 0000") + id + "D2070000 E9030000").c_str()));
  EXPECT_FALSE(relay.HostLoggedIn());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stranger.Got().size(), 1u);
  size_t dropped = 0;
  for (const auto& p : relay.Passed()) dropped += (p.type == VncRelay::kVncData && !p.forwarded) ? 1 : 0;
  EXPECT_EQ(dropped, 1u);
  // Records taken (as vnctool takes them) are not handed out again.
  const size_t before = relay.Passed().size();
  EXPECT_EQ(relay.TakePassed().size(), before);
  host.Send(Hex("0413 0300 01 00 FF"));  // after the bye: refused, and recorded alone
  EXPECT_TRUE(relay.WaitUntil([&] { return relay.Passed().size() == 1; }, 5000)) << relay.Passed().size();
}

namespace {

struct Share {
  VncRelay relay{testsupport::Framework()};
  std::unique_ptr<RelayEndpoint> host, viewer;
  void Open(uint32_t hostSendWindow = 0) {
    ASSERT_NE(relay.Start(kRelayApp), 0);
    host = std::make_unique<RelayEndpoint>(relay.AddrLink(), kRelayApp, 2048, hostSendWindow);
    viewer = std::make_unique<RelayEndpoint>(relay.AddrLink(), kRelayApp, 16450560);
    ASSERT_TRUE(host->WaitCreated());
    ASSERT_TRUE(viewer->WaitCreated());
    // Options the host sets on its session: both accepted.
    uint32_t size = 16384;
    EXPECT_EQ(testsupport::ClientManager()->SetSessionOption(host->Session(), 0x1000, &size, 4), S_OK);
    EXPECT_EQ(testsupport::ClientManager()->SetSessionOption(host->Session(), 0x1001, &size, 4), S_OK);
    host->With([](auto& p) { return p.SendHostLogin(kIdentifier, kHostUser, kCheckCode), 0; });
    ASSERT_TRUE(relay.WaitUntil([&] { return host->Events().size() == 1; }, 5000));
    EXPECT_EQ(host->Events()[0], "HostLoginRep 1001 0 1");
    viewer->With([](auto& p) { return p.SendViewLogin(kIdentifier, kViewerUser, kHostUser, kCheckCode), 0; });
    ASSERT_TRUE(relay.WaitUntil([&] { return viewer->Events().size() == 1; }, 5000));
    EXPECT_EQ(viewer->Events()[0], "ViewLoginRep 2002 1001 0");
  }
};

std::vector<uint8_t> Pattern(size_t length, uint32_t seed) {
  std::vector<uint8_t> out(length);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = uint8_t(x >> 16);
  }
  return out;
}

}  // namespace

TEST(VncRelay, MessagesArriveJoinedByteExactAndInOrder) {
  Share share;
  ASSERT_NO_FATAL_FAILURE(share.Open());
  const size_t sizes[] = {1, 64512, 64513, 4u << 20, 16450559};
  std::vector<std::vector<uint8_t>> sent;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    sent.push_back(Pattern(sizes[i], uint32_t(i)));
    share.host->With([&](auto& p) { return p.WriteData(sent.back().data(), uint32_t(sent.back().size())), 0; });
    // An empty message between them sends nothing and breaks no join.
    share.host->With([&](auto& p) { return p.WriteData(sent.back().data(), 0), 0; });
  }
  const std::vector<uint8_t> tooBig(16450560, 7);
  share.host->With([&](auto& p) { return p.WriteData(tooBig.data(), uint32_t(tooBig.size())), 0; });
  ASSERT_TRUE(share.relay.WaitUntil(
      [&] {
        share.host->With([](auto& p) { return p.FlushSendQueue(), 0; });
        return share.viewer->DataCount() >= sent.size() || share.viewer->badData;
      },
      60000));
  EXPECT_FALSE(share.viewer->badData);
  const auto got = share.viewer->Data();
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(got[i] == sent[i]) << "message " << i;
}

TEST(VncRelay, StalledViewerFillsTheWindowAndEverythingArrivesAfter) {
  Share share;
  ASSERT_NO_FATAL_FAILURE(share.Open(/*hostSendWindow=*/16384));
  share.relay.StallViewer(kViewerUser, true);
  std::vector<std::vector<uint8_t>> sent;
  for (uint32_t i = 0; i < 12; ++i) {
    sent.push_back(Pattern(64512 * 3 + i, 100 + i));
    share.host->With([&](auto& p) { return p.WriteData(sent.back().data(), uint32_t(sent.back().size())), 0; });
  }
  EXPECT_GT(share.host->windowFull.load(), 0u);
  EXPECT_TRUE(share.relay.WaitUntil([&] { return share.relay.ForwardedDataCount() >= 36; }, 20000));
  EXPECT_EQ(share.viewer->DataCount(), 0u);
  share.relay.StallViewer(kViewerUser, false);
  ASSERT_TRUE(share.relay.WaitUntil(
      [&] { return share.viewer->DataCount() >= sent.size() || share.viewer->badData; }, 20000));
  EXPECT_FALSE(share.viewer->badData);
  const auto got = share.viewer->Data();
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(got[i] == sent[i]) << "message " << i;
}

namespace {

std::unique_ptr<RelayEndpoint> LoggedInViewer(VncRelay& relay, uint32_t userId) {
  auto viewer = std::make_unique<RelayEndpoint>(relay.AddrLink(), kRelayApp, 4194304);
  EXPECT_TRUE(viewer->WaitCreated());
  viewer->With([&](auto& p) { return p.SendViewLogin(kIdentifier, userId, kHostUser, kCheckCode), 0; });
  EXPECT_TRUE(relay.WaitUntil([&] { return viewer->Events().size() == 1; }, 5000));
  return viewer;
}

}  // namespace

// One viewer stops reading while the host goes on with a steady stream (many small
// messages and an update of 60,000 bytes every tenth): its session's queue fills, the
// session stops reading, the relay's window to it fills and its backlog in the relay
// grows until the relay drops it. Meanwhile the host's queue stays short, FeedBack
// counts the weak viewer, and the other viewer, logged in after it, gets everything in
// order. Once the stalled viewer reads again it finds an in-order part of the stream and
// its session closed, never a gap.
TEST(VncRelay, AViewerThatStopsReadingIsDroppedAndTheOthersKeepUp) {
  constexpr uint32_t kStalledUser = 3003, kOtherUser = 4004;
  constexpr size_t kBacklogLimit = 1u << 20;
  VncRelay relay(testsupport::Framework());
  ASSERT_NE(relay.Start(kRelayApp), 0);
  relay.SetViewerBacklogLimit(kBacklogLimit);
  relay.SetFeedBackScript(50, std::vector<testsupport::VncRelayFeedBack>(1000, {80, 2}));
  RelayEndpoint host(relay.AddrLink(), kRelayApp, 2048);
  ASSERT_TRUE(host.WaitCreated());
  host.With([](auto& p) { return p.SendHostLogin(kIdentifier, kHostUser, kCheckCode), 0; });
  ASSERT_TRUE(relay.WaitUntil([&] { return host.Events().size() == 1; }, 5000));
  // The stalled one first: the relay's sender meets its session before the other's.
  auto stalled = LoggedInViewer(relay, kStalledUser);
  auto other = LoggedInViewer(relay, kOtherUser);
  ASSERT_FALSE(HasFailure());
  stalled->StopReading(true);

  std::vector<std::vector<uint8_t>> sent;
  uint64_t maxHostQueue = 0;
  size_t sentAtDrop = 0;
  for (uint32_t i = 0; i < 4000 && (sentAtDrop == 0 || sent.size() < sentAtDrop + 200); ++i) {
    sent.push_back(Pattern(i % 10 == 9 ? 60000 : 16, 1000 + i));
    host.With([&](auto& p) {
      p.FlushSendQueue();
      p.WriteData(sent.back().data(), uint32_t(sent.back().size()));
      maxHostQueue = std::max(maxHostQueue, p.GetSendQueueBytes());
      return 0;
    });
    if (sentAtDrop == 0 && !relay.DroppedViewers().empty()) sentAtDrop = sent.size();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_NE(sentAtDrop, 0u) << "the stalled viewer was never dropped";
  EXPECT_EQ(relay.DroppedViewers(), std::vector<uint32_t>{kStalledUser});
  EXPECT_EQ(relay.ViewerCount(), 1u);
  EXPECT_LE(relay.MaxViewerBacklog(), kBacklogLimit + 64518);
  EXPECT_LT(maxHostQueue, 1u << 20);

  ASSERT_TRUE(relay.WaitUntil(
      [&] {
        host.With([](auto& p) { return p.FlushSendQueue(), 0; });
        return other->DataCount() >= sent.size() || other->badData;
      },
      20000))
      << other->DataCount() << " of " << sent.size();
  EXPECT_FALSE(other->badData);
  const auto got = other->Data();
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_TRUE(got[i] == sent[i]) << "message " << i;

  // FeedBack told the host of the weak viewer while it was there, of one viewer after.
  bool sawWeak = false;
  for (const std::string& event : host.Events()) sawWeak = sawWeak || event == "FeedBack 2 1 80 2";
  EXPECT_TRUE(sawWeak);
  EXPECT_EQ(host.Events().back(), "FeedBack 1 0 80 2");

  stalled->StopReading(false);
  EXPECT_TRUE(relay.WaitUntil([&] { return stalled->failed.load(); }, 10000));
  EXPECT_FALSE(stalled->badData);
  const auto part = stalled->Data();
  EXPECT_LT(part.size(), sentAtDrop);
  for (size_t i = 0; i < part.size(); ++i) ASSERT_TRUE(part[i] == sent[i]) << "message " << i;
}

TEST(VncRelay, ADroppedFragmentEndsTheViewersStream) {
  Share share;
  ASSERT_NO_FATAL_FAILURE(share.Open());
  share.relay.DropVncData(2);  // the whole second message (one fragment)
  for (uint32_t i = 0; i < 3; ++i) {
    const auto m = Pattern(100, i);
    share.host->With([&](auto& p) { return p.WriteData(m.data(), uint32_t(m.size())), 0; });
  }
  EXPECT_TRUE(share.relay.WaitUntil([&] { return share.viewer->badData.load(); }, 5000));
  EXPECT_EQ(share.viewer->DataCount(), 1u);
}

TEST(VncRelay, ByesAndClosePassOn) {
  Share share;
  ASSERT_NO_FATAL_FAILURE(share.Open());
  share.host->With([](auto& p) { return p.SendHostBye(kIdentifier, kHostUser), 0; });
  ASSERT_TRUE(share.relay.WaitUntil([&] { return share.viewer->Events().size() == 2; }, 5000));
  EXPECT_EQ(share.viewer->Events()[1], "ViewBye 2002 1001");
  EXPECT_EQ(share.relay.ViewerCount(), 0u);
  share.host->With([](auto& p) { return p.SendHostLogin(kIdentifier, kHostUser, kCheckCode), 0; });
  ASSERT_TRUE(share.relay.WaitUntil([&] { return share.relay.HostLoggedIn(); }, 5000));
  EXPECT_TRUE(share.relay.CloseSessionOf(kHostUser));
  // A reliable session with unacknowledged data closes once its peer acknowledges it or
  // half the session time-out (5 s) has passed, whichever comes first.
  EXPECT_TRUE(share.relay.WaitUntil([&] { return share.host->failed.load(); }, 15000));
  EXPECT_FALSE(share.relay.HostLoggedIn());
}

TEST(VncRelayWrap, SequenceWrapsFrom65535To0WithoutAnError) {
  Share share;
  ASSERT_NO_FATAL_FAILURE(share.Open());
  share.viewer->keepData = false;
  share.relay.KeepData(false);
  constexpr uint32_t kCount = 65540;
  for (uint32_t i = 0; i < kCount; ++i) {
    const uint8_t byte = uint8_t(i);
    share.host->With([&](auto& p) {
      p.WriteData(&byte, 1);
      if (p.GetSendQueueCount() > 256) p.FlushSendQueue();
      return 0;
    });
    if (i % 4096 == 0) share.relay.WaitUntil([&] { return share.viewer->DataCount() + 2048 > i; }, 10000);
  }
  EXPECT_EQ(share.host->With([](auto& p) { return p.GetNextSendSeq(); }), uint16_t(kCount));
  ASSERT_TRUE(share.relay.WaitUntil(
      [&] {
        share.host->With([](auto& p) { return p.FlushSendQueue(), 0; });
        return share.viewer->DataCount() >= kCount || share.viewer->badData;
      },
      30000));
  EXPECT_FALSE(share.viewer->badData);
  EXPECT_EQ(share.viewer->bytesIn.load(), kCount);
}
