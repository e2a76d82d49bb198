// The Windows client's application AV devices over the real video device on virtual
// cameras: the camera list, a local preview, the current camera when cameras are
// unplugged, and the index past the list. The audio half stays without a device here (the factory makes
// only video devices). A process of its own: it makes the application object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "tests/winmeetingcore/PumpKit.h"
#include "windows/client/meetingcore/AppAVDevice.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/KQApplication.h"

namespace appavdevicecameras_test {
namespace {

// The test framework's video devices; every other component is refused.
class VideoOnlyFactory final : public IComponentFactory {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (!(clsid == CLSID_VideoDevice)) return E_FAIL;
    return testsupport::Framework()->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }
};

class Components final : public meetingcore::IAppComponent {
 public:
  int InitDeviceFeature() override { return 0; }
  int ReloadFeature(meetingcore::ISettingsStore*, uint8_t, uint8_t) override { return 0; }
  int EnableDevice(const meetingcore::AppDeviceInfo&) override { return 0; }
  IComponentFactory* GetComponentFactory() override { return &factory; }
  IWNetwork* GetNetwork() override { return nullptr; }
  ISessionManager2* GetSessionManager() override { return nullptr; }
  IMsgPumpFactory* GetMsgPumpFactory() override { return nullptr; }
  meetingcore::IDatabaseManager* GetDatabaseManager() override { return nullptr; }
  webrequest::IWebRequest* GetWebRequest() override { return nullptr; }
  meetingcore::ISettingsStore* GetLocalSettings() override { return nullptr; }
  meetingcore::ILocalAVDevice* GetAVDevice() override { return nullptr; }
  meetingcore::AudioTestImpl* GetAudioTest() override { return nullptr; }
  meetingcore::EntranceServer* GetEntranceServer() override { return nullptr; }
  void* GetReservedComponent() override { return nullptr; }
  meetingcore::AVEnvComponent* GetAVEnv() override { return nullptr; }
  meetingcore::IAVMonitorData* GetAVMonitorData() override { return nullptr; }
  void* GetAVDeviceExtension() override { return nullptr; }
  meetingcore::ConfigChannel* GetConfigChannel() override { return nullptr; }

  VideoOnlyFactory factory;
};

class AppAVDeviceCameras : public avdevicetest::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    testsupport::FakeAudioEngine::Install(true);
    m_pump = m_kit.Pump(kMsgPumpThread);
    ASSERT_NE(m_pump, nullptr);
    ASSERT_TRUE(m_appPump.Attach(m_pump, nullptr));
  }
  void TearDown() override {
    m_appPump.Release();
    if (m_pump) m_kit.Destroy(m_pump);
    meetingcore::KQApplication::DestroyInstance();
    testsupport::FakeAudioEngine::Install(false);
    CameraFixture::TearDown();
  }
  meetingcore::AppConfig& Config() { return meetingcore::KQApplication::GetInstance()->Config(); }
  std::wstring StoredCamera() { return Config().GetDefaultDevicesRef()->videoCapture; }

  // The entries' ids and names, in entry order.
  std::vector<std::pair<int, std::wstring>> Listed(meetingcore::AppAVDevice& device) {
    meetingcore::VideoCaptureDeviceInfo table[6];
    int count = 0;
    device.GetLocalVideoDevice(table, &count);
    std::vector<std::pair<int, std::wstring>> listed;
    for (int i = 0; i < count && i < 6; ++i) listed.emplace_back(table[i].nDevIndex, meetingcore::CameraNameOf(table[i]));
    return listed;
  }

  wincoretest::PumpKit m_kit;
  commonutil::IMsgPump* m_pump = nullptr;
  commonutil::AppMsgPump m_appPump;
  Components m_components;
};

TEST_F(AppAVDeviceCameras, UnpluggingTheCurrentCameraMakesTheFirstRemainingOneCurrentAndTheLastLeavesIt) {
  Plug({"cam0", "cam1", "cam2"});
  meetingcore::AppAVDevice::ResetDefaultDataForTest();
  meetingcore::AppAVDevice device(&m_components, &Config());
  device.PreInit();  // the audio half fails: no audio device from this factory
  ASSERT_EQ(device.Init(&m_appPump), S_OK);
  const auto cameras = Listed(device);
  ASSERT_EQ(cameras.size(), 3u);
  ASSERT_EQ(device.GetVideoDeviceCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.GetVideoDeviceIDByIndex(i), cameras[size_t(i)].first);
  EXPECT_EQ(device.GetVideoDeviceIDByIndex(3), -1) << "the index at the count";

  // A local preview through the camera's render manager.
  meetingcore::VideoViewInfo view;
  view.mediaId = uint8_t(cameras[0].first);
  view.window = reinterpret_cast<void*>(uintptr_t(0x1000));
  view.right = 320;
  view.bottom = 240;
  WBASE_NOTIFY notify{};
  ASSERT_TRUE(device.CreateLocalVideoView(&view, &notify));
  EXPECT_NE(view.renderId, 0u);
  EXPECT_NE(view.renderManager, nullptr);
  device.DestroyVideoView(&view);
  EXPECT_EQ(view.renderId, 0u);
  EXPECT_EQ(view.renderManager, nullptr);

  ASSERT_TRUE(device.SetDefaultVideoDevice(cameras[1].first));
  EXPECT_EQ(StoredCamera(), cameras[1].second);

  // The current camera goes: the first remaining one becomes current.
  m_cameras.Remove("cam1");
  EXPECT_TRUE(device.OnDeviceChange(true));
  ASSERT_EQ(Listed(device), (std::vector<std::pair<int, std::wstring>>{cameras[0], cameras[2]}));
  EXPECT_EQ(StoredCamera(), cameras[0].second);

  // Another camera than the current one goes: the current one stays.
  m_cameras.Remove("cam2");
  EXPECT_TRUE(device.OnDeviceChange(true));
  EXPECT_EQ(device.GetVideoDeviceCount(), 1);
  EXPECT_EQ(StoredCamera(), cameras[0].second);

  // The last camera goes: no camera to choose, the current one is left as it was.
  m_cameras.Remove("cam0");
  EXPECT_TRUE(device.OnDeviceChange(true));
  EXPECT_EQ(device.GetVideoDeviceCount(), 0);
  EXPECT_EQ(StoredCamera(), cameras[0].second);
  EXPECT_FALSE(device.OnDeviceChange(true)) << "nothing changed since";

  // A camera plugged in with none left is found.
  Plug({"cam3"});
  EXPECT_TRUE(device.OnDeviceChange(true));
  ASSERT_EQ(device.GetVideoDeviceCount(), 1);
  device.Release();
}

}  // namespace
}  // namespace appavdevicecameras_test
