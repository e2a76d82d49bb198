// The raw-application registry on its own, over a socket layer that records what is
// done to its sockets: ids, the prefix test, which application wins, the queue marks
// and what an application gives back when it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/RawAppManager.h"
#include "tests/sessionmanager/SessionFakes.h"

namespace {

class SocketRecorder : public NullNetwork {
 public:
  uint32_t SetTcpSockNotify(uint32_t sock, const WBASE_NOTIFY*) override {
    std::lock_guard<std::mutex> hold(mutex);
    rebound.push_back(sock);
    return 0;
  }
  uint32_t SetTcpSockUserData(uint32_t sock, uint64_t value) override {
    std::lock_guard<std::mutex> hold(mutex);
    owners.push_back({sock, value});
    return 0;
  }
  uint32_t FreeTcpMsg(uint32_t, WNET_EVENT* event) override {
    std::lock_guard<std::mutex> hold(mutex);
    freed.push_back(event);
    return 0;
  }
  uint32_t CloseTcpSock(uint32_t sock) override {
    std::lock_guard<std::mutex> hold(mutex);
    closed.push_back(sock);
    return 0;
  }

  std::mutex mutex;
  std::vector<uint32_t> rebound;
  std::vector<std::pair<uint32_t, uint64_t>> owners;
  std::vector<WNET_EVENT*> freed;
  std::vector<uint32_t> closed;
};

RAW_APP_INFO Info(const std::string& prefix, bool exact, bool tcp, bool udp) {
  RAW_APP_INFO info{};
  std::memcpy(info.prefix, prefix.data(), std::min<size_t>(prefix.size(), sizeof info.prefix));
  info.prefixLength = uint32_t(prefix.size());
  info.exact = exact;
  info.tcp = tcp;
  info.udp = udp;
  return info;
}

// Events over bytes the fixture keeps alive, at stable addresses.
class RawAppManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(apps.Start(&network)); }
  void TearDown() override { apps.Stop(); }

  uint32_t Register(const std::string& prefix, bool exact, bool tcp, bool udp) {
    const RAW_APP_INFO info = Info(prefix, exact, tcp, udp);
    return apps.RegisterRawApplication(&info, &notify);
  }
  WNET_EVENT* Event(uint32_t type, uint32_t sock, const std::string& data, uint64_t owner = 0) {
    payloads.emplace_back(data.begin(), data.end());
    WNET_EVENT& e = events.emplace_back();
    e.nEventType = type;
    e.dwSockID = sock;
    e.pData = payloads.back().data();
    e.dwDataLen = uint32_t(data.size());
    e.dwUserData = owner;
    return &e;
  }
  // Offers a datagram; the id that queued it (0: none took it).
  uint32_t OfferUdp(const std::string& data, const std::vector<uint32_t>& ids) {
    WNET_EVENT* e = Event(WNET_EVENT_UDP_RECV, 7, data);
    uint8_t freeFlag = 9;
    const bool taken = apps.OnUdpData(7, e, &freeFlag);
    EXPECT_EQ(freeFlag, taken ? 0 : 1);
    for (uint32_t id : ids)
      if (WNET_EVENT* got = apps.GetRawEvent(id)) {
        EXPECT_EQ(got, e);
        return id;
      }
    return 0;
  }

  SocketRecorder network;
  CRawAppManager apps;
  WBASE_NOTIFY notify;
  std::deque<std::vector<uint8_t>> payloads;
  std::deque<WNET_EVENT> events;
};

TEST(RawAppManager, RefusesRegistrationBeforeStartAndAStartWithoutNetwork) {
  CRawAppManager apps;
  const RAW_APP_INFO info = Info("GET ", false, true, false);
  WBASE_NOTIFY notify;
  EXPECT_EQ(apps.RegisterRawApplication(&info, &notify), 0u);
  EXPECT_FALSE(apps.Start(nullptr));
  EXPECT_EQ(apps.GetRawEvent(CRawAppManager::kFirstRawId), nullptr);
}

TEST_F(RawAppManagerTest, HandsOutIdsFrom65536NeverTwiceAndRefusesBadDescriptions) {
  EXPECT_EQ(Register("GET ", false, false, true), 65536u);
  EXPECT_EQ(Register(std::string(32, 'x'), true, false, true), 65537u) << "32 prefix bytes are allowed";
  RAW_APP_INFO tooLong = Info("", true, false, true);
  tooLong.prefixLength = 33;
  EXPECT_EQ(apps.RegisterRawApplication(&tooLong, &notify), 0u);
  EXPECT_EQ(apps.RegisterRawApplication(nullptr, &notify), 0u);
  EXPECT_EQ(apps.RegisterRawApplication(&tooLong, nullptr), 0u);
  EXPECT_EQ(apps.UnregisterRawApplication(65537), 0);
  EXPECT_EQ(Register("a", true, false, true), 65538u) << "a refused or unregistered id is not handed out again";
  EXPECT_EQ(apps.UnregisterRawApplication(12345), 0);
}

TEST_F(RawAppManagerTest, PrefixTestOverDatagramsAndFirstTcpData) {
  struct Case {
    std::string prefix;
    bool exact;
    std::string data;
    bool taken;
  };
  const std::string nul("\0\xff", 2);
  const Case cases[] = {
      {"GET ", false, "get /index", true},
      {"GET ", true, "get /index", false},
      {"GET ", true, "GET /index", true},
      {"GET ", false, "GEX /index", false},
      {"GET ", false, "GET ", false},  // as long as the prefix: not taken
      {"GET ", false, "GET /", true},  // one byte longer: taken
      {"", false, "x", true},
      {"", true, "", false},
      {std::string(32, 'A'), false, std::string(33, 'a'), true},
      {nul, true, nul + "\x01", true},
      {nul, false, std::string("\0\xfe\x01", 3), false},  // text mode does not stop at a zero byte
  };
  uint32_t sock = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "prefix '" << c.prefix << "' exact " << c.exact << " data '" << c.data << "'");
    const uint32_t id = Register(c.prefix, c.exact, true, true);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(OfferUdp(c.data, {id}), c.taken ? id : 0u);

    WNET_EVENT* first = Event(WNET_EVENT_TCP_RECV, ++sock, c.data);
    uint8_t freeFlag = 9;
    EXPECT_EQ(apps.OnTcpData(sock, first, &freeFlag), c.taken);
    EXPECT_EQ(freeFlag, c.taken ? 0 : 1);
    EXPECT_EQ(apps.GetRawEvent(id), c.taken ? first : nullptr);
    apps.UnregisterRawApplication(id);
  }
}

TEST_F(RawAppManagerTest, TakingAConnectionRebindsItAndLaterEventsFollowTheOwnerValue) {
  const uint32_t id = Register("GET ", false, true, false);
  WNET_EVENT* first = Event(WNET_EVENT_TCP_RECV, 300, "GET / HTTP/1.1\r\n");
  uint8_t freeFlag = 1;
  ASSERT_TRUE(apps.OnTcpData(300, first, &freeFlag));
  EXPECT_EQ(network.rebound, std::vector<uint32_t>{300});
  ASSERT_EQ(network.owners.size(), 1u);
  EXPECT_EQ(network.owners[0], std::make_pair(300u, uint64_t(id)));

  // Later events carry the id whatever their data or type.
  WNET_EVENT* more = Event(WNET_EVENT_TCP_RECV, 300, "x", id);
  WNET_EVENT* closed = Event(WNET_EVENT_TCP_CLOSED, 300, "", id);
  EXPECT_TRUE(apps.OnTcpData(300, more, &freeFlag));
  EXPECT_TRUE(apps.OnTcpData(300, closed, &freeFlag));
  EXPECT_EQ(apps.GetRawEvent(id), first);
  EXPECT_EQ(apps.GetRawEvent(id), more);
  EXPECT_EQ(apps.GetRawEvent(id), closed);
  EXPECT_EQ(apps.GetRawEvent(id), nullptr);

  // Only data starts a connection.
  EXPECT_FALSE(apps.OnTcpData(301, Event(WNET_EVENT_TCP_CLOSED, 301, "GET /"), &freeFlag));
  EXPECT_EQ(freeFlag, 1);
}

TEST_F(RawAppManagerTest, TheSmallerIdWinsWhenTwoPrefixesMatch) {
  const uint32_t any = Register("GET ", false, true, true);
  const uint32_t specific = Register("GET /b", true, true, true);
  EXPECT_EQ(OfferUdp("GET /b 1", {any, specific}), any);
  uint8_t freeFlag = 1;
  WNET_EVENT* first = Event(WNET_EVENT_TCP_RECV, 300, "GET /b 2");
  ASSERT_TRUE(apps.OnTcpData(300, first, &freeFlag));
  EXPECT_EQ(apps.GetRawEvent(any), first);

  apps.UnregisterRawApplication(any);
  EXPECT_EQ(OfferUdp("GET /b 3", {any, specific}), specific);
  EXPECT_EQ(OfferUdp("GET /c", {any, specific}), 0u);
}

TEST_F(RawAppManagerTest, AFullDatagramQueueLeavesTheNextOneToTheCaller) {
  const uint32_t id = Register("", true, false, true);
  for (uint32_t i = 0; i < RawApplication::kQueueFull; ++i) {
    uint8_t freeFlag = 1;
    ASSERT_TRUE(apps.OnUdpData(7, Event(WNET_EVENT_UDP_RECV, 7, "d"), &freeFlag));
    ASSERT_EQ(freeFlag, 0);
  }
  uint8_t freeFlag = 0;
  EXPECT_TRUE(apps.OnUdpData(7, Event(WNET_EVENT_UDP_RECV, 7, "d"), &freeFlag));
  EXPECT_EQ(freeFlag, 1) << "the caller frees it";
  EXPECT_EQ(apps.GetQueuedCount(id), RawApplication::kQueueFull);
  EXPECT_FALSE(apps.IsPaused(id));
}

TEST_F(RawAppManagerTest, AFullConnectionQueuePausesTheThreadUntilTheOwnerTakesItBelowTheLowMark) {
  const uint32_t id = Register("", true, true, false);
  uint8_t freeFlag = 1;
  ASSERT_TRUE(apps.OnTcpData(300, Event(WNET_EVENT_TCP_RECV, 300, "first"), &freeFlag));
  for (uint32_t i = 1; i < RawApplication::kQueueFull; ++i)
    ASSERT_TRUE(apps.OnTcpData(300, Event(WNET_EVENT_TCP_RECV, 300, "d", id), &freeFlag));
  EXPECT_FALSE(apps.IsPaused(id));
  ASSERT_TRUE(apps.OnTcpData(300, Event(WNET_EVENT_TCP_RECV, 300, "d", id), &freeFlag));
  EXPECT_EQ(freeFlag, 0) << "a connection's event is queued even at a full queue";
  EXPECT_EQ(apps.GetQueuedCount(id), RawApplication::kQueueFull + 1);
  EXPECT_TRUE(apps.IsPaused(id));

  while (apps.GetQueuedCount(id) > RawApplication::kQueueLow) ASSERT_NE(apps.GetRawEvent(id), nullptr);
  EXPECT_TRUE(apps.IsPaused(id)) << "still paused at the low mark";
  ASSERT_NE(apps.GetRawEvent(id), nullptr);
  EXPECT_EQ(apps.GetQueuedCount(id), RawApplication::kQueueLow - 1);
  EXPECT_FALSE(apps.IsPaused(id));
}

TEST_F(RawAppManagerTest, AnApplicationThatGoesGivesBackItsEventsAndClosesItsConnections) {
  const uint32_t id = Register("", true, true, true);
  const uint32_t other = Register("GET ", false, true, false);
  WNET_EVENT* datagram = Event(WNET_EVENT_UDP_RECV, 7, "datagram");
  uint8_t freeFlag = 1;
  ASSERT_TRUE(apps.OnUdpData(7, datagram, &freeFlag));
  WNET_EVENT* open = Event(WNET_EVENT_TCP_RECV, 300, "open");
  ASSERT_TRUE(apps.OnTcpData(300, open, &freeFlag));
  // A connection whose close event the owner took is the owner's to close.
  WNET_EVENT* shut = Event(WNET_EVENT_TCP_RECV, 301, "shut");
  ASSERT_TRUE(apps.OnTcpData(301, shut, &freeFlag));
  ASSERT_TRUE(apps.OnTcpData(301, Event(WNET_EVENT_TCP_CLOSED, 301, "", id), &freeFlag));
  for (int i = 0; i < 3; ++i) apps.FreeRawEvent(apps.GetRawEvent(id));  // datagram, open, shut
  WNET_EVENT* shutClosed = apps.GetRawEvent(id);
  ASSERT_NE(shutClosed, nullptr);
  EXPECT_EQ(shutClosed->nEventType, uint32_t(WNET_EVENT_TCP_CLOSED));
  // Still queued when the application goes: a close event of a held connection.
  ASSERT_TRUE(apps.OnTcpData(300, Event(WNET_EVENT_TCP_RECV, 300, "late", id), &freeFlag));
  network.freed.clear();
  WNET_EVENT* late = &events.back();

  apps.UnregisterRawApplication(id);
  EXPECT_EQ(apps.GetUdpCount(), 0);
  EXPECT_EQ(apps.GetTcpCount(), 1);
  EXPECT_EQ(network.freed, std::vector<WNET_EVENT*>{late});
  EXPECT_EQ(network.closed, std::vector<uint32_t>{300});
  EXPECT_FALSE(apps.OnUdpData(7, Event(WNET_EVENT_UDP_RECV, 7, "datagram"), &freeFlag));
  EXPECT_EQ(freeFlag, 1);

  // An event still carrying the gone id is data of no owner.
  WNET_EVENT* stale = Event(WNET_EVENT_TCP_RECV, 302, "GET /", id);
  EXPECT_TRUE(apps.OnTcpData(302, stale, &freeFlag));
  EXPECT_EQ(apps.GetRawEvent(other), stale);
  EXPECT_FALSE(apps.OnTcpData(302, Event(WNET_EVENT_TCP_RECV, 302, "POST /", id), &freeFlag));
  EXPECT_FALSE(apps.OnTcpData(302, Event(WNET_EVENT_TCP_CLOSED, 302, "", id), &freeFlag));
  apps.FreeRawEvent(shutClosed);
  apps.FreeRawEvent(nullptr);
}

}  // namespace
