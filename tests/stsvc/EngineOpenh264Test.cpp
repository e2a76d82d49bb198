// The OpenH264 back end of the engine, through the engine operations.
#include <gtest/gtest.h>

#include <random>

#include "tests/stsvc/StSvcTestFrames.h"
#include "third/VCodecWrapper/stsvc/STSvcEncoder/src/STSvcEncoderEngineOpenh264.h"

using namespace qvt::stsvcencoder;

namespace {

// Runs real encodes through the OpenH264 back end and checks the set-up the encoder reports, the
// settings Prepare refuses, and how key requests and skipped frames show in the results. An engine
// is made by name and gets its svc block before Open and Prepare. Pictures then go either straight
// through Encode into a packet list, or through PushFrame, Dispatch and PopPacket. Engines are
// closed before they are freed.
struct Layer {
  uint16_t width, height, fps;
  uint8_t temporal;
  uint32_t bitrate;
};

// An engine of "engine openh264" with `layer`, opened and prepared.
EngineOpenh264* Prepared(const Layer& layer, uint16_t gop) {
  // The name selects the class, which is what makes this cast valid; the tests need the derived
  // type for QueryEncoderParams.
  auto* engine = static_cast<EngineOpenh264*>(stsvc_engine_new("engine openh264"));
  SvcParams* params = stsvc_params_new();
  SvcSpatialParams* first = params->GetSpatialParams(0);
  first->SetWidth(layer.width);
  first->SetHeight(layer.height);
  first->SetFps(layer.fps);
  first->SetTemporalLayers(layer.temporal);
  first->SetBitrate(layer.bitrate);
  engine->SetConfig(kConfigSvc, &params, sizeof params);
  // SetConfig copies the values out of the block, so it can be freed before Prepare uses them.
  stsvc_params_free(params);
  engine->SetConfig(kConfigGop, &gop, sizeof gop);
  // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form;
  // after a failure the test goes on with the engine as it is.
  EXPECT_EQ(engine->Open(), kOk);
  EXPECT_EQ(engine->Prepare(), kOk);
  return engine;
}

void Free(EngineOpenh264* engine) {
  engine->Close();
  stsvc_engine_free(engine);
}

TEST(StSvcOpenh264, EncoderReportsTheLayerSetUp) {
  EngineOpenh264* engine = Prepared({640, 480, 15, 3, 250000}, 30);
  EXPECT_STREQ(engine->GetName(), "engine openh264");
  SEncParamExt params{};
  ASSERT_TRUE(engine->QueryEncoderParams(&params));
  EXPECT_EQ(params.iSpatialLayerNum, 1);
  EXPECT_EQ(params.iTemporalLayerNum, 3);
  // OpenH264 keeps key frames on its temporal cycle of 4 frames: 30 becomes 32.
  EXPECT_EQ(params.uiIntraPeriod, 32u);
  uint16_t gop = 0;
  EXPECT_EQ(engine->GetConfig(kConfigGop, &gop, sizeof gop), kOk);
  // The rounding to 32 happens in the encoder; the engine's own setting stays at the 30 that was
  // asked for.
  EXPECT_EQ(gop, 30);
  EXPECT_EQ(params.iPicWidth, 640);
  EXPECT_EQ(params.iPicHeight, 480);
  EXPECT_EQ(params.sSpatialLayers[0].iVideoWidth, 640);
  EXPECT_EQ(params.sSpatialLayers[0].iVideoHeight, 480);
  EXPECT_TRUE(params.bSimulcastAVC);
  Free(engine);

  // With one temporal layer the period is taken as it is.
  engine = Prepared({640, 480, 15, 1, 250000}, 30);
  ASSERT_TRUE(engine->QueryEncoderParams(&params));
  EXPECT_EQ(params.iTemporalLayerNum, 1);
  EXPECT_EQ(params.uiIntraPeriod, 30u);
  Free(engine);
}

TEST(StSvcOpenh264, RefusedBackEndPrepareClosesTheDumpFile) {
  testsupport::TempDir dir;
  const std::string dump = dir / "layer0.h264";
  Engine* engine = stsvc_engine_new("engine openh264");
  SvcParams* params = stsvc_params_new();
  params->GetSpatialParams(0)->SetDumpFile(dump.c_str());
  ASSERT_EQ(engine->SetConfig(kConfigSvc, &params, sizeof params), kOk);
  stsvc_params_free(params);
  // The back end takes I420 only: its prepare step refuses, after the dump file opened.
  int32_t format = 1;
  ASSERT_EQ(engine->SetConfig(kConfigPixelFormat, &format, sizeof format), kOk);
  // Counted before Open, so that a dump file left open by the failed Prepare would show as a
  // difference.
  const int before = stsvctest::OpenDescriptors();
  ASSERT_EQ(engine->Open(), kOk);
  EXPECT_EQ(engine->Prepare(), kFailed);
  // A failed Prepare falls back to opened, not closed, so the engine still needs its Close.
  EXPECT_EQ(engine->GetState(), kStateOpened);
  EXPECT_EQ(stsvctest::OpenDescriptors(), before);
  engine->Close();
  stsvc_engine_free(engine);
}

TEST(StSvcOpenh264, OddPictureSizesAreRefusedAtPrepare) {
  // Odd width, odd height, and both. I420 halves the chroma planes in both directions, so an odd
  // side has no whole half.
  const struct {
    uint16_t width, height;
  } cases[] = {{641, 480}, {640, 481}, {321, 241}};
  for (const auto& size : cases) {
    auto* engine = static_cast<EngineOpenh264*>(stsvc_engine_new("engine openh264"));
    SvcParams* params = stsvc_params_new();
    SvcSpatialParams* first = params->GetSpatialParams(0);
    first->SetWidth(size.width);
    first->SetHeight(size.height);
    first->SetFps(15);
    first->SetBitrate(250000);
    engine->SetConfig(kConfigSvc, &params, sizeof params);
    stsvc_params_free(params);
    ASSERT_EQ(engine->Open(), kOk);
    // The odd size is turned down here and not at Open, which succeeds just above.
    EXPECT_EQ(engine->Prepare(), kFailed) << size.width << "x" << size.height;
    EXPECT_EQ(engine->GetState(), kStateOpened);
    Free(engine);
  }
}

TEST(StSvcOpenh264, KeyFrameRequestGivesAKeyPacket) {
  testsupport::TempDir dir;
  std::vector<uint8_t> pictures = stsvctest::TestPictures(dir, 320, 240, 6);
  const uint32_t size = 320 * 240 * 3 / 2;
  ASSERT_EQ(pictures.size(), 6u * size);
  // A gop of 300 keeps periodic key frames out of the six pictures, the high bit rate gives the
  // rate control little reason to skip, and at 30 frames per second the gate passes frames offered
  // back to back.
  EngineOpenh264* engine = Prepared({320, 240, 30, 1, 3000000}, 300);
  std::vector<int> keys;
  for (uint32_t i = 0; i < 6; ++i) {
    FrameBase frame;
    // The frame points into `pictures`, 115,200 bytes per picture, so that vector has to outlive
    // the Encode call.
    frame.SetData(pictures.data() + i * size);
    frame.SetLength(size);
    frame.SetKeyFrame(i == 4);
    SvcPacketBase out;
    ASSERT_EQ(engine->Encode(&frame, &out), kOk) << i;
    ASSERT_EQ(out.GetCount(), 1) << i;
    EXPECT_EQ(out.GetPacket(0)->GetSpatialId(), 0);
    EXPECT_GT(out.GetPacket(0)->GetLength(), 0u);
    keys.push_back(out.GetPacket(0)->IsKeyFrame() ? 1 : 0);
  }
  // The 1 at index 0 is the stream's first frame, which is a key frame unasked; the one at index 4
  // answers the request.
  EXPECT_EQ(keys, (std::vector<int>{1, 0, 0, 0, 1, 0}));
  Free(engine);
}

TEST(StSvcOpenh264, SkippedFrameGivesFailureAndNoPacket) {
  // Noise at a starved bit rate: the rate control soon skips frames.
  EngineOpenh264* engine = Prepared({320, 240, 30, 1, 1000}, 300);
  // A fixed seed gives the same noise on each run, so the frame at which skipping starts does not
  // depend on chance.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(320 * 240 * 3 / 2);
  int skipped = 0;
  // The loop ends at the first skip, so `skipped` is 0 or 1; 60 frames without one fail the test.
  for (int i = 0; i < 60 && skipped == 0; ++i) {
    for (uint8_t& byte : noise) byte = uint8_t(random());
    FrameBase frame;
    frame.SetData(noise.data());
    frame.SetLength(uint32_t(noise.size()));
    SvcPacketBase out;
    out.SetCount(9);  // left as it was when nothing comes out
    const uint32_t result = engine->Encode(&frame, &out);
    // Encode has no separate result for a skipped frame: it answers kFailed and leaves the
    // caller's packet list alone.
    if (result == kFailed) {
      ++skipped;
      EXPECT_EQ(out.GetCount(), 9);
    } else {
      ASSERT_EQ(result, kOk);
    }
  }
  EXPECT_EQ(skipped, 1);
  Free(engine);
}

TEST(StSvcOpenh264, DispatchCopiesThePacketsOut) {
  testsupport::TempDir dir;
  std::vector<uint8_t> pictures = stsvctest::TestPictures(dir, 320, 240, 1);
  EngineOpenh264* engine = Prepared({320, 240, 30, 1, 300000}, 60);
  FrameBase frame;
  frame.SetData(pictures.data());
  frame.SetLength(uint32_t(pictures.size()));
  ASSERT_EQ(engine->PushFrame(0, &frame), kOk);
  ASSERT_EQ(engine->Dispatch(0), kOk);
  Packet* packet = nullptr;
  ASSERT_EQ(engine->PopPacket(0, &packet), kOk);
  EXPECT_TRUE(packet->IsKeyFrame());
  // Fatal, because the next line reads four bytes of the packet.
  ASSERT_GT(packet->GetLength(), 4u);
  // An H.264 byte stream begins with the start code 0, 0, 0, 1. The explicit length is needed
  // because the text starts with a zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet->GetData()), 4), std::string("\0\0\0\1", 4));
  // The popped packet is the caller's to free, and that is done before the engine goes.
  stsvc_packet_free(packet);
  Free(engine);
}

}  // namespace
