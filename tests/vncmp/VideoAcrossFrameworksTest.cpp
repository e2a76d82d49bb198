// Two frameworks one after the other in one process: the screen-share module sets the
// video library up on the first, whose release must take the library's hold on that
// framework's services away, so that the second framework's host encodes with its own.
// This suite starts and stops the process's framework itself: it never uses the shared
// test framework.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/frameworkobject.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kRoundKey = "sonvix.test.framework.round";
constexpr int kWidth = 320, kHeight = 240;

Video_Encoder_Param X264Layer() {
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nEncoderMode = 1;
  param.nVBRQuality = 80;
  param.nKeyFrameInterval = 30;
  param.nSpatialLayers = 1;
  param.svc.nWidth[0] = kWidth;
  param.svc.nHeight[0] = kHeight;
  param.svc.nTemporalLayers[0] = 1;
  param.svc.nFrameRate[0] = 15;
  param.svc.nBitrate[0][0] = 300000;
  return param;
}

// Encodes a few frames through the VideoCoder API, which reads the configuration centre
// the video library was set up with.
void EncodeSomeFrames() {
  const Video_Encoder_Param param = X264Layer();
  const BITMAPINFOHEADER format = WVideo::I420Header(kWidth, kHeight);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &format);
  ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
  std::vector<uint8_t> picture(kWidth * kHeight * 3 / 2, 0x80);
  for (int i = 0; i < 3; ++i) {
    VideoSampleInfo frame{};
    frame.dataType = WVideo::FOURCC_I420;
    frame.data = picture.data();
    frame.length = uint32_t(picture.size());
    frame.keyFrame = i == 0 ? 1 : 0;
    VideoEncodedFrame out{};
    EXPECT_TRUE(VIDEO_Encode_Compress(&frame, &out, handle)) << "frame " << i;
  }
  VIDEO_Encode_StopCompress(&handle);
}

class VideoAcrossFrameworks : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    std::filesystem::create_directories(m_home / "Documents");
    SetFrameTestModulesForTest({&vnchost::VncMPFillModuleTable});
  }
  void TearDown() override {
    SetFrameTestModulesForTest({});
    unsetenv("CORVALINK_HOME");
  }

  testsupport::TempDir m_home;
  testsupport::TempDir m_work;
};

TEST_F(VideoAcrossFrameworks, ASecondFrameworkEncodesWithItsOwnConfiguration) {
  const std::wstring work(m_work.path().begin(), m_work.path().end());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("framework " + std::to_string(round));
    IComponentFactory* factory = nullptr;
    ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", work.c_str(), &factory), S_OK);
    ASSERT_NE(factory, nullptr);
    IConfigCenter* config = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&config)), S_OK);
    ASSERT_TRUE(config->Set(kRoundKey, std::to_string(round).c_str()));

    // Creating the host sets the video library up on this framework.
    void* out = nullptr;
    ASSERT_EQ(factory->CreateComponent(CLSID_VncHostMP, IID_IVncHostMP, nullptr, &out), S_OK);
    auto* host = static_cast<IVncHostMP*>(out);
    EXPECT_EQ(WVideo_GetConfigCenter(), config);
    int64_t seen = 0;
    EXPECT_TRUE(CHWAccController::Instance().GetInt(kRoundKey, &seen));
    EXPECT_EQ(seen, round);
    EncodeSomeFrames();
    host->Release();

    config->Release();
    factory->Release();
    ASSERT_EQ(UnloadFrameWork(), 0);
    // The released framework's services are no longer reachable through the library.
    EXPECT_EQ(WVideo_GetConfigCenter(), nullptr);
    EXPECT_EQ(WVideo_GetTimerManager(), nullptr);
    EXPECT_FALSE(CHWAccController::Instance().GetInt(kRoundKey, &seen));
  }
}

}  // namespace
