// A meeting's remote receive over the kit's media processor and audio device: audio
// sources started and stopped by media id and written into the user's record, what the
// stream manager is told, video received into views and kept paused while its window
// is in the background, and the logout's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "tests/winavdevices/AVShareMeeting.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace avdevicestest {
namespace {

using meetingcore::RoomUserInfo;
using meetingcore::VideoViewInfo;

// Appears as the leading "5" in the expected call and input strings below, so a different value
// here would need those changed too.
constexpr uint32_t kRemoteUser = 5;

// A logged-in meeting with one remote user in it. The login comes first so that the processor is
// there to take the receive calls.
struct ReceiveMeeting {
  ReceiveMeeting() {
    meeting.LogIn(&login, 1);
    users = meeting.application->GetDataContainer()->GetUserManager();
    RoomUserInfo user;
    user.dwUserID = kRemoteUser;
    // Gives the user a video channel 0; the video test reads its render id back from there with
    // at(0), which throws if the entry is absent.
    user.mapVideoChannel[0].bID = 0;
    users->AddUser(user);
    // The kit supplies a fake as the remote render manager. The cast is unchecked and is needed to
    // get the fake's tag, under which its calls are traced.
    remote = static_cast<testsupport::FakeRenderManager*>(av()->GetRemoteRenderManager());
  }
  AVShareComponent* av() { return meeting.av; }
  // Returns a copy of the record, so a test has to call it again to see what a later receive
  // changed.
  RoomUserInfo User() {
    RoomUserInfo user;
    EXPECT_TRUE(users->CopyUser(kRemoteUser, &user));
    return user;
  }
  // RecvAudio with the user's record as the user manager holds it now.
  uint32_t Recv(uint8_t operation, uint8_t mediaId, bool update) {
    // A fresh, constant copy for each call: a second start can only find the first one's source if
    // RecvAudio wrote it into the user manager.
    const RoomUserInfo user = User();
    return av()->RecvAudio(kRemoteUser, &user, operation, mediaId, update);
  }
  // Each entry reads user, media type, media id, so "5,1,0" is the main sound of user 5 and
  // "5,2,0" the picture.
  std::vector<std::string> Inputs() {
    std::vector<std::string> out;
    for (const meetingcore::StreamInput& in : av()->StreamManager().Inputs())
      out.push_back(std::to_string(in.userId) + "," + std::to_string(in.mediaType) + "," + std::to_string(in.mediaId));
    return out;
  }
  std::vector<std::string> MediaCalls() { return Kit().Trace().CallsOf("MultiAVMP."); }

  // Declared before the meeting so that it outlives it during destruction, as the meeting was
  // handed its address.
  LoginRecorder login;
  Meeting meeting;
  meetingcore::MeetingUserManager* users = nullptr;
  testsupport::FakeRenderManager* remote = nullptr;
};

// Receiving one's own sound is refused with 0 and a log line, before any device or processor call
// is made.
TEST(AVShareReceive, TheLocalUserGivesZeroAndChangesNothing) {
  ReceiveMeeting m;
  RoomUserInfo local;
  ASSERT_TRUE(m.users->CopyUser(0, &local));
  // Makes the id in the record agree with the one passed as the first argument.
  local.dwUserID = m.users->GetLocalUserID();
  Kit().Trace().Clear();
  EXPECT_EQ(m.av()->RecvAudio(local.dwUserID, &local, 2, 0, false), 0u);
  EXPECT_TRUE(Kit().Trace().Calls().empty());
  EXPECT_LT(LogIndexOf("AVShareComponent::RecvAudio is LocalUser."), Log().Lines().size());
}

// The room's desktop share receiving a member's shared sound with no media id named asks
// for media id 253, the id a shared sound is published under; a named id stands.
TEST(AVShareReceive, TheDesktopSharesSoundWithNoMediaIdIsReceivedAs253) {
  ReceiveMeeting m;
  meetingcore::MeetingRoom* room = m.meeting.application->Room();
  ASSERT_NE(room, nullptr);
  // The room's actions, as its start makes them.
  if (!room->GetAction(13)) {
    ASSERT_TRUE(room->InitMeeting());
  }
  auto* share = dynamic_cast<meetingcore::IMeetingAppShareAction*>(room->GetAction(13));
  ASSERT_NE(share, nullptr);
  // 0 stands for no media id and must become 253 in the start and in the stop; 7 must pass through
  // unchanged.
  for (const uint8_t id : {uint8_t(0), uint8_t(7)}) {
    const std::string media = std::to_string(id == 0 ? 253 : id);
    Kit().Trace().Clear();
    share->RecvShareAudio(kRemoteUser, id, true);
    const std::vector<std::string> started = m.MediaCalls();
    ASSERT_EQ(started.size(), 1u) << int(id);
    // Only the beginning is compared, because the source id that follows is not known here. The
    // comma after the media id keeps 7 from matching 70.
    EXPECT_EQ(started[0].rfind("MultiAVMP.StartRecvMedia(5,1," + media + ",", 0), 0u) << started[0];
    Kit().Trace().Clear();
    share->RecvShareAudio(kRemoteUser, id, false);
    EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.StopRecvMedia(5,1," + media + ")"})) << int(id);
  }
}

// A repeated start creates no second audio source, but the processor is asked to receive again
// with the same source id. The stream manager still lists the stream once.
TEST(AVShareReceive, TwoStartsShareOneSource) {
  ReceiveMeeting m;
  Kit().Trace().Clear();
  const size_t logged = Log().Lines().size();
  const uint32_t source = m.Recv(2, 0, false);
  ASSERT_NE(source, 0u);
  EXPECT_EQ(m.User().audioChannel.bState, 2);
  EXPECT_EQ(m.User().audioChannel.dwMainAudioSourceID, source);
  EXPECT_EQ(m.Recv(2, 0, false), source) << "the second start reuses the recorded source";
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.AddSource").size(), 1u);
  const std::string start = "MultiAVMP.StartRecvMedia(5,1,0," + std::to_string(source) + ",1)";
  EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{start, start}));
  // The log is searched for this text once, then again from the line after the hit; reaching the
  // line count means that it was written no second time.
  const std::string created = "AVShareComponent::RecvAudio User Source [5,0]";
  const size_t first = LogIndexOf(created, logged);
  EXPECT_EQ(LogIndexOf(created, first + 1), Log().Lines().size()) << "the reuse logs nothing";
  EXPECT_EQ(m.Inputs(), (std::vector<std::string>{"5,1,0"}));
}

// A stop removes the source of its own media id. Only media id 0 also clears the main source id,
// and only with the update flag does the audio state change.
TEST(AVShareReceive, StopsClearWhatTheirMediaIdAndUpdateFlagSay) {
  struct Case {
    const char* behaviour;
    uint8_t mediaId;
    bool update;
    uint8_t state;
    bool mainSourceKept;
  };
  // After the start the state is 2. Stopping media id 0 without update leaves that 2, while with
  // update the state becomes the stop's operation, 0.
  const Case cases[] = {
      {"media id 3 keeps the audio state and main source", 3, false, 2, true},
      {"media id 0 without update clears the source id only", 0, false, 2, false},
      {"media id 0 with update sets the state to the operation", 0, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    ReceiveMeeting m;
    // The user has two sources at once, so each case can show that the other one was not the one
    // stopped.
    const uint32_t main = m.Recv(2, 0, false);
    const uint32_t share = m.Recv(2, 3, false);
    ASSERT_NE(main, share);
    Kit().Trace().Clear();
    const uint32_t stopped = m.Recv(0, c.mediaId, c.update);
    EXPECT_EQ(stopped, c.mediaId == 0 ? main : share);
    const RoomUserInfo user = m.User();
    EXPECT_EQ(user.audioChannel.bState, c.state);
    EXPECT_EQ(user.audioChannel.dwMainAudioSourceID, c.mainSourceKept ? main : 0u);
    // The entry stays in the map with source 0 rather than being erased; at() would throw if it
    // were gone.
    EXPECT_EQ(user.audioChannel.mapAudioSource.at(c.mediaId), 0u);
    EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.RemoveSource"),
              (std::vector<std::string>{"AudioDevice.RemoveSource(" + std::to_string(stopped) + ")"}));
    EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.StopRecvMedia(5,1," +
                                                        std::to_string(c.mediaId) + ")"}));
  }
}

// Without a user record there is nowhere to find or keep a source id, so both calls give 0. The
// stop still reaches the processor and removes that media id from the stream manager.
TEST(AVShareReceive, ANullRecordStartsNothingAndItsStopReportsTheMediaIdStopped) {
  ReceiveMeeting m;
  m.Recv(2, 0, false);
  m.Recv(2, 3, false);
  ASSERT_EQ(m.Inputs(), (std::vector<std::string>{"5,1,0", "5,1,3"}));
  Kit().Trace().Clear();
  EXPECT_EQ(m.av()->RecvAudio(kRemoteUser, nullptr, 2, 3, false), 0u);
  EXPECT_TRUE(Kit().Trace().Calls().empty()) << "a start without a record only logs";
  EXPECT_EQ(m.av()->RecvAudio(kRemoteUser, nullptr, 0, 3, false), 0u);
  EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.StopRecvMedia(5,1,3)"}));
  EXPECT_EQ(m.Inputs(), (std::vector<std::string>{"5,1,0"})) << "the recording keeps the main audio";
}

// A view whose owner is in the background may start receiving but is paused right after it. It
// stays so, even against a request to resume, until the owner comes back.
TEST(AVShareReceive, VideoStartedInTheBackgroundIsPausedAtOnceAndStaysPaused) {
  ReceiveMeeting m;
  VideoViewInfo view;
  view.userId = kRemoteUser;
  // The same number is passed to SetAllVideoBackground below, which is how this view is picked
  // out.
  view.ownerId = 7;
  view.right = 320;
  view.bottom = 180;
  WBASE_NOTIFY notify;
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &notify));
  // The render id is known only after the view has been created, which writes it into the view.
  const std::string id = std::to_string(view.renderId);
  m.av()->ShowVideoView(&view);
  m.av()->SetAllVideoBackground(7, true);
  Kit().Trace().Clear();
  m.av()->RecvVideo(&view, 2);
  EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.StartRecvMedia(5,2,0," + id + ",1)",
                                                      "MultiAVMP.PauseRecvMedia(5,2,0,1)"}));
  EXPECT_EQ(m.User().mapVideoChannel.at(0).dwRenderID, view.renderId);
  EXPECT_EQ(m.Inputs(), (std::vector<std::string>{"5,2,0"}));
  Kit().Trace().Clear();
  // The last argument asks to resume, yet the call that reaches the processor ends in 1, which is
  // a pause.
  EXPECT_EQ(m.av()->PauseVideo(&view, true, false), 0);
  EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.PauseRecvMedia(5,2,0,1)"}))
      << "kept paused whatever was asked";
  EXPECT_TRUE(Kit().Trace().CallsOf(m.remote->Tag() + ".PauseRender").empty()) << "the render is left alone";
  Kit().Trace().Clear();
  // Coming back to the foreground sends the pause call with 0 and shows the render again, with no
  // new StartRecvMedia.
  m.av()->SetAllVideoBackground(7, false);
  EXPECT_EQ(m.MediaCalls(), (std::vector<std::string>{"MultiAVMP.PauseRecvMedia(5,2,0,0)"}));
  EXPECT_EQ(Kit().Trace().CallsOf(m.remote->Tag() + ".Show"),
            (std::vector<std::string>{m.remote->Tag() + ".Show(" + id + ",1)"}));
  m.av()->RecvVideo(&view, 0);
  // The video channel itself stays in the user's record; only its render id is reset.
  EXPECT_EQ(m.User().mapVideoChannel.at(0).dwRenderID, 0u);
  EXPECT_TRUE(m.Inputs().empty());
  m.av()->DestroyVideoView(&view, true);
}

// The view is made while the media components still exist, and they are released before the
// receive. The stream manager must then not list a stream that was never started.
TEST(AVShareReceive, VideoWithoutAMediaProcessorIsNotReportedToTheRecording) {
  ReceiveMeeting m;
  VideoViewInfo view;
  view.userId = kRemoteUser;
  view.right = 320;
  view.bottom = 180;
  WBASE_NOTIFY notify;
  ASSERT_TRUE(m.av()->CreateRemoteVideoView(&view, &notify));
  m.av()->ReleaseMediaComponents();
  ASSERT_FALSE(meetingcore::AVShareUtil::HasMultiAVMP(m.av()->GetAVShareUtil()));
  m.av()->RecvVideo(&view, 2);
  EXPECT_TRUE(m.Inputs().empty()) << "no stream was received";
  m.av()->DestroyVideoView(&view, true);
}

// A local pause goes to the render manager set in the view, which must belong to a camera. A view
// with none, or with the remote one, gives E_FAIL and makes no call.
TEST(AVShareReceive, PausingALocalViewNeedsItsOwnRenderManager) {
  ReceiveMeeting m;
  VideoViewInfo view;
  EXPECT_EQ(m.av()->PauseVideo(&view, false, true), E_FAIL) << "no render manager";
  view.renderManager = m.av()->GetRemoteRenderManager();
  Kit().Trace().Clear();
  EXPECT_EQ(m.av()->PauseVideo(&view, false, true), E_FAIL) << "the remote one is not a camera's";
  EXPECT_TRUE(Kit().Trace().Calls().empty());
  const std::vector<meetingcore::VideoDeviceEntry>& cameras = m.av()->VideoDevices().Entries();
  ASSERT_FALSE(cameras.empty());
  // The media id of a local view is the camera's device id, so creating the view ties it to that
  // camera's render manager.
  view.mediaId = uint8_t(cameras[0].deviceId);
  WBASE_NOTIFY notify;
  ASSERT_TRUE(m.av()->CreateLocalVideoView(&view, &notify));
  Kit().Trace().Clear();
  EXPECT_GE(m.av()->PauseVideo(&view, false, true), 0);
  // The only expected device call is on that camera's own manager, with the view's render id and 1
  // for pause.
  EXPECT_EQ(Kit().Trace().CallsOf("VideoDevice"),
            (std::vector<std::string>{static_cast<testsupport::FakeVideoDevice*>(cameras[0].renderManager)->Tag() +
                                      ".PauseRender(" + std::to_string(view.renderId) + ",1)"}));
  m.av()->DestroyVideoView(&view, true);
}

}  // namespace
}  // namespace avdevicestest

namespace avdevicestest {
namespace {

// Another user's media-file share received through the room's media-share action: the
// processor's receive calls at media id 240 (and above) for each case.
TEST(AVShareReceive, TheRoomsMediaShareReceivesAUsersShareAsTheRoomAllows) {
  struct Case {
    const char* behaviour;
    bool roomVideo;
    uint8_t viewMediaId, audioId;
    bool video, sound;  // a picture stream received, a sound stream received
  };
  // 239 lies just below the first share id, 240, and together with audio id 0 shows that neither
  // stream is received. The second case differs from the first only in the room's video setting.
  const Case cases[] = {
      {"picture and sound", true, 240, 240, true, true},
      {"the room's video off: sound only", false, 240, 240, false, true},
      {"not share streams: nothing", true, 239, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    ReceiveMeeting m;
    meetingcore::MeetingApplication* app = m.meeting.application;
    meetingcore::MeetingConfig* config = app->GetDataContainer()->GetMeetingConfig();
    meetingcore::RoomConfig room = config->ReadRoomConfig() ? *config->ReadRoomConfig() : meetingcore::RoomConfig{};
    room.bEnableVideo = c.roomVideo ? 1 : 0;
    config->WriteRoomConfig(room);
    ASSERT_TRUE(app->Room()->InitMeeting());
    auto* share = dynamic_cast<meetingcore::IMeetingMediaShareAction*>(app->Room()->GetAction(12));
    ASSERT_NE(share, nullptr);
    Kit().Trace().Clear();
    VideoViewInfo view;
    view.userId = kRemoteUser;
    view.mediaId = c.viewMediaId;
    const WBASE_NOTIFY target{};
    share->RecvMediaShare(&view, c.audioId, &target);
    // Looks for the media type followed by the media id, such as ",2,240" for the picture, among
    // the start calls only.
    const auto received = [&](const std::string& type) {
      for (const std::string& call : m.MediaCalls())
        if (call.rfind("MultiAVMP.StartRecvMedia", 0) == 0 &&
            call.find("," + type + "," + std::to_string(type == "2" ? c.viewMediaId : c.audioId)) != std::string::npos)
          return true;
      return false;
    };
    EXPECT_EQ(received("2"), c.video);
    EXPECT_EQ(received("1"), c.sound);
    // A pause reaches only a share stream's view.
    Kit().Trace().Clear();
    // What counts here is the view's media id and not whether a picture came: with the room's
    // video off, 240 still passes the pause on, while 239 does not.
    share->PauseMediaShareVideo(&view, 0, true);
    EXPECT_EQ(m.MediaCalls().empty(), c.viewMediaId < 240) << "pause";
    Kit().Trace().Clear();
    share->StopRecvMediaShare(&view, c.audioId);
    bool stoppedSound = false;
    // Gathers over all calls, because a stop may also end the picture stream; only the sound's
    // stop is compared.
    for (const std::string& call : m.MediaCalls()) stoppedSound |= call.rfind("MultiAVMP.StopRecvMedia(5,1,240", 0) == 0;
    EXPECT_EQ(stoppedSound, c.sound);
    // Releases what InitMeeting set up while the meeting still exists; the next case starts with a
    // new one.
    app->Room()->ReleaseData();
  }
}

}  // namespace
}  // namespace avdevicestest
