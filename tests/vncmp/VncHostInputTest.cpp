// A viewer's pointer events, sent through the relay fixture, move the pointer of the
// host's Xvfb display while the configuration grants the pointer, and stop doing so as
// soon as SetHostConfig takes that right away (no resize needed).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RelayEndpoint.h"
#include "VncLogRecorder.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/XvfbServer.h"

namespace {

using HiBytes = std::vector<uint8_t>;
constexpr uint16_t kHiApp = 63;
constexpr uint32_t kHiHostUser = 1001, kHiCheck = 0x5EED;
const uint8_t kHiId[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// The pointer of the display named by DISPLAY, as "X=..\nY=..".
std::string HiPointer() {
  std::string out;
  FILE* pipe = ::popen("timeout 10 xdotool getmouselocation --shell 2>/dev/null < /dev/null", "r");
  if (!pipe) return out;
  char buf[256];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  // "X=..\nY=..\nSCREEN=..\nWINDOW=..": the first two lines.
  const size_t second = out.find('\n', out.find('\n') + 1);
  return second == std::string::npos ? out : out.substr(0, second);
}

HiBytes HiPointerEvent(uint16_t x, uint16_t y, uint8_t buttons = 0) {
  return {5, buttons, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)};
}

// A button press the display reported: its button and where the pointer was.
struct HiPress {
  int button, x, y;
  bool operator==(const HiPress&) const = default;
};

// The presses in xev's output, in order.
std::vector<HiPress> HiPresses(const std::string& xev) {
  std::vector<HiPress> presses;
  for (size_t at = xev.find("ButtonPress event"); at != std::string::npos;
       at = xev.find("ButtonPress event", at + 1)) {
    const size_t root = xev.find("root:(", at), button = xev.find("button ", at);
    HiPress p{};
    if (root == std::string::npos || button == std::string::npos ||
        std::sscanf(xev.c_str() + root, "root:(%d,%d)", &p.x, &p.y) != 2 ||
        std::sscanf(xev.c_str() + button, "button %d", &p.button) != 1)
      break;
    presses.push_back(p);
  }
  return presses;
}

// A host component grabbing the display, initialised with `notify` (which must outlive
// it); *host holds one reference.
void NewDisplayHost(const std::string& display, WBASE_NOTIFY& notify, vnchost::CVncHostMP** host) {
  auto desktop = std::make_unique<rfb::x11::SCustomDesktop>(display.c_str());
  rfb::x11::SCustomDesktop* raw = desktop.get();
  *host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(desktop),
                                  [raw](const rfb::Rect& r) { raw->SetRect(r); });
  (*host)->AddRef();
  notify.nNotifyMode = 0;
  ASSERT_EQ((*host)->Initialize(testsupport::ClientManager(), &notify, nullptr, nullptr), S_OK);
}

}  // namespace

// A host sharing an Xvfb display of its own through the relay fixture, the display
// named by DISPLAY while it shares (xdotool reads it from there; this process's own X
// use is the host's).
class VncHostInput : public ::testing::Test {
 protected:
  // The share started, its connection to the relay up; the viewers' pointer as `pointer`.
  void StartSharing(bool pointer) {
    ASSERT_FALSE(xvfb.display().empty());
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ASSERT_NE(relay.Start(kHiApp), 0);
    relay.SetHostLoginReply(0, 1);
    ASSERT_NO_FATAL_FAILURE(NewDisplayHost(xvfb.display(), notify, &host));
    config.bShareSound = 0;
    config.bAcceptPointerEvent = pointer ? 1 : 0;
    std::memcpy(&guid, kHiId, sizeof guid);
    ASSERT_EQ(host->StartHost(guid, kHiHostUser, kHiCheck, kHiApp, relay.AddrLink().c_str(), &config), S_OK);
    ASSERT_TRUE(relay.WaitUntil([&] { return host->HasConnection(); }, 10000));
  }
  void StopSharing() {
    host->StopHost();
    host->Release();
    ::unsetenv("DISPLAY");
  }
  // A viewer of the share logged in to the relay as `user`.
  std::unique_ptr<RelayEndpoint> NewViewer(uint32_t user) {
    auto viewer = std::make_unique<RelayEndpoint>(relay.AddrLink(), kHiApp, 16 << 20);
    EXPECT_TRUE(viewer->WaitCreated());
    viewer->With([&](auto& p) { return p.SendViewLogin(kHiId, user, kHiHostUser, kHiCheck), 0; });
    return viewer;
  }
  // The viewer's half of the handshake, each answer after the host's message, until
  // the host's ServerInit.
  void Handshake(RelayEndpoint& viewer) {
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(relay.WaitUntil([&] { return viewer.DataCount() >= i + 1; }, 5000));
      Send(viewer, handshake[i]);
    }
    ASSERT_TRUE(relay.WaitUntil([&] { return viewer.DataCount() >= 4; }, 5000));
  }
  static void Send(RelayEndpoint& viewer, const HiBytes& b) {
    viewer.With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; });
  }

  // The version, then security type 1 (none), then a shared session.
  const std::string version = "RFB 003.008\n";
  const HiBytes handshake[3] = {HiBytes(version.begin(), version.end()), {1}, {1}};
  testsupport::XvfbServer xvfb{"320x240x24"};
  testsupport::VncRelay relay{testsupport::Framework()};
  WBASE_NOTIFY notify;
  vnchost::CVncHostMP* host = nullptr;
  vnchost::VncHostConfig config;
  GUID guid;
};

TEST_F(VncHostInput, ViewerPointerMovesTheDisplayPointerOnlyWhileGranted) {
  ASSERT_NO_FATAL_FAILURE(StartSharing(true));
  auto viewer = NewViewer(2002);
  ASSERT_NO_FATAL_FAILURE(Handshake(*viewer));
  auto send = [&](const HiBytes& b) { Send(*viewer, b); };

  // Granted: the pointer goes where the viewer puts it.
  send(HiPointerEvent(37, 53));
  EXPECT_TRUE(relay.WaitUntil([&] { return HiPointer() == "X=37\nY=53"; }, 5000))
      << HiPointer();

  // Taken away: the very next event is refused, with no change of geometry in between.
  config.bAcceptPointerEvent = 0;
  ASSERT_EQ(host->SetHostConfig(&config), S_OK);
  send(HiPointerEvent(200, 150));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(HiPointer(), "X=37\nY=53");

  // Given back: the pointer follows again.
  config.bAcceptPointerEvent = 1;
  ASSERT_EQ(host->SetHostConfig(&config), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  send(HiPointerEvent(101, 77));
  EXPECT_TRUE(relay.WaitUntil([&] { return HiPointer() == "X=101\nY=77"; }, 5000))
      << HiPointer();

  StopSharing();
}

// Rights live on the one connection every viewer shares, and the media messages do not
// say which viewer sent an event: control is off until the sharer grants it, then goes
// to every viewer (B's pointer and C's alike), and once taken back no viewer's moves it.
TEST_F(VncHostInput, ControlIsOffUntilGrantedThenEveryViewersAndTakenBackFromAll) {
  VncLogRecorder log({"VncHostMP"});
  ASSERT_NO_FATAL_FAILURE(StartSharing(false));  // as a share starts: no remote control
  auto b = NewViewer(2002);
  ASSERT_NO_FATAL_FAILURE(Handshake(*b));
  auto c = NewViewer(2003);
  ASSERT_TRUE(relay.WaitUntil([&] { return c->DataCount() >= 1; }, 5000));
  for (const HiBytes& h : handshake) Send(*c, h);
  ASSERT_EQ(::system(("xdotool mousemove 5 5 2>/dev/null")), 0);
  auto at = [](int x, int y) { return "X=" + std::to_string(x) + "\nY=" + std::to_string(y); };

  // Not granted yet: neither moves it.
  Send(*b, HiPointerEvent(40, 40));
  Send(*c, HiPointerEvent(60, 60));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(HiPointer(), at(5, 5));

  // Granted (to B, as the sharer means it): B's pointer moves it, and so does C's; the
  // sharer is told so.
  const std::string told = "goes to every viewer";
  EXPECT_EQ(log.CountOf(told), 0u);
  config.bAcceptPointerEvent = 1;
  ASSERT_EQ(host->SetHostConfig(&config), S_OK);
  EXPECT_EQ(log.CountOf(told), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Send(*b, HiPointerEvent(101, 77));
  EXPECT_TRUE(relay.WaitUntil([&] { return HiPointer() == at(101, 77); }, 5000)) << HiPointer();
  Send(*c, HiPointerEvent(150, 120));
  EXPECT_TRUE(relay.WaitUntil([&] { return HiPointer() == at(150, 120); }, 5000)) << HiPointer();

  // Taken back: no viewer's moves it.
  config.bAcceptPointerEvent = 0;
  ASSERT_EQ(host->SetHostConfig(&config), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Send(*b, HiPointerEvent(20, 30));
  Send(*c, HiPointerEvent(200, 200));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(HiPointer(), at(150, 120));

  c.reset();
  b.reset();
  host->StopHost();
  // A share that starts with control granted tells it too.
  config.bAcceptKeyboardEvent = 1;
  ASSERT_EQ(host->StartHost(guid, kHiHostUser, kHiCheck, kHiApp, relay.AddrLink().c_str(), &config), S_OK);
  EXPECT_EQ(log.CountOf(told), 2u);
  StopSharing();
}

// A viewer scrolling as a person does, one wheel step a message, and one delivery holding
// more steps than the host hands the display in a turn: every step becomes a click of its
// wheel button on the display, where the moves between them put the pointer, in order.
TEST_F(VncHostInput, EveryWheelStepOfAViewerReachesTheDisplayInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartSharing(true));
  auto viewer = NewViewer(2002);
  ASSERT_NO_FATAL_FAILURE(Handshake(*viewer));
  auto send = [&](const HiBytes& b) { Send(*viewer, b); };

  // xev watches the root window's buttons; a middle click shows it is listening.
  testsupport::TempDir dir;
  const std::string seen = dir / "xev.txt";
  testsupport::ChildProcess xev({"stdbuf", "-oL", "xev", "-display", xvfb.display(), "-root", "-event", "button"},
                                seen);
  ASSERT_TRUE(relay.WaitUntil(
      [&] {
        if (::system("xdotool click 2 2>/dev/null") != 0) return false;
        return testsupport::ReadFile(seen).find("button 2,") != std::string::npos;
      },
      5000));
  const size_t probes = HiPresses(testsupport::ReadFile(seen)).size();

  constexpr uint8_t kUp = 8, kDown = 16;
  std::vector<HiPress> expected;
  HiBytes many;
  int x = 10, y = 20;
  for (int i = 0; i < 500; ++i) {
    HiBytes events;
    if (i % 25 == 0) {
      x = 10 + (i / 25) * 7;
      y = 200 - (i / 25) * 5;
      events = HiPointerEvent(uint16_t(x), uint16_t(y));
    }
    const uint8_t wheel = i % 3 == 0 ? kDown : kUp;
    const HiBytes step = HiPointerEvent(uint16_t(x), uint16_t(y), wheel);
    events.insert(events.end(), step.begin(), step.end());
    expected.push_back({wheel == kUp ? 4 : 5, x, y});
    // The first 200 steps come one message at a time, the other 300 in one delivery.
    if (i < 200) {
      send(events);
    } else {
      many.insert(many.end(), events.begin(), events.end());
    }
  }
  send(many);

  std::vector<HiPress> got;
  relay.WaitUntil(
      [&] {
        got = HiPresses(testsupport::ReadFile(seen));
        return got.size() >= probes + expected.size();
      },
      15000);
  got.erase(got.begin(), got.begin() + std::ptrdiff_t(probes));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(got[i], expected[i]) << "press " << i << ": button " << got[i].button << " at " << got[i].x << ","
                                   << got[i].y;
  }
  EXPECT_EQ(host->InputDropped(), 0u);

  StopSharing();
}
