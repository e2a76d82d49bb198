// The local devices under the real framework with the fake component kit: which device
// the stored names and the priority list pick, what reaches the audio and video device
// components and the media processor, and what the room is told, at the fake server
// through the real command writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace containertest {

namespace {

constexpr uint32_t kLocalUser = 100;
constexpr uint32_t kRemoteUser = 200;
constexpr uint16_t kRoomApp = 11;
constexpr uint32_t kServerWaitMs = 10000;

std::string PriorityFile(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root><PriorityItem>" + items + "</PriorityItem></Root>\n";
}

CAvDeviceManager* Manager() { return CAvDeviceManager::GetInstance(); }
CAvDataContainer* Store() { return CAvDataContainer::GetInstance(); }

class DeviceOperations : public ContainerFixture {
 protected:
  void TearDown() override {
    meetingcore::SetCoreLog(nullptr);
    if (m_sessionId) m_container->GetSessionManager()->CloseSession(m_sessionId);
    if (m_pump) m_pump->Stop();
    m_server.reset();
    ContainerFixture::TearDown();
  }

  // The container started with DevPriorlist.xml holding `items` (none: no file), with
  // multi-video as asked and a local participant.
  void StartRoom(const char* items, bool multiVideo = true) {
    if (items) testsupport::WriteFile(DataFolder() + "/DevPriorlist.xml", PriorityFile(items));
    Start();
    SetMultiVideo(multiVideo);
    RoomUserInfo local;
    local.dwUserID = kLocalUser;
    m_container->m_userMgr.SetLocalUserID(kLocalUser);
    m_container->m_userMgr.AddUser(local);
  }
  void SetMultiVideo(bool on) {
    ClientConfig config;
    m_container->GetConfConfig()->GetClientConfig(&config);
    config.config.bEnableMultiVideo = on ? 1 : 0;
    m_container->GetConfConfig()->SetClientConfig(config);
  }
  void CreateMediaProcessor() {
    void* made = nullptr;
    ASSERT_TRUE(SUCCEEDED(m_container->GetComponentFactory()->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP,
                                                                              nullptr, &made)));
    m_container->m_pMultiAVMP = static_cast<IMultiAVMP*>(made);
  }
  void AddRemoteUser() {
    RoomUserInfo remote;
    remote.dwUserID = kRemoteUser;
    m_container->m_userMgr.AddUser(remote);
  }
  RoomUserInfo Local() {
    RoomUserInfo local;
    m_container->m_userMgr.GetLocalUser(&local);
    return local;
  }
  AudioParam StoredAudio() {
    AudioParam param;
    m_container->ReadAudioParam(&param);
    return param;
  }
  // The local participant gets a channel for every registered camera.
  void AddLocalVideoChannels(uint8_t state) {
    RoomUserInfo local = Local();
    for (int32_t i = 0; i < Store()->GetVideoDeviceCount(); ++i) {
      VideoChannel channel;
      channel.bID = uint8_t(Store()->GetVideoDeviceID(i));
      channel.bState = state;
      channel.bHasVideo = 1;
      channel.strName = "camera " + std::to_string(channel.bID);
      local.vclMgr.AddChannel(channel);
    }
    m_container->m_userMgr.ModifyUser(kLocalUser, local);
  }

  // The container's command writer sends to the fake room server from now on.
  void ConnectRoom() {
    m_server = std::make_unique<testsupport::FakeConfServer>(m_container->GetComponentFactory());
    ASSERT_TRUE(m_server->Start(kRoomApp, SESSION_SECURITY_NONE));
    m_pump = std::make_unique<testsupport::SessionEventPump>(
        m_container->GetSessionManager(), [this](uint32_t, SESSION_EVENT2* event) {
          if (event->type != SESSION_EVENT_CREATED) return;
          std::lock_guard<std::mutex> hold(m_mutex);
          m_created.insert(event->sessionid);
        });
    const WBASE_NOTIFY notify = m_pump->Notify();
    m_sessionId = m_container->GetSessionManager()->CreateSession2(m_server->AddrLink().c_str(), 0, kRoomApp, &notify, 0);
    ASSERT_NE(m_sessionId, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_created.count(m_sessionId)) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the room session did not come up";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_container->GetConfMsgProcessor()->SetSessionID(m_sessionId);
  }
  // The texts of the commands the server received since the last call, up to a marker
  // the test sends now, so that "nothing more" is certain too.
  std::vector<std::string> ReceivedUpToMarker() {
    m_container->GetConfMsgProcessor()->WriteMeetingCharClose();
    std::vector<std::string> texts;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      texts.clear();
      const std::vector<testsupport::FakeConfCommand> commands = m_server->Commands();
      for (size_t i = m_consumed; i < commands.size(); ++i) texts.push_back(commands[i].text);
      if (!texts.empty() && texts.back() == "<cmd id=\"6550\" />") {
        m_consumed = commands.size();
        texts.pop_back();
        return texts;
      }
      m_server->WaitForCommands(commands.size() + 1, 50);
    }
    ADD_FAILURE() << "the marker never came";
    return texts;
  }

  testsupport::FakeComponents kit;
  testsupport::TextLogRecorder log;
  std::unique_ptr<testsupport::FakeConfServer> m_server;
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  uint16_t m_sessionId = 0;
  size_t m_consumed = 0;
  std::mutex m_mutex;
  std::set<uint16_t> m_created;
};

TEST_F(DeviceOperations, ThePriorityListPicksTheFirstPresentDeviceItNames) {
  struct Case {
    const char* what;
    const char* items;  // null: no DevPriorlist.xml
    int32_t kind;
    int32_t expected;
  };
  const Case cases[] = {
      {"an absent first microphone and a present second", "<Microphone_0>Gone</Microphone_0><Microphone_1>USB</Microphone_1>",
       2, 1},
      {"an empty entry 0 ends its kind", "<Microphone_0></Microphone_0><Microphone_1>USB</Microphone_1>", 2, -1},
      {"a speaker named exactly", "<Speaker_0>Head</Speaker_0><Speaker_1>Headset</Speaker_1>", 3, 1},
      {"a camera found by a part of its name", "<Camera_0>Logi</Camera_0>", 4, 7},
      {"kind 1 gives -1", "<Microphone_0>USB</Microphone_0>", 1, -1},
      {"no DevPriorlist.xml", nullptr, 2, -1},
  };
  kit.microphones = {L"Built-in", L"USB"};
  kit.speakers = {L"Built-in", L"Headset"};
  kit.cameras = {L"Integrated", L"Logitech C920"};
  kit.cameraIds = {3, 7};
  StartRoom(nullptr);
  Manager()->CreateAudioComponent();
  Manager()->LoadAudioDevice();
  Manager()->CreateVideoComponent();
  const std::string path = DataFolder() + "/DevPriorlist.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (c.items) testsupport::WriteFile(path, PriorityFile(c.items));
    ASSERT_TRUE(m_container->InitConfig(ConfigPath().c_str(), DataFolder().c_str()));
    EXPECT_EQ(m_container->GetPriorityDeviceIndex(c.kind), c.expected);
    if (!c.items) {
      EXPECT_EQ(testsupport::ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root />\n");
    }
  }
}

TEST_F(DeviceOperations, AVanishedCaptureDeviceIsReplacedByTheFirstPresentPreferredOneElseDeviceZero) {
  struct Case {
    const char* what;
    const char* items;
    int32_t index;
    const char* name;
  };
  const Case cases[] = {
      {"the list names a present one after an absent one",
       "<Microphone_0>Old USB</Microphone_0><Microphone_1>Headset</Microphone_1>", 1, "Headset"},
      {"the list names none that is present", "<Microphone_0>Other</Microphone_0>", 0, "Built-in"},
  };
  kit.microphones = {L"Built-in", L"Headset"};
  StartRoom(nullptr);
  Manager()->CreateAudioComponent();
  const std::string path = DataFolder() + "/DevPriorlist.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(path, PriorityFile(c.items));
    ASSERT_TRUE(m_container->InitConfig(ConfigPath().c_str(), DataFolder().c_str()));
    AudioParam stored = StoredAudio();
    stored.nCapDevIndex = 2;
    stored.strLastCapDevName = "Old USB";  // unplugged
    m_container->StoreAudioParam(stored);
    m_container->UpdateAudioDevice();
    EXPECT_EQ(StoredAudio().nCapDevIndex, c.index);
    EXPECT_EQ(StoredAudio().strLastCapDevName, c.name);
  }
  // A stored name that is present keeps its device, wherever it now stands.
  AudioParam stored = StoredAudio();
  stored.nCapDevIndex = 0;
  stored.strLastCapDevName = "Headset";
  m_container->StoreAudioParam(stored);
  m_container->UpdateAudioDevice();
  EXPECT_EQ(StoredAudio().nCapDevIndex, 1);
}

TEST_F(DeviceOperations, AudioDeviceParametersReachTheDeviceWithTheirIdsAndSizes) {
  struct Case {
    int32_t capVolume;
    int32_t playVolume;
    std::vector<std::string> volumes;
  };
  const Case cases[] = {
      {0, 55, {"SetCapVolume(0)", "SetPlayVolume(55)", "SetCapMute(1)", "SetPlayMute(0)"}},
      {1, 0, {"SetCapVolume(1)", "SetPlayVolume(0)", "SetCapMute(0)", "SetPlayMute(1)"}},
  };
  StartRoom(nullptr);
  Manager()->CreateAudioComponent();
  CreateMediaProcessor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capVolume);
    AudioParam param;
    param.bAudioEngine = 2;
    param.nCapInput = 4100;
    param.nCapVolume = c.capVolume;
    param.nPlayVolume = c.playVolume;
    param.nAEC = 3;
    param.nANS = 4;
    param.nVAD = 0;
    param.nAGC = 5;
    param.nEncoderID = 7;
    param.bCapVolumeAutoAdjust = 1;
    param.nHowlDetect = 9;
    kit.Trace().Clear();
    EXPECT_EQ(Store()->ApplyAudioDeviceParam(param, true), 0);
    std::vector<std::string> expected = {"AudioDevice.SetAudioEngine(2)", "AudioDevice.SetCapInputType(4100)"};
    for (const std::string& volume : c.volumes) expected.push_back("AudioDevice." + volume);
    for (const char* set : {"SetParam(4097,3,4)", "SetParam(4098,4,4)", "SetParam(4099,0,4)", "SetParam(4100,5,4)",
                            "SetParam(4102,7,4)", "SetParam(4103,1,1)", "SetParam(4130,9,4)"})
      expected.push_back(std::string("AudioDevice.") + set);
    expected.push_back("MultiAVMP.EnableWinSizeAdaptive(1,0,1)");
    EXPECT_EQ(kit.Trace().Calls(), expected);
  }
  // Without the volumes flag only the engine, the input and the switches are set.
  kit.Trace().Clear();
  Store()->ApplyAudioDeviceParam(AudioParam(), false);
  EXPECT_EQ(kit.Trace().CallsOf("AudioDevice.SetCap").size(), 1u) << "SetCapInputType only";
}

TEST_F(DeviceOperations, ApplyingTheStoredDevicesRestartsNothingButAppliesAndStoresTheRecord) {
  kit.microphones = {L"Built-in", L"USB"};
  StartRoom("<Microphone_0>USB</Microphone_0>");
  ConnectRoom();
  Manager()->CreateAudioComponent();
  m_container->UpdateAudioDevice();
  AudioParam param = StoredAudio();
  ASSERT_EQ(param.nCapDevIndex, 1);
  param.nCapVolume = 33;
  kit.Trace().Clear();
  EXPECT_FALSE(m_container->ApplyAudioParam(param, 0)) << "the table holds no audio for the local participant";
  EXPECT_TRUE(kit.Trace().CallsOf("AudioDevice.Start").empty());
  EXPECT_EQ(kit.Trace().CallsOf("AudioDevice.SetCapVolume"), std::vector<std::string>{"AudioDevice.SetCapVolume(33)"});
  EXPECT_EQ(StoredAudio().nCapVolume, 33);
  EXPECT_EQ(m_container->m_dwErrorCode, 0u);
  EXPECT_TRUE(ReceivedUpToMarker().empty());
}

TEST_F(DeviceOperations, ACaptureThatFailsToStartIsStillSentToTheRoomWithoutAudio) {
  kit.microphones = {L"Built-in", L"USB"};
  kit.SetResult("AudioDevice.StartCapture", E_FAIL);
  StartRoom(nullptr);
  ConnectRoom();
  Manager()->CreateAudioComponent();
  m_container->UpdateAudioDevice();
  RoomUserInfo local = Local();
  local.audioChannel.bHasAudio = 1;
  local.audioChannel.bID = 200;
  m_container->m_userMgr.ModifyUser(kLocalUser, local);
  AudioParam param = StoredAudio();
  param.nCapDevIndex = 1;
  kit.Trace().Clear();
  EXPECT_FALSE(m_container->ApplyAudioParam(param, 0));
  EXPECT_EQ(m_container->m_dwErrorCode, CAvDeviceManager::kAudioCaptureFailed);
  EXPECT_EQ(kit.Trace().CallsOf("AudioDevice.StartCapture"), std::vector<std::string>{"AudioDevice.StartCapture(1)"});
  EXPECT_EQ(Local().audioChannel.bHasAudio, 0);
  EXPECT_EQ(Local().audioChannel.nCapDevIndex, 1);
  EXPECT_EQ(StoredAudio().strLastCapDevName, "USB");
  EXPECT_EQ(ReceivedUpToMarker(),
            std::vector<std::string>{
                R"(<cmd id="6508"><UserID val="100" /><Audio><Operation val="2" /><ID val="200" /><Name val="" /></Audio></cmd>)"});
}

TEST_F(DeviceOperations, NamesOutsideAsciiAreFoundByTheirUtf8Form) {
  kit.microphones = {L"Built-in", L"Mikrofon \u00fc \u65e5"};
  StartRoom(nullptr);
  Manager()->CreateAudioComponent();
  Manager()->LoadAudioDevice();
  EXPECT_EQ(Store()->FindAudioDeviceIndex("Mikrofon \xC3\xBC \xE6\x97\xA5", true), 1);
  EXPECT_EQ(Store()->FindAudioDeviceIndex("Mikrofon", true), -1) << "byte for byte, not a part";
}

TEST_F(DeviceOperations, CamerasAreRegisteredOnePerDeviceUpToTheLimit) {
  struct Case {
    const char* what;
    int cameras;
    bool multiVideo;
    size_t registered;
  };
  const Case cases[] = {{"three without multi-video", 3, false, 1}, {"eight with multi-video", 8, true, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::FakeComponents cameraKit;
    cameraKit.cameras.clear();
    for (int i = 0; i < c.cameras; ++i) cameraKit.cameras.push_back(L"Camera " + std::to_wstring(i));
    cameraKit.cameraIds = {10, 11, 12, 13, 14, 15, 16, 17};
    m_container->Release();
    m_container = std::make_unique<CConfDataContainer>();
    Start();
    SetMultiVideo(c.multiVideo);
    CreateMediaProcessor();
    Manager()->CreateVideoComponent();
    EXPECT_EQ(cameraKit.Videos().size(), c.registered);
    EXPECT_EQ(size_t(Manager()->GetVideoDeviceCount()), c.registered);
    for (size_t i = 0; i < c.registered; ++i) {
      EXPECT_EQ(Store()->GetVideoDeviceID(int32_t(i)), int32_t(10 + i));
      EXPECT_NE(Manager()->GetLocalRenderManager(int32_t(i)), nullptr);
    }
    EXPECT_EQ(cameraKit.Trace().CallsOf("MultiAVMP.AddSourceDefault").size(), c.registered);
    m_container->ExitRoom();
    EXPECT_EQ(Manager()->GetVideoDeviceCount(), 0);
    for (testsupport::FakeVideoDevice* video : cameraKit.Videos()) EXPECT_EQ(video->RefCount(), 1u) << "the kit's own";
  }
}

TEST_F(DeviceOperations, VideoParametersGoToTheLocalCameraOnlyCappedByTheRoom) {
  StartRoom(nullptr);
  meetingcore::SetCoreLog(&log);
  Manager()->CreateVideoComponent();
  AddLocalVideoChannels(0);
  RoomUserInfo local = Local();
  VideoChannel channel;
  local.vclMgr.GetChannel(0, &channel);
  channel.bHasVideo = 0;
  local.vclMgr.ModifyChannel(0, channel);
  m_container->m_userMgr.ModifyUser(kLocalUser, local);

  VideoParam param;
  param.nCapDevIndex = 0;
  param.nWidth = 1920;
  param.nHeigth = 1080;
  EXPECT_FALSE(Manager()->ApplyVideoParam(param, kRemoteUser));
  EXPECT_EQ(log.Count("ApplyVideoParam UserID = 200 nIndex = 0 Failed.\n"), 1u);
  EXPECT_TRUE(kit.Trace().CallsOf("VideoDevice#0.StartCapture").empty());

  RoomInfo room;
  room.dwRoomID = 77;
  m_container->SetRoomInfo(room);
  EXPECT_TRUE(Manager()->ApplyVideoParam(param, 0));
  const Video_Param started = kit.Videos()[0]->LastParam();
  EXPECT_EQ(started.CapParam.nWidth, 1280);
  EXPECT_EQ(started.CapParam.nHeight, 720);
  VideoChannel after;
  Local().vclMgr.GetChannel(0, &after);
  EXPECT_EQ(after.bHasVideo, 1);
  UserLastConfigInfo last;
  m_container->GetConfConfig()->ReadUserLastConfigInfo(&last);
  EXPECT_EQ(last.UserID, kLocalUser);
  EXPECT_EQ(last.RoomID, 77u);
}

TEST_F(DeviceOperations, ReceivingAUsersAudioStartsOnceAndASecondStopRemovesNothing) {
  StartRoom(nullptr);
  Manager()->CreateAudioComponent();
  CreateMediaProcessor();
  AddRemoteUser();
  EXPECT_EQ(Manager()->StartRecvUserAudio(kLocalUser), 0u) << "the local participant is not received";
  EXPECT_TRUE(kit.Trace().CallsOf("AudioDevice.AddSource").empty());

  const uint32_t source = Manager()->StartRecvUserAudio(kRemoteUser);
  ASSERT_NE(source, 0u);
  EXPECT_EQ(Manager()->StartRecvUserAudio(kRemoteUser), source) << "a second start adds no source";
  EXPECT_EQ(kit.Trace().CallsOf("AudioDevice.AddSource").size(), 1u);
  EXPECT_EQ(Manager()->StopRecvUserAudio(kRemoteUser), source);
  EXPECT_EQ(Manager()->StopRecvUserAudio(kRemoteUser), 0u);
  const std::string id = std::to_string(source);
  EXPECT_EQ(kit.Trace().CallsOf("AudioDevice.RemoveSource"), std::vector<std::string>{"AudioDevice.RemoveSource(" + id + ")"});
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP.StopRecvMedia"), std::vector<std::string>{"MultiAVMP.StopRecvMedia(200,1,0)"});
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP.StartRecvMediaDefault"),
            std::vector<std::string>{"MultiAVMP.StartRecvMediaDefault(200,1,0," + id + ")"});
  RoomUserInfo remote;
  m_container->m_userMgr.GetUser(kRemoteUser, &remote);
  EXPECT_EQ(remote.audioChannel.dwSourceID, 0u);
  EXPECT_TRUE(m_container->GetAudioEnergy()->Users().empty() ||
              std::none_of(m_container->GetAudioEnergy()->Users().begin(), m_container->GetAudioEnergy()->Users().end(),
                           [](const RoomUserInfo& u) { return u.dwUserID == kRemoteUser; }));
}

TEST_F(DeviceOperations, SwitchingTheCameraTellsTheRoomInOrderAndReRegistersTheDevice) {
  kit.cameras = {L"Front", L"Back \u00e9"};
  kit.cameraIds = {4, 9};
  StartRoom(nullptr, false);
  ConnectRoom();
  CreateMediaProcessor();
  Manager()->CreateVideoComponent();
  ASSERT_EQ(Store()->GetVideoDeviceID(0), 4);
  AddLocalVideoChannels(2);
  // A group meeting: the main room's table holds the local participant too.
  RoomUserInfo mainLocal;
  mainLocal.dwUserID = 555;
  m_container->m_mainUserMgr.SetLocalUserID(555);
  m_container->m_mainUserMgr.AddUser(mainLocal);
  m_container->m_bGroupRoomMode = 1;
  kit.Trace().Clear();

  EXPECT_TRUE(m_container->ModifyDeviceMap(9));
  EXPECT_EQ(ReceivedUpToMarker(),
            (std::vector<std::string>{
                R"(<cmd id="6509"><UserID val="100" /><Video><ID val="4" /><State val="0" /></Video></cmd>)",
                R"(<cmd id="6508"><UserID val="100" /><Video><Operation val="3" /><ID val="4" /><Name val="camera 4" /></Video></cmd>)",
                "<cmd id=\"6508\"><UserID val=\"100\" /><Video><Operation val=\"1\" /><ID val=\"9\" /><Name val=\"Back \xC3\xA9\" /></Video></cmd>",
                R"(<cmd id="6509"><UserID val="100" /><Video><ID val="9" /><State val="2" /></Video></cmd>)"}));
  for (IUserManager* table : {static_cast<IUserManager*>(&m_container->m_userMgr),
                              static_cast<IUserManager*>(&m_container->m_mainUserMgr)}) {
    RoomUserInfo user;
    ASSERT_TRUE(table->GetLocalUser(&user));
    VideoChannel fresh;
    EXPECT_FALSE(user.vclMgr.GetChannel(4, &fresh));
    ASSERT_TRUE(user.vclMgr.GetChannel(9, &fresh));
    EXPECT_EQ(fresh.bState, 2);
    EXPECT_EQ(fresh.bHasVideo, 1);
  }
  EXPECT_EQ(Store()->GetVideoDeviceID(0), 9);
  EXPECT_EQ(Store()->GetVideoDeviceByID(9), Manager()->GetVideoDevice(0));
  EXPECT_NE(Manager()->GetLocalRenderManager(0), nullptr);
  EXPECT_EQ(kit.Videos()[0]->LastParam().CapParam.nCapDevIndex, 9);
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP."),
            (std::vector<std::string>{"MultiAVMP.RemoveSource(2,4)", "MultiAVMP.AddSourceDefault(2,9,VideoDevice#0)",
                                      "MultiAVMP.EnableWinSizeAdaptive(2,9,1)"}));

  // Back without telling the room: nothing is sent, the channel is not sending.
  kit.Trace().Clear();
  EXPECT_TRUE(m_container->ModifyDefaultDevice(4));
  EXPECT_TRUE(ReceivedUpToMarker().empty());
  VideoChannel back;
  ASSERT_TRUE(Local().vclMgr.GetChannel(4, &back));
  EXPECT_EQ(back.bState, 0);
  EXPECT_EQ(back.bRecvVideo, 0);
  EXPECT_EQ(kit.Trace().CallsOf("MultiAVMP."),
            (std::vector<std::string>{"MultiAVMP.RemoveSource(2,9)", "MultiAVMP.AddSourceDefault(2,4,VideoDevice#0)"}));
}

TEST_F(DeviceOperations, BothCameraSwitchesRefuseWithMultiVideoOrTheCameraInUse) {
  kit.cameras = {L"Front", L"Back"};
  StartRoom(nullptr, true);
  Manager()->CreateVideoComponent();
  AddLocalVideoChannels(2);
  struct Case {
    const char* what;
    bool multiVideo;
    int32_t id;
  };
  const Case cases[] = {{"multi-video on", true, 1}, {"the camera in use", false, 0}, {"no such camera", false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMultiVideo(c.multiVideo);
    kit.Trace().Clear();
    const RoomUserInfo before = Local();
    EXPECT_FALSE(m_container->ModifyDeviceMap(c.id));
    EXPECT_FALSE(m_container->ModifyDefaultDevice(c.id));
    EXPECT_TRUE(kit.Trace().Calls().empty());
    EXPECT_EQ(Local().vclMgr.GetChannelCount(), before.vclMgr.GetChannelCount());
    EXPECT_EQ(Store()->GetVideoDeviceID(0), 0);
  }
}

}  // namespace

}  // namespace containertest
