// The application share component against the kit's fakes: where the host starts (VNC
// server or media connection), the host's teardown on its own thread, the viewer's
// restart, stop and parameters, and the pump registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "tests/winshare/ShareKit.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/VNCViewUtil.h"
#include "windows/client/standins/ScreenPaint.h"

namespace sharetest {
namespace {

using meetingcore::AppShareComponent;

class AppShare : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSS2Switch(false);
    Kit().Trace().Clear();
    standins::ClearScreenPaintCallLog();
  }
  void TearDown() override { SetSS2Switch(false); }

  void Make(const RoomScript& script, bool withMedia = false) {
    FillRoom(container.config, script);
    if (withMedia) container.av.SetMultiAVMP(media.get());
    ASSERT_EQ(share.Init(Factory(), Components().GetSessionManager(), &container, AppPump()), 0);
  }
  std::vector<std::string> Calls(const std::string& prefix) { return Kit().Trace().CallsOf(prefix); }

  ShareContainer container;
  MediaConnection media;
  AppShareComponent share;
  int hostParam = 0;
};

TEST_F(AppShare, WithoutAVncServerEntryTheHostIsMadeButNotStarted) {
  Make({.vncServer = false});
  EXPECT_EQ(share.StartVncHost(&hostParam, nullptr), nullptr);
  EXPECT_EQ(Calls("Kit.Create"), std::vector<std::string>{"Kit.Create(VncHostMP)"});
  EXPECT_TRUE(Calls("VncHostMP.").empty());
  EXPECT_NE(share.GetVncHost(), nullptr) << "the made host stays until the next start or stop";
  share.StopVncHost();
  EXPECT_EQ(share.GetVncHost(), nullptr);
}

struct HostRoad {
  const char* name;
  bool ss2Switch;
  uint8_t supportJWP;
  std::vector<std::string> calls;
};

class AppShareRoad : public AppShare, public ::testing::WithParamInterface<HostRoad> {};

TEST_P(AppShareRoad, HostStartsOverTheRoadTheRoomAndSwitchAllow) {
  SetSS2Switch(GetParam().ss2Switch);
  Make({.supportJWP = GetParam().supportJWP}, true);
  Kit().Trace().Clear();
  IVncHostMP* host = share.StartVncHost(&hostParam, nullptr);
  ASSERT_NE(host, nullptr);
  std::vector<std::string> calls;
  for (const std::string& call : Kit().Trace().Calls())
    if (call.rfind("VncHostMP.", 0) == 0 || call.rfind("MultiAVMP.", 0) == 0) calls.push_back(call);
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(standins::ScreenPaintCallLog(),
            (std::vector<std::string>{"ScreenPaint.Create", "ScreenPaint.SetPaintRect(0,0,0,0)",
                                      "ScreenPaint.EnablePaint(1)", "ScreenPaint.SetPaintText()"}));
  share.StopVncHost();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AppShareRoad,
    ::testing::Values(
        HostRoad{"SwitchOff", false, 1,
                 {"VncHostMP.Initialize(sessions,notify,MultiAVMP,0)",
                  "VncHostMP.StartHost(A0000004,4711,31337,23,tcp:127.0.0.1:4;,param)"}},
        HostRoad{"RoomWithoutSupport", true, 0,
                 {"VncHostMP.Initialize(sessions,notify,MultiAVMP,0)",
                  "VncHostMP.StartHost(A0000004,4711,31337,23,tcp:127.0.0.1:4;,param)"}},
        HostRoad{"MediaConnection", true, 1,
                 {"VncHostMP.Initialize(sessions,notify,MultiAVMP,0)", "MultiAVMP.AddSource(0,0,other,0)",
                  "VncHostMP.StartHostJwp(param)"}}),
    [](const ::testing::TestParamInfo<HostRoad>& road) { return std::string(road.param.name); });

TEST_F(AppShare, AFirstAddressNoLinkCarriesLeavesTheHostUnstarted) {
  Make({});
  meetingcore::ServerParam server = *container.config.ReadServerParam(4);
  server.lsAddress.front().strHost = L"127.0.0.1;tcp:198.51.100.7";
  container.config.WriteServerParam(4, server);
  EXPECT_NE(share.StartVncHost(&hostParam, nullptr), nullptr);
  EXPECT_TRUE(Calls("VncHostMP.StartHost").empty());
  EXPECT_TRUE(standins::ScreenPaintCallLog().empty());
  share.StopVncHost();
}

TEST_F(AppShare, AFailedStartLeavesNoScreenPaint) {
  Make({});
  Kit().SetResult("VncHostMP.StartHost", E_FAIL);
  IVncHostMP* host = share.StartVncHost(&hostParam, nullptr);
  Kit().SetResult("VncHostMP.StartHost", S_OK);
  EXPECT_NE(host, nullptr) << "the caller learns the state from the host's events";
  EXPECT_TRUE(standins::ScreenPaintCallLog().empty());
  share.StopVncHost();
  EXPECT_TRUE(standins::ScreenPaintCallLog().empty());
}

TEST_F(AppShare, StopTearsTheHostDownOnItsOwnThreadInOrder) {
  SetSS2Switch(true);
  Make({.supportJWP = 1}, true);
  auto* host = static_cast<testsupport::FakeVncHost*>(share.StartVncHost(&hostParam, nullptr));
  ASSERT_NE(host, nullptr);
  const uint32_t heldBefore = host->RefCount();
  Kit().Trace().Clear();
  share.StopVncHost();
  const std::vector<std::string> calls = Kit().Trace().Calls();
  const std::vector<std::thread::id> threads = Kit().Trace().Threads();
  ASSERT_EQ(calls, (std::vector<std::string>{"VncHostMP.StopHost()", "MultiAVMP.RemoveSource(0,0)"}));
  for (const std::thread::id& thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(host->RefCount(), heldBefore - 1) << "the host's reference went on the teardown thread";
  EXPECT_EQ(share.GetVncHost(), nullptr);
  EXPECT_EQ(standins::ScreenPaintCallLog().back(), "ScreenPaint.StopPaint()");
}

TEST_F(AppShare, StartWhileAHostRunsCompletesTheOldTeardownFirst) {
  Make({});
  auto* first = static_cast<testsupport::FakeVncHost*>(share.StartVncHost(&hostParam, nullptr));
  ASSERT_NE(first, nullptr);
  first->NonDelegatingAddRef();  // kept to look at after the component lets it go
  const uint32_t held = first->RefCount();
  Kit().Trace().Clear();
  IVncHostMP* second = share.StartVncHost(&hostParam, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(static_cast<void*>(second), static_cast<void*>(first));
  const std::vector<std::string> calls = Kit().Trace().Calls();
  const auto stop = std::find(calls.begin(), calls.end(), "VncHostMP.StopHost()");
  const auto made = std::find(calls.begin(), calls.end(), "Kit.Create(VncHostMP)");
  ASSERT_NE(stop, calls.end());
  ASSERT_NE(made, calls.end());
  EXPECT_LT(stop, made) << "the old host is stopped before the new one is made";
  EXPECT_EQ(first->RefCount(), held - 1) << "and released, its thread joined";
  first->NonDelegatingRelease();
  share.StopVncHost();
}

TEST_F(AppShare, ACallersDescriptorKeepsTheComponentOffThePump) {
  Make({});
  WBASE_NOTIFY given;
  given.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  given.nMessage = 77;
  ASSERT_NE(share.StartVncHost(&hostParam, &given), nullptr);
  EXPECT_EQ(share.m_handlerId, 0u) << "not added to the pump";
  share.StopVncHost();
  ASSERT_NE(share.StartVncHost(&hostParam, nullptr), nullptr);
  EXPECT_NE(share.m_handlerId, 0u);
  share.StopVncHost();
}

TEST_F(AppShare, SetVncHostPassesTheConfigurationToARunningHost) {
  Make({});
  vnchost::VncHostConfig config;
  config.nShareMode = 3;
  share.SetVncHost(config);
  EXPECT_TRUE(Calls("VncHostMP.SetHostConfig").empty()) << "no host yet";
  ASSERT_NE(share.StartVncHost(&hostParam, nullptr), nullptr);
  share.SetVncHost(config);
  EXPECT_EQ(Calls("VncHostMP.SetHostConfig"), std::vector<std::string>{"VncHostMP.SetHostConfig(3)"});
  share.StopVncHost();
}

VncViewState Params(int left, int zoom) {
  VncViewState params;
  params.rcView = {left, 20, left + 640, 500};
  params.nZoomPercent = zoom;
  return params;
}

commonutil::Message* ViewerEvent(uint64_t event) {
  static commonutil::Message message;
  message = commonutil::Message{};
  message.type = meetingcore::kMsgVncViewEvent;
  message.value1 = event;
  return &message;
}

TEST_F(AppShare, ViewerEventSixRestartsTheViewWithTheKeptUserAndParameters) {
  Make({});
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  Kit().Trace().Clear();
  EXPECT_TRUE(share.HandleProcess(ViewerEvent(6)));
  EXPECT_EQ(Calls("VncViewMP#").size(), 3u) << "stop, then a new viewer: initialise, start";
  const std::vector<std::string> starts = Calls("VncViewMP#");
  EXPECT_NE(starts.back().find(".StartView(A0000004,4711,42,31337,23,tcp:127.0.0.1:4;"), std::string::npos)
      << starts.back();
  Kit().Trace().Clear();
  EXPECT_TRUE(share.HandleProcess(ViewerEvent(5)));
  EXPECT_TRUE(Kit().Trace().Calls().empty()) << "other events restart nothing";
  EXPECT_FALSE(share.HandleProcess(nullptr));
  share.StopVncView();
}

TEST_F(AppShare, AfterStopViewTheRestartEventRestartsNothingAsTheHandlerLeftThePump) {
  Make({});
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  share.StopVncView();
  EXPECT_EQ(share.RestartUser(), 42u) << "the restart user stays";
  Kit().Trace().Clear();
  // The viewer's event reaches the pump; nothing is mapped to it any more.
  WBASE_NOTIFY notify;
  ASSERT_TRUE(AppPump()->MakeCallback(meetingcore::kMsgVncViewEvent, share.m_handlerId, &notify));
  commonutil::AppMsgPump::OnCallback(meetingcore::kMsgVncViewEvent, 6, 0, 0, notify.nUserData, &notify);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(Kit().Trace().Calls().empty());
}

TEST_F(AppShare, StoppingTheHostKeepsARunningViewsRestart) {
  Make({});
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  ASSERT_NE(share.StartVncHost(&hostParam, nullptr), nullptr);
  share.StopVncHost();
  Kit().Trace().Clear();
  WBASE_NOTIFY notify;
  ASSERT_TRUE(AppPump()->MakeCallback(meetingcore::kMsgVncViewEvent, share.m_handlerId, &notify));
  commonutil::AppMsgPump::OnCallback(meetingcore::kMsgVncViewEvent, 6, 0, 0, notify.nUserData, &notify);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(Calls("VncViewMP#").size(), 3u) << "the view restarted: stop, initialise, start";
  share.StopVncView();
  Kit().Trace().Clear();
  commonutil::AppMsgPump::OnCallback(meetingcore::kMsgVncViewEvent, 6, 0, 0, notify.nUserData, &notify);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(Kit().Trace().Calls().empty()) << "with both stopped the handler left the pump";
}

TEST_F(AppShare, TwoStopsInARowStopTwiceTheSecondWithHandleZero) {
  SetSS2Switch(true);
  Make({.supportJWP = 1}, true);
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  const uint32_t handle = share.ViewHandle();
  ASSERT_NE(handle, 0u);
  Kit().Trace().Clear();
  share.StopVncView();
  share.StopVncView();
  EXPECT_EQ(Calls("MultiAVMP.StopRecvMedia"),
            (std::vector<std::string>{"MultiAVMP.StopRecvMedia(42,0,0)", "MultiAVMP.StopRecvMedia(0,0,0)"}));
  EXPECT_EQ(Calls("VNCRenderManager.RemoveRender"),
            std::vector<std::string>{"VNCRenderManager.RemoveRender(" + std::to_string(handle) + ")"})
      << "no render has handle 0";
}

TEST_F(AppShare, SetVncViewWithUnchangedParametersKeepsTheCopyAndSS2UsesTheViewHandle) {
  SetSS2Switch(true);
  Make({.supportJWP = 1}, true);
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  const VncViewState* kept = &share.ViewParams();
  Kit().Trace().Clear();
  share.SetVncView(Params(10, 100));
  EXPECT_TRUE(SameViewConfig(share.ViewParams(), Params(10, 100)));
  EXPECT_EQ(kept, &share.ViewParams());
  share.SetVncView(Params(30, 150));
  EXPECT_TRUE(SameViewConfig(share.ViewParams(), Params(30, 150)));
  const std::string handle = std::to_string(share.ViewHandle());
  EXPECT_EQ(Calls("VNCRenderManager.SetRenderRect"),
            (std::vector<std::string>{"VNCRenderManager.SetRenderRect(" + handle + ",10,20,650,500)",
                                      "VNCRenderManager.SetRenderRect(" + handle + ",30,20,670,500)"}));
  // The view's frame slot is the frame callback's: it sets no display mode.
  share.SetVncViewOption(nullptr, nullptr);
  EXPECT_TRUE(Calls("VNCRenderManager.SetDisplayMode").empty());
  share.StopVncView();
}

TEST_F(AppShare, WithoutSS2TheViewerGetsTheParametersAndTheFrameSlotLeavesItAlone) {
  Make({});
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  Kit().Trace().Clear();
  share.SetVncView(Params(30, 150));
  share.SetVncViewOption(nullptr, nullptr);
  const std::vector<std::string> calls = Kit().Trace().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(".SetConfig("), std::string::npos);
  share.StopVncView();
}

TEST_F(AppShare, WithoutSS2AStoppedViewerGoesToTheReleaseThread) {
  Make({});
  meetingcore::PointerReleaseUtil* releases = meetingcore::PointerReleaseUtil::GetInstance();
  ASSERT_TRUE(releases->Start());
  ASSERT_NE(share.StartVncView(42, Params(10, 100), nullptr), nullptr);
  auto* viewer = static_cast<testsupport::FakeVncView*>(share.ViewUtil()->Viewer());
  ASSERT_NE(viewer, nullptr);
  viewer->NonDelegatingAddRef();  // kept to look at after the component lets it go
  const uint32_t held = viewer->RefCount();
  // The release thread waits on this gate, so what is queued behind it waits too.
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool open = false;
  static int gateObject;
  ASSERT_TRUE(releases->ReleasePointerLater(&gateObject, [&](void*) {
    std::unique_lock<std::mutex> hold(gateLock);
    gateChanged.wait(hold, [&] { return open; });
  }));
  share.StopVncView();
  EXPECT_EQ(share.ViewUtil()->Viewer(), nullptr);
  EXPECT_EQ(viewer->RefCount(), held) << "released at once, not on the release thread";
  {
    std::lock_guard<std::mutex> hold(gateLock);
    open = true;
  }
  gateChanged.notify_all();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (viewer->RefCount() != held - 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(viewer->RefCount(), held - 1);
  viewer->NonDelegatingRelease();
}

TEST_F(AppShare, ViewerWithSS2RetriesTheRenderThreeTimes) {
  SetSS2Switch(true);
  Make({.supportJWP = 1}, true);
  ASSERT_NE(share.GetVncView(), nullptr);
  static_cast<testsupport::FakeRenderManager*>(share.ViewUtil()->RenderManager())->FailAddRender(3);
  const auto tried = [](int count) {
    return Log().CountContaining("StartVncView AddRender2 Failed: tryCount " + std::to_string(count) + ".");
  };
  const size_t before[] = {tried(0), tried(1), tried(2), tried(3)};
  EXPECT_EQ(share.StartVncView(42, Params(10, 100), nullptr), nullptr) << "no render, no viewer";
  for (int count = 0; count < 3; ++count) EXPECT_EQ(tried(count), before[count] + 1) << "try " << count;
  EXPECT_EQ(tried(3), before[3]) << "counted from 0";
  EXPECT_TRUE(Calls("MultiAVMP.StartRecvMedia").empty());
  share.StopVncView();
}

TEST_F(AppShare, WithSS2OffTheDirectViewerIsMadeWhateverTheServerRecordSays) {
  SetSS2Switch(false);
  Make({.supportJWP = 1}, true);  // the server record allows the media connection
  EXPECT_FALSE(share.ViewUtil()->IsSS2Enabled());
  IUnknown* viewer = share.ViewUtil()->Init();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer, reinterpret_cast<IUnknown*>(share.ViewUtil()->Viewer()));
  EXPECT_EQ(share.ViewUtil()->RenderManager(), nullptr);
}

}  // namespace
}  // namespace sharetest

namespace sharetest {
namespace {

// The host's frame tap as its capture thread calls it, and the slot's callback.
struct TappedFrames {
  std::atomic<int> inside{0};
  std::atomic<int> frames{0};
  std::atomic<bool> slow{false};
  static int32_t OnFrame(void* owner, const VncShareFrame*) {
    auto* self = static_cast<TappedFrames*>(owner);
    self->inside.store(1);
    if (self->slow.load()) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    self->frames.fetch_add(1);
    self->inside.store(0);
    return 0;
  }
};

TEST_F(AppShare, TheHostsFramesReachTheSlotsCallbackUntilItIsRemoved) {
  Make({});
  ASSERT_NE(share.StartVncHost(&hostParam, nullptr), nullptr);
  auto* host = static_cast<testsupport::FakeVncHost*>(share.GetVncHost());
  const uint8_t pixels[16] = {};
  VncShareFrame frame;
  frame.width = frame.height = 2;
  frame.data = pixels;
  frame.size = sizeof pixels;
  TappedFrames tapped;
  ASSERT_TRUE(host->DeliverFrame(frame)) << "the host is tapped from its start";
  EXPECT_EQ(tapped.frames.load(), 0) << "no callback yet";
  share.SetVncHostOption(&tapped, &TappedFrames::OnFrame);
  host->DeliverFrame(frame);
  EXPECT_EQ(tapped.frames.load(), 1);
  share.SetVncHostOption(nullptr, nullptr);
  host->DeliverFrame(frame);
  EXPECT_EQ(tapped.frames.load(), 1);
  share.StopVncHost();
}

TEST_F(AppShare, RemovingTheFrameCallbackWaitsForTheCallUnderWay) {
  Make({});
  ASSERT_NE(share.StartVncHost(&hostParam, nullptr), nullptr);
  auto* host = static_cast<testsupport::FakeVncHost*>(share.GetVncHost());
  TappedFrames tapped;
  tapped.slow.store(true);
  share.SetVncHostOption(&tapped, &TappedFrames::OnFrame);
  const uint8_t pixels[16] = {};
  std::thread capture([&] {
    VncShareFrame frame;
    frame.width = frame.height = 2;
    frame.data = pixels;
    frame.size = sizeof pixels;
    host->DeliverFrame(frame);
  });
  while (tapped.inside.load() == 0 && tapped.frames.load() == 0) std::this_thread::yield();
  share.SetVncHostOption(nullptr, nullptr);
  EXPECT_EQ(tapped.inside.load(), 0) << "the removal returned while the callback still ran";
  EXPECT_EQ(tapped.frames.load(), 1);
  capture.join();
  share.StopVncHost();
}

}  // namespace
}  // namespace sharetest
