// The Windows client's monitoring data over the device layer's own AV environment while
// a media processor sends a virtual camera to the stand-in stream server: within three
// seconds of pictures the encoder (its size and frame rate), send-quality and bitrate
// records arrive. The camera offers 640 x 480, one of the capture's preset sizes: a
// camera offering none of them (640 x 360 only) is captured at the low preset, 192 x 144.
// A process of its own: the environment and the camera table are process state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/MultiAVMPScope.h"
#include "tests/support/MultiAVStreamRoom.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "windows/client/meetingcore/AVMonitorData.h"

namespace monitordatalive_test {
namespace {

// The room's factory, but the AV environment is the device layer's and the media
// processor is made with this factory as its own.
class LiveFactory final : public IComponentFactory {
 public:
  explicit LiveFactory(testsupport::StandInFactory* room) : m_room(room) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IComponentFactory) {
      *out = static_cast<IComponentFactory*>(this);
      return S_OK;
    }
    return m_room->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (clsid == CLSID_AVEnv || clsid == CLSID_VideoDevice)
      return testsupport::Framework()->CreateComponent(clsid, iid, outer, out);
    if (clsid == CLSID_MultiAVMP) return wmultiavmp::MultiAVCreateInstance(clsid, iid, outer, this, out);
    return m_room->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return m_room->EnumComponents(category, callback, user);
  }

 private:
  testsupport::StandInFactory* m_room;
};

class MonitorDataLive : public avdevicetest::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    testsupport::FakeAudioEngine::Install(true);
    m_cameras.Add({"cam0", "cam0", "cam0 camera"}, {{640, 640, 1, 480, 480, 1}});
  }
  void TearDown() override {
    testsupport::FakeAudioEngine::Install(false);
    avdevicetest::ReleaseModuleState();
    CameraFixture::TearDown();
  }
};

TEST_F(MonitorDataLive, ASendingCameraFillsTheEncoderQualityAndBitrateRecords) {
  testsupport::MultiAVStreamRoom room;
  ASSERT_TRUE(room.Listen());
  LiveFactory factory(&room.factory);
  void* made = nullptr;
  ASSERT_EQ(factory.CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &made), S_OK);
  auto* env = static_cast<IAVEnv*>(made);
  void* monitorOut = nullptr;
  ASSERT_EQ(env->QueryInterface(IID_IMonitor, &monitorOut), S_OK);
  auto* monitor = static_cast<IMonitor*>(monitorOut);
  meetingcore::AVMonitorData data(monitor);
  data.StartMonitor();

  ASSERT_EQ(factory.CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &made), S_OK);
  auto* camera = static_cast<IVideoDevice*>(made);
  ASSERT_EQ(camera->NotifyCapDeviceChange(), S_OK);
  Video_Param param;
  param.CapParam.nCapDevIndex = 0;
  param.CapParam.nWidth = 640;
  param.CapParam.nHeight = 480;
  param.CapParam.nFrameRate = 15;
  param.EncParam.svc.nWidth[0] = 640;
  param.EncParam.svc.nHeight[0] = 480;
  param.EncParam.svc.nFrameRate[0] = 15;
  param.EncParam.svc.nBitrate[0][0] = 400000;
  {
    testsupport::MultiAVMPScope scope(&factory, &room.connection, nullptr, room.video.Unknown(), room.vnc.Unknown());
    ASSERT_EQ(scope.created, S_OK);
    ASSERT_EQ(scope.initialized, S_OK);
    auto* impl = static_cast<wmultiavmp::CMultiAVMPImpl*>(scope.component);
    ASSERT_EQ(camera->StartCapture(&param), S_OK);
    ASSERT_EQ(scope.component->AddSource(2, "0", camera, 1), S_OK);
    impl->OnMediaSendReq_Jwp(2, "0", 1, room.server.AddrLink().c_str(), "sv-0", "token");

    std::atomic<bool> stop{false};
    std::thread pictures([&] {
      while (!stop) {
        m_cameras.PushTestSource("cam0", 640, 480, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
      }
    });
    const auto filled = [&] {
      const auto encode = data.FindVideoEncodeStat("0");
      return encode && encode->vw > 0 && encode->frmr > 0 && data.FindSendQosStat(2, "0");
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!filled() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The bitrates come in the same round as the stream records.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    stop = true;
    pictures.join();
    const auto encode = data.FindVideoEncodeStat("0");
    ASSERT_TRUE(encode) << "no encoder record in 3 s";
    // The size sent, as the camera's own encoder reports it too.
    int32_t rate = 0, bitrate = 0, width = 0, height = 0, spatial = 0, temporal = 0, codec = 0;
    camera->GetStatistic2(&rate, &bitrate, &width, &height, &spatial, &temporal, &codec);
    EXPECT_EQ(encode->vw, 640);
    EXPECT_EQ(encode->vh, 480);
    EXPECT_EQ(encode->vw, width);
    EXPECT_EQ(encode->vh, height);
    EXPECT_GT(encode->frmr, 0);
    EXPECT_EQ(encode->mediaType, 2);
    EXPECT_TRUE(data.FindSendQosStat(2, "0"));
    const meetingcore::NetBitrateStat rates = data.GetNetBitrateStat();
    EXPECT_GT(rates.usb + rates.tsb + rates.totsb, 0.f) << "a bitrate record with what was sent";
    data.StopMonitor();
    scope.component->RemoveSource(2, "0");
    camera->StopCapture();
  }
  wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
  camera->Release();
  monitor->Release();
  env->Release();
}

}  // namespace
}  // namespace monitordatalive_test
