// One host on an Xvfb display, the relay fixture and three viewers sharing the host's one
// RFB connection: what one viewer sends ends nothing but its own message. Viewer C sends
// in turn a byte 99, a lone 5, SetPixelFormat 8 bpp and SetEncodings [Raw]; viewers A
// and B keep their pictures per second, in Video, and the host's worker goes on. A viewer
// with control that floods the host with pointer moves leaves them their pictures too,
// also while the flood keeps the host's worker queue full, and one that floods it with
// wheel steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostNotifyRecorder.h"
#include "RelayEndpoint.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/XvfbServer.h"

namespace {

using SvBytes = std::vector<uint8_t>;
constexpr uint16_t kSvApp = 66;
constexpr uint32_t kSvHostUser = 1001, kSvCheck = 0xC0FFEE;
const uint8_t kSvId[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                           0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60};

uint32_t SvU32(const SvBytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Pictures (Video rectangles) and rectangles of any other picture encoding in the updates.
struct SvCount {
  size_t video = 0, other = 0;
  std::vector<int32_t> otherEncodings;
};
SvCount SvCountRects(const std::vector<SvBytes>& messages) {
  SvCount c;
  for (const SvBytes& m : messages) {
    if (m.size() < 4 || m[0] != 0) continue;
    size_t at = 4;
    for (int i = 0, n = m[2] << 8 | m[3]; i < n && at + 12 <= m.size(); ++i) {
      const int32_t enc = int32_t(SvU32(m, at + 8));
      at += 12;
      if (enc == -223 || enc == -224) continue;
      if (at + 4 > m.size()) break;
      const uint32_t len = SvU32(m, at);
      at += 4 + len;
      // Pseudo-rectangles (the cursor shape) are no pictures.
      if (enc < 0) continue;
      (enc == 8 ? c.video : c.other) += 1;
      if (enc != 8) c.otherEncodings.push_back(enc);
    }
  }
  return c;
}

using SvSend = std::function<void(RelayEndpoint&, const SvBytes&)>;
using SvAttack = std::function<void(vnchost::CVncHostMP& host, RelayEndpoint& c, const SvSend& send,
                                    std::chrono::steady_clock::time_point end)>;

// The host on an animated Xvfb display, the relay fixture and three viewers: after a quiet
// window of five seconds viewer C runs `attack` for as long; A and B keep at least 90 % of
// their pictures, all of them "Video", and the host's worker goes on.
void ExpectTheOthersKeepTheirPictures(bool pointerRights, const SvAttack& attack) {
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::ChildProcess animation(
      {"/bin/sh", "-c",
       "while true; do xsetroot -display " + xvfb.display() + " -solid red; sleep 0.03; xsetroot -display " +
           xvfb.display() + " -solid navy; sleep 0.03; done"},
      "");
  testsupport::VncRelay relay(testsupport::Framework());
  ASSERT_NE(relay.Start(kSvApp), 0);
  relay.SetHostLoginReply(0, 1);
  relay.KeepData(false);
  relay.SetFeedBackEvery(500);

  auto desktop = std::make_unique<rfb::x11::SCustomDesktop>(xvfb.display().c_str());
  rfb::x11::SCustomDesktop* raw = desktop.get();
  auto* host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(desktop),
                                       [raw](const rfb::Rect& r) { raw->SetRect(r); });
  host->AddRef();
  HostNotifyRecorder notes;
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &HostNotifyRecorder::Callback;
  notify.nUserData = reinterpret_cast<uint64_t>(&notes);
  ASSERT_EQ(host->Initialize(testsupport::ClientManager(), &notify, nullptr, nullptr), S_OK);
  vnchost::VncHostConfig config;
  config.bShareSound = 0;
  config.bAcceptPointerEvent = pointerRights ? 1 : 0;
  GUID guid;
  std::memcpy(&guid, kSvId, sizeof guid);
  ASSERT_EQ(host->StartHost(guid, kSvHostUser, kSvCheck, kSvApp, relay.AddrLink().c_str(), &config), S_OK);
  ASSERT_TRUE(relay.WaitUntil([&] { return host->HasConnection(); }, 10000));

  auto login = [&](uint32_t user) {
    auto v = std::make_unique<RelayEndpoint>(relay.AddrLink(), kSvApp, 16 << 20);
    EXPECT_TRUE(v->WaitCreated());
    v->With([&](auto& p) { return p.SendViewLogin(kSvId, user, kSvHostUser, kSvCheck), 0; });
    return v;
  };
  auto send = [](RelayEndpoint& v, const SvBytes& b) {
    v.With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; });
  };
  const std::string version = "RFB 003.008\n";
  const SvBytes handshake[] = {SvBytes(version.begin(), version.end()), {1}, {1}};
  auto a = login(2001);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(relay.WaitUntil([&] { return a->DataCount() >= i + 1; }, 5000));
    send(*a, handshake[i]);
  }
  ASSERT_TRUE(relay.WaitUntil([&] { return SvCountRects(a->Data()).video > 0; }, 10000));
  // B and C get the greeting from the relay; their handshakes stay there.
  auto b = login(2002);
  auto c = login(2003);
  ASSERT_TRUE(relay.WaitUntil([&] { return b->DataCount() >= 1 && c->DataCount() >= 1; }, 5000));
  for (const SvBytes& h : handshake) {
    send(*b, h);
    send(*c, h);
  }
  ASSERT_TRUE(relay.WaitUntil([&] { return SvCountRects(b->Data()).video > 0; }, 10000));

  auto pictures = [&](RelayEndpoint& v) { return SvCountRects(v.Data()).video; };
  constexpr auto kWindow = std::chrono::seconds(5);
  // A quiet window, then one of the same length while C misbehaves.
  const size_t a0 = pictures(*a), b0 = pictures(*b);
  std::this_thread::sleep_for(kWindow);
  const size_t a1 = pictures(*a), b1 = pictures(*b);
  const auto attackEnd = std::chrono::steady_clock::now() + kWindow;
  attack(*host, *c, send, attackEnd);
  std::this_thread::sleep_until(attackEnd);
  const size_t a2 = pictures(*a), b2 = pictures(*b);
  std::printf("pictures in %lld s: A %zu then %zu, B %zu then %zu\n", static_cast<long long>(kWindow.count()),
              a1 - a0, a2 - a1, b1 - b0, b2 - b1);
  EXPECT_GE(a1 - a0, size_t(10)) << "the host paces for its viewers";
  EXPECT_GE(double(a2 - a1), 0.9 * double(a1 - a0));
  EXPECT_GE(double(b2 - b1), 0.9 * double(b1 - b0));
  // Still Video, still going: no viewer changed the shared stream or ended it.
  EXPECT_EQ(SvCountRects(a->Data()).other, 0u);
  EXPECT_EQ(SvCountRects(b->Data()).other, 0u);
  EXPECT_EQ(notes.Count(4), 0u) << "the host's worker ended";
  EXPECT_TRUE(host->HasConnection());
  EXPECT_TRUE(relay.WaitUntil([&] { return pictures(*a) > a2 + 3 && pictures(*b) > b2 + 3; }, 5000));

  c.reset();
  b.reset();
  a.reset();
  host->StopHost();
  host->Release();
}

}  // namespace

TEST(VncHostSharedViewers, OneViewersBadMessagesLeaveTheOthersTheirPictures) {
  ExpectTheOthersKeepTheirPictures(false, [](auto&, RelayEndpoint& c, const SvSend& send, auto) {
    const SvBytes bad[] = {
        {99},
        {5},
        {0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0},  // SetPixelFormat, 8 bpp
        {2, 0, 0, 1, 0, 0, 0, 0},                                      // SetEncodings [Raw]
    };
    for (const SvBytes& m : bad) {
      send(c, m);
      std::this_thread::sleep_for(std::chrono::seconds(5) / 4);
    }
  });
}

namespace {

// Deliveries of 10,000 pointer events each (moves, or wheel steps with `wheel`), as fast
// as C's session takes them, until end.
void SvFloodPointer(RelayEndpoint& c, const SvSend& send, std::chrono::steady_clock::time_point end,
                    bool wheel = false) {
  SvBytes flood;
  for (int i = 0; i < 10000; ++i) {
    const uint16_t x = uint16_t(i % 300), y = uint16_t(i % 200);
    const uint8_t buttons = wheel ? uint8_t(i % 2 == 0 ? 8 : 16) : 0;
    const SvBytes ev = {5, buttons, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)};
    flood.insert(flood.end(), ev.begin(), ev.end());
  }
  size_t deliveries = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (c.With([](auto& p) { return p.GetSendQueueCount(); }) > 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    send(c, flood);
    ++deliveries;
  }
  std::printf("flood deliveries %zu\n", deliveries);
}

}  // namespace

// The flooding viewer has control: every move it sends would reach the display.
TEST(VncHostSharedViewers, OneViewersPointerFloodLeavesTheOthersTheirPictures) {
  ExpectTheOthersKeepTheirPictures(true, [](auto&, RelayEndpoint& c, const SvSend& send, auto end) {
    SvFloodPointer(c, send, end);
  });
}

// Wheel steps are all kept, each a click on the display, so a delivery of them costs the
// display far more than the frame step between two turns: the host hands them over a share
// per turn, and what the display cannot take in time is dropped, not waited for.
TEST(VncHostSharedViewers, OneViewersWheelFloodLeavesTheOthersTheirPictures) {
  ExpectTheOthersKeepTheirPictures(true, [](vnchost::CVncHostMP& host, RelayEndpoint& c, const SvSend& send,
                                            auto end) {
    SvFloodPointer(c, send, end, true);
    std::printf("wheel deliveries dropped %llu\n", static_cast<unsigned long long>(host.InputDropped()));
  });
}

// A flood that outruns the host's worker (a loaded machine) keeps its message queue full,
// one message for each delivery: the worker must still end each turn of session events
// and take its frame step. Here the queue is kept full by hand, as such a flood keeps it.
TEST(VncHostSharedViewers, PointerFloodOnAFullWorkerQueueLeavesTheOthersTheirPictures) {
  ExpectTheOthersKeepTheirPictures(true, [](vnchost::CVncHostMP& host, RelayEndpoint& c, const SvSend& send,
                                            auto end) {
    std::thread filler([&host, end] {
      uint64_t refused = 0;
      while (std::chrono::steady_clock::now() < end) {
        if (host.PostMessage(vnchost::CVncHostMP::kMsgWake, nullptr, 0) == 1) continue;
        ++refused;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      EXPECT_GT(refused, 0u) << "the worker's queue was never full";
    });
    SvFloodPointer(c, send, end);
    filler.join();
  });
}
