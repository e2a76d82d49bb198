// The camera bridge: on the real video device over virtual cameras for the camera list,
// and on a recording device for what crosses to the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/FrameworkInHome.h"
#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"

namespace videoadaptortest {

// Records texts, path and colour; lists a camera per entry of `ids` under that device id;
// answers 0 to everything else.
class RecordingDevice final : public IVideoDevice {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  uint32_t GetStreamId() override { return 1; }
  int32_t GetCapDevicesCount() override { return int32_t(ids.size()); }
  HRESULT GetCapDeviceInfo(int32_t, wchar_t* buffer, uint32_t chars) override {
    std::wstring name = L"Kamera \u00e9\u4e2d";
    name.copy(buffer, chars - 1);
    return 0;
  }
  int32_t GetCurCapDeviceInfo(VideoCapDevInfo* table, int32_t size) override {
    const int32_t count = std::min(size, int32_t(ids.size()));
    for (int32_t i = 0; i < count; ++i) table[i].nDevIndex = ids[size_t(i)];
    return count;
  }
  HRESULT NotifyCapDeviceChange() override { return 0; }
  HRESULT StartCapture(const Video_Param* p) override { param = *p; return 7; }
  HRESULT StopCapture() override { return 0; }
  int32_t GetProcessorState() override { return 0; }
  HRESULT SetUseExternalImageData() override { return 0; }
  HRESULT SetParam(const Video_Param* p) override { param = *p; return 0; }
  HRESULT GetParam(Video_Param* p) override { *p = param; return 0; }
  HRESULT ShowPropertyPage(void*) override { return 0; }
  HRESULT ShowConfigPage(void*) override { return 0; }
  HRESULT ShowCrossbar(void*) override { return 0; }
  int32_t GetVideoInputCount() override { return 0; }
  HRESULT GetVideoInputInfo(int32_t, wchar_t*, uint32_t, int32_t* type) override { *type += 1; return 0; }
  HRESULT GetVideoColor(int32_t, int32_t* value) override { *value = colour; return 0; }
  HRESULT SetVideoColor(int32_t, int32_t value) override { colour = value; return 0; }
  HRESULT SetVideoInput(int32_t, int32_t, bool) override { return 0; }
  HRESULT SetText(const wchar_t* t) override { text = t; return 0; }
  HRESULT SetText2(const wchar_t* t, uint32_t, int32_t, int32_t, int32_t, int32_t) override { text = t; return 0; }
  HRESULT SetText3(int32_t, const wchar_t* t, uint32_t, int32_t, int32_t, int32_t, int32_t) override {
    text = t;
    return 0;
  }
  HRESULT Enable(bool) override { return 0; }
  HRESULT WriteVideoSample(double, uint8_t*, int32_t) override { return 0; }
  HRESULT Reserved1() override { return 0; }
  HRESULT Reserved2() override { return 0; }
  HRESULT SetEventNotify(const WBASE_NOTIFY*) override { return 0; }
  HRESULT SetCaptureVideoFrameCallback(void*, VideoCaptureFrameCallback) override { return 0; }
  HRESULT SetTextEx(VideoSampleInfo*) override { return 0; }
  HRESULT Enable2(bool, const char* p) override {
    path = p ? p : "(null)";
    return 0;
  }
  HRESULT StartStatistic() override { return 0; }
  HRESULT StopStatistic() override { return 0; }
  HRESULT GetStatistic(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) override { return 0; }
  void GetStatistic2(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) override {}
  HRESULT ResetProcessor() override { return 0; }
  HRESULT SetSegmentBgSource(const char*) override { return 0; }
  HRESULT RegisterBitrateAdjustListener(void*) override { return 0; }
  HRESULT AddEncDataSink(IVideoEncDataSink*, uint64_t, int32_t) override { return 0; }

  std::vector<int32_t> ids;
  std::wstring text;
  std::string path = "unset";
  int32_t colour = 0;
  Video_Param param;
};

}  // namespace videoadaptortest
using namespace videoadaptortest;

// A record is kept under an 8-bit media id: a device id outside 0..255 names none, and
// neither does a place outside the list.
TEST(VideoDeviceAdaptor, MediaIdIsTheDeviceIdOnlyWithinEightBits) {
  RecordingDevice device;
  device.ids = {3, 0, 255, 256, -1, 5};
  VideoDeviceAdaptor adaptor(&device);
  const struct {
    long index, mediaId;
  } table[] = {{0, 3}, {1, 0}, {2, 255}, {3, -1}, {4, -1}, {5, 5}, {6, -1}, {-1, -1}};
  for (const auto& row : table) EXPECT_EQ(adaptor.mediaIdByIndex(row.index), row.mediaId) << "index " << row.index;
  EXPECT_EQ(VideoDeviceAdaptor(nullptr).mediaIdByIndex(0), -1);
}

TEST(VideoDeviceAdaptor, WithoutADeviceEachOperationAnswersItsFixedValue) {
  VideoDeviceAdaptor adaptor(nullptr);
  auto name = NSMutableString::make("kept");
  auto param = std::make_shared<Video_CapEnc_ParamObj>();
  param->videoCaptureParamObj->nWidth = 77;
  long type = 3, colour = 9;
  EXPECT_EQ(adaptor.getCapDevicesCount(), 0);
  EXPECT_EQ(adaptor.getCapDeviceInfo(0, name.get(), 0), 0);
  EXPECT_EQ(name->utf8(), "kept");
  EXPECT_EQ(adaptor.GetCapDeviceIDByIndex(0), -1);
  EXPECT_EQ(adaptor.startCapture(param.get()), 0);
  EXPECT_EQ(adaptor.stopCapture(), 1);
  EXPECT_EQ(adaptor.setParam(param.get()), 0);
  EXPECT_EQ(adaptor.getParam(param.get()), 0);
  EXPECT_EQ(param->videoCaptureParamObj->nWidth, 77);
  EXPECT_EQ(adaptor.showPropertyPage(nullptr), 0);
  EXPECT_EQ(adaptor.showConfigPage(nullptr), 0);
  EXPECT_EQ(adaptor.showCrossbar(nullptr), 0);
  EXPECT_EQ(adaptor.getVideoInputCount(), 0);
  EXPECT_EQ(adaptor.getVideoInputInfo(0, name.get(), 0, &type), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(adaptor.getVideoColor(1, &colour), 0);
  EXPECT_EQ(colour, 9);
  EXPECT_EQ(adaptor.setVideoColor(1, 2), 0);
  EXPECT_EQ(adaptor.setVideoInput(1, 2, true), 0);
  EXPECT_EQ(adaptor.setText(NSString::from("x").get()), 0);
  EXPECT_EQ(adaptor.setText2(NSString::from("x").get(), 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(adaptor.setText3(0, NSString::from("x").get(), 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(adaptor.enable(true, nullptr), 0);
  EXPECT_EQ(adaptor.enableCaptureData(true, nullptr), 0);
}

TEST(VideoDeviceAdaptor, TextsPathColourAndParametersCrossUnchangedOrBounded) {
  RecordingDevice device;
  VideoDeviceAdaptor adaptor(&device);
  std::string long300;
  for (int i = 0; i < 300; ++i) long300 += (i % 2) ? "a" : "\xC3\xA9";  // 300 characters
  adaptor.setText(NSString::from(long300).get());
  EXPECT_EQ(device.text.size(), 255u);
  EXPECT_EQ(device.text[0], L'\u00e9');
  adaptor.setText2(NSString::from("\xE4\xB8\xAD").get(), 0, 1, 1, 0, 0);
  EXPECT_EQ(device.text, L"\u4e2d");
  adaptor.setText3(0, nullptr, 0, 1, 1, 0, 0);
  EXPECT_EQ(device.text, L"");

  adaptor.enableCaptureData(false, nullptr);
  EXPECT_EQ(device.path, "");
  adaptor.enableCaptureData(false, NSString::from("/tmp/still \xC3\xA9.png").get());
  EXPECT_EQ(device.path, "/tmp/still \xC3\xA9.png");

  long colour = 0;
  adaptor.setVideoColor(2, -5);
  EXPECT_EQ(adaptor.getVideoColor(2, &colour), 0);
  EXPECT_EQ(colour, -5);

  auto name = NSMutableString::make();
  adaptor.getCapDeviceInfo(0, name.get(), 0);
  EXPECT_EQ(name->utf8(), "Kamera \xC3\xA9\xE4\xB8\xAD");
  long type = 4;
  adaptor.getVideoInputInfo(0, name.get(), 0, &type);
  EXPECT_EQ(type, 5);

  auto param = std::make_shared<Video_CapEnc_ParamObj>();
  param->videoCaptureParamObj->nWidth = 1280;
  param->videoCaptureParamObj->bVFlip = 1;
  param->videoEncoderParamObj->nKeyFrameInterval = 60;
  EXPECT_EQ(adaptor.startCapture(param.get()), 7);
  EXPECT_EQ(device.param.profile, 1);
  EXPECT_EQ(device.param.CapParam.nWidth, 1280);
  EXPECT_EQ(device.param.CapParam.bVFlip, 1);
  EXPECT_EQ(device.param.EncParam.nKeyFrameInterval, 60);
  EXPECT_EQ(device.param.EncParam.nSpatialLayers, 1);
  EXPECT_EQ(device.param.EncParam.svc.nTemporalLayers[0], 1);
  EXPECT_EQ(device.param.EncParam.svc.nFrameRate[0], 0);
  auto back = std::make_shared<Video_CapEnc_ParamObj>();
  adaptor.getParam(back.get());
  EXPECT_EQ(back->videoCaptureParamObj->nWidth, 1280);
  EXPECT_EQ(back->videoEncoderParamObj->nKeyFrameInterval, 60);
}

// A framework of its own, unloaded at the end: a framework left running would stand in
// the way of the containers that later suites start in the same program.
TEST(VideoDeviceAdaptorReal, ListsVirtualCamerasAndRefusesTheIndexAtTheCount) {
  testsupport::FrameworkInHome framework;
  ASSERT_NE(framework.factory(), nullptr);
  platform::camera::VirtualCameras cameras;
  platform::camera::SetCameraBackend(&cameras);
  testsupport::FakeAudioEngine::Install(true);
  cameras.Add({"cam0", "cam0", "cam0 camera"}, {{640, 640, 1, 480, 480, 1}});
  cameras.Add({"cam1", "cam1", "cam1 camera"}, {{640, 640, 1, 480, 480, 1}});
  void* out = nullptr;
  ASSERT_EQ(framework.factory()->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &out), S_OK);
  auto* device = static_cast<IVideoDevice*>(out);
  ASSERT_EQ(device->NotifyCapDeviceChange(), S_OK);
  {
    VideoDeviceAdaptor adaptor(device);
    const int count = adaptor.getCapDevicesCount();
    ASSERT_EQ(count, 2);
    VideoCapDevInfo table[12];
    device->GetCurCapDeviceInfo(table, 12);
    EXPECT_EQ(adaptor.GetCapDeviceIDByIndex(0), table[0].nDevIndex);
    EXPECT_EQ(adaptor.GetCapDeviceIDByIndex(1), table[1].nDevIndex);
    EXPECT_EQ(adaptor.GetCapDeviceIDByIndex(count), -1);
    EXPECT_EQ(adaptor.GetCapDeviceIDByIndex(-1), -1);
    auto name = NSMutableString::make();
    adaptor.getCapDeviceInfo(1, name.get(), 0);
    EXPECT_NE(name->utf8().find("cam1"), std::string::npos) << name->utf8();
  }
  device->Release();
  testsupport::FakeAudioEngine::Install(false);
  platform::camera::SetCameraBackend(nullptr);
}
