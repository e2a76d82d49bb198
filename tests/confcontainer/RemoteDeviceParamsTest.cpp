// Another participant asking for and changing the local device parameters, on the real
// container over the fake component kit: the meeting room's action answers from the
// configuration's stored parameters and the kit's devices through the real command
// writer (whose "Write:" log line is the command as it goes out), and hands changes to
// the recording window; what the window agrees to reaches the devices and the store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/TextLogRecorder.h"

namespace remoteparams {

// The expected strings below spell these ids out, as in
// "Main.OnSetVideoParamByRemote(4002,640x480)" or "from user 4003", so a changed id has to be
// changed there too.
constexpr uint32_t kAnswerer = 4001;  // the local participant
constexpr uint32_t kChair = 4002;     // Right 3
constexpr uint32_t kAttendee = 4003;  // Right 1
constexpr uint32_t kManager = 4004;   // Right 1 with the manager flag
constexpr uint32_t kStranger = 4999;  // not in the table
// Key in the configuration center. Its value is the text "TRUE" or "FALSE", and TearDown removes
// it so that a later test does not inherit the switch.
constexpr char kSvcSwitch[] = "sonvix.video.svc2.onoff";

RoomUserInfo Member(uint32_t id, uint8_t right, uint8_t manager = 0) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.bUserRight = right;
  user.bManager = manager;
  return user;
}

// Counts overlapping matches as well, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Names count from zero, so Cameras(8) ends at "Camera 7" and the sixth camera is "Camera 5".
std::vector<std::wstring> Cameras(int count) {
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) names.push_back(L"Camera " + std::to_wstring(i));
  return names;
}

class RemoteDeviceParams : public containertest::ContainerFixture {
 protected:
  // The log recorder is installed before Start(), and the container pointer is taken after it; the
  // fixture's m_container keeps the ownership. The local id goes both to the container and to its
  // user manager, and Enter() relies on the latter when it asks for the local user. The stranger
  // is left out of the table on purpose.
  void SetUp() override {
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    container->SetLocalUserID(kAnswerer);
    container->m_userMgr.SetLocalUserID(kAnswerer);
    for (RoomUserInfo user : {Member(kAnswerer, 1), Member(kChair, 3), Member(kAttendee, 1), Member(kManager, 1, 1)})
      container->m_userMgr.AddUser(user);
    action.SetSessionEventProcessor(&processor);
    action.SetNotify(&window);
    // The window agrees by default, so a changed parameter goes on to the devices and the store
    // unless a test turns these answers off.
    window.SetAudioAnswer(true);
    window.SetVideoAnswer(true);
  }
  // The order matters: the interface obtained from the container's component factory is released
  // and the action destroyed before the base fixture takes the container down. The log recorder is
  // detached last, so lines written during the teardown still reach a live object.
  void TearDown() override {
    if (center) {
      center->Remove(kSvcSwitch);
      center->Release();
    }
    actionHolder.reset();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }

  // The room's devices as entry makes them, with `cameras` cameras each capturing on a
  // channel of the local participant.
  void Enter(int cameras = 2) {
    // The old devices go first and the camera list is replaced before CreateComponent(), so the
    // new devices are built from the new list. This also lets a test call Enter() repeatedly with
    // different counts.
    container->DestroyComponent();
    kit.cameras = Cameras(cameras);
    // A failed ASSERT in a helper leaves just the helper; the calling test carries on with its
    // next statement.
    ASSERT_TRUE(container->CreateComponent());
    RoomUserInfo local;
    container->m_userMgr.GetLocalUser(&local);
    // Channels from an earlier Enter() are dropped, otherwise a second call would add to them.
    local.vclMgr = {};
    for (int32_t i = 0; i < container->GetVideoDeviceCount(); ++i) {
      VideoChannel channel;
      channel.bID = uint8_t(CAvDataContainer::GetInstance()->GetVideoDeviceID(i));
      channel.bHasVideo = 1;
      local.vclMgr.AddChannel(channel);
    }
    // GetLocalUser() filled a local copy, so the new channels count only once they are written
    // back to the table.
    container->m_userMgr.ModifyUser(kAnswerer, local);
  }
  void SetVertical(bool on) {
    // The whole configuration is read, changed in one field and written back, which leaves the
    // other client settings as they were.
    ClientConfig config;
    container->GetConfConfig()->GetClientConfig(&config);
    config.bCameraVerticalMode = on;
    container->GetConfConfig()->SetClientConfig(config);
  }
  void SetSvcSwitch(bool on) {
    // The interface is fetched on first use and held until TearDown releases it; later calls reuse
    // the same pointer.
    if (!center) {
      ASSERT_TRUE(SUCCEEDED(
          container->GetComponentFactory()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))));
    }
    ASSERT_TRUE(center->Set(kSvcSwitch, on ? "TRUE" : "FALSE"));
  }
  // The Write: lines of the user-to-user commands (or system message) `msgId` sent
  // while `run` ran.
  std::vector<std::string> Sent(int msgId, const std::function<void()>& run) {
    // Clearing first means that after Sent() the log holds nothing but what `run` wrote. Tests
    // count other log lines on that basis, and lines from before the call are gone. The id is
    // matched with its quotes, so 672 would not match 6720.
    log.Clear();
    run();
    std::vector<std::string> found;
    for (const std::string& line : log.Lines())
      if (line.find("id=\"" + std::to_string(msgId) + "\"") != std::string::npos) found.push_back(line);
    return found;
  }
  // The kit's calls that start with `prefix`, made while `run` ran.
  std::vector<std::string> DeviceCalls(const std::string& prefix, const std::function<void()>& run) {
    // The kit's trace is not cleared here; the calls already present are skipped by their count.
    const size_t before = kit.Trace().Calls().size();
    run();
    const std::vector<std::string> calls = kit.Trace().Calls();
    std::vector<std::string> found;
    // An empty prefix matches each call. The text is cut after the first closing parenthesis, so
    // what the trace may append behind the arguments does not disturb a comparison.
    for (size_t i = before; i < calls.size(); ++i)
      if (calls[i].rfind(prefix, 0) == 0) found.push_back(calls[i].substr(0, calls[i].find(')') + 1));
    return found;
  }
  VideoParam Stored(uint8_t index) {
    VideoParam param;
    container->ReadVideoParam(&param, index);
    return param;
  }
  // Height 1 fits no expected size, so a height such as 480 seen later must have come from the
  // handler and not from the request. The remaining fields keep the defaults of VideoParam.
  VideoParam Change(int32_t width) {
    VideoParam param;
    param.nWidth = width;
    param.nHeigth = 1;
    return param;
  }

  // Made before the framework starts, so the container creates the fakes.
  testsupport::FakeComponents kit;
  testsupport::TextLogRecorder log;
  CConfDataContainer* container = nullptr;
  SessionEventProcessor processor;
  // Declared before the window, which is constructed with a reference to it.
  testsupport::CallRecord record;
  testsupport::RecordingMainNotify window{record, "Main"};
  // Held by pointer so that TearDown can destroy the action while the container still exists. The
  // reference below is just a shorthand for the tests and dangles after that reset.
  std::unique_ptr<CConfMainAction> actionHolder = std::make_unique<CConfMainAction>();
  CConfMainAction& action = *actionHolder;
  IConfigCenter* center = nullptr;
};

// Eight cameras exceed the limit of six: "Camera 0" to "Camera 5" are listed and "Camera 6" is
// not. The last argument is a set of flags in which the bit of value 4 marks the settings support:
// 4 turns the requester's flag on, and a later request with 3 (binary 011) turns it off again.
TEST_F(RemoteDeviceParams, TheVideoReplyListsAtMostSixCamerasByName) {
  Enter(8);
  const auto replies = Sent(6720, [&] { action.OnVideoParamReq(kChair, kAnswerer, 4); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Occurrences(replies[0], "<paramitem"), 6u) << replies[0];
  EXPECT_NE(replies[0].find("Camera 5"), std::string::npos);
  EXPECT_EQ(replies[0].find("Camera 6"), std::string::npos);
  EXPECT_EQ(log.Count("OnVideoParamReq, Device Count = 6.\n"), 1u);
  EXPECT_TRUE(container->GetVideoSupportFlag(kChair));
  action.OnVideoParamReq(kChair, kAnswerer, 3);
  EXPECT_FALSE(container->GetVideoSupportFlag(kChair));
}

TEST_F(RemoteDeviceParams, AChangedWidthSnapsToADefaultSizeTurnedForAVerticalCamera) {
  Enter();
  struct Case {
    int32_t width;
    bool vertical;
    const char* size;
  };
  // Width 1000 comes down to 640x480 and 300 goes to 352x288; with the vertical mode on, the same
  // widths give 480x640 and 288x352.
  const Case cases[] = {{1000, false, "640x480"}, {300, false, "352x288"}, {1000, true, "480x640"},
                        {300, true, "288x352"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.vertical ? " vertical" : ""));
    SetVertical(c.vertical);
    // The complete list of window calls is compared below, so calls of the previous pass must not
    // remain.
    record.Clear();
    const auto set = DeviceCalls("VideoDevice#0.SetParam(", [&] { action.OnSetVideoParam(kChair, kAnswerer, 0, Change(c.width)); });
    EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnSetVideoParamByRemote(4002," + std::string(c.size) + ")"});
    // The window's size is the one stored; the device gets it turned back for the
    // vertical camera.
    const VideoParam stored = Stored(0);
    EXPECT_EQ(std::to_string(stored.nWidth) + "x" + std::to_string(stored.nHeigth), c.size);
    EXPECT_EQ(set.size(), 1u);
  }
}

// The first request tells the container what the requester supports, and the change that follows
// is judged by it. With the switch on and no support, message 6 goes out and the stored size,
// bitrate, frame rate and denoise setting replace the requested ones. With support, or with the
// switch off, the requested values go through.
TEST_F(RemoteDeviceParams, ARequesterWithoutTheSettingsSupportGetsMessageSixAndTheStoredValues) {
  Enter();
  VideoParam stored;
  stored.nWidth = 1280;
  stored.nHeigth = 720;
  stored.nBitrate = 900000;
  stored.nFrameRate = 25;
  stored.bDenoise = 0;
  stored.bHFlip = 1;
  struct Case {
    uint32_t supportFlags;
    bool svcSwitch;
    bool message;
  };
  // Flags 3 have the lower two bits but not the bit of value 4, so they behave like 0: (3 >> 2) &
  // 1 is 0, while (4 >> 2) & 1 is 1.
  const Case cases[] = {{0, true, true}, {4, true, false}, {0, false, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.supportFlags) + (c.svcSwitch ? " switch on" : " switch off"));
    // A pass that goes through overwrites the stored values, so each pass has to put them back
    // first.
    container->StoreVideoParam(stored, 0);
    SetSvcSwitch(c.svcSwitch);
    action.OnVideoParamReq(kChair, kAnswerer, c.supportFlags);
    VideoParam change = Change(640);
    change.nBitrate = 100000;
    change.nFrameRate = 5;
    change.bDenoise = 1;
    change.bHFlip = 0;
    record.Clear();
    const bool sent = !Sent(6518, [&] { action.OnSetVideoParam(kChair, kAnswerer, 0, change); }).empty();
    EXPECT_EQ(sent, c.message);
    EXPECT_EQ(log.Count("OnSetVideoParam(), allow=" + std::to_string(c.supportFlags >> 2 & 1) +
                        ", enableSVC=" + std::to_string(int(c.svcSwitch)) + ".\n"),
              1u);
    const VideoParam applied = Stored(0);
    EXPECT_EQ(applied.bHFlip, 1);  // the local flip always stays
    if (c.message) {
      ASSERT_EQ(log.CountContaining("WriteSysMsg:"), 1u);
      EXPECT_EQ(log.Count("Write:<cmd id=\"6518\"><DstUserID val=\"4002\" /><SysMsgID val=\"6\" /></cmd>.\n"), 1u);
      // The window is asked about the stored 1280x720, although the request was for width 640.
      EXPECT_TRUE(record.Has("Main.OnSetVideoParamByRemote(4002,1280x720)"));
      EXPECT_EQ(applied.nBitrate, 900000);
      EXPECT_EQ(applied.nFrameRate, 25);
      EXPECT_EQ(applied.bDenoise, 0);
    } else {
      EXPECT_EQ(log.CountContaining("WriteSysMsg:"), 0u);
      EXPECT_TRUE(record.Has("Main.OnSetVideoParamByRemote(4002,640x480)"));
      EXPECT_EQ(applied.nBitrate, 100000);
      EXPECT_EQ(applied.nFrameRate, 5);
      EXPECT_EQ(applied.bDenoise, 1);
    }
  }
}

TEST_F(RemoteDeviceParams, AnUnknownAudioEncoderReachesTheWindowAsTheDefault) {
  Enter();
  // Encoders 9 and 8 are replaced by 6, while 7 and 3 pass unchanged. The replaced value is also
  // the one stored, not the one sent.
  const std::pair<int32_t, int32_t> cases[] = {{9, 6}, {8, 6}, {7, 7}, {3, 3}};
  for (const auto& [sent, seen] : cases) {
    SCOPED_TRACE(sent);
    RemoteAudioParam change;
    change.param.nEncoderID = sent;
    record.Clear();
    action.OnSetAudioParam(kChair, kAnswerer, change);
    EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnSetAudioParamByRemote(4002," + std::to_string(seen) + ")"});
    AudioParam stored;
    container->ReadAudioParam(&stored);
    EXPECT_EQ(stored.nEncoderID, seen);
  }
}

TEST_F(RemoteDeviceParams, WithoutCameraZeroTheReplyCarriesOnlyTheSwitchAndWithoutAudioNothing) {
  // Turned on so that the reply has one value other than zero; with the switch off, a reply of
  // zeros throughout could not show that the switch is really read.
  SetSvcSwitch(true);
  // Set before Enter(), since the devices are created from the kit's lists there.
  kit.microphones = {L"Desk mic", L"Headset"};
  Enter(0);
  ASSERT_EQ(container->GetVideoDevice(0), nullptr);
  const auto video0 = Sent(6720, [&] { action.OnVideoParamReq(kChair, kAnswerer, 4); });
  ASSERT_EQ(video0.size(), 1u);
  // Without camera zero a video reply still goes out, with these fields at zero and no camera
  // items. The names must match the command text exactly, including the spelling "MaxQulity".
  for (const char* zero : {"MaxVideoWidth", "MaxVideoHeight", "MaxQulity", "MaxBitRate", "MaxFrameRate", "IndexCur",
                           "EnableQos"})
    EXPECT_NE(video0[0].find("<" + std::string(zero) + " val=\"0\""), std::string::npos) << zero << video0[0];
  EXPECT_NE(video0[0].find("<EnableSVC val=\"1\""), std::string::npos) << video0[0];
  EXPECT_EQ(video0[0].find("<paramitem"), std::string::npos);
  // The camera request differs from the video one: with no cameras it gets no reply at all.
  EXPECT_TRUE(Sent(6709, [&] { action.OnCameraParamReq(kChair, kAnswerer); }).empty());

  const auto audioReply = Sent(6719, [&] { action.OnAudioParamReq(kChair, kAnswerer); });
  ASSERT_EQ(audioReply.size(), 1u);
  EXPECT_NE(audioReply[0].find("Headset"), std::string::npos) << audioReply[0];
  // Taking the components down removes the audio device, and the same request that was just
  // answered now stays without a reply.
  container->DestroyComponent();
  ASSERT_EQ(container->GetAudioDevice(), nullptr);
  EXPECT_TRUE(Sent(6719, [&] { action.OnAudioParamReq(kChair, kAnswerer); }).empty());
}

TEST_F(RemoteDeviceParams, NothingIsAppliedWhenTheWindowRefuses) {
  Enter();
  window.SetAudioAnswer(false);
  window.SetVideoAnswer(false);
  AudioParam audioBefore;
  container->ReadAudioParam(&audioBefore);
  const VideoParam videoBefore = Stored(0);
  RemoteAudioParam audio;
  // The requested encoder always differs from the stored one, so an applied change could not go
  // unnoticed in the comparison at the end.
  audio.param.nEncoderID = audioBefore.nEncoderID == 3 ? 7 : 3;
  // The empty prefix collects calls to all devices of the kit, not just to the cameras.
  const auto calls = DeviceCalls("", [&] {
    action.OnSetVideoParam(kChair, kAnswerer, 0, Change(1000));
    action.OnSetAudioParam(kChair, kAnswerer, audio);
  });
  // The window is asked with the size already snapped (1000 becomes 640x480), so the refusal comes
  // after that step and before any device or store is touched.
  EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Main.OnSetVideoParamByRemote(4002,640x480)",
                                                      "Main.OnSetAudioParamByRemote(4002," +
                                                          std::to_string(audio.param.nEncoderID) + ")"}));
  // calls.front() is evaluated only when the check fails, which means the list is not empty then.
  EXPECT_TRUE(calls.empty()) << calls.front();
  AudioParam audioAfter;
  container->ReadAudioParam(&audioAfter);
  EXPECT_EQ(audioAfter.nEncoderID, audioBefore.nEncoderID);
  EXPECT_EQ(Stored(0).nWidth, videoBefore.nWidth);
}

// The cached flag starts at 0, so the 1 read afterwards comes from the change. Sending the same
// change twice covers a flag that is already set: it must stay 1.
TEST_F(RemoteDeviceParams, AChangedQosFlagIsStoredInTheCacheAndTheConfiguration) {
  Enter();
  NetworkParam cached;
  container->GetLoginNetworkParamFromCache(&cached);
  cached.bEnableQos = 0;
  container->SetNetworkParam(cached);
  action.OnSetVideoParam(kChair, kAnswerer, 1, Change(640));
  action.OnSetVideoParam(kChair, kAnswerer, 1, Change(640));
  NetworkParam now;
  container->GetLoginNetworkParamFromCache(&now);
  EXPECT_EQ(now.bEnableQos, 1);
  NetworkParam saved;
  container->GetConfConfig()->GetNetworkParam(&saved);
  EXPECT_EQ(saved.bEnableQos, 1);
}

TEST_F(RemoteDeviceParams, OnlyTheAdministratorOrAManagerChangesDevices) {
  // Three cameras make the camera id 2 used below a valid one, so a drop of that change is due to
  // the sender and not to the id.
  Enter(3);
  struct Case {
    uint32_t sender;
    bool applied;
  };
  const Case cases[] = {{kChair, true}, {kManager, true}, {kAttendee, false}, {kStranger, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    record.Clear();
    NetworkParam cached;
    container->GetLoginNetworkParamFromCache(&cached);
    // Reset in each pass, otherwise the flag set for the chair would still be 1 when the refused
    // senders are checked.
    cached.bEnableQos = 0;
    container->SetNetworkParam(cached);
    RemoteCameraParam camera;
    camera.dwMediaID = 2;
    RemoteAudioParam audio;
    // The manager asks for another encoder than the chair before it, so the value the chair left
    // in the store cannot pass for the manager's.
    audio.param.nEncoderID = c.sender == kManager ? 7 : 3;
    const auto set = DeviceCalls("VideoDevice#0.SetParam(", [&] {
      // The third argument is 1, yet the calls expected are those of device 0: the camera is
      // chosen by nCapDevIndex in the parameters, which Change() leaves at its default.
      action.OnSetVideoParam(c.sender, kAnswerer, 1, Change(1000));
      action.OnSetAudioParam(c.sender, kAnswerer, audio);
      action.OnSetCameraParam(c.sender, kAnswerer, camera);
    });
    // An accepted sender gives two window calls, one for video and one for audio; the camera
    // change adds none.
    EXPECT_EQ(record.Calls().size(), c.applied ? 2u : 0u) << record.Text();
    EXPECT_EQ(set.size(), c.applied ? 1u : 0u);
    NetworkParam now;
    container->GetLoginNetworkParamFromCache(&now);
    EXPECT_EQ(now.bEnableQos, c.applied ? 1 : 0);
    if (c.applied) {
      AudioParam stored;
      container->ReadAudioParam(&stored);
      EXPECT_EQ(stored.nEncoderID, audio.param.nEncoderID);
    }
  }
  // Nothing clears the log in the loop, so each refused sender has three lines, one for each of
  // its three changes.
  EXPECT_EQ(log.CountContaining("from user 4003 without the right to change devices (right 1): dropped."), 3u);
  EXPECT_EQ(log.CountContaining("from user 4999, who is not in the room: dropped."), 3u);
}

TEST_F(RemoteDeviceParams, AVideoChangeForACameraNotKeptIsDropped) {
  Enter(6);
  struct Case {
    int32_t camera;
    bool applied;
  };
  // Six cameras have the indexes 0 to 5, so -1 and 6 lie just outside. 256 would become 0 if it
  // were cut to eight bits, so the range has to be checked on the full value.
  const Case cases[] = {{0, true}, {5, true}, {-1, false}, {6, false}, {256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    record.Clear();
    VideoParam change = Change(1000);
    change.nCapDevIndex = c.camera;
    // The prefix has no device number, so a dropped change that reached some other camera would
    // show up too.
    const auto set = DeviceCalls("VideoDevice#", [&] { action.OnSetVideoParam(kChair, kAnswerer, 0, change); });
    EXPECT_EQ(record.Calls().size(), c.applied ? 1u : 0u) << record.Text();
    // ASSERT and not EXPECT, because set[0] is read next.
    ASSERT_EQ(set.size(), c.applied ? 1u : 0u);
    if (c.applied) {
      EXPECT_EQ(set[0], "VideoDevice#" + std::to_string(c.camera) + ".SetParam(" + std::to_string(c.camera) + ",640x480)");
      EXPECT_EQ(Stored(uint8_t(c.camera)).nWidth, 640);
    }
  }
  EXPECT_EQ(log.CountContaining("for camera 256, which is not kept: dropped."), 1u);
}

// A member's device names and settings go only to those who may change them (the chair,
// a manager) and to the owner itself; an attendee and a stranger get no answer.
TEST_F(RemoteDeviceParams, RequestsAreAnsweredOnlyToTheOwnerAndMembersWithTheRight) {
  Enter();
  // The owner and the attendee both have right 1 and no manager flag; the owner is answered
  // because the devices asked about are its own.
  const struct {
    uint32_t sender;
    size_t answers;
  } cases[] = {{kChair, 1}, {kManager, 1}, {kAnswerer, 1}, {kAttendee, 0}, {kStranger, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender);
    EXPECT_EQ(Sent(6719, [&] { action.OnAudioParamReq(c.sender, kAnswerer); }).size(), c.answers);
    EXPECT_EQ(Sent(6720, [&] { action.OnVideoParamReq(c.sender, kAnswerer, 4); }).size(), c.answers);
    EXPECT_EQ(Sent(6709, [&] { action.OnCameraParamReq(c.sender, kAnswerer); }).size(), c.answers);
  }
  // An answered video request also leaves its support flag behind, here from the 4 sent by the
  // manager.
  EXPECT_TRUE(container->GetVideoSupportFlag(kManager));
  EXPECT_EQ(container->m_mapUserVideoParamReq.count(kAttendee), 0u) << "nothing kept of a refused request";
  EXPECT_EQ(container->m_mapUserVideoParamReq.count(kStranger), 0u);
  log.Clear();
  action.OnAudioParamReq(kAttendee, kAnswerer);
  EXPECT_EQ(log.CountContaining("OnAudioParamReq from user 4003 without the right to read devices (right 1): not answered."),
            1u);
}

// The container keeps no camera settings of its own, so a change that passes is seen
// only by its missing drop line.
TEST_F(RemoteDeviceParams, ACameraChangeForACameraThisClientLacksIsDropped) {
  struct Case {
    int32_t cameras;
    uint32_t mediaId;
    bool applied;
  };
  // An id must be below the camera count and below six as well: with 8 cameras 5 passes and 6 is
  // dropped, with 2 cameras 1 passes and 2 is dropped. The two largest ids turn negative as signed
  // 32-bit numbers, so a signed comparison with the count would let them through.
  const Case cases[] = {{2, 0, true},  {2, 1, true},  {2, 2, false},         {0, 0, false},
                        {8, 5, true},  {8, 6, false}, {2, 0xFFFFFFFF, false}, {2, 0x80000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cameras) + " cameras, id " + std::to_string(c.mediaId));
    Enter(c.cameras);
    log.Clear();
    RemoteCameraParam camera;
    camera.dwMediaID = c.mediaId;
    action.OnSetCameraParam(kChair, kAnswerer, camera);
    EXPECT_EQ(log.CountContaining("OnSetCameraParam from user 4002 for camera"), c.applied ? 0u : 1u);
  }
  Enter(2);
  log.Clear();
  RemoteCameraParam camera;
  // The first id past the end: two cameras have the ids 0 and 1, and the log line names both the
  // id and the count.
  camera.dwMediaID = 2;
  action.OnSetCameraParam(kChair, kAnswerer, camera);
  EXPECT_EQ(log.CountContaining("OnSetCameraParam from user 4002 for camera 2 of 2: dropped."), 1u);
}

TEST_F(RemoteDeviceParams, TheCameraReplyNamesEachCameraWithItsStoredParameters) {
  // The names matter here, so the list is set directly and Enter() is not used. The local user
  // therefore gets no video channels, and the camera reply comes without them.
  kit.cameras = {L"Front", L"Back"};
  container->DestroyComponent();
  ASSERT_TRUE(container->CreateComponent());
  CameraParam ptz;
  ptz.nBaudRate = 4800;
  // Index 1 is the second camera, "Back"; 4800 in the reply shows that the stored parameters were
  // read and not just the names.
  container->GetConfConfig()->WriteCameraParam(ptz, 1);
  const auto replies = Sent(6709, [&] { action.OnCameraParamReq(kChair, kAnswerer); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find("Back"), std::string::npos) << replies[0];
  EXPECT_NE(replies[0].find("4800"), std::string::npos) << replies[0];
}

// The action both keeps the overlay settings in the container and tells the window; the date
// position 3 is what appears in the recorded call.
TEST_F(RemoteDeviceParams, OverlayParametersAreStoredAndReported) {
  AVMixOSDParam osd;
  osd.DateTime.Pos = 3;
  osd.UserName.Color = 0xFF00;
  action.OnAVMixOSDParam(osd);
  EXPECT_EQ(container->m_avMixOsd.DateTime.Pos, 3);
  EXPECT_EQ(container->m_avMixOsd.UserName.Color, 0xFF00);
  EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnAVMixOSDParam(3)"});
}

}  // namespace remoteparams
