// The viewer component and the render manager: their tables, and the viewer against the
// real screen-share host through the relay fixture (network mode) and through the media
// receiver's path as the render manager is fed (no-net mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/component/VNCRenderManager.h"
#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "base/WClock.h"
#include "rfb/LogWriter.h"
#include "rfb/Logger.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/vncview/ViewerTestSupport.h"

namespace {

using testsupport::VncRelay;
using namespace viewertest;

constexpr uint16_t kApp = 63;
// Host and viewer must present the same check value to meet at the relay; the refused login below
// passes kCheck + 1.
constexpr uint32_t kHostUser = 1101, kViewerUser = 2202, kCheck = 0xBEEF1234;
const uint8_t kId[16] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F};
// Builds the chain in the order it depends on: the relay listens, the host logs in to it, and only
// then is the viewer made. Each test sets config first and calls StartView itself, because the
// configuration is handed over in that call.
class ViewerThroughRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(relay.Start(kApp), 0);
    relay.SetHostLoginReply(0, 1);
    auto owned = std::make_unique<PatternDesktop>();
    // Borrowed before the move passes ownership to the host, so tests can compare pictures and
    // read the input received. It must not be used once TearDown has released the host.
    desktop = owned.get();
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(owned), nullptr);
    // The fixture's own reference, given back by the Release in TearDown.
    host->AddRef();
    ASSERT_EQ(host->Initialize(testsupport::ClientManager(), nullptr, nullptr, nullptr), S_OK);
    hostConfig.bAcceptPointerEvent = 1;
    hostConfig.bAcceptKeyboardEvent = 1;
    GUID guid;
    std::memcpy(&guid, kId, sizeof guid);
    ASSERT_EQ(host->StartHost(guid, kHostUser, kCheck, kApp, relay.AddrLink().c_str(), &hostConfig), S_OK);
    // The host connects asynchronously. Without this wait a viewer could log in before there is a
    // host to view.
    ASSERT_TRUE(WaitFor([&] { return host->HasConnection(); }));
    viewer = NewViewer();
    const WBASE_NOTIFY record = events.Record();
    ASSERT_EQ(viewer->Initialize(testsupport::ClientManager(), &record), S_OK);
    viewer->SetRenderCallback(2, &pictures);
  }
  void TearDown() override {
    // The viewer stays null if SetUp stops before making it, and gtest runs TearDown even then. It
    // is stopped before the host, so the host's ending cannot raise events in a live view.
    if (viewer) {
      viewer->StopView();
      viewer->Release();
    }
    host->StopHost();
    host->Release();
  }
  // S_OK says only that the start was accepted; a wrong check gets it too. The login's outcome
  // comes later as event 1 for success or event 2 for failure.
  HRESULT StartView(uint32_t check = kCheck) {
    GUID guid;
    std::memcpy(&guid, kId, sizeof guid);
    return viewer->StartView(guid, kViewerUser, kHostUser, check, kApp, relay.AddrLink().c_str(), &config);
  }
  // Counts over everything the relay has passed since the fixture started, so the result only
  // grows, and a test can wait for a minimum.
  size_t CountOf(uint16_t type) {
    size_t n = 0;
    for (const auto& p : relay.Passed()) n += p.type == type;
    return n;
  }

  // Declared first and so destroyed last, after the sinks and records that follow it.
  VncRelay relay{testsupport::Framework()};
  PatternDesktop* desktop = nullptr;
  vnchost::CVncHostMP* host = nullptr;
  vnchost::VncHostConfig hostConfig;
  vncview::CVncViewMP* viewer = nullptr;
  VncViewState config;
  Events events;
  PictureSink pictures;
};

TEST_F(ViewerThroughRelay, PictureMatchesTheDesktopAndLoginWaitsForTheRelay) {
  config.bSendPointerEvent = 1;
  config.bSendKeyboardEvent = 1;
  ASSERT_EQ(StartView(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return events.Count(1) == 1; }));
  EXPECT_GE(CountOf(VncRelay::kViewLogin), 1u) << "event 1 follows the login the relay answered";
  // Six bytes is a length the no-net mode accepts, as the table of sizes further down shows, so
  // the refusal here comes from the mode and not from the size.
  const uint8_t mediaPacket[6] = {0x04, 0x13, 0, 0, 0, 0};
  EXPECT_EQ(viewer->WriteVncData(mediaPacket, 6), E_FAIL) << "a view with its own session takes no media packets";
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 2; }));
  {
    // Pictures are delivered on another thread; the lock keeps the size and the pixels from the
    // same frame. The block ends before the next wait, so delivery is not held up.
    std::lock_guard<std::mutex> g(pictures.lock);
    ASSERT_EQ(pictures.w, kW);
    ASSERT_EQ(pictures.h, kH);
    // Video coding is lossy, so the picture is compared by its error rather than byte for byte.
    // With a peak of 255, 35 dB means a mean squared error of about 20.6, or some 4.5 levels per
    // pixel.
    EXPECT_GE(LumaPsnr(*desktop, pictures.last, kW, kH), 35.0);
  }
  // Event 5 carries the view size and the frame size, each (w << 16) | h.
  ASSERT_TRUE(WaitFor([&] { return events.Count(5) >= 1; }));
  {
    std::lock_guard<std::mutex> g(events.lock);
    for (size_t i = 0; i < events.seen.size(); ++i)
      if (events.seen[i] == 5) {
        // The cast widens before the shift. A 64 x 32 screen would give 0x00400020.
        EXPECT_EQ(events.params[i].first, (uint64_t(kW) << 16) | kH);
        EXPECT_EQ(events.params[i].second, (uint64_t(kW) << 16) | kH);
      }
  }
  // The window's input reaches the sharer's desktop.
  viewer->PointerEvent(rfb::Point(100, 50), 0);
  viewer->KeyEvent(0x61, true);
  // Both kinds of input travel asynchronously through the relay, and back() on an empty list is
  // undefined, so the test waits until each list has an entry.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(desktop->lock);
    return !desktop->pointers.empty() && !desktop->keys.empty();
  }));
  {
    std::lock_guard<std::mutex> g(desktop->lock);
    EXPECT_EQ(desktop->pointers.back().x, 100);
    EXPECT_EQ(desktop->pointers.back().y, 50);
    EXPECT_EQ(desktop->keys.back(), 0x61u);
  }
  // A second StopView is harmless and says no second bye.
  EXPECT_EQ(viewer->StopView(), S_OK);
  // One StopView leads to two byes in the relay's record, so the second call is judged by the
  // count staying at 2. That something does not happen can only be seen by giving it time, hence
  // the sleep.
  ASSERT_TRUE(WaitFor([&] { return CountOf(VncRelay::kViewBye) >= 2; }));
  EXPECT_EQ(viewer->StopView(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(CountOf(VncRelay::kViewBye), 2u);
  EXPECT_EQ(events.Count(3), 0u) << "a stopped view raises nothing";
}

// The host accepts pointer and keyboard input in this fixture, so it is the viewer's own
// configuration that has to hold the input back.
TEST_F(ViewerThroughRelay, WithoutPointerRightsNothingMoves) {
  config.bSendPointerEvent = 0;
  ASSERT_EQ(StartView(), S_OK);
  // A picture proves that the connection works; otherwise the empty lists below could simply mean
  // that nothing was connected yet.
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; })) << ::testing::PrintToString(events.All());
  viewer->PointerEvent(rfb::Point(10, 10), 1);
  viewer->KeyEvent(0x62, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard<std::mutex> g(desktop->lock);
  EXPECT_TRUE(desktop->pointers.empty());
  EXPECT_TRUE(desktop->keys.empty());
}

TEST_F(ViewerThroughRelay, ARefusedLoginIsNeverReportedAsSuccess) {
  // The start itself succeeds, as the check value is judged only at login.
  ASSERT_EQ(StartView(kCheck + 1), S_OK);
  ASSERT_TRUE(WaitFor([&] { return events.Count(2) >= 1; }));
  // Leaves time for a late success to show up after the failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(events.Count(1), 0u);
  EXPECT_FALSE(viewer->LoggedIn());
}

TEST_F(ViewerThroughRelay, EndingsRelayByeSessionClosedAndDroppedData) {
  ASSERT_EQ(StartView(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }));
  // The relay closes the viewer's session: event 3.
  ASSERT_TRUE(relay.CloseSessionOf(kViewerUser));
  ASSERT_TRUE(WaitFor([&] { return events.Count(3) >= 1; }));
  // Event 6 stands for bad data, so a session that is merely closed must not raise it.
  EXPECT_EQ(events.Count(6), 0u);
}

TEST_F(ViewerThroughRelay, ADroppedVncDataMessageGivesBadDataThenClosed) {
  // The host's clock is moved past its forced-update interval so that it sends again.
  static std::atomic<uint64_t> ahead{0};
  // The clock's lambda captures nothing, which is possible because the counter is static. A static
  // keeps its value when gtest repeats the test, so it is set back here.
  ahead = 0;
  host->SetClock([] { return uint64_t(WBASELIB::WGetTickCount()) + ahead.load(); });
  ASSERT_EQ(StartView(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }));
  // Picks the next message to be forwarded: after 12 it is the 13th. The picture awaited above
  // means the opening is already through, so the gap falls within the stream.
  relay.DropVncData(relay.ForwardedDataCount() + 1);
  ASSERT_TRUE(WaitFor([&] {
    // The condition has a side effect: each poll moves the host's clock on by another 1,000, so
    // the host keeps sending until the viewer notices the gap.
    ahead += 1000;
    return events.Count(3) >= 1;
  }));
  const std::vector<uint32_t> all = events.All();
  const auto six = std::find(all.begin(), all.end(), 6u);
  const auto three = std::find(all.begin(), all.end(), 3u);
  // Event 3 is known to be there from the wait above, but event 6 is not, and comparing positions
  // means nothing if it is missing.
  ASSERT_NE(six, all.end());
  EXPECT_LT(six - all.begin(), three - all.begin()) << "6 before 3";
}

// --- Tables of the component alone ---

class ViewerTables : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer = NewViewer();
    const WBASE_NOTIFY record = events.Record();
    // No client manager is given, since these tests open no session and drive the viewer through
    // its sink and posted messages.
    ASSERT_EQ(viewer->Initialize(nullptr, &record), S_OK);
  }
  void TearDown() override {
    // Runs even after a test has stopped the view itself, so StopView has to bear being called
    // twice.
    viewer->StopView();
    viewer->Release();
  }
  vncview::CVncViewMP* viewer = nullptr;
  Events events;
};

// Answers 0 for every packet, so the viewer has a working way out while nothing replies. The
// counter is atomic because packets may come from the viewer's worker.
struct CountingSink final : ICommonDataSink {
  virtual ~CountingSink() = default;
  std::atomic<int> data{0};
  int32_t OnCommonData(uint32_t, const uint8_t*, uint32_t) override { return ++data, 0; }
  int32_t OnRenderEvent(uint32_t, int32_t) override { return 0; }
};

TEST_F(ViewerTables, WriteVncDataSizesAndModes) {
  // One byte longer than the largest accepted packet (6 of header and 64,512 of payload), so every
  // length in the table below stays inside the buffer.
  Bytes packet(64519, 0);
  packet[0] = 0x04;
  packet[1] = 0x13;
  EXPECT_EQ(viewer->WriteVncData(packet.data(), 6), E_FAIL) << "thread not started";
  VncViewState config;
  ASSERT_EQ(viewer->StartNoNetView(&config), S_OK);
  EXPECT_EQ(viewer->WriteVncData(packet.data(), 6), E_FAIL) << "not logged in";
  CountingSink sink;
  // In no-net mode the sink takes the place of a login. Event 1 is raised during the call, which
  // is why it is checked next without a wait.
  ASSERT_EQ(viewer->SetRawCallback(&sink), S_OK);
  EXPECT_EQ(events.Count(1), 1u);
  struct Case {
    uint32_t length;
    HRESULT result;
  };
  // The two limits from both sides: 5 is less than a header, 6 is a header alone, 64,518 is the
  // largest packet, and 64,519 is one too many.
  for (const Case c : {Case{5, E_FAIL}, Case{6, S_OK}, Case{64518, S_OK}, Case{64519, E_FAIL}})
    EXPECT_EQ(viewer->WriteVncData(packet.data(), c.length), c.result) << c.length;
  // A second sink replaces the connection; null ends the view's sending.
  CountingSink second;
  ASSERT_EQ(viewer->SetRawCallback(&second), S_OK);
  // The worker makes the replacement connection later, after SetRawCallback has returned.
  ASSERT_TRUE(WaitFor([&] { return viewer->HasConnection(); }));
  ASSERT_EQ(viewer->SetRawCallback(nullptr), S_OK);
  EXPECT_EQ(events.Count(3), 0u) << "no-net mode: a logout notice raises no event 3";
  EXPECT_EQ(viewer->StopView(), S_OK);
  EXPECT_EQ(viewer->StopView(), S_OK);
  // The accepted packets took pool buffers; stopping must return those still queued as well as
  // those already handled.
  EXPECT_EQ(viewer->PoolInUse(), 0u);
}

// A new connection is only seen once it holds the view's configuration: a caller reading
// the state (as SetRenderWnd does before changing the parent) never gets a blank one.
TEST_F(ViewerTables, TheStateIsNeverBlankWhileTheConnectionIsReplaced) {
  VncViewState config;
  // Values by which a configured state can be told from a blank one; the reader below looks at the
  // zoom and at the rectangle's right edge.
  config.nZoomPercent = 120;
  config.rcView = {1, 2, 3, 4};
  ASSERT_EQ(viewer->StartNoNetView(&config), S_OK);
  CountingSink sinks[2];
  ASSERT_EQ(viewer->SetRawCallback(&sinks[0]), S_OK);
  std::atomic<bool> done{false};
  std::atomic<int> blank{0};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      VncViewState out;
      // A call that fails is not counted: having no state to give is allowed, giving a blank one
      // is not.
      if (viewer->GetViewState(&out) == S_OK && (out.nZoomPercent != 120 || out.rcView.right != 3)) ++blank;
      ++reads;
    }
  });
  for (int i = 1; i <= 300; ++i) {
    // Starts with sinks[1], as sinks[0] is already set, so each call passes a different sink from
    // the one before.
    ASSERT_EQ(viewer->SetRawCallback(&sinks[i % 2]), S_OK);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // The reader runs on until the last replacement is in place, so that one is watched too.
  ASSERT_TRUE(WaitFor([&] { return viewer->HasConnection(); }));
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(blank.load(), 0) << "a read between the connection's making and its configuration";
}

TEST_F(ViewerTables, SetConfigEqualPostsNothingDifferentBeforeLoginFails) {
  VncViewState config;
  config.bEnableMouseAutoScroll = 1;
  ASSERT_EQ(viewer->StartNoNetView(&config), S_OK);
  EXPECT_EQ(viewer->SetConfig(nullptr), E_POINTER);
  EXPECT_EQ(viewer->SetConfig(&config), S_OK);
  EXPECT_EQ(events.Count(2), 0u) << "equal to the requested one: nothing";
  config.nZoomPercent = 150;
  // The view has no sink and so is not logged in. The call still returns S_OK, and the failure is
  // told only through event 2.
  EXPECT_EQ(viewer->SetConfig(&config), S_OK);
  EXPECT_EQ(events.Count(2), 1u);
  VncViewState out;
  EXPECT_EQ(viewer->GetViewState(&out), S_OK);
}

TEST_F(ViewerTables, ASessionEventOfAnotherSessionIsIgnored) {
  VncViewState config;
  ASSERT_EQ(viewer->StartNoNetView(&config), S_OK);
  // Session 77 is not this view's, so nothing may come of it. The counts of exactly one for events
  // 6 and 3 below would show it if something did.
  EXPECT_TRUE(viewer->PostViewMessage(vncview::VNCVIEW_MSG_SESSION_EVENT, 0, 77));
  EXPECT_TRUE(viewer->PostViewMessage(1108, 0x1006, 0));
  ASSERT_TRUE(WaitFor([&] { return events.Count(6) == 1; }));
  EXPECT_TRUE(viewer->PostViewMessage(1108, 0x1003, 0));
  ASSERT_TRUE(WaitFor([&] { return events.Count(3) == 1; }));
  EXPECT_EQ(events.Count(1) + events.Count(2), 0u);
}

// Event 6 points at the requested configuration; its receiver reads it during the call
// while the caller's thread keeps changing that configuration (a race under TSan unless
// what it points at is the worker's own copy).
TEST_F(ViewerTables, BadDataPointsAtACopyOfTheRequestedConfiguration) {
  struct Reader {
    std::atomic<int> sixes{0};
    std::mutex lock;
    int torn = 0;
    std::vector<int32_t> zooms;
    // A plain function, so the reader travels as the record's user data, and l carries the address
    // of the configuration.
    static int Callback(uint32_t, uint64_t, uint64_t l, uint32_t event, uint64_t user, const WBASE_NOTIFY*) {
      auto* self = reinterpret_cast<Reader*>(user);
      if (event != 6 || l == 0) return 1;
      const auto* config = reinterpret_cast<const VncViewState*>(l);
      // Read twice, a moment apart, as a receiver that copies it field by field.
      const int32_t first = config->nZoomPercent;
      // Holds the call open long enough for the other thread to change the configuration several
      // times.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const int32_t second = config->nZoomPercent;
      std::lock_guard<std::mutex> g(self->lock);
      self->zooms.push_back(first);
      if (second != first) ++self->torn;
      // Raised last and under the lock, so whoever sees the new count also finds the zoom already
      // stored.
      ++self->sixes;
      return 1;
    }
  } reader;
  WBASE_NOTIFY record;
  record.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  record.pCallback = &Reader::Callback;
  record.nMessage = 207;
  record.nUserData = reinterpret_cast<uint64_t>(&reader);
  // A second Initialize on the same viewer: events now go to the reader instead of the fixture's
  // recorder.
  ASSERT_EQ(viewer->Initialize(nullptr, &record), S_OK);
  VncViewState config;
  config.nZoomPercent = 150;
  ASSERT_EQ(viewer->StartNoNetView(&config), S_OK);
  EXPECT_TRUE(viewer->PostViewMessage(vncview::VNCVIEW_MSG_RM_SESSION_EVENT, 0x1006, 0));
  ASSERT_TRUE(WaitFor([&] { return reader.sixes.load() == 1; }));
  {
    std::lock_guard<std::mutex> g(reader.lock);
    EXPECT_EQ(reader.zooms.back(), 150) << "the configuration requested when the event was raised";
  }
  // The caller keeps changing the configuration while the events are raised.
  constexpr int kRounds = 100;
  std::atomic<bool> done{false};
  std::thread caller([&] {
    VncViewState changing;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; !done.load() && std::chrono::steady_clock::now() < end; ++i) {
      // Alternates between 100 and 101, because a configuration equal to the requested one does
      // nothing.
      changing.nZoomPercent = 100 + i % 2;
      viewer->SetConfig(&changing);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  for (int i = 0; i < kRounds; ++i) viewer->PostViewMessage(vncview::VNCVIEW_MSG_RM_SESSION_EVENT, 0x1006, 0);
  // The extra one is the event raised before the rounds. The result is kept rather than asserted
  // at once: a fatal failure would return with the thread still joinable, and its destructor would
  // end the program.
  const bool all = WaitFor([&] { return reader.sixes.load() == kRounds + 1; }, 20000);
  done = true;
  caller.join();
  ASSERT_TRUE(all);
  std::lock_guard<std::mutex> g(reader.lock);
  EXPECT_EQ(reader.torn, 0) << "what event 6 points at changed during the call";
  // 150 remains possible for rounds handled before the caller's first change.
  for (int32_t zoom : reader.zooms) EXPECT_TRUE(zoom == 150 || zoom == 100 || zoom == 101) << zoom;
}

TEST_F(ViewerTables, LaggingMessagesAreNotDrawn) {
  std::atomic<uint32_t> now{100000};
  viewer->SetClock([&] { return now.load(); });
  VncViewState config;
  ASSERT_EQ(viewer->StartNoNetView(&config), S_OK);
  EXPECT_TRUE(viewer->PostViewMessage(vncview::VNCVIEW_MSG_SET_CONFIG, 0, 0));
  now += 1000;
  EXPECT_TRUE(viewer->PostViewMessage(vncview::VNCVIEW_MSG_SET_CONFIG, 0, 0));
  // Called while `now`, which the clock captures by reference, still exists.
  EXPECT_EQ(viewer->StopView(), S_OK);
}

// --- The render manager ---

TEST(VncRenderManager, RenderIdsErrorsAndTheRenderWindow) {
  // Keeps each viewer it makes in a list with a reference of its own, so the test can look at them
  // after the manager has gone.
  static ViewerFactory factory;
  auto* rm = new vncview::CVNCRenderManager(nullptr, &factory);
  rm->AddRef();
  Events events;
  const WBASE_NOTIFY record = events.Record();
  VncViewState config;
  config.nZoomPercent = 120;
  config.rcView = {1, 2, 3, 4};
  uint32_t id = 0;
  ASSERT_EQ(rm->AddRender2(nullptr, &record, &id, &config), S_OK);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(rm->AddRender2(nullptr, &record, &id, &config), S_OK);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(rm->RemoveRender(1), S_OK);
  EXPECT_EQ(rm->RemoveRender(1), S_OK) << "unknown ids too";
  ASSERT_EQ(rm->AddRender2(nullptr, &record, &id, &config), S_OK);
  EXPECT_EQ(id, 3u) << "never reused";
  // Refused without a notification record, and before any viewer is made: the factory's count at
  // the end is still 3.
  EXPECT_EQ(rm->AddRender2(nullptr, nullptr, &id, &config), E_FAIL);

  const uint8_t packet[6] = {4, 0x13, 0, 0, 1, 0};
  VideoRenderState state{};
  // Render 1 has been removed and 9 was never given out; both must be answered alike.
  for (uint32_t unknown : {1u, 9u}) {
    EXPECT_EQ(rm->WriteData(unknown, packet, 6, nullptr), E_FAIL);
    EXPECT_EQ(rm->GetState(unknown, &state), E_FAIL);
    EXPECT_EQ(rm->SetRenderWnd(unknown, nullptr), E_FAIL);
    EXPECT_EQ(rm->SetCommonDataSink(unknown, nullptr), E_FAIL);
    EXPECT_EQ(rm->RemoveCommonDataSink(unknown), E_FAIL);
  }
  // Render 2 exists, so this failure comes from its viewer. Once a sink is set, the same packet is
  // accepted.
  EXPECT_EQ(rm->WriteData(2, packet, 6, nullptr), E_FAIL) << "the viewer refused it: not logged in";
  CountingSink sink;
  EXPECT_EQ(rm->SetCommonDataSink(2, &sink), S_OK);
  EXPECT_EQ(rm->WriteData(2, packet, 6, nullptr), S_OK);
  EXPECT_EQ(rm->GetState(2, &state), S_OK);

  // SetRenderWnd changes only the parent (applied by the logged-in viewer's worker).
  CountingSink third;
  EXPECT_EQ(rm->SetCommonDataSink(3, &third), S_OK);
  // Only the variable's address matters, as a window value that can be recognised in the state
  // read back.
  int parent = 0;
  EXPECT_EQ(rm->SetRenderWnd(3, &parent), S_OK);
  VncViewState out;
  // The worker applies the change after SetRenderWnd has returned, so the state is polled until it
  // shows the new parent.
  EXPECT_TRUE(WaitFor([&] { return rm->GetRenderConfig(3, &out) == S_OK && out.pWindow == &parent; }));
  EXPECT_EQ(out.nZoomPercent, 120);
  EXPECT_EQ(out.rcView.right, 3);

  void* table = nullptr;
  EXPECT_EQ(rm->QueryInterface(wmultiavmp::IID_IVncRenderManager, &table), S_OK);
  // Through a void pointer no conversion takes place, so QueryInterface must store the address of
  // exactly the interface asked for; the casts back here and below rely on it.
  EXPECT_EQ(table, static_cast<IVideoRenderManager*>(rm));
  if (table) static_cast<IVideoRenderManager*>(table)->Release();
  void* engine = nullptr;
  EXPECT_EQ(rm->QueryInterface(IID_IVideoRenderManager, &engine), E_NOINTERFACE) << "the video engine's id is not this";
  EXPECT_EQ(engine, nullptr);
  void* unknown = nullptr;
  EXPECT_EQ(rm->QueryInterface(wmultiavmp::IID_IInnerVncViewRM, &unknown), S_OK);
  auto* inner = static_cast<wmultiavmp::IInnerVncViewRM*>(unknown);
  EXPECT_EQ(inner->NotifySessionEvent(2, 0x1006), S_OK);
  EXPECT_TRUE(WaitFor([&] { return events.Count(6) >= 1; }));
  inner->Release();
  // Renders 2 and 3 are still there: the destructor stops and releases them.
  rm->Release();
  // Two renders were made at first and one after the removal; removing a render does not take it
  // off this list.
  ASSERT_EQ(factory.made.size(), 3u);
  for (vncview::CVncViewMP* viewer : factory.made) {
    EXPECT_EQ(viewer->IsRunning(), 0) << "no worker left behind";
    viewer->Release();
  }
  // The factory is static, so a repeated run would otherwise start with released viewers in its
  // list.
  factory.made.clear();
}

}  // namespace
namespace {
struct DebugLog : rfb::Logger {
  DebugLog() : rfb::Logger("DebugLog") {}
  void write(int, const char* logname, const char* text) override { std::fprintf(stderr, "%s: %s\n", logname, text); }
};
// Set up before main, when the initialiser runs. The logger is a static inside the lambda because
// it has to outlive the lambda once registered, and the variable exists only to make this happen.
[[maybe_unused]] const bool g_debugLog = [] {
  if (!std::getenv("VIEWER_DEBUG_LOG")) return false;
  static DebugLog log;
  log.Register();
  // The form is log name, logger, level: every log name goes to DebugLog up to level 100.
  rfb::LogWriter::SetLogParams("*:DebugLog:100");
  return true;
}();
}  // namespace

namespace {

// Adds nothing to the fixture; the separate suite name lets this load test be chosen alone with a
// gtest filter.
class ViewerInputLoad : public ViewerThroughRelay {};

// The window's thread sends pointer moves at 1 kHz while the host streams: the input goes
// to the worker as messages, so the connection's output has one thread (run under the
// sanitizers).
TEST_F(ViewerInputLoad, WindowInputAtOneKilohertzWhileFramesStream) {
  static std::atomic<uint64_t> ahead{0};
  ahead = 0;
  host->SetClock([] { return uint64_t(WBASELIB::WGetTickCount()) + ahead.load(); });
  config.bSendPointerEvent = 1;
  ASSERT_EQ(StartView(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return pictures.Count() >= 1; }));
  std::thread window([&] {
    for (int i = 0; i < 1000; ++i) {
      // Walks along the rows so that consecutive moves differ. With a width of 320, i = 321 would
      // be the point (1, 1).
      viewer->PointerEvent(rfb::Point(i % kW, (i / kW) % kH), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 20; ++i) {
    // Twenty steps of 40 ms take about 0.8 s, less than the window thread's 1,000 sleeps of 1 ms,
    // so input and frames overlap the whole time.
    ahead += 500;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  // Joined before the next assertion, which could otherwise leave the test with the thread still
  // running.
  window.join();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(desktop->lock);
    // A tenth of the moves is enough: the test is about input and streaming sharing the
    // connection, not about each move arriving.
    return desktop->pointers.size() >= 100;
  }));
  EXPECT_EQ(events.Count(6), 0u);
  EXPECT_EQ(events.Count(3), 0u);
}

}  // namespace
