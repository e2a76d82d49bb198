// The desktop-share viewer and host adaptors and the media processor adaptor over the
// fake kit's components: size and connection events from the viewer's thread, stopping
// while a viewer thread waits for the lock, and the configuration conversions.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/TextLogRecorder.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/adaptors/VncHostAdaptor.h"
#include "ui/bridges/adaptors/VncViewMPAdaptor.h"

namespace {

using testsupport::FakeMeetingWindow;
using testsupport::FakeVncViewCtrl;

// A size event packs the width above the low 16 bits and the height in the low 16, so this is 1920
// * 65536 + 1080 = 125830200. The cast comes before the shift so that the value has the type of
// the event's lParam.
constexpr uint64_t kSize1920x1080 = (uint64_t(1920) << 16) | 1080;

// The vector has no lock. The tests read it after joining the viewer thread and running the main
// queue, which is where the adaptor is expected to deliver sizes.
class SizeDelegate final : public VNCViewDelegate {
 public:
  void onVNCCallBack(NSSize size) override { sizes.push_back(size); }
  std::vector<NSSize> sizes;
};

// Stands in for the viewer library. The adaptor gets its start, stop and tunnel-mode functions
// from FakeViewers, startView leaves its notify record in `started`, and Fire calls that record's
// callback as a viewer would. The lambdas capture the fixture, so adaptors must end before it;
// those local to a test body do.
class ViewerAdaptorTest : public ::testing::Test {
 protected:
  void SetUp() override { view.SetTrace(&trace); }
  void TearDown() override {
    // Adaptors local to the test body are gone by now, so this also runs whatever they left on the
    // main queue and keeps it from leaking into the next test.
    NSRunLoop::runUntilIdle();
    view.SetTrace(nullptr);
  }
  // Two adaptors built from this share one fake view, one `started` record and one stop count. A
  // test that starts both must copy `started` in between if it still needs the first record.
  VncViewMPAdaptor::Viewers FakeViewers() {
    VncViewMPAdaptor::Viewers viewers;
    viewers.start = [this](uint32_t, const VncViewState& record, const WBASE_NOTIFY* notify) -> IVncViewMP* {
      // Copied by value, so an event can be fired later without relying on how long the adaptor
      // keeps the record behind the pointer.
      started = *notify;
      view.SetConfig(&record);
      return &view;
    };
    viewers.stop = [this] {
      ++stops;
      // Runs inside stop, on the thread that called stopView, which lets a test act in the middle
      // of stopping. The check is needed because calling an empty std::function throws.
      if (onStop) onStop();
    };
    // Reads the flag at call time, so a test can switch tunnel mode after the adaptor has been
    // built.
    viewers.isTunnelMode = [this] { return tunnel; };
    return viewers;
  }
  // An event of the viewer the last startView made, as its thread raises it.
  int Fire(uint64_t lParam, uint32_t state) { return Fire(started, lParam, state); }
  // Takes the record as an argument so that a test can raise an event for an earlier viewer. The
  // result is the handler's answer: in these tests 1 means the event was accepted and 0 that it
  // was dropped.
  static int Fire(const WBASE_NOTIFY& notify, uint64_t lParam, uint32_t state) {
    return notify.pCallback(notify.nMessage, 0, lParam, state, notify.nUserData, &notify);
  }
  // Starts the adaptor with a controller showing it in the window's data area.
  void StartShown(VncViewMPAdaptor& adaptor) {
    // A failed ASSERT returns from this helper and not from the test. The controller is then not
    // set, and the test body carries on.
    ASSERT_EQ(adaptor.startView(7, &config, delegate), 1);
    // Starting is not enough for a size event to get through: the adaptor is looked up among the
    // window's controllers, and one that is not shown there has its event dropped with 0.
    window.dataArea.setController(1, std::make_shared<FakeVncViewCtrl>(&adaptor));
  }

  testsupport::ComponentTrace trace;
  testsupport::FakeVncView view{"VncViewMP#0"};
  FakeMeetingWindow window{[](const std::string&) {}};
  VNCViewConfigObj config;
  std::shared_ptr<SizeDelegate> delegate = std::make_shared<SizeDelegate>();
  WBASE_NOTIFY started;
  int stops = 0;
  bool tunnel = false;
  std::function<void()> onStop;
};

TEST_F(ViewerAdaptorTest, ASizeEventReachesTheDelegateOnTheMainThread) {
  VncViewMPAdaptor adaptor(FakeViewers());
  StartShown(adaptor);
  EXPECT_EQ(started.nMessage, 207u);
  int answer = 0;
  std::thread viewerThread([&] { answer = Fire(kSize1920x1080, 0); });
  viewerThread.join();
  EXPECT_EQ(answer, 1);
  // The viewer thread has already finished, yet nothing has arrived, because the size was merely
  // queued. It is delivered once the run loop below drains the main queue.
  EXPECT_TRUE(delegate->sizes.empty());
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(delegate->sizes.size(), 1u);
  EXPECT_EQ(delegate->sizes[0].width, 1920);
  EXPECT_EQ(delegate->sizes[0].height, 1080);
}

TEST_F(ViewerAdaptorTest, ASizeEventHandedOverBeforeTheAdaptorGoesIsDropped) {
  auto adaptor = std::make_unique<VncViewMPAdaptor>(FakeViewers());
  StartShown(*adaptor);
  // The answer is 1 because the adaptor is still shown at this moment. The queued delivery then
  // outlives it and has to notice, when it runs, that its adaptor has gone.
  std::thread viewerThread([&] { EXPECT_EQ(Fire(kSize1920x1080, 0), 1); });
  viewerThread.join();
  // The window closes the share before the main queue runs the size event.
  window.dataArea.setController(1, std::make_shared<NSObject>());
  adaptor.reset();
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(delegate->sizes.empty());
}

// An adaptor freed with its viewer still running (the window closed without stopView):
// the viewer's late size event must not reach the adaptor the window makes next at the
// same address, nor its delegate.
TEST_F(ViewerAdaptorTest, ALateEventOfAFreedAdaptorMissesTheAdaptorNowAtItsAddress) {
  // An optional builds its value in its own storage, so the second emplace puts the new adaptor at
  // exactly the address of the first. Two heap allocations would reuse the address by chance at
  // best.
  std::optional<VncViewMPAdaptor> slot;
  slot.emplace(FakeViewers());
  ASSERT_EQ(slot->startView(7, &config, delegate), 1);
  // Taken before the second startView overwrites `started`; it is the record the old viewer would
  // still hold.
  const WBASE_NOTIFY freedViewer = started;
  slot.reset();
  auto nextDelegate = std::make_shared<SizeDelegate>();
  slot.emplace(FakeViewers());
  ASSERT_EQ(slot->startView(8, &config, nextDelegate), 1);
  window.dataArea.setController(1, std::make_shared<FakeVncViewCtrl>(&*slot));
  int answer = -1;
  std::thread viewerThread([&] { answer = Fire(freedViewer, kSize1920x1080, 0); });
  viewerThread.join();
  // The old record must be refused even though a live, shown adaptor sits at the address it was
  // made for. Matching on the address alone would give 1 here and send 1920x1080 to the new
  // delegate.
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Fire(uint64_t(640) << 16 | 480, 0), 1) << "the new adaptor's own viewer";
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(nextDelegate->sizes.size(), 1u);
  EXPECT_EQ(nextDelegate->sizes[0].width, 640);
  EXPECT_TRUE(delegate->sizes.empty());
}

// A tab that owns its viewer adaptor, as the desktop-share tab does.
class OwningShareTab final : public NSObject, public VncShareItem {
 public:
  explicit OwningShareTab(std::unique_ptr<VncViewMPAdaptor> adaptor) : m_adaptor(std::move(adaptor)) {}
  VncViewMPAdaptor* vncViewMPAdaptor() const override { return m_adaptor.get(); }

 private:
  std::unique_ptr<VncViewMPAdaptor> m_adaptor;
};

// The tab closes on the main thread while its viewer's size event looks for it: the event's
// snapshot holds the tab's last reference, and the tab, its adaptor with it, goes on the
// main thread afterwards, not on the viewer thread under the lock the adaptor's end takes.
TEST_F(ViewerAdaptorTest, ATabWhoseLastReferenceIsTheEventsSnapshotGoesOnTheMainThread) {
  auto owned = std::make_unique<VncViewMPAdaptor>(FakeViewers());
  ASSERT_EQ(owned->startView(7, &config, delegate), 1);
  // Moving the unique_ptr hands over ownership but leaves the adaptor at the same address, so the
  // viewer started above still belongs to it.
  window.dataArea.setController(1, std::make_shared<OwningShareTab>(std::move(owned)));
  window.dataArea.dropAfterSnapshot();
  // The answer comes through a promise because join has no time limit. A deadlock then shows up as
  // a timeout after ten seconds instead of hanging the test run.
  std::promise<int> fired;
  std::thread viewerThread([&] { fired.set_value(Fire(kSize1920x1080, 0)); });
  auto answer = fired.get_future();
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the viewer thread waits for ever on the lock it holds";
    viewerThread.detach();
    // The stuck thread still refers to this test's locals, so neither returning nor a normal exit
    // will do. _Exit ends the process without running destructors, and the detach before it leaves
    // no joinable thread object behind.
    std::_Exit(1);
  }
  viewerThread.join();
  EXPECT_EQ(answer.get(), 1);
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(delegate->sizes.empty()) << "the adaptor went with its tab before the size event ran";
}

TEST_F(ViewerAdaptorTest, WithoutAMatchingViewTheEventIsDroppedAndTheLockFree) {
  VncViewMPAdaptor adaptor(FakeViewers());
  ASSERT_EQ(adaptor.startView(7, &config, delegate), 1);
  // Not started, so `started` still belongs to the first adaptor, while the window shows the
  // second. The lookup has to pass over a controller with a different adaptor and one that is no
  // share view at all.
  VncViewMPAdaptor other(FakeViewers());
  window.dataArea.setController(1, std::make_shared<FakeVncViewCtrl>(&other));
  window.dataArea.setController(2, std::make_shared<NSObject>());
  EXPECT_EQ(Fire(kSize1920x1080, 0), 0);
  // Another viewer thread's event goes through the same lock.
  int answer = -1;
  // A second thread is used because a lock left held by the dropped event could go unnoticed on
  // the same thread if it were recursive. Here it would block the join.
  std::thread viewerThread([&] { answer = Fire(kSize1920x1080, 0); });
  viewerThread.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(adaptor.stopView(), 0);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(adaptor.vncViewMP(), nullptr);
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(delegate->sizes.empty());
}

TEST_F(ViewerAdaptorTest, TheConnectionStateSetsTheResetFlagOnTheMainThread) {
  VncViewMPAdaptor adaptor(FakeViewers());
  StartShown(adaptor);
  const struct {
    uint32_t state;
    bool reset;
    int calls;
  } cases[] = {{3, true, 1}, {1, false, 1}, {6, true, 1}, {2, true, 0}, {0, true, 0}};
  for (const auto& c : cases) {
    const int before = window.dataArea.resetCalls();
    std::thread viewerThread([&] { EXPECT_EQ(Fire(0, c.state), 1); });
    viewerThread.join();
    EXPECT_EQ(window.dataArea.resetCalls(), before) << "not on the viewer's thread";
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(window.dataArea.resetCalls(), before + c.calls) << c.state;
    EXPECT_EQ(window.dataArea.needReset(), c.reset) << c.state;
    if (c.calls) {
      EXPECT_EQ(window.dataArea.resetThread(), std::this_thread::get_id());
    }
  }
}

TEST_F(ViewerAdaptorTest, StopViewReturnsWhileAViewerThreadWaitsInASizeEvent) {
  VncViewMPAdaptor adaptor(FakeViewers());
  StartShown(adaptor);
  std::mutex gateLock;
  std::condition_variable gateOpen;
  bool go = false;
  int answer = -1;
  std::thread viewerThread([&] {
    std::unique_lock<std::mutex> wait(gateLock);
    // The predicate covers the case where the gate opens before this thread starts waiting;
    // without it the notification would be lost and the wait would not end.
    gateOpen.wait(wait, [&] { return go; });
    wait.unlock();
    answer = Fire(kSize1920x1080, 0);
  });
  // As the container's stop does: it waits for the viewer's thread to end.
  onStop = [&] {
    {
      std::lock_guard<std::mutex> hold(gateLock);
      go = true;
    }
    gateOpen.notify_all();
    // The size event is raised while stopView is still inside stop. If stopView held the adaptor's
    // lock across this call, the event would wait for the lock and this join would wait for the
    // event.
    viewerThread.join();
  };
  // Run on another thread so that the wait can be limited. On a timeout the test cannot simply
  // return, because the destructor of a future from std::async blocks until its task ends.
  auto stopped = std::async(std::launch::async, [&] { return adaptor.stopView(); });
  if (stopped.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
    std::fprintf(stderr, "stopView waits for the viewer thread that waits for its lock\n");
    std::abort();  // the two threads are deadlocked: nothing can end them
  }
  EXPECT_EQ(stopped.get(), 0);
  // Reading `answer` without a lock is fine here: the viewer thread was joined inside stopView,
  // and get() orders that before this line.
  EXPECT_EQ(answer, 0) << "the size event found the adaptor stopped";
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(delegate->sizes.empty());
}

TEST_F(ViewerAdaptorTest, StopViewInTunnelModeStopsWithoutAViewer) {
  VncViewMPAdaptor adaptor(FakeViewers());
  // With no viewer and no tunnel there is nothing to stop, so the stop function is not called.
  // Tunnel mode changes this: the same call reaches it although startView was not used.
  adaptor.stopView();
  EXPECT_EQ(stops, 0);
  tunnel = true;
  adaptor.stopView();
  EXPECT_EQ(stops, 1);
}

TEST_F(ViewerAdaptorTest, GetConfigKeepsTheZoomAndConvertsTheRectangle) {
  VncViewMPAdaptor adaptor(FakeViewers());
  VNCViewConfigObj none;
  EXPECT_FALSE(adaptor.getConfig(&none)) << "no viewer yet";
  config.rcView = NSRect{{10.7, 20.2}, {100.9, 50.5}};
  config.nZoomPercent = 150;
  config.bSendPointerEvent = 1;
  ASSERT_EQ(adaptor.startView(7, &config, delegate), 1);
  VNCViewConfigObj read;
  // Differs from the 150 the viewer was started with, so the check below shows that getConfig
  // leaves the caller's own zoom in place.
  read.nZoomPercent = 75;
  ASSERT_TRUE(adaptor.getConfig(&read));
  EXPECT_EQ(read.nZoomPercent, 75);
  EXPECT_EQ(read.bSendPointerEvent, 1);
  // Truncated edges: left 10, top 20, right 111, bottom 70.
  EXPECT_EQ(read.rcView, (NSRect{{10, 20}, {101, 50}}));
  EXPECT_FALSE(VncViewMPAdaptor::CPPTOOC(VncViewState{}, nullptr));
  VncViewState record;
  EXPECT_FALSE(VncViewMPAdaptor::OCTOCPP(nullptr, &record));
}

TEST(HostAdaptor, EachOfTheFourteenFlagsMakesTheRoundTripAlone) {
  using R = vnchost::VncHostConfig;
  using O = VncHostConfigObj;
  // Pairs the record's byte with the object's bool for the same flag. Setting one flag per round
  // makes a swapped or doubled mapping show up as a wrong value at some j; a new flag in the
  // conversions needs a row here.
  const std::pair<uint8_t R::*, bool O::*> flags[] = {
      {&R::bAcceptKeyboardEvent, &O::bAcceptKeyboardEvent}, {&R::bAcceptPointerEvent, &O::bAcceptPointerEvent},
      {&R::bAcceptClipboard, &O::bAcceptClipboard},         {&R::bSendClipboard, &O::bSendClipboard},
      {&R::bDisableLocalInputs, &O::bDisableLocalInputs},   {&R::bRemoveWallpaper, &O::bRemoveWallpaper},
      {&R::bRemovePattern, &O::bRemovePattern},             {&R::bDisableEffects, &O::bDisableEffects},
      {&R::bUseCaptureBlt, &O::bUseCaptureBlt},             {&R::bUseCopyRect, &O::bUseCopyRect},
      {&R::bPollConsoleWindows, &O::bPollConsoleWindows},   {&R::bSupportsLocalCursor, &O::bSupportsLocalCursor},
      {&R::bSupportsDesktopResize, &O::bSupportsDesktopResize}, {&R::bUseMirrorDriver, &O::bUseMirrorDriver}};
  for (size_t i = 0; i < std::size(flags); ++i) {
    O object;
    object.*flags[i].second = true;
    object.nShareMode = 2;
    // The object holds origin and size, the record holds edges: left -5, right -5 + 300 = 295,
    // bottom 4 + 200 = 204. The negative origin checks that the sign survives both ways.
    object.rcShare = NSRect{{-5, 4}, {300, 200}};
    object.nQualityBias = -3;
    R record;
    ASSERT_TRUE(VncHostAdaptor::OCTOCPP(&object, &record));
    for (size_t j = 0; j < std::size(flags); ++j) EXPECT_EQ(record.*flags[j].first, i == j ? 1 : 0) << i << "," << j;
    EXPECT_EQ(record.rcShare[0], -5);
    EXPECT_EQ(record.rcShare[2], 295);
    EXPECT_EQ(record.rcShare[3], 204);
    O back;
    ASSERT_TRUE(VncHostAdaptor::CPPTOOC(record, &back));
    for (size_t j = 0; j < std::size(flags); ++j) EXPECT_EQ(back.*flags[j].second, i == j) << i << "," << j;
    EXPECT_EQ(back.rcShare, object.rcShare);
    EXPECT_EQ(back.nShareMode, 2);
    EXPECT_EQ(back.nQualityBias, -3);
  }
  EXPECT_FALSE(VncHostAdaptor::CPPTOOC(R{}, nullptr));
}

TEST(HostAdaptor, ConfigurationActsOnARunningHostOnly) {
  testsupport::FakeVncHost host;
  int stops = 0;
  VncHostAdaptor::Hosts hosts;
  // The lambdas refer to `host` and `stops`, which are declared before the adaptor and so outlive
  // it.
  hosts.start = [&](vnchost::VncHostConfig& config) -> IVncHostMP* {
    host.SetHostConfig(&config);
    return &host;
  };
  hosts.stop = [&] { ++stops; };
  VncHostAdaptor adaptor(hosts);
  VncHostConfigObj config;
  config.bUseMirrorDriver = true;
  config.nShareMode = 3;
  // No host is running yet, so setConfig answers 0 and getConfig answers false. The null start
  // that follows must leave it that way.
  EXPECT_EQ(adaptor.setConfig(&config), 0);
  EXPECT_FALSE(adaptor.getConfig(&config));
  EXPECT_EQ(adaptor.startVncHost(nullptr), 0) << "a nil configuration starts nothing";
  ASSERT_EQ(adaptor.startVncHost(&config), 1);
  VncHostConfigObj read;
  ASSERT_TRUE(adaptor.getConfig(&read));
  EXPECT_TRUE(read.bUseMirrorDriver);
  EXPECT_EQ(read.nShareMode, 3);
  adaptor.stopVncHost();
  // The second stop finds no host, so the stop function is not called again and the count stays at
  // 1.
  adaptor.stopVncHost();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(adaptor.vncHostMP(), nullptr);
}

TEST(MultiAVMPAdaptorTest, QualityRatesInOrderAndIdsAsDecimalTexts) {
  testsupport::ComponentTrace trace;
  testsupport::FakeMultiAVMP processor;
  processor.SetTrace(&trace);
  // Six different values, so that two rates exchanged in the conversion would show.
  processor.statistic = MediaStatistic{1, 2, 3, 4, 5, 6};
  MultiAVMPAdaptor adaptor(&processor);
  MultiavQosStateObj state;
  adaptor.getQosState(&state);
  EXPECT_EQ((std::vector<int32_t>{state.nUpMaxLostRate, state.nUpMinLostRate, state.nUpAvgLostRate,
                                  state.nDownMaxLostRate, state.nDownMinLostRate, state.nDownAvgLostRate}),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  trace.Clear();
  // The largest 32-bit unsigned id: a trip through a signed 32-bit integer would turn it into -1
  // in the trace.
  adaptor.startRecvMedia(4294967295u, 2, -1, 7);
  adaptor.enableSend(1, 0, true);
  adaptor.stopRecvMedia(10001, 2, 12);
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{"MultiAVMP.StartRecvMediaDefault(4294967295,2,-1,7)",
                                                     "MultiAVMP.EnableSend(1,0,1)",
                                                     "MultiAVMP.StopRecvMedia(10001,2,12)"}));
  processor.SetTrace(nullptr);
  // Without a processor the calls answer 0 instead of reaching through the null pointer.
  MultiAVMPAdaptor none(nullptr);
  EXPECT_EQ(none.getQosState(&state), 0);
  EXPECT_EQ(none.enableReuseUdpPort(true), 0);
}

}  // namespace

namespace {

TEST(KQLogAdaptorTest, TextsReachTheCoreLogAsTheyAre) {
  testsupport::TextLogRecorder recorder;
  meetingcore::SetCoreLog(&recorder);
  // Log has to treat these as text. Used as a format, %s and %n would read arguments that were not
  // passed, and %n would also write through one.
  const char* const texts[] = {"plain", "100% %s %n %x", "名字 %d"};
  for (const char* text : texts) KQLogAdaptor::Log(text);
  // The format is expanded once: %% becomes %, while the %s inside the argument stays as it is,
  // giving "user a%sb joined at 50%".
  KQLogAdaptor::LogWithFormat("user %s joined at %d%%", "a%sb", 50);
  // The recorder is local to this test, so the core log must let go of it before the test ends.
  meetingcore::SetCoreLog(nullptr);
  const std::vector<std::string> lines = recorder.Lines();
  ASSERT_EQ(lines.size(), 4u);
  // Searches within the line instead of comparing it whole, so text that the log puts around the
  // message does not matter.
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(lines[i].find(texts[i]), std::string::npos) << lines[i];
  EXPECT_NE(lines[3].find("user a%sb joined at 50%"), std::string::npos) << lines[3];
}

}  // namespace
