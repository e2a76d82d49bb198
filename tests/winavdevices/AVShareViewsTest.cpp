// A meeting's video views over the kit's render managers: render events routed back to
// the user interface by render id (callbacks and window posts), placing, showing and
// destroying views, and owner windows parked in the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/winport/MessageWindow.h"
#include "platform/winport/WindowHandles.h"
#include "tests/winavdevices/AVShareMeeting.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"

namespace avdevicestest {
namespace {

using meetingcore::VideoViewInfo;

// What the user interface hears through its mode 5 records: (message, render id, event).
struct UiEvents {
  std::vector<std::tuple<uint32_t, uint64_t, uint64_t>> got;
};

int RecordUiEvent(uint32_t message, uint64_t renderId, uint64_t event, uint32_t, uint64_t user,
                  const WBASE_NOTIFY*) {
  reinterpret_cast<UiEvents*>(user)->got.emplace_back(message, renderId, event);
  return 1;
}

WBASE_NOTIFY UiCallback(UiEvents* events, uint32_t message) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = RecordUiEvent;
  notify.nMessage = message;
  notify.nUserData = reinterpret_cast<uint64_t>(events);
  return notify;
}

// A logged-in meeting with its remote render manager and media processor.
struct ViewMeeting {
  ViewMeeting() {
    meeting.LogIn(&login, 1);
    remote = static_cast<testsupport::FakeRenderManager*>(av()->GetRemoteRenderManager());
    media = static_cast<testsupport::FakeMultiAVMP*>(av()->GetMultiAVMP());
  }
  AVShareComponent* av() { return meeting.av; }
  VideoViewInfo RemoteView(uint32_t user, uint8_t mediaId, uint32_t owner, intptr_t window) {
    VideoViewInfo view;
    view.userId = user;
    view.mediaId = mediaId;
    view.ownerId = owner;
    view.window = reinterpret_cast<void*>(window);
    view.right = 320;
    view.bottom = 180;
    return view;
  }
  std::vector<std::string> RemoteCalls() { return Kit().Trace().CallsOf(remote->Tag() + "."); }
  std::vector<std::string> MediaCalls() { return Kit().Trace().CallsOf("MultiAVMP."); }

  LoginRecorder login;
  Meeting meeting;
  testsupport::FakeRenderManager* remote = nullptr;
  testsupport::FakeMultiAVMP* media = nullptr;
};

std::vector<std::string> Tagged(const std::string& tag, std::vector<std::string> calls) {
  for (std::string& call : calls) call = tag + "." + call;
  return calls;
}

TEST(AVShareViews, RenderEventsReachOnlyTheirOwnViewsRecord) {
  ViewMeeting m;
  ASSERT_NE(m.remote, nullptr);
  UiEvents first, second;
  const WBASE_NOTIFY firstNotify = UiCallback(&first, 501), secondNotify = UiCallback(&second, 502);
  VideoViewInfo a = m.RemoteView(2, 0, 7, 0x71), b = m.RemoteView(3, 0, 8, 0x81);
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&a, &firstNotify));
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&b, &secondNotify));
  EXPECT_EQ(a.isLocal, 0);
  EXPECT_EQ(a.renderManager, m.av()->GetRemoteRenderManager());
  // From the render manager's own thread, as the real one reports.
  std::thread renderThread([&] {
    EXPECT_TRUE(m.remote->FireRenderEvent(a.renderId, 11));
    EXPECT_TRUE(m.remote->FireRenderEvent(b.renderId, 12));
    EXPECT_TRUE(m.remote->FireRenderEvent(a.renderId, 13));
  });
  renderThread.join();
  Pump();
  using Event = std::tuple<uint32_t, uint64_t, uint64_t>;
  EXPECT_EQ(first.got, (std::vector<Event>{{501, a.renderId, 11}, {501, a.renderId, 13}}));
  EXPECT_EQ(second.got, (std::vector<Event>{{502, b.renderId, 12}}));
}

TEST(AVShareViews, LocalRenderMessagesAddressTheirEntryByTheLowByte) {
  ViewMeeting m;
  const std::vector<meetingcore::VideoDeviceEntry>& cameras = m.av()->VideoDevices().Entries();
  ASSERT_FALSE(cameras.empty());
  const uint32_t id = uint32_t(cameras[0].deviceId);
  ASSERT_LT(id, 99u);
  auto* camera = static_cast<testsupport::FakeVideoDevice*>(cameras[0].renderManager);
  UiEvents events;
  const WBASE_NOTIFY notify = UiCallback(&events, 600);
  VideoViewInfo view;
  view.mediaId = uint8_t(id);
  view.window = reinterpret_cast<void*>(intptr_t(0x90));
  view.right = 64;
  view.bottom = 48;
  ASSERT_TRUE(m.av()->CreateLocalVideoView(&view, &notify));
  EXPECT_EQ(view.isLocal, 1);
  EXPECT_EQ(view.deviceObject, cameras[0].videoDevice);
  struct Case {
    const char* behaviour;
    uint32_t type;
    bool reaches;
  };
  const Case cases[] = {
      {"the camera's own type", meetingcore::kMsgLocalRenderNotify + id, true},
      {"256 more wraps to the same entry", meetingcore::kMsgLocalRenderNotify + id + 256, true},
      {"999900 + 150 has no entry", meetingcore::kMsgLocalRenderNotify + 150, false},
      {"999900 + 99 has no entry", meetingcore::kMsgLocalRenderNotify + 99, false},
      {"another camera's entry", meetingcore::kMsgLocalRenderNotify + (id + 1) % 99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    events.got.clear();
    ASSERT_TRUE(camera->FireAs(c.type, view.renderId, 5));
    Pump();
    EXPECT_EQ(events.got.size(), c.reaches ? 1u : 0u);
  }
  VideoViewInfo unusable;
  unusable.mediaId = 99;
  const size_t logged = Log().Lines().size();
  EXPECT_FALSE(m.av()->CreateLocalVideoView(&unusable, &notify)) << "device ids from 99 have no render notify";
  EXPECT_EQ(unusable.renderId, 0u);
  EXPECT_LT(LogIndexOf("CreateLocalVideoView device id 99 has no render notify", logged), Log().Lines().size());
  m.av()->DestroyVideoView(&view, true);
}

TEST(AVShareViews, WindowRecordsPostToTheRegisteredWindowAndAClosedOnesPostIsDropped) {
  ViewMeeting m;
  std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> posted;
  winport::MessageWindow window;
  ASSERT_TRUE(window.Create([&](uint32_t message, uintptr_t wParam, intptr_t lParam) {
    posted.emplace_back(message, wParam, lParam);
    return intptr_t(0);
  }));
  void* const handle = reinterpret_cast<void*>(intptr_t(0x3301));
  void* const stranger = reinterpret_cast<void*>(intptr_t(0x3302));
  ASSERT_TRUE(winport::RegisterWindowHandle(handle, &window));
  WBASE_NOTIFY toWindow, toStranger;
  toWindow.nNotifyMode = toStranger.nNotifyMode = meetingcore::kNotifyModeWindowMessage;
  toWindow.pNotifyObj = handle;
  toStranger.pNotifyObj = stranger;
  toWindow.nMessage = toStranger.nMessage = 0x0401;
  VideoViewInfo view = m.RemoteView(2, 0, 7, 0x3301), other = m.RemoteView(3, 0, 7, 0x3302);
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &toWindow));
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&other, &toStranger));
  ASSERT_TRUE(m.remote->FireRenderEvent(view.renderId, 4));
  ASSERT_TRUE(m.remote->FireRenderEvent(other.renderId, 4));
  Pump();
  using Post = std::tuple<uint32_t, uintptr_t, intptr_t>;
  EXPECT_EQ(posted, (std::vector<Post>{{0x0401, view.renderId, 4}})) << "(render id, event); a stranger's dropped";
  window.Close();
  ASSERT_TRUE(m.remote->FireRenderEvent(view.renderId, 6));
  Pump();
  EXPECT_EQ(posted.size(), 1u) << "a closed window's post is dropped";
  winport::UnregisterWindowHandle(handle);
  m.av()->DestroyVideoView(&view, true);
  m.av()->DestroyVideoView(&other, true);
}

struct SelfDestroying {
  AVShareComponent* av = nullptr;
  VideoViewInfo view;
  int calls = 0;
};

int DestroyOwnView(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<SelfDestroying*>(user);
  ++self->calls;
  self->av->DestroyVideoView(&self->view, true);
  return 1;
}

TEST(AVShareViews, ACallbackMayDestroyItsOwnView) {
  ViewMeeting m;
  SelfDestroying self;
  self.av = m.av();
  self.view = m.RemoteView(2, 0, 7, 0x55);
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = DestroyOwnView;
  notify.nUserData = reinterpret_cast<uint64_t>(&self);
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&self.view, &notify));
  const uint32_t renderId = self.view.renderId;
  ASSERT_TRUE(m.remote->FireRenderEvent(renderId, 1));
  Pump();
  EXPECT_EQ(self.calls, 1);
  EXPECT_EQ(self.view.renderId, 0u);
  EXPECT_FALSE(m.av()->ViewEntryOf(renderId, nullptr, nullptr));
  EXPECT_FALSE(m.remote->FireRenderEvent(renderId, 2)) << "its render went";
}

TEST(AVShareViews, ZeroSizedRectangleLogsAndMovesNothing) {
  ViewMeeting m;
  VideoViewInfo view = m.RemoteView(2, 0, 7, 0x10);
  WBASE_NOTIFY notify;
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &notify));
  const std::string id = std::to_string(view.renderId);
  struct Case {
    const char* behaviour;
    VideoRenderRect rect;
    bool moves;
  };
  const Case cases[] = {
      {"zero width", {10, 10, 10, 90}, false},
      {"zero height", {10, 40, 90, 40}, false},
      {"a real rectangle", {10, 20, 330, 200}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    m.av()->SetVideoViewPos(&view, &c.rect);
    EXPECT_EQ(Kit().Trace().CallsOf(m.remote->Tag() + ".SetRenderPos").size(), c.moves ? 1u : 0u);
    EXPECT_EQ(LogIndexOf("AVShareComponent::SetVideoViewPos Zero Pos.", logged) < Log().Lines().size(), !c.moves);
  }
  m.av()->DestroyVideoView(&view, true);
}

TEST(AVShareViews, BackgroundActsOnlyOnChangeAndOnlyOnViewsWhoseOwnerWasRecorded) {
  ViewMeeting m;
  VideoViewInfo view = m.RemoteView(2, 0, 7, 0x20);
  WBASE_NOTIFY notify;
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &notify));
  const std::string id = std::to_string(view.renderId);
  uint32_t owner = 99, flags = 0;
  ASSERT_TRUE(m.av()->ViewEntryOf(view.renderId, &owner, &flags));
  EXPECT_EQ(owner, 0u) << "creation does not record the owner";
  EXPECT_EQ(flags, AVShareComponent::kViewActive);

  Kit().Trace().Clear();
  m.av()->SetAllVideoBackground(7, false);
  EXPECT_FALSE(m.av()->HasBackgroundEntry(7)) << "(7, false) for an owner never sent back adds nothing";
  m.av()->SetAllVideoBackground(7, true);
  EXPECT_TRUE(m.RemoteCalls().empty()) << "the owner is not recorded yet";
  m.av()->SetAllVideoBackground(7, false);

  view.show = 0;
  m.av()->ShowVideoView(&view);  // records the owner; show 0 only hides
  EXPECT_EQ(m.RemoteCalls(), Tagged(m.remote->Tag(), {"Show(" + id + ",0)"}))
      << "show 0 touches neither window, mode nor pause";
  ASSERT_TRUE(m.av()->ViewEntryOf(view.renderId, &owner, nullptr));
  EXPECT_EQ(owner, 7u);

  Kit().Trace().Clear();
  m.av()->SetAllVideoBackground(7, true);
  m.av()->SetAllVideoBackground(7, true);
  EXPECT_EQ(m.RemoteCalls(), Tagged(m.remote->Tag(), {"Show(" + id + ",0)"})) << "(7, true) twice acts once";
  m.av()->SetAllVideoBackground(7, false);
  EXPECT_EQ(m.RemoteCalls(), Tagged(m.remote->Tag(), {"Show(" + id + ",0)", "Show(" + id + ",1)"}));

  view.show = 1;
  Kit().Trace().Clear();
  m.av()->ShowVideoView(&view);
  EXPECT_EQ(m.RemoteCalls(), Tagged(m.remote->Tag(), {"Show(" + id + ",1)", "SetRenderWnd(" + id + ")",
                                                      "SetDisplayMode(" + id + ",0)", "PauseRender(" + id + ",0)"}));
}

TEST(AVShareViews, AViewDestroyedWithoutRemovalStillFollowsItsOwner) {
  ViewMeeting m;
  VideoViewInfo view = m.RemoteView(2, 0, 7, 0x30);
  WBASE_NOTIFY notify;
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &notify));
  const uint32_t renderId = view.renderId;
  m.av()->RecvVideo(&view, 2);  // records the owner and receiving
  m.av()->DestroyVideoView(&view, false);
  EXPECT_EQ(view.renderId, 0u);
  ASSERT_TRUE(m.av()->ViewEntryOf(renderId, nullptr, nullptr));
  Kit().Trace().Clear();
  m.av()->SetAllVideoBackground(7, true);
  EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.PauseRecvMedia(2,2,0,1)"}));
  EXPECT_EQ(m.RemoteCalls(), Tagged(m.remote->Tag(), {"Show(" + std::to_string(renderId) + ",0)"}));
}

TEST(AVShareViews, OnlyShowRecvAndPauseRecordTheOwner) {
  ViewMeeting m;
  struct Case {
    const char* behaviour;
    void (*act)(AVShareComponent*, VideoViewInfo*);
    bool records;
  };
  const Case cases[] = {
      {"ShowVideoView", [](AVShareComponent* av, VideoViewInfo* v) { av->ShowVideoView(v); }, true},
      {"RecvVideo", [](AVShareComponent* av, VideoViewInfo* v) { av->RecvVideo(v, 2); }, true},
      {"PauseVideo", [](AVShareComponent* av, VideoViewInfo* v) { av->PauseVideo(v, true, false); }, true},
      {"SetVideoDisplayMode", [](AVShareComponent* av, VideoViewInfo* v) { av->SetVideoDisplayMode(v); }, false},
      {"UpdateDraw", [](AVShareComponent* av, VideoViewInfo* v) { av->UpdateDraw(v); }, false},
      {"SetRenderNotify",
       [](AVShareComponent* av, VideoViewInfo* v) {
         WBASE_NOTIFY n;
         av->SetRenderNotify(v, &n);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    VideoViewInfo view = m.RemoteView(4, 1, 12, 0x40);
    WBASE_NOTIFY notify;
    ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &notify));
    c.act(m.av(), &view);
    uint32_t owner = 0;
    ASSERT_TRUE(m.av()->ViewEntryOf(view.renderId, &owner, nullptr));
    EXPECT_EQ(owner, c.records ? 12u : 0u);
    m.av()->DestroyVideoView(&view, true);
  }
}

TEST(AVShareViews, RenderEventsAndDeviceNoticesFromOtherThreadsWhileViewsComeAndGo) {
  ViewMeeting m;
  const std::vector<meetingcore::VideoDeviceEntry>& cameras = m.av()->VideoDevices().Entries();
  ASSERT_FALSE(cameras.empty());
  auto* camera = static_cast<testsupport::FakeVideoDevice*>(cameras[0].renderManager);
  UiEvents events;
  const WBASE_NOTIFY notify = UiCallback(&events, 700);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> lastRemote{0}, lastLocal{0};
  std::thread renders([&] {
    while (!done.load()) {
      m.remote->FireRenderEvent(lastRemote.load(), 1);
      camera->FireRenderEvent(lastLocal.load(), 2);
      // Paced, so the pump can go idle between events.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  std::thread devices([&] {
    for (int i = 0; i < 200 && !done.load(); ++i) {
      m.av()->OnSystemDefaultDeviceChange();
      m.av()->OnRestartAudioCapture();
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 100; ++round) {
    VideoViewInfo remoteView = m.RemoteView(2, 0, 7, 0x60), localView;
    localView.mediaId = uint8_t(cameras[0].deviceId);
    ASSERT_TRUE(m.av()->CreateRemoteVideoView(&remoteView, &notify));
    ASSERT_TRUE(m.av()->CreateLocalVideoView(&localView, &notify));
    lastRemote = remoteView.renderId;
    lastLocal = localView.renderId;
    Pump();
    m.av()->SetAllVideoBackground(7, round % 2 == 0);
    m.av()->DestroyVideoView(&remoteView, true);
    m.av()->DestroyVideoView(&localView, true);
    Pump();
  }
  done = true;
  renders.join();
  devices.join();
  Pump();
  // The routing still holds after the churn.
  events.got.clear();
  VideoViewInfo last = m.RemoteView(2, 0, 7, 0x61);
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&last, &notify));
  ASSERT_TRUE(m.remote->FireRenderEvent(last.renderId, 9));
  Pump();
  EXPECT_EQ(events.got.size(), 1u);
  m.av()->DestroyVideoView(&last, true);
}

}  // namespace
}  // namespace avdevicestest
