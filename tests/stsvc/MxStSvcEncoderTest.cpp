// The multi-core SVC encoder through the VideoCoder API, checked with ffprobe.
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "tests/stsvc/FakeEngine.h"
#include "tests/support/ProcessThreads.h"
#include "tests/stsvc/StSvcTestFrames.h"
#include "third/VCodecWrapper/stsvc/MxSTSvcEncoder2.h"

using namespace qvt::stsvcencoder;
using Clock = std::chrono::steady_clock;

namespace {

struct LayerSpec {
  int width, height, fps;
};

Video_Encoder_Param Layers(const std::vector<LayerSpec>& layers, int temporal = 1) {
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nSpatialLayers = int32_t(layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    param.svc.nWidth[i] = layers[i].width;
    param.svc.nHeight[i] = layers[i].height;
    param.svc.nFrameRate[i] = layers[i].fps;
    param.svc.nTemporalLayers[i] = temporal;
    for (int t = 0; t < temporal; ++t) param.svc.nBitrate[i][t] = uint32_t(4 * layers[i].width * layers[i].height / temporal);
  }
  return param;
}

// A thread-safe sink that keeps every layer entry it is handed, per spatial id.
class RecordingSink final : public VideoCodecPluginCallback {
 public:
  struct Entry {
    std::vector<uint8_t> bytes;
    uint16_t width, height;
    uint8_t temporalId, keyFrame;
    Clock::time_point at;
  };

  void OnVideoFrameEncoded(VideoEncodedFrame* frame) override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_records;
    m_largestRecord = std::max(m_largestRecord, frame->layerCount);
    EXPECT_EQ(frame->outputTag, 3u);
    for (uint32_t i = 0; i < frame->layerCount && i < kVideoEncodedLayers; ++i) {
      const VideoEncodedLayer& layer = frame->layers[i];
      m_entries[layer.spatialId].push_back({std::vector<uint8_t>(layer.data, layer.data + layer.length), layer.width,
                                           layer.height, layer.temporalId, layer.keyFrame, Clock::now()});
    }
    m_changed.notify_all();
  }

  std::map<uint8_t, std::vector<Entry>> Entries() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries;
  }

  // Waits up to ten seconds until `count` entries arrived in all.
  bool WaitForEntries(size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
      size_t all = 0;
      for (auto& [id, list] : m_entries) all += list.size();
      return all >= count;
    });
  }

  uint32_t Records() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_records;
  }
  uint32_t LargestRecord() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_largestRecord;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<uint8_t, std::vector<Entry>> m_entries;  // guarded by m_lock
  uint32_t m_records = 0;
  uint32_t m_largestRecord = 0;
};

class MxStSvcEncoder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WVideo::CVideoCodecLoader::Instance().Init(nullptr)); }
};

uint32_t ImplementationOf(const VideoCoderHandle& handle) {
  VideoCodecInfo info{};
  handle.desc->GetCodecInfo(&info);
  return info.implementationId;
}

VideoSampleInfo Raw(uint8_t* data, uint32_t length, bool key = false) {
  VideoSampleInfo frame{};
  frame.dataType = WVideo::FOURCC_I420;
  frame.data = data;
  frame.length = length;
  frame.keyFrame = key ? 1 : 0;
  return frame;
}

TEST_F(MxStSvcEncoder, DescribesItselfAndServesSpatialLayers) {
  const VideoCodecDesc& desc = MxStSvcCodecDesc();
  VideoCodecInfo info{};
  desc.GetCodecInfo(&info);
  desc.GetCodecInfo(nullptr);
  EXPECT_EQ(info.revision, 1u);
  EXPECT_EQ(info.codecId, 3u);
  EXPECT_EQ(info.implementationId, 39u);
  EXPECT_STREQ(info.name, "Mixer Spatial Temporal Svc Codec");
  EXPECT_TRUE(info.canEncode && !info.canDecode && info.temporalScalable && info.spatialScalable && !info.hardware);
  EXPECT_EQ(desc.OpenDecoder, nullptr);
  const VideoCodecDesc* found = WVideo::CVideoCodecLoader::Instance().FindCodec(3, true, false, false, true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->OpenEncoder, desc.OpenEncoder);
}

std::atomic<int> g_encoderLines{0};

void CountEncoderLines(const char* source, int, int, const char*) {
  if (std::strstr(source, "stsvc")) ++g_encoderLines;
}

TEST_F(MxStSvcEncoder, RefusedRequestsGiveNoHandle) {
  const BITMAPINFOHEADER i420 = WVideo::I420Header(640, 360);
  BITMAPINFOHEADER nv12 = i420;
  nv12.biCompression = WVideo::MakeFourCC('N', 'V', '1', '2');
  Video_Encoder_Param one = Layers({{640, 360, 15}});
  Video_Encoder_Param wmv = Layers({{320, 180, 15}, {640, 360, 15}});
  wmv.nEncoderID = 2;
  Video_Encoder_Param two = Layers({{320, 180, 15}, {640, 360, 15}});
  // Four good layers, but five asked for.
  Video_Encoder_Param five = Layers({{80, 46, 15}, {160, 90, 15}, {320, 180, 15}, {640, 360, 15}});
  five.nSpatialLayers = 5;
  // Scaling into an odd height writes a chroma row past the I420 size of the layer.
  Video_Encoder_Param odd = Layers({{80, 45, 15}, {160, 90, 15}});
  Video_Encoder_Param oddWidth = Layers({{81, 46, 15}, {162, 92, 15}});
  struct Case {
    const char* what;
    const Video_Encoder_Param* param;
    const BITMAPINFOHEADER* format;
    bool upFront;  // refused before any engine is set up, so nothing logs
  } cases[] = {
      {"one layer", &one, &i420, true},     {"encoder id 2", &wmv, &i420, true},
      {"NV12 input", &two, &nv12, true},    {"five layers", &five, &i420, true},
      {"no format", &two, nullptr, true},   {"no param", nullptr, &i420, true},
      {"odd height", &odd, &i420, false},   {"odd width", &oddWidth, &i420, false},
  };
  VCodecWrapper_SetLogCallback(CountEncoderLines);
  for (const Case& c : cases) {
    g_encoderLines = 0;
    void* handle = MxStSvcCodecDesc().OpenEncoder(c.param, c.format);
    EXPECT_EQ(handle, nullptr) << c.what;
    if (c.upFront) {
      EXPECT_EQ(g_encoderLines.load(), 0) << c.what;
    }
    MxStSvcCodecDesc().CloseEncoder(handle);
  }
  VCodecWrapper_SetLogCallback(WVideo::CVideoCodecLoader::LogBridge);
}

TEST_F(MxStSvcEncoder, RefusesAnInputLongerThanTheTopLayer) {
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 180);
  Video_Encoder_Param param = Layers({{160, 90, 30}, {320, 180, 30}});
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &format);
  ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
  EXPECT_EQ(ImplementationOf(handle), 39u);
  const uint32_t size = format.biSizeImage;
  std::vector<uint8_t> picture(size + 64, 0x80);
  VideoEncodedFrame out{};
  // One whole picture first: its frames go back to the pool with their length set, as
  // frames reused in a running encoder are.
  RecordingSink sink;
  ASSERT_TRUE(handle.desc->SetEncoderOption(handle.codec, kEncoderOptionFrameCallback, &sink));
  VideoSampleInfo whole = Raw(picture.data(), size);
  ASSERT_TRUE(VIDEO_Encode_Compress(&whole, &out, handle));
  ASSERT_TRUE(sink.WaitForEntries(2));
  struct Case {
    uint32_t length;
    bool accepted;
  } cases[] = {{size + 1, false}, {size + 64, false}, {size, true}, {0, false}};
  for (const Case& c : cases) {
    VideoSampleInfo frame = Raw(picture.data(), c.length);
    EXPECT_EQ(VIDEO_Encode_Compress(&frame, &out, handle), c.accepted) << c.length;
  }
  VideoSampleInfo frame = Raw(picture.data(), size);
  EXPECT_FALSE(MxStSvcCodecDesc().EncodeFrame(handle.codec, &frame, nullptr));
  EXPECT_FALSE(MxStSvcCodecDesc().EncodeFrame(nullptr, &frame, &out));
  EXPECT_FALSE(MxStSvcCodecDesc().SetEncoderOption(nullptr, 0, nullptr));
  VIDEO_Encode_StopCompress(&handle);
}

// 10 s of 1280 x 720 at 30 frames per second into 320 x 180 and 640 x 360 at 15 and
// 1280 x 720 at 30, paced as a camera would deliver them.
TEST_F(MxStSvcEncoder, LayersKeepTheirRatesAndKeyIntervals) {
  testsupport::TempDir dir;
  const std::vector<LayerSpec> specs = {{320, 180, 15}, {640, 360, 15}, {1280, 720, 30}};
  const std::vector<uint8_t> pictures = stsvctest::TestPictures(dir, 1280, 720, 30);
  const uint32_t size = 1280 * 720 * 3 / 2;
  ASSERT_EQ(pictures.size(), 30u * size);
  MxSTSvcEncoder2_SetDumpFolder(dir.path());
  const BITMAPINFOHEADER format = WVideo::I420Header(1280, 720);
  Video_Encoder_Param param = Layers(specs);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &format);
  MxSTSvcEncoder2_SetDumpFolder("");
  ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
  ASSERT_EQ(ImplementationOf(handle), 39u);
  RecordingSink sink;
  ASSERT_TRUE(handle.desc->SetEncoderOption(handle.codec, kEncoderOptionFrameCallback, &sink));
  // Reconfiguring is not offered: kind 0 answers true and the layers go on unchanged.
  Video_Encoder_Param other = Layers({{160, 90, 5}, {320, 180, 5}});
  EXPECT_TRUE(handle.desc->SetEncoderOption(handle.codec, 0, &other));

  std::vector<uint8_t> picture(size);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(33333 * i));
    std::memcpy(picture.data(), pictures.data() + size_t(i % 30) * size, size);
    VideoSampleInfo frame = Raw(picture.data(), size);
    VideoEncodedFrame out{};
    EXPECT_TRUE(VIDEO_Encode_Compress(&frame, &out, handle));
    EXPECT_EQ(out.layerCount, 0u);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  VIDEO_Encode_StopCompress(&handle);

  const auto entries = sink.Entries();
  ASSERT_EQ(entries.size(), 3u);
  for (uint8_t id = 0; id < 3; ++id) {
    const LayerSpec& spec = specs[id];
    const auto& list = entries.at(id);
    SCOPED_TRACE("layer " + std::to_string(id));
    const double rate = double(list.size()) / seconds;
    EXPECT_NEAR(rate, spec.fps, spec.fps * 0.1);
    std::string stream;
    std::vector<double> keyTimes;
    for (const auto& entry : list) {
      EXPECT_EQ(entry.width, spec.width);
      EXPECT_EQ(entry.height, spec.height);
      stream.append(entry.bytes.begin(), entry.bytes.end());
      if (entry.keyFrame) keyTimes.push_back(std::chrono::duration<double>(entry.at - start).count());
    }
    // A key frame opens the stream and comes again every 2 s.
    ASSERT_GE(keyTimes.size(), 5u);
    EXPECT_LE(keyTimes.size(), 6u);
    EXPECT_LT(keyTimes[0], 0.5);
    for (size_t k = 1; k < keyTimes.size(); ++k) EXPECT_NEAR(keyTimes[k] - keyTimes[k - 1], 2.0, 0.3);
    const std::string path = dir / ("joined" + std::to_string(id) + ".h264");
    testsupport::WriteFile(path, stream);
    const std::string shape = std::to_string(spec.width) + "x" + std::to_string(spec.height) + "x";
    EXPECT_EQ(stsvctest::ProbeSize(path), shape + std::to_string(list.size()));
    // The dump may hold one frame more: the packet encoded as the encoder closed, which
    // Close discards before a core hands it on.
    const std::string dumped = stsvctest::ProbeSize(dir / ("layer" + std::to_string(id) + ".h264"));
    EXPECT_TRUE(dumped == shape + std::to_string(list.size()) || dumped == shape + std::to_string(list.size() + 1))
        << dumped;
  }
}

// Writes `index` into the picture's top rows as nine black or white squares of a ninth of
// the width, which survive point scaling to every layer and lossy coding.
void StampIndex(uint8_t* luma, int width, int index) {
  const int side = width / 10;
  for (int bit = 0; bit < 9; ++bit) {
    const uint8_t value = (index >> bit) & 1 ? 235 : 16;
    for (int y = 0; y < side; ++y) std::memset(luma + size_t(y) * width + size_t(bit) * side, value, size_t(side));
  }
}

// The stamps of every picture of a coded layer, in decoding order, read back by ffmpeg.
std::vector<int> ReadStamps(const std::string& coded, int width, int height) {
  const std::string gray = coded + ".gray";
  testsupport::Shell("timeout 60 ffmpeg -v error -y -i " + coded + " -f rawvideo -pix_fmt gray " + gray);
  const std::string bytes = testsupport::ReadFile(gray);
  const size_t size = size_t(width) * size_t(height);
  const int side = width / 10;
  std::vector<int> stamps;
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    int index = 0;
    for (int bit = 0; bit < 9; ++bit) {
      const uint8_t centre = uint8_t(bytes[at + size_t(side / 2) * size_t(width) + size_t(bit * side + side / 2)]);
      if (centre > 128) index |= 1 << bit;
    }
    stamps.push_back(index);
  }
  return stamps;
}

// Key flags per picture of a coded layer, as ffprobe sees them.
std::vector<bool> ProbeKeys(const std::string& coded) {
  const std::string out = testsupport::ShellOutput("timeout 60 ffprobe -v error -select_streams v:0 -show_entries "
                                                   "frame=key_frame -of csv=p=0 " + coded);
  std::vector<bool> keys;
  for (char c : out) {
    if (c == '0' || c == '1') keys.push_back(c == '1');
  }
  return keys;
}

// Key flags per picture of a coded layer, as the project's frame parser cuts it.
std::vector<bool> ParserKeys(const std::string& coded) {
  const std::string bytes = testsupport::ReadFile(coded);
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', '4'));
  std::vector<bool> keys;
  auto feed = [&](const uint8_t* data, size_t length) {
    if (!parser->InputData(data, uint32_t(length))) return false;
    uint8_t* frame = nullptr;
    uint32_t frameLength = 0;
    if (!parser->GetFrame(&frame, &frameLength)) return false;
    keys.push_back(CodedFrameHeader::Read(frame).Key());
    parser->RemoveFrame(frameLength);
    return true;
  };
  feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // A frame ends at the next start code: a delimiter pushes out the last one.
  const uint8_t delimiter[] = {0, 0, 0, 1, 0x09, 0xF0};
  while (feed(delimiter, sizeof delimiter)) {
  }
  parser->Release();
  return keys;
}

// Three layers at 15, 15 and 30 frames per second from a 30 frame-per-second camera, and
// ten key-frame requests at random pictures. Each layer must answer every request with a
// key frame within two of its own frame intervals, although its frame-rate gate refuses
// about every other picture and its one-slot queue may replace one.
TEST_F(MxStSvcEncoder, EveryLayerAnswersEveryKeyFrameRequest) {
  testsupport::TempDir dir;
  const std::vector<LayerSpec> specs = {{320, 180, 15}, {640, 360, 15}, {1280, 720, 30}};
  const int width = 1280, height = 720, count = 220;
  const uint32_t size = uint32_t(width * height * 3 / 2);
  const std::vector<uint8_t> pictures = stsvctest::TestPictures(dir, width, height, 30);
  ASSERT_EQ(pictures.size(), 30u * size);
  std::mt19937 random(20261215);
  std::vector<int> requests;
  for (int at = 20; requests.size() < 10; at += 14 + int(random() % 6)) requests.push_back(at + int(random() % 4));
  ASSERT_LT(requests.back(), count - 8);

  MxSTSvcEncoder2_SetDumpFolder(dir.path());
  const BITMAPINFOHEADER format = WVideo::I420Header(width, height);
  Video_Encoder_Param param = Layers(specs);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &format);
  MxSTSvcEncoder2_SetDumpFolder("");
  ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
  RecordingSink sink;
  ASSERT_TRUE(handle.desc->SetEncoderOption(handle.codec, kEncoderOptionFrameCallback, &sink));
  std::vector<uint8_t> picture(size);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(33333 * i));
    std::memcpy(picture.data(), pictures.data() + size_t(i % 30) * size, size);
    StampIndex(picture.data(), width, i);
    const bool key = std::find(requests.begin(), requests.end(), i) != requests.end();
    VideoSampleInfo frame = Raw(picture.data(), size, key);
    VideoEncodedFrame out{};
    EXPECT_TRUE(VIDEO_Encode_Compress(&frame, &out, handle));
  }
  VIDEO_Encode_StopCompress(&handle);

  for (size_t id = 0; id < specs.size(); ++id) {
    const LayerSpec& spec = specs[id];
    SCOPED_TRACE("layer " + std::to_string(id));
    const std::string coded = dir / ("layer" + std::to_string(id) + ".h264");
    const std::vector<int> stamps = ReadStamps(coded, spec.width, spec.height);
    const std::vector<bool> keys = ProbeKeys(coded);
    ASSERT_EQ(keys.size(), stamps.size());
    // A loaded machine may make a core replace a waiting picture now and then.
    ASSERT_GT(stamps.size(), size_t(count * spec.fps / 30 / 2));
    EXPECT_EQ(ParserKeys(coded), keys);
    const int window = 2 * 30 / spec.fps;
    for (int request : requests) {
      bool answered = false;
      for (size_t k = 0; k < stamps.size(); ++k) {
        answered = answered || (keys[k] && stamps[k] >= request && stamps[k] <= request + window);
      }
      EXPECT_TRUE(answered) << "request at picture " << request;
    }
  }
}

// A core thread with a back end that yields six packets per frame.
TEST(MxStSvcCore, MoreThanFourPacketsGoOutInSeveralRecords) {
  Allocator* packets = stsvc_allocator_new("packet allocator", 8, 1 << 20);
  stsvctest::FakeEngine engine(6);
  engine.SetAllocator(packets);
  ASSERT_EQ(engine.OpenPrepared(30), kOk);
  std::vector<uint8_t> bytes(8, 9);
  FrameBase frame;
  stsvctest::PointAt(frame, bytes);
  ASSERT_EQ(engine.PushFrame(0, &frame), kOk);
  RecordingSink sink;
  MxSTSvcEncoder2Core core;
  core.engine = &engine;
  core.packetAllocator = packets;
  core.index = 2;
  core.width = 16;
  core.height = 16;
  core.sink.store(&sink);
  ASSERT_TRUE(core.StartThread());
  EXPECT_TRUE(sink.WaitForEntries(6));
  engine.Close();
  core.StopThread();
  EXPECT_EQ(sink.Records(), 2u);
  EXPECT_EQ(sink.LargestRecord(), 4u);
  const auto entries = sink.Entries();
  ASSERT_EQ(entries.count(2), 1u);
  EXPECT_EQ(entries.at(2).size(), 6u);
  stsvc_allocator_free(packets);
}

// Open, encode five pictures and close, a hundred times; every other cycle closes at once
// after its last frame, the others once the cores wait idle in Dispatch. Each cycle
// sleeps 132 ms at the camera's pace: under a sanitizer twenty cycles run both kinds of
// close ten times, which is where it sees a core's race or a late access; a core left
// running shows in the thread count after any number of cycles.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLifetimeCycles = 20;
#else
constexpr int kLifetimeCycles = 100;
#endif
TEST(MxStSvcLifetime, HundredOpenEncodeCloseCyclesEndEveryCore) {
  ASSERT_TRUE(WVideo::CVideoCodecLoader::Instance().Init(nullptr));
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 180);
  Video_Encoder_Param param = Layers({{80, 46, 30}, {160, 90, 15}, {320, 180, 30}});
  std::vector<uint8_t> picture(format.biSizeImage, 0x60);
  // ThreadSanitizer's runtime starts a helper thread with the process's first thread:
  // start one before counting.
  std::thread([] {}).join();
  const int threadsBefore = testsupport::ThreadsOfThisProcessSettled();
  for (int cycle = 0; cycle < kLifetimeCycles; ++cycle) {
    void* codec = MxStSvcCodecDesc().OpenEncoder(&param, &format);
    ASSERT_NE(codec, nullptr) << cycle;
    RecordingSink sink;
    MxStSvcCodecDesc().SetEncoderOption(codec, kEncoderOptionFrameCallback, &sink);
    // At a camera's pace, the fourth picture asking for a key frame.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * i));
      picture[size_t(i) % picture.size()] = uint8_t(i);
      VideoSampleInfo frame = Raw(picture.data(), uint32_t(picture.size()), i == 3);
      VideoEncodedFrame out{};
      EXPECT_TRUE(MxStSvcCodecDesc().EncodeFrame(codec, &frame, &out));
    }
    if (cycle % 2 == 1) {
      EXPECT_TRUE(sink.WaitForEntries(3));
    }
    MxStSvcCodecDesc().CloseEncoder(codec);
  }
  EXPECT_EQ(testsupport::WaitForThreadsOfThisProcess(threadsBefore), threadsBefore);
}

}  // namespace
