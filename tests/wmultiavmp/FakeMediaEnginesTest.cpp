#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeMediaEngines.h"

namespace {

using testsupport::Bytes;

class RecordingEncSink final : public wmultiavmp::IVideoEncDataSink {
 public:
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    calls.push_back("frame ts=" + std::to_string(frame->captureTime) + " layers=" + std::to_string(frame->layerCount) +
                    " key=" + std::to_string(frame->layers[0].keyFrame & 1));
    data.emplace_back(frame->layers[0].data, frame->layers[0].data + frame->layers[0].length);
  }
  void OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) override {
    calls.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum) + " " + std::to_string(current));
  }
  void OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) override {
    calls.push_back("params snum=" + std::to_string(param->snum) + " restricted=" + std::to_string(restricted));
  }
  std::vector<std::string> calls;
  std::vector<Bytes> data;
};

TEST(FakeMediaEngines, AnAddedEncoderSinkHearsTheRangeAndParametersAtOnceAndThenTheFrames) {
  testsupport::FakeVideoEncSource source;
  source.params.snum = 2;
  RecordingEncSink sink;
  ASSERT_EQ(source.AddEncDataSink(&sink, 5, 1), S_OK);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"range 80000 10000000 1000000", "params snum=2 restricted=0"}));
  ASSERT_EQ(source.AddEncDataSink(&sink, 5, 1), S_OK);  // kept once, reported again
  EXPECT_EQ(source.SinkCount(), 1u);
  EXPECT_EQ(source.LastSvcMode(), 1);
  sink.calls.clear();
  const Bytes idr = {0, 0, 0, 1, 0x65, 0xAA};
  const Bytes p = {0, 0, 1, 0x41, 0xBB};
  source.ReplayAnnexB({idr, p});
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"frame ts=0 layers=1 key=1", "frame ts=40 layers=1 key=0"}));
  EXPECT_EQ(sink.data, (std::vector<Bytes>{idr, p}));
  // A null or empty window list is ignored; a real one is recorded.
  source.AdjustVideoParamByWndSize(nullptr, 3);
  const wmultiavmp::IVideoEncSource::WndSize sizes[1] = {{640, 360, 2}};
  source.AdjustVideoParamByWndSize(sizes, 1);
  EXPECT_TRUE(source.Called("AdjustVideoParamByWndSize(640x360*2)"));
  EXPECT_EQ(source.Calls().size(), 3u);
}

class RecordingAudioSink final : public wmultiavmp::IAudioDataSink {
 public:
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t context) override {
    frames.emplace_back(data, data + length);
    lastContext = context;
  }
  std::vector<Bytes> frames;
  uint64_t lastContext = 0;
};

TEST(FakeMediaEngines, AudioFramesBeginWithTheFullHeader) {
  testsupport::FakeAudioEncSource source;
  RecordingAudioSink sink;
  ASSERT_EQ(source.AddDataSink(&sink, 9), S_OK);
  source.Replay({testsupport::MakeAudioFrame(3, 2, 1, {0xEE})});
  ASSERT_EQ(sink.frames.size(), 1u);
  const Bytes& frame = sink.frames[0];
  ASSERT_EQ(frame.size(), 6u + 4u + 1u);
  uint64_t word = 0;
  for (int i = 0; i < 6; ++i) word |= uint64_t(frame[i]) << (8 * i);
  EXPECT_EQ(word & 0xF, 2u);                // codec
  EXPECT_EQ((word >> 4) & 1, 1u);           // the audio engine's fixed bit
  EXPECT_EQ((word >> 16) & 0x7FFFFFF, 60u); // frame 3 of 20 ms
  EXPECT_EQ((word >> 43) & 3, 1u);          // 20 ms
  EXPECT_EQ((word >> 45) & 7, 0u);          // no extension
  EXPECT_EQ(frame[6], 3);                   // the frame's number
  EXPECT_EQ(sink.lastContext, 9u);
  const uint32_t bitrate = 32000;
  ASSERT_EQ(source.SetParam(wmultiavmp::kAudioParamTargetBitrate, &bitrate, 4), S_OK);
  EXPECT_EQ(source.TargetBitrate(), 32000u);
}

TEST(FakeMediaEngines, DevicesAnswerPerKnownIdAndRecordWhatIsWritten) {
  testsupport::FakeAudioDevice audio;
  audio.AddSource(7, 700);
  EXPECT_EQ(audio.GetSourceStreamId(7), 700u);
  EXPECT_EQ(audio.GetSourceStreamId(8), 0u);
  EXPECT_EQ(audio.StopSourceStatistic(8), E_FAIL);
  EXPECT_EQ(audio.StartSourceTrace(8), E_FAIL);
  EXPECT_EQ(audio.GetSourceTrace(7, nullptr, nullptr), E_FAIL);
  const uint8_t sample[3] = {1, 2, 3};
  audio.WriteSourceData(7, sample, 3);
  EXPECT_EQ(audio.WrittenTo(7), (std::vector<Bytes>{{1, 2, 3}}));

  testsupport::FakeRenderManager vnc(testsupport::FakeRenderManager::kVnc, false);
  void* out = nullptr;
  EXPECT_EQ(vnc.QueryInterface(wmultiavmp::IID_IInnerVncViewRM, &out), E_NOINTERFACE);
  EXPECT_EQ(vnc.QueryInterface(IID_IVideoRenderManager, &out), E_NOINTERFACE);
  ASSERT_EQ(vnc.QueryInterface(wmultiavmp::IID_IVncRenderManager, &out), S_OK);
  EXPECT_EQ(vnc.RefCount(), 1);
  vnc.AddTarget(3, 300);
  vnc.SetWndRect(3, 0, 0, 640, 480);
  VideoRenderRect rect{};
  EXPECT_EQ(vnc.GetRenderWinPos(3, &rect), S_OK);
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(vnc.GetRenderWinPos(4, &rect), E_FAIL);
}

class CountingVncSender final : public wmultiavmp::IAvmpVncSender {
 public:
  HRESULT WriteVncData(const uint8_t* data, uint32_t length) override {
    written.emplace_back(data, data + length);
    return S_OK;
  }
  std::vector<Bytes> written;
};

TEST(FakeMediaEngines, TheScreenSharingSourceWritesThroughEverySender) {
  testsupport::FakeVncSource source;
  CountingVncSender a, b;
  source.AddSender(&a);
  source.AddSender(&b);
  source.AddSender(&a);
  EXPECT_EQ(source.Share({4, 5}).size(), 2u);
  EXPECT_EQ(a.written, (std::vector<Bytes>{{4, 5}}));
  source.RemoveSender(&b);
  source.Notify(0x1004, a.written[0].data(), 2);
  EXPECT_EQ(source.WrittenTo(0x1004), (std::vector<Bytes>{{4, 5}}));
  EXPECT_EQ(source.SenderCount(), 1u);
}

}  // namespace
