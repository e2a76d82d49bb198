// The meeting's cameras once its media processor logged in: each registered as the
// processor's video source of media id = device id, the per-camera parameters entered
// for device ids 0 to 63 and applied, and one video channel per camera in the local
// user's record (only the default one without multi-video); and the cameras as the
// video share reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winavdevices/AVDeviceKit.h"
#include "tests/winavdevices/AVShareMeeting.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace avdevicestest {
namespace {

using meetingcore::VideoChannel;

meetingcore::IAppConfig& ProductConfigOfApp() { return *meetingcore::KQApplication::GetInstance()->GetAppConfig(); }

// The product's virtual-video-device switch for one scope.
class VirtualVideoMode {
 public:
  explicit VirtualVideoMode(bool on) : m_saved(*ProductConfigOfApp().GetProductInfoRef()) {
    meetingcore::ProductInfo product = m_saved;
    product.nVirtualVideoDevice = on ? 1 : 0;
    ProductConfigOfApp().SetProductInfo(product);
  }
  ~VirtualVideoMode() { ProductConfigOfApp().SetProductInfo(m_saved); }

 private:
  meetingcore::ProductInfo m_saved;
};

std::vector<std::string> VideoSetUpCalls(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& call : Kit().Trace().Calls())
    if (call.rfind(prefix, 0) == 0) out.push_back(call.substr(0, call.find(',', prefix.size())));
  return out;
}

TEST(AVShareVideoSetUp, EachCameraBecomesASourceAndGetsItsChannelAsTheRoomAllows) {
  struct Case {
    const char* behaviour;
    bool multiVideo;
    bool roomVideo;
    bool virtualMode;
    bool userHasAChannel;  // the local user's record already holds channel 50
    bool otherGetsChannel, defaultGetsChannel;
  };
  const Case cases[] = {
      {"multi-video off: only the default camera", false, true, false, false, false, true},
      {"multi-video on: every camera", true, true, false, false, true, true},
      {"multi-video off, one channel already: none added", false, true, false, true, false, false},
      {"the room disables video: sources only", true, false, false, false, false, false},
      {"virtual video device: every channel named VVDEV@N", true, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    VirtualVideoMode mode(c.virtualMode);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
    meetingcore::MeetingUserManager* users = m.application->GetDataContainer()->GetUserManager();
    meetingcore::RoomConfig room = config->ReadRoomConfig() ? *config->ReadRoomConfig() : meetingcore::RoomConfig{};
    room.bEnableMultiVideo = c.multiVideo ? 1 : 0;
    room.bEnableVideo = c.roomVideo ? 1 : 0;
    config->WriteRoomConfig(room);
    config->ClearVideoParams();
    meetingcore::RoomUserInfo local;
    ASSERT_TRUE(users->CopyUser(0, &local));
    local.mapVideoChannel.clear();
    if (c.userHasAChannel) local.mapVideoChannel[50] = VideoChannel{};
    users->SetLocalUser(local);
    users->UpdateUser(local);

    LoginRecorder login;
    Kit().Trace().Clear();
    m.LogIn(&login, 1);
    ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
    std::vector<uint32_t> ids;
    m.av->GetVideoDeviceIndexList(&ids);
    ASSERT_EQ(ids.size(), 2u);
    const uint32_t def = uint32_t(m.av->GetCurrentVideoDevice());
    const uint32_t other = def == ids[0] ? ids[1] : ids[0];
    ASSERT_TRUE(def == ids[0] || def == ids[1]) << "the default is one of the cameras";

    // Every camera is the processor's source of its own media id, removed first.
    const std::vector<std::string> sources = VideoSetUpCalls("MultiAVMP.AddSource(2,");
    EXPECT_EQ(sources, (std::vector<std::string>{"MultiAVMP.AddSource(2," + std::to_string(ids[0]),
                                                 "MultiAVMP.AddSource(2," + std::to_string(ids[1])}));
    EXPECT_EQ(VideoSetUpCalls("MultiAVMP.RemoveSource(2,").size(), 2u);

    ASSERT_TRUE(users->CopyUser(0, &local));
    EXPECT_EQ(local.mapVideoChannel.count(def) == 1, c.defaultGetsChannel);
    EXPECT_EQ(local.mapVideoChannel.count(other) == 1, c.otherGetsChannel);
    EXPECT_EQ(local.mapVideoChannel.count(50) == 1, c.userHasAChannel);
    std::wstring vvdevName;
    for (const auto& [id, channel] : local.mapVideoChannel) {
      if (id == 50) continue;
      SCOPED_TRACE(id);
      EXPECT_EQ(channel.bID, id);
      EXPECT_EQ(channel.bState, 0);
      EXPECT_EQ(channel.dwOperation, 1u);
      EXPECT_EQ(channel.bLocalFlag, 1) << "the camera took its parameters";
      std::wstring identifier, name;
      ASSERT_TRUE(m.av->GetVideoDeviceInfo(uint8_t(id), nullptr, &identifier, &name));
      if (c.virtualMode) {
        EXPECT_EQ(channel.strName.rfind(L"VVDEV@", 0), 0u);
        EXPECT_EQ(channel.strExtra, channel.strName);
        if (vvdevName.empty()) vvdevName = channel.strName;
        EXPECT_EQ(channel.strName, vvdevName) << "the same number on every channel";
      } else {
        EXPECT_EQ(channel.strName, name);
        EXPECT_EQ(channel.strExtra, identifier);
      }
    }
    if (!c.roomVideo) continue;
    // Parameters for every configured device id; DefCamera only on the default.
    for (int id = 0; id < 64; ++id) {
      const meetingcore::VideoParam* param = config->ReadVideoParam(uint8_t(id));
      ASSERT_NE(param, nullptr) << id;
      EXPECT_EQ(param->nSpare22, 0);
    }
    EXPECT_EQ(config->ReadVideoParam(uint8_t(def))->nDefCamera, 1);
    if (c.multiVideo) {
      EXPECT_EQ(config->ReadVideoParam(uint8_t(other))->nDefCamera, 0);
    }
  }
}

// Three cameras whose default is not the first in container order: without multi-video
// the default alone gets the channel, whichever camera comes first.
TEST(AVShareVideoSetUp, ThreeCamerasGetTheirChannelsByTheDefaultNotByTheirOrder) {
  // Cameras of their own, the program's two given back when the test ends.
  struct ThreeCameras {
    ThreeCameras() { Set({L"Left Camera", L"Middle Camera", L"Right Camera"}, {21, 22, 23}); }
    ~ThreeCameras() {
      Set({L"Front Camera", L"Side Camera"}, {3, 7});
      devices->SetDefaultVideoDevice(before);
    }
    void Set(const std::vector<std::wstring>& names, const std::vector<int32_t>& ids) {
      lister->SetCameras(names);
      lister->SetCameraIds(ids);
      devices->OnDeviceChange(true);
      Pump();
    }
    testsupport::FakeVideoDevice* lister = Kit().Videos().front();
    meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
    int before = devices->GetDefaultVideoDevice();
  } cameras;
  meetingcore::AppAVDevice* devices = cameras.devices;
  struct Case {
    int32_t defaultId;
    bool multiVideo;
  };
  const Case cases[] = {{22, false}, {23, false}, {22, true}, {23, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.defaultId) + (c.multiVideo ? " multi-video on" : " multi-video off"));
    ASSERT_TRUE(devices->SetDefaultVideoDevice(c.defaultId));
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
    meetingcore::MeetingUserManager* users = m.application->GetDataContainer()->GetUserManager();
    meetingcore::RoomConfig room = config->ReadRoomConfig() ? *config->ReadRoomConfig() : meetingcore::RoomConfig{};
    room.bEnableMultiVideo = c.multiVideo ? 1 : 0;
    room.bEnableVideo = 1;
    config->WriteRoomConfig(room);
    config->ClearVideoParams();
    meetingcore::RoomUserInfo local;
    ASSERT_TRUE(users->CopyUser(0, &local));
    local.mapVideoChannel.clear();
    users->SetLocalUser(local);
    users->UpdateUser(local);

    LoginRecorder login;
    m.LogIn(&login, 1);
    ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
    ASSERT_EQ(m.av->GetCurrentVideoDevice(), c.defaultId);
    ASSERT_TRUE(users->CopyUser(0, &local));
    std::vector<uint32_t> channels;
    for (const auto& entry : local.mapVideoChannel) channels.push_back(entry.first);
    EXPECT_EQ(channels, c.multiVideo ? (std::vector<uint32_t>{21, 22, 23}) : (std::vector<uint32_t>{uint32_t(c.defaultId)}));
    for (int32_t id : {21, 22, 23}) {
      if (!c.multiVideo && id != c.defaultId) continue;
      ASSERT_NE(config->ReadVideoParam(uint8_t(id)), nullptr) << id;
      EXPECT_EQ(config->ReadVideoParam(uint8_t(id))->nDefCamera, id == c.defaultId ? 1 : 0) << id;
    }
  }
}

TEST(AVShareVideoSetUp, TheVideoShareReadsTheRoomsLimitsAndEachCameraInOrder) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
  meetingcore::RoomConfig room = config->ReadRoomConfig() ? *config->ReadRoomConfig() : meetingcore::RoomConfig{};
  room.nVideoWidth = 1280;
  room.nVideoHeight = 720;
  room.nVideoBitrate = 1500;
  room.nVideoFrameRate = 24;
  config->WriteRoomConfig(room);
  std::vector<uint32_t> ids;
  m.av->GetVideoDeviceIndexList(&ids);
  ASSERT_EQ(ids.size(), 2u);
  meetingcore::VideoParam stored;
  stored.nCapDevId = int32_t(ids[1]);
  stored.nWidth = 352;
  config->WriteVideoParam(uint8_t(ids[1]), stored);

  meetingcore::RemoteVideoParam out;
  out.nIndexCur = 77;
  m.av->BuildRemoteVideoParam(&out);
  EXPECT_EQ(out.nMaxVideoWidth, 1280);
  EXPECT_EQ(out.nMaxVideoHeight, 720);
  EXPECT_EQ(out.nMaxBitRate, 1500);
  EXPECT_EQ(out.nMaxFrameRate, 24);
  EXPECT_EQ(out.nMaxQuality, 100);
  EXPECT_EQ(out.nEnableQos, 1);
  EXPECT_EQ(out.nIndexCur, 77) << "not written";
  ASSERT_EQ(out.lsDevice.size(), 2u);
  int32_t position = 0;
  for (const meetingcore::RemoteVideoDevice& device : out.lsDevice) {
    SCOPED_TRACE(position);
    const uint32_t id = ids[size_t(position)];
    std::wstring name;
    ASSERT_TRUE(m.av->GetVideoDeviceInfo(uint8_t(id), nullptr, nullptr, &name));
    EXPECT_EQ(device.nIndex, position);
    EXPECT_EQ(device.bDefault, int(id) == m.av->GetCurrentVideoDevice());
    EXPECT_EQ(device.strCapDevice, name);
    ++position;
  }
  EXPECT_EQ(out.lsDevice.back().param.nWidth, 352) << "the meeting's parameters of that camera";

  // A component with no camera leaves the record alone.
  AVShareComponent bare;
  meetingcore::RemoteVideoParam untouched;
  untouched.nMaxVideoWidth = 5;
  bare.BuildRemoteVideoParam(&untouched);
  EXPECT_EQ(untouched.nMaxVideoWidth, 5);
  EXPECT_TRUE(untouched.lsDevice.empty());
  bare.BuildRemoteVideoParam(nullptr);
}

}  // namespace
}  // namespace avdevicestest
