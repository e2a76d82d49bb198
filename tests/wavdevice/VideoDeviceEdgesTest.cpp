// The video device and the "KQAVDev" module at their edges: events told without the
// device lock, rate control of a stream that is not capturing, outside pictures of any
// length, and the module's first create by each class id.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AVEnv.h"
#include "Sonvix/WAVDevice/AudioGroupWrap.h"
#include "Sonvix/WAVDevice/AudioProcessWrap.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/VideoDevice.h"
#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

using av_device::CVideoDevice;
using namespace std::chrono_literals;

class VideoDeviceEdges : public avdevicetest::DeviceFixture {};

// A receiver of events 4100 and 4101 that hands each to another thread and waits for it
// there, as a user interface marshalling to its own thread does; that thread asks the
// device for something behind the device lock.
struct MarshallingReceiver {
  IVideoDevice* device = nullptr;
  std::vector<std::pair<uint64_t, bool>> answered;  // (code, answered within the bound)
  std::vector<std::thread> threads;                  // joined once the device is free again
  static int Callback(uint32_t, uint64_t code, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<MarshallingReceiver*>(user);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> answer = done->get_future();
    self->threads.emplace_back([self, done] {
      self->device->GetProcessorState();
      done->set_value();
    });
    self->answered.emplace_back(code, answer.wait_for(3s) == std::future_status::ready);
    return 1;
  }
  ~MarshallingReceiver() {
    for (std::thread& thread : threads) thread.join();
  }
};

TEST_F(VideoDeviceEdges, DirectStartAndStopTellTheirEventWithoutTheDeviceLock) {
  MarshallingReceiver receiver;
  receiver.device = m_device;
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &MarshallingReceiver::Callback;
  notify.nUserData = reinterpret_cast<uint64_t>(&receiver);
  ASSERT_EQ(m_device->SetEventNotify(&notify), S_OK);
  Video_Param param;
  param.CapParam.nCapDevIndex = 1;
  ASSERT_EQ(m_device->StartCapture(&param), S_OK);
  ASSERT_TRUE(Impl()->IsCapturing());
  ASSERT_EQ(m_device->StopCapture(), S_OK);
  EXPECT_FALSE(Impl()->IsCapturing());
  ASSERT_EQ(receiver.answered.size(), 2u);
  const uint64_t codes[] = {av_device::kVideoEventCaptureStart, av_device::kVideoEventCaptureStop};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(codes[i]);
    EXPECT_EQ(receiver.answered[i].first, codes[i]);
    EXPECT_TRUE(receiver.answered[i].second) << "the other thread reached the device during the event";
  }
}

// A start on a slot without a source succeeds without capturing and keeps its processor
// for the next attempt; the rate controls must not report that stream as adjusted.
TEST_F(VideoDeviceEdges, RateControlOfAStreamThatIsNotCapturingFails) {
  Video_Param param;
  param.CapParam.nCapDevIndex = 4;
  ASSERT_EQ(m_device->StartCapture(&param), S_OK);
  ASSERT_FALSE(Impl()->IsCapturing());
  ASSERT_NE(Impl()->Processor(), nullptr);
  struct Case {
    const char* name;
    std::function<HRESULT()> call;
  };
  const Case cases[] = {
      {"SetV0NetBitRate", [&] { return m_source->SetV0NetBitRate(300000); }},
      {"SetV1NetBitrate", [&] { return m_source->SetV1NetBitrate(500, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), E_FAIL);
  }
}

// Outside pictures of any length, and of none, reach the source while capturing; the
// sanitizer build watches what is read of them.
TEST_F(VideoDeviceEdges, OutsidePicturesOfAnyLengthAreTakenWhileCapturing) {
  Video_Param param;
  ASSERT_EQ(m_device->StartCapture(&param), S_OK);
  ASSERT_TRUE(Impl()->IsCapturing());
  uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const int32_t lengths[] = {0, 1, 10, -5};
  for (int32_t length : lengths) {
    SCOPED_TRACE(length);
    EXPECT_EQ(m_device->WriteVideoSample(2.5, bytes, length), S_OK);
  }
  EXPECT_EQ(m_device->WriteVideoSample(-1.0, nullptr, 100), S_OK);
  EXPECT_EQ(m_device->StopCapture(), S_OK);
  EXPECT_EQ(m_device->WriteVideoSample(1.0, bytes, 10), E_FAIL);
}

// 38339A4F-44DA-4FC4-8ED0-87311289B35F
constexpr CLSID kSystemSoundSource = {0x38339A4F, 0x44DA, 0x4FC4, {0x8E, 0xD0, 0x87, 0x31, 0x12, 0x89, 0xB3, 0x5F}};

TEST(AVDeviceModuleVersion, TheFirstCreateByAnyClassIdLogsTheVersionOnce) {
  testsupport::FakeAudioEngine::Install(true);
  ModuleFunctionTable table;
  std::memset(&table, 0, sizeof table);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(av_device::AVDeviceFillModuleTable(&table), S_OK);
  uint32_t version = 0, second = 0, third = 9;
  EXPECT_EQ(table.GetVersion(&version, &second, &third), S_OK);
  EXPECT_EQ(version, 0x01000001u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 0u);
  const ComponentClassEntry* rows = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&rows, &count), S_OK);
  ASSERT_EQ(count, 7u);
  EXPECT_TRUE(*rows[6].clsid == kSystemSoundSource);

  const std::string line =
      std::string("WDllCreateComponent,Module Version = ") + av_device::AVDeviceModuleVersionText() + ".\n";
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].name);
    table.CanUnloadNow();  // the framework's own objects keep the module loaded; its state goes
    ASSERT_FALSE(av_device::AVDeviceModuleInitialized());
    avdevicetest::StartLogRecord();
    std::vector<IUnknown*> made;
    for (int round = 0; round < 2; ++round) {
      void* out = nullptr;
      if (table.CreateInstance(*rows[i].clsid, IID_IUnknown, nullptr, testsupport::Framework(), &out) == S_OK)
        made.push_back(static_cast<IUnknown*>(out));
    }
    EXPECT_EQ(made.size(), rows[i].creator ? 2u : 0u);
    EXPECT_EQ(avdevicetest::LoggedCount(line), 1);
    EXPECT_TRUE(av_device::AVDeviceModuleInitialized());
    for (IUnknown* object : made) object->Release();
    avdevicetest::StopLogRecord();
  }
  table.CanUnloadNow();
  testsupport::FakeAudioEngine::Install(false);
}

}  // namespace
