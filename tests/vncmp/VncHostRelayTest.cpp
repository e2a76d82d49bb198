// The host component on a session of its own to the relay fixture: the login, a viewer
// served through the relay, the relay's bye and the host's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostNotifyRecorder.h"
#include "RelayEndpoint.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "base/WClock.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"

namespace {

using testsupport::VncRelay;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kHrApp = 62;
// How far the host's clock is ahead of the real one (outlives any test's worker).
std::atomic<uint64_t> g_hrAhead{0};
constexpr uint32_t kHrHostUser = 1001, kHrViewerUser = 2002, kHrCheck = 0xC0DE5EED;
const uint8_t kHrId[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                           0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

class HrDesktop : public rfb::SDesktop {
 public:
  HrDesktop() : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), 64, 32) {}
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(64, 32); }
  rfb::ManagedPixelBuffer fb;
};

Bytes HrPassedOfType(VncRelay& relay, uint16_t type) {
  Bytes out;
  for (const auto& p : relay.Passed())
    if (p.type == type) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

size_t HrCountOfType(VncRelay& relay, uint16_t type) {
  size_t n = 0;
  for (const auto& p : relay.Passed()) n += p.type == type;
  return n;
}

class VncHostRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(relay.Start(kHrApp), 0);
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::make_unique<HrDesktop>(), nullptr);
    host->AddRef();
    WBASE_NOTIFY record;
    record.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    record.pCallback = &HostNotifyRecorder::Callback;
    record.nUserData = reinterpret_cast<uint64_t>(&notes);
    ASSERT_EQ(host->Initialize(testsupport::ClientManager(), &record, nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    viewer.reset();
    host->StopHost();
    host->Release();
  }
  HRESULT Start() {
    GUID guid;
    std::memcpy(&guid, kHrId, sizeof guid);
    return host->StartHost(guid, kHrHostUser, kHrCheck, kHrApp, relay.AddrLink().c_str(), &config);
  }
  bool Wait(const std::function<bool()>& done) { return relay.WaitUntil(done, 5000); }

  VncRelay relay{testsupport::Framework()};
  vnchost::CVncHostMP* host = nullptr;
  vnchost::VncHostConfig config;
  HostNotifyRecorder notes;
  std::unique_ptr<RelayEndpoint> viewer;
};

TEST_F(VncHostRelay, LogsInServesAViewerAndSaysByeTwice) {
  relay.SetHostLoginReply(0, 1);
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(Wait([&] { return notes.Count(1) == 1; }));
  // HostLogin: type 0x1300, identifier, user 1001, check code, little-endian.
  Bytes login{0x00, 0x13, 0x01, 0x00};
  login.insert(login.end(), kHrId, kHrId + 16);
  for (uint32_t v : {kHrHostUser, kHrCheck})
    for (int s = 0; s < 32; s += 8) login.push_back(uint8_t(v >> s));
  EXPECT_EQ(HrPassedOfType(relay, VncRelay::kHostLogin), login);
  EXPECT_TRUE(Wait([&] { return host->HasConnection(); }));

  viewer = std::make_unique<RelayEndpoint>(relay.AddrLink(), kHrApp, 16 << 20);
  ASSERT_TRUE(viewer->WaitCreated());
  viewer->With([](auto& p) { return p.SendViewLogin(kHrId, kHrViewerUser, kHrHostUser, kHrCheck), 0; });
  ASSERT_TRUE(Wait([&] { return relay.ViewerCount() == 1; }));
  // The host spoke first, before any viewer was there: the relay kept its version for the
  // viewer, which answers with its own; the host goes on from there.
  const std::string version = "RFB 003.008\n";
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 1; }));
  EXPECT_EQ(viewer->Data()[0], Bytes(version.begin(), version.end()));
  auto send = [&](const Bytes& b) { viewer->With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; }); };
  send(Bytes(version.begin(), version.end()));
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 2; }));
  EXPECT_EQ(viewer->Data()[1], Bytes({1, 1})) << "security None offered";
  send({1});
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 3; }));
  EXPECT_EQ(viewer->Data()[2], Bytes({0, 0, 0, 0}));
  send({1});
  // ServerInit, then Video updates paced by the host without the viewer asking.
  ASSERT_TRUE(Wait([&] {
    for (const Bytes& m : viewer->Data())
      if (m.size() > 16 && m[0] == 0 && m[12] == 0 && m[13] == 0 && m[14] == 0 && m[15] == 8) return true;
    return false;
  }));

  EXPECT_EQ(host->StopHost(), S_OK);
  EXPECT_EQ(host->IsRunning(), 0);
  ASSERT_TRUE(Wait([&] { return HrCountOfType(relay, VncRelay::kHostBye) >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(HrCountOfType(relay, VncRelay::kHostBye), 2u);
}

// The Video rectangles' type bytes of the updates among messages (48 + frame type).
std::vector<int> HrVideoTypes(const std::vector<Bytes>& messages) {
  std::vector<int> types;
  for (const Bytes& m : messages) {
    if (m.size() < 4 || m[0] != 0) continue;
    size_t at = 4;
    for (int i = 0, n = m[2] << 8 | m[3]; i < n && at + 12 <= m.size(); ++i) {
      const int32_t enc = int32_t(uint32_t(m[at + 8]) << 24 | uint32_t(m[at + 9]) << 16 | m[at + 10] << 8 | m[at + 11]);
      at += 12;
      if (enc == -223 || enc == -224 || at + 4 > m.size()) continue;
      const uint32_t len = uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | m[at + 2] << 8 | m[at + 3];
      at += 4;
      if (enc == 8 && len >= 5 && at + 5 <= m.size()) types.push_back(m[at + 4]);
      at += len;
    }
  }
  return types;
}

// A relay of another version than 1 gets no frame steps from the host: there the
// viewer's own requests are what brings its pictures, at once.
TEST_F(VncHostRelay, ARelayOfAnotherVersionGetsAPictureForEachViewerRequest) {
  relay.SetHostLoginReply(0, 0);
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(Wait([&] { return host->HasConnection(); }));
  viewer = std::make_unique<RelayEndpoint>(relay.AddrLink(), kHrApp, 16 << 20);
  ASSERT_TRUE(viewer->WaitCreated());
  viewer->With([](auto& p) { return p.SendViewLogin(kHrId, kHrViewerUser, kHrHostUser, kHrCheck), 0; });
  const std::string version = "RFB 003.008\n";
  auto send = [&](const Bytes& b) { viewer->With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; }); };
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 1; }));
  send(Bytes(version.begin(), version.end()));
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 2; }));
  send({1});
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 3; }));
  send({1});
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 4; }));
  const Bytes request{3, 0, 0, 0, 0, 0, 0, 64, 0, 32};
  for (size_t want = 1; want <= 3; ++want) {
    send(request);
    ASSERT_TRUE(Wait([&] { return HrVideoTypes(viewer->Data()).size() >= want; })) << "request " << want;
  }
  EXPECT_EQ(HrVideoTypes(viewer->Data())[0], 49) << "a key frame first";
  EXPECT_EQ(notes.Count(4), 0u);
}

TEST_F(VncHostRelay, ALaterViewerGetsTheGreetingAndAKeyFrameWhileTheFirstGoesOn) {
  relay.SetHostLoginReply(0, 1);
  relay.SetFeedBackScript(1, std::vector<testsupport::VncRelayFeedBack>(400, {10, 0}));
  // The host's clock runs with the real one, moved on by the test past the 4 s between
  // two forced updates.
  g_hrAhead = 0;
  host->SetClock([] { return uint64_t(WBASELIB::WGetTickCount()) + g_hrAhead.load(); });
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(Wait([&] { return host->HasConnection(); }));
  const std::string version = "RFB 003.008\n";
  auto login = [&](uint32_t user) {
    auto v = std::make_unique<RelayEndpoint>(relay.AddrLink(), kHrApp, 16 << 20);
    EXPECT_TRUE(v->WaitCreated());
    v->With([&](auto& p) { return p.SendViewLogin(kHrId, user, kHrHostUser, kHrCheck), 0; });
    return v;
  };
  auto send = [&](RelayEndpoint& v, const Bytes& b) {
    v.With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; });
  };
  viewer = login(kHrViewerUser);
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 1; }));
  send(*viewer, Bytes(version.begin(), version.end()));
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 2; }));
  send(*viewer, {1});
  ASSERT_TRUE(Wait([&] { return viewer->DataCount() >= 3; }));
  send(*viewer, {1});
  ASSERT_TRUE(Wait([&] { return !HrVideoTypes(viewer->Data()).empty(); }));

  // The second viewer gets the whole greeting at once: version, None, result 0, then the
  // ServerInit of the 64 x 32 desktop.
  auto second = login(kHrViewerUser + 1);
  ASSERT_TRUE(Wait([&] { return second->DataCount() >= 1; }));
  const Bytes greeting = second->Data()[0];
  ASSERT_GT(greeting.size(), size_t(12 + 2 + 4 + 24));
  EXPECT_EQ(Bytes(greeting.begin(), greeting.begin() + 18),
            Bytes({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n', 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(greeting.begin() + 18, greeting.begin() + 22), Bytes({0, 64, 0, 32}));
  // Its own handshake stays in the relay; a pointer event after it reaches the host with
  // the first viewer's, numbered as one stream (else the host would see a gap and stop).
  send(*second, Bytes(version.begin(), version.end()));
  send(*second, {1});
  send(*second, {1});
  const Bytes pointer{5, 0, 0, 10, 0, 10};
  send(*second, pointer);
  send(*second, pointer);
  // Its handshake is the relay's only VncData not forwarded; its pointer events go ahead
  // of the first viewer's.
  auto fromSecond = [&](bool forwarded) {
    uint16_t session = 0;
    size_t n = 0;
    for (const auto& p : relay.Passed())
      if (p.type == VncRelay::kVncData && !p.forwarded) session = p.fromSession;
    for (const auto& p : relay.Passed())
      n += p.type == VncRelay::kVncData && p.fromSession == session && p.forwarded == forwarded;
    return n;
  };
  ASSERT_TRUE(Wait([&] { return fromSecond(false) == 3 && fromSecond(true) == 2; }));
  send(*viewer, pointer);
  send(*second, pointer);
  // The new viewer (FeedBack count 2) gets a forced update with a key frame, once 4 s
  // have passed since the one forced for the first.
  g_hrAhead += 4500;
  ASSERT_TRUE(relay.WaitUntil(
      [&] {
        for (int type : HrVideoTypes(second->Data()))
          if (type == 49) return true;
        return false;
      },
      10000))
      << HrVideoTypes(second->Data()).size();
  const size_t before = HrVideoTypes(viewer->Data()).size();
  ASSERT_TRUE(Wait([&] { return HrVideoTypes(viewer->Data()).size() > before + 2; }));
  EXPECT_EQ(notes.Count(4), 0u) << "the host's worker went on";
  EXPECT_TRUE(host->HasConnection());
  EXPECT_FALSE(second->badData.load());
}

TEST_F(VncHostRelay, MediaSenderEventsAreRefusedOnAnOwnSession) {
  relay.SetHostLoginReply(0, 1);
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(Wait([&] { return notes.Count(1) == 1; }));
  // Taken, they would make the worker read a session id out of an event code.
  const uint8_t data[6] = {0x04, 0x13, 0, 0, 1, 0};
  for (uint32_t code : {0x1001u, 0x1003u, 0x1004u, 0x1007u}) EXPECT_NE(host->Notify(code, data, sizeof data), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(notes.Count(3), 0u);
  EXPECT_TRUE(host->HasConnection());
}

TEST_F(VncHostRelay, ARefusedLoginMakesNoConnection) {
  relay.SetHostLoginReply(5, 1);
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(Wait([&] { return notes.Count(2) == 1; }));
  EXPECT_FALSE(host->HasConnection());
  EXPECT_EQ(notes.Count(1), 0u);
  EXPECT_EQ(host->IsRunning(), 1) << "the worker stays until StopHost";
}

TEST_F(VncHostRelay, TheRelayClosingTheSessionEndsTheShare) {
  relay.SetHostLoginReply(0, 1);
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(Wait([&] { return notes.Count(1) == 1; }));
  ASSERT_TRUE(relay.CloseSessionOf(kHrHostUser));
  ASSERT_TRUE(Wait([&] { return notes.Count(3) == 1; }));
}

}  // namespace
