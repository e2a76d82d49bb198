// Another participant asking for and changing the local device parameters: the meeting
// room's action answers from the stand-in's stored parameters and fake devices through
// the real command writer (whose "Write:" log line is the command as it goes out), and
// hands changes to the recording window, which the stand-in applies when it agrees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/TextLogRecorder.h"

namespace {

// The tests write these ids as plain numbers in expected text, such as "4002" for the chair, so
// changing one means changing those strings too.
constexpr uint32_t kAnswerer = 4001;  // the local participant
constexpr uint32_t kChair = 4002;     // Right 3
constexpr uint32_t kAttendee = 4003;  // Right 1
constexpr uint32_t kManager = 4004;   // Right 1 with the manager flag
constexpr uint32_t kStranger = 4999;  // not in the table
constexpr char kSvcSwitch[] = "sonvix.video.svc2.onoff";

// Builds a table row with the three fields that decide about rights; the rest keep their defaults.
RoomUserInfo Member(uint32_t id, uint8_t right, uint8_t manager = 0) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.bUserRight = right;
  user.bManager = manager;
  return user;
}

// The search resumes one character after a match, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Wires the real action between fake devices, a scripted window and a container that keeps what
// was applied. A test calls the action as if a remote command had arrived, then looks in three
// places: the log for what was sent, record for what the window was asked, and container for what
// was changed.
class RemoteDeviceParams : public ::testing::Test {
 protected:
  void SetUp() override {
    meetingcore::SetCoreLog(&log);
    container.Start(coretest::ClientManager());
    container.Users().SetLocalUserID(kAnswerer);
    // kStranger is left out on purpose, so that tests can use a sender the table does not know.
    for (RoomUserInfo user : {Member(kAnswerer, 1), Member(kChair, 3), Member(kAttendee, 1), Member(kManager, 1, 1)})
      container.Users().AddUser(user);
    container.SetAudioDevice(&audio);
    container.SetVideoDevice(&video);
    action.SetSessionEventProcessor(&processor);
    action.SetNotify(&window);
    // The window agrees by default, so a change goes through unless a test alters the answer or
    // the action drops it earlier.
    window.SetAudioAnswer(true);
    window.SetVideoAnswer(true);
  }
  void TearDown() override {
    // Set only if the test used SetSvcSwitch. The center comes from the framework and not from
    // this fixture, so the key is removed before the reference is released, to keep the setting
    // out of later tests.
    if (center) {
      center->Remove(kSvcSwitch);
      center->Release();
    }
    meetingcore::SetCoreLog(nullptr);
  }

  // Fetches the config center on first use and keeps that one reference for TearDown to release. A
  // failing ASSERT leaves this helper, not the calling test.
  void SetSvcSwitch(bool on) {
    if (!center) {
      ASSERT_TRUE(SUCCEEDED(coretest::Framework()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))));
      container.SetConfigCenter(center);
    }
    ASSERT_TRUE(center->Set(kSvcSwitch, on ? "TRUE" : "FALSE"));
  }
  // The Write: lines of the user-to-user commands (or system message) `msgId` sent
  // while `run` ran.
  std::vector<std::string> Sent(int msgId, const std::function<void()>& run) {
    // Clearing first means that counts a test takes from log after Sent cover this run and nothing
    // earlier.
    log.Clear();
    run();
    std::vector<std::string> found;
    // The quotes are part of the pattern, so a longer id that merely begins with the same digits
    // does not match.
    for (const std::string& line : log.Lines())
      if (line.find("id=\"" + std::to_string(msgId) + "\"") != std::string::npos) found.push_back(line);
    return found;
  }
  // The height of 1 belongs to no picture size, so the sizes the tests expect are found from the
  // width.
  VideoParam Change(int32_t width) {
    VideoParam param;
    param.nWidth = width;
    param.nHeigth = 1;
    return param;
  }

  // Members are destroyed in reverse order. action goes before the processor, window and devices
  // it was given, record outlives the window that refers to it, and log goes last.
  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  testsupport::FakeAudioDevice audio{1};
  testsupport::FakeVideoDevice video{2};
  SessionEventProcessor processor;
  testsupport::CallRecord record;
  testsupport::RecordingMainNotify window{record, "Main"};
  CConfMainAction action;
  IConfigCenter* center = nullptr;
};

TEST_F(RemoteDeviceParams, TheVideoReplyListsAtMostSixCamerasByName) {
  video.SetCameraCount(8);
  // The last argument holds the requester's support flags. 4 has bit 2 set, which is why the
  // container stores 1 for the chair below.
  const auto replies = Sent(6720, [&] { action.OnVideoParamReq(kChair, kAnswerer, 4); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Occurrences(replies[0], "<paramitem"), 6u) << replies[0];
  // Names count from zero, so the six listed cameras are 0 to 5 and "Camera 6" is the first one
  // cut off.
  EXPECT_NE(replies[0].find("Camera 5"), std::string::npos);
  EXPECT_EQ(replies[0].find("Camera 6"), std::string::npos);
  EXPECT_EQ(log.Count("OnVideoParamReq, Device Count = 6.\n"), 1u);
  EXPECT_EQ(container.SupportFlags().at(kChair), 1);
}

TEST_F(RemoteDeviceParams, AChangedWidthSnapsToADefaultSizeTurnedForAVerticalCamera) {
  struct Case {
    int32_t width;
    bool vertical;
    const char* size;
  };
  // Widths that are no default size move to one: 1000 becomes 640x480 and 300 becomes 352x288. In
  // vertical mode the same size is chosen and its sides are swapped, so 1000 gives 480x640.
  const Case cases[] = {{1000, false, "640x480"}, {300, false, "352x288"}, {1000, true, "480x640"},
                        {300, true, "288x352"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.vertical ? " vertical" : ""));
    ClientConfig config;
    config.bCameraVerticalMode = c.vertical;
    container.SetClientConfig(config);
    record.Clear();
    action.OnSetVideoParam(kChair, kAnswerer, 0, Change(c.width));
    // The window is already asked with the snapped size, the same one that is applied afterwards,
    // so the user agrees to what really takes effect.
    EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnSetVideoParamByRemote(4002," + std::string(c.size) + ")"});
    EXPECT_EQ(container.Calls().back(), "SetVideoParam(" + std::string(c.size) + ",4002)");
  }
}

TEST_F(RemoteDeviceParams, ARequesterWithoutTheSettingsSupportGetsMessageSixAndTheStoredValues) {
  VideoParam stored;
  stored.nWidth = 1280;
  stored.nHeigth = 720;
  stored.nBitrate = 900000;
  stored.nFrameRate = 25;
  stored.bDenoise = 0;
  stored.bHFlip = 1;
  container.SetStoredVideoParam(0, stored);
  struct Case {
    uint32_t supportFlags;
    bool svcSwitch;
    bool message;
  };
  // The message goes out when the switch is on and bit 2 of the flags is clear. 3 is binary 011,
  // so it counts as unsupported just like 0, while 4 is binary 100 and passes.
  const Case cases[] = {{0, true, true}, {4, true, false}, {0, false, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.supportFlags) + (c.svcSwitch ? " switch on" : " switch off"));
    SetSvcSwitch(c.svcSwitch);
    // The request has to come first: it stores the requester's support flag, which OnSetVideoParam
    // consults later and does not receive itself.
    action.OnVideoParamReq(kChair, kAnswerer, c.supportFlags);
    // Every value here differs from the stored one, so the checks below can tell which of the two
    // sets was applied.
    VideoParam change = Change(640);
    change.nBitrate = 100000;
    change.nFrameRate = 5;
    change.bDenoise = 1;
    change.bHFlip = 0;
    record.Clear();
    const bool sent = !Sent(6518, [&] { action.OnSetVideoParam(kChair, kAnswerer, 0, change); }).empty();
    EXPECT_EQ(sent, c.message);
    // The shift is done before the mask, giving 1 for flags of 4 and 0 for 0 and 3. Sent has
    // cleared the log, so exactly one such line is expected per case.
    EXPECT_EQ(log.Count("OnSetVideoParam(), allow=" + std::to_string(c.supportFlags >> 2 & 1) +
                        ", enableSVC=" + std::to_string(int(c.svcSwitch)) + ".\n"),
              1u);
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // applied.
    ASSERT_FALSE(container.AppliedVideoParams().empty());
    const VideoParam applied = container.AppliedVideoParams().back();
    EXPECT_EQ(applied.bHFlip, 1);  // the local flip always stays
    if (c.message) {
      ASSERT_EQ(log.CountContaining("WriteSysMsg:"), 1u);
      EXPECT_EQ(log.Count("Write:<cmd id=\"6518\"><DstUserID val=\"4002\" /><SysMsgID val=\"6\" /></cmd>.\n"), 1u);
      // The change is not refused outright. It continues with the stored size, bit rate, frame
      // rate and denoise flag in place of the requested ones.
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
  // Pairs of encoder id sent and id seen. 9 and 8 are replaced by 6, whereas 7 and 3 pass through
  // unchanged.
  const std::pair<int32_t, int32_t> cases[] = {{9, 6}, {8, 6}, {7, 7}, {3, 3}};
  for (const auto& [sent, seen] : cases) {
    SCOPED_TRACE(sent);
    RemoteAudioParam change;
    change.param.nEncoderID = sent;
    record.Clear();
    action.OnSetAudioParam(kChair, kAnswerer, change);
    // Replacement happens before the window is asked, so the window and the container see the same
    // id.
    EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnSetAudioParamByRemote(4002," + std::to_string(seen) + ")"});
    EXPECT_EQ(container.Calls().back(), "ApplyAudioParam(" + std::to_string(seen) + ",4002)");
  }
}

// Absent devices are treated differently per request: the video reply is still sent, with zeros,
// while the camera and audio requests get no answer at all.
TEST_F(RemoteDeviceParams, WithoutCameraZeroTheReplyCarriesOnlyTheSwitchAndWithoutAudioNothing) {
  SetSvcSwitch(true);
  container.SetVideoDevice(nullptr);
  const auto video0 = Sent(6720, [&] { action.OnVideoParamReq(kChair, kAnswerer, 4); });
  ASSERT_EQ(video0.size(), 1u);
  // The pattern runs from the opening bracket to the closing quote, so neither a longer name nor a
  // value such as 05 could match.
  for (const char* zero : {"MaxVideoWidth", "MaxVideoHeight", "MaxQulity", "MaxBitRate", "MaxFrameRate", "IndexCur",
                           "EnableQos"})
    EXPECT_NE(video0[0].find("<" + std::string(zero) + " val=\"0\""), std::string::npos) << zero << video0[0];
  EXPECT_NE(video0[0].find("<EnableSVC val=\"1\""), std::string::npos) << video0[0];
  EXPECT_EQ(video0[0].find("<paramitem"), std::string::npos);
  EXPECT_TRUE(Sent(6709, [&] { action.OnCameraParamReq(kChair, kAnswerer); }).empty());

  audio.SetMicrophones({L"Desk mic", L"Headset"});
  // Answered while the device is present, which shows that the silence further down is due to its
  // removal.
  const auto audioReply = Sent(6719, [&] { action.OnAudioParamReq(kChair, kAnswerer); });
  ASSERT_EQ(audioReply.size(), 1u);
  EXPECT_NE(audioReply[0].find("Headset"), std::string::npos) << audioReply[0];
  container.SetAudioDevice(nullptr);
  EXPECT_TRUE(Sent(6719, [&] { action.OnAudioParamReq(kChair, kAnswerer); }).empty());
}

TEST_F(RemoteDeviceParams, NothingIsAppliedWhenTheWindowRefuses) {
  window.SetAudioAnswer(false);
  window.SetVideoAnswer(false);
  action.OnSetVideoParam(kChair, kAnswerer, 0, Change(1000));
  action.OnSetAudioParam(kChair, kAnswerer, RemoteAudioParam());
  // The window is still asked, with the width already snapped and the encoder of a
  // default-constructed change, which is 6. Its refusal is what stops both changes.
  EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Main.OnSetVideoParamByRemote(4002,640x480)",
                                                      "Main.OnSetAudioParamByRemote(4002,6)"}));
  EXPECT_TRUE(container.AppliedVideoParams().empty());
  EXPECT_TRUE(container.AppliedAudioParams().empty());
}

TEST_F(RemoteDeviceParams, AChangedQosFlagIsStoredAndAppliedOnce) {
  NetworkParam cached;
  cached.bEnableQos = 0;
  container.SetCachedNetworkParam(cached);
  action.OnSetVideoParam(kChair, kAnswerer, 1, Change(640));
  // An identical second change: the flag now equals the cached one, so nothing more is applied and
  // the count below stays at 1.
  action.OnSetVideoParam(kChair, kAnswerer, 1, Change(640));
  NetworkParam now;
  container.GetLoginNetworkParamFromCache(&now);
  // The new flag must reach three places: the cache, the stored parameters and the running
  // connection.
  EXPECT_EQ(now.bEnableQos, 1);
  EXPECT_EQ(container.StoredNetworkParam().bEnableQos, 1);
  ASSERT_EQ(container.AppliedNetParams().size(), 1u);
  EXPECT_EQ(container.AppliedNetParams()[0].bEnableQos, 1);
}

TEST_F(RemoteDeviceParams, OnlyTheAdministratorOrAManagerChangesDevices) {
  struct Case {
    uint32_t sender;
    bool applied;
  };
  const Case cases[] = {{kChair, true}, {kManager, true}, {kAttendee, false}, {kStranger, false}};
  // Camera index 2 is used below, so at least three cameras are needed; otherwise the change would
  // be dropped for a reason other than the sender's rights.
  video.SetCameraCount(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    record.Clear();
    // The container's lists grow over the whole test, so each case compares sizes before and
    // after.
    const size_t before = container.Calls().size();
    NetworkParam cached;
    // Puts the cached QoS flag back. Otherwise the chair's round would leave it at 1, and the
    // manager's identical change would find nothing to apply.
    container.SetCachedNetworkParam(cached);
    const size_t netBefore = container.AppliedNetParams().size();
    RemoteCameraParam camera;
    camera.dwMediaID = 2;
    action.OnSetVideoParam(c.sender, kAnswerer, 1, Change(1000));
    action.OnSetAudioParam(c.sender, kAnswerer, RemoteAudioParam());
    action.OnSetCameraParam(c.sender, kAnswerer, camera);
    // Two questions for three changes: the window is asked about video and audio, but not about
    // the camera parameters.
    EXPECT_EQ(record.Calls().size(), c.applied ? 2u : 0u) << record.Text();
    // One entry each for video, audio and camera. The network change is kept apart in
    // AppliedNetParams and counted on the next line.
    EXPECT_EQ(container.Calls().size() - before, c.applied ? 3u : 0u);
    EXPECT_EQ(container.AppliedNetParams().size() - netBefore, c.applied ? 1u : 0u);
    if (c.applied) {
      EXPECT_EQ(container.Calls().back(), "ApplyCameraParam(2)");
    }
  }
  // One line for each of the three kinds of change. The log is not cleared between cases, so this
  // covers the entire test.
  EXPECT_EQ(log.CountContaining("from user 4003 without the right to change devices (right 1): dropped."), 3u);
  EXPECT_EQ(log.CountContaining("from user 4999, who is not in the room: dropped."), 3u);
}

TEST_F(RemoteDeviceParams, AVideoChangeForACameraNotKeptIsDropped) {
  struct Case {
    int32_t camera;
    bool applied;
  };
  // Indexes 0 to 5 are kept, so 5 and 6 test the upper edge and -1 the lower. 256 would turn into
  // 0 if the index were cut to one byte, and would then wrongly change the first camera.
  const Case cases[] = {{0, true}, {5, true}, {-1, false}, {6, false}, {256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    record.Clear();
    const size_t before = container.AppliedVideoParams().size();
    VideoParam change = Change(1000);
    change.nCapDevIndex = c.camera;
    action.OnSetVideoParam(kChair, kAnswerer, 0, change);
    EXPECT_EQ(record.Calls().size(), c.applied ? 1u : 0u) << record.Text();
    // Stops on a mismatch, because back() below relies on an entry having been added.
    ASSERT_EQ(container.AppliedVideoParams().size() - before, c.applied ? 1u : 0u);
    if (c.applied) {
      EXPECT_EQ(container.AppliedVideoParams().back().nCapDevIndex, c.camera);
    }
  }
  EXPECT_EQ(log.CountContaining("for camera 256, which is not kept: dropped."), 1u);
}

TEST_F(RemoteDeviceParams, RequestsAreAnsweredOnlyToParticipantsInTheTable) {
  // Asking needs less than changing: the attendee with Right 1 is answered here although its
  // changes are dropped, and membership in the table is what counts.
  for (const uint32_t sender : {kAttendee, kStranger}) {
    SCOPED_TRACE(sender);
    const size_t answers = sender == kStranger ? 0u : 1u;
    EXPECT_EQ(Sent(6719, [&] { action.OnAudioParamReq(sender, kAnswerer); }).size(), answers);
    EXPECT_EQ(Sent(6720, [&] { action.OnVideoParamReq(sender, kAnswerer, 4); }).size(), answers);
    EXPECT_EQ(Sent(6709, [&] { action.OnCameraParamReq(sender, kAnswerer); }).size(), answers);
  }
  // The dropped video request must leave no trace either, so no support flag is kept for the
  // stranger.
  EXPECT_EQ(container.SupportFlags().count(kStranger), 0u);
}

TEST_F(RemoteDeviceParams, ACameraChangeForACameraThisClientLacksIsDropped) {
  struct Case {
    int32_t cameras;
    uint32_t mediaId;
    bool applied;
  };
  // An id must be below both the camera count and six: with 2 cameras 1 passes and 2 does not,
  // with 8 cameras 5 passes and 6 does not, and with none even 0 fails. The two large ids are
  // negative when read as signed, so a signed "less than count" test would let them through.
  const Case cases[] = {{2, 0, true},  {2, 1, true},  {2, 2, false},         {0, 0, false},
                        {8, 5, true},  {8, 6, false}, {2, 0xFFFFFFFF, false}, {2, 0x80000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cameras) + " cameras, id " + std::to_string(c.mediaId));
    video.SetCameraCount(c.cameras);
    const std::vector<std::string> before = container.Calls();
    RemoteCameraParam camera;
    camera.dwMediaID = c.mediaId;
    action.OnSetCameraParam(kChair, kAnswerer, camera);
    // Comparing the whole list, not just its last entry, also catches an unexpected extra call.
    std::vector<std::string> expected = before;
    if (c.applied) expected.push_back("ApplyCameraParam(" + std::to_string(c.mediaId) + ")");
    EXPECT_EQ(container.Calls(), expected);
  }
  EXPECT_EQ(log.CountContaining("OnSetCameraParam from user 4002 for camera 2 of 2: dropped."), 1u);
}

TEST_F(RemoteDeviceParams, TheCameraReplyNamesEachCameraWithItsStoredParameters) {
  CameraParam ptz;
  ptz.nBaudRate = 4800;
  // Stored for index 1, which is the camera named Back, so the reply has to look up parameters per
  // camera to contain the 4800.
  container.SetStoredCameraParam(1, ptz);
  video.SetCameras({L"Front", L"Back"});
  const auto replies = Sent(6709, [&] { action.OnCameraParamReq(kChair, kAnswerer); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find("Back"), std::string::npos) << replies[0];
  EXPECT_NE(replies[0].find("4800"), std::string::npos) << replies[0];
}

TEST_F(RemoteDeviceParams, OverlayParametersAreStoredAndReported) {
  AVMixOSDParam osd;
  osd.DateTime.Pos = 3;
  osd.UserName.Color = 0xFF00;
  // Takes no sender, unlike the device changes. The overlay is stored and the window is told, with
  // the 3 in its call being the date position.
  action.OnAVMixOSDParam(osd);
  EXPECT_EQ(container.StoredOSDParam().DateTime.Pos, 3);
  EXPECT_EQ(container.StoredOSDParam().UserName.Color, 0xFF00);
  EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnAVMixOSDParam(3)"});
}

}  // namespace
