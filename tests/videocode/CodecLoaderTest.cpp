// The codec registry, the loader's search and the hardware slots, with a fake hardware
// encoder standing in for the accelerator this machine lacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/configcenter.h"
#include "tests/videocode/CodecTestSupport.h"

namespace {

using WVideo::CVideoCodecLoader;

// Each key serves twice: Set writes the configured limit under it, and the controller counts the
// slots in use under the same name. The two are kept apart: with the limit at "1" the count still
// returns to 0.
constexpr const char* kEncSlots = "sonvix.video.gpu.enc.num";
constexpr const char* kDecSlots = "sonvix.video.gpu.dec.num";

// The fake accelerator: opens unless told to fail, counts what it has open.
bool g_fakeFails = false;
// Goes up on open and down on close, so 0 at the end of a test means that each successful open, a
// probe's included, was closed.
int g_fakeOpen = 0;
// FakeInfo is a plain function without a context argument, so the codec it reports has to reach it
// through this global.
uint32_t g_fakeCodec = 3;

void FakeInfo(VideoCodecInfo* info) {
  *info = VideoCodecInfo{};
  info->codecId = g_fakeCodec;
  info->implementationId = kImplVideoToolbox;
  info->hardware = 1;
  info->canEncode = 1;
}
void* FakeOpen(const Video_Encoder_Param*, const BITMAPINFOHEADER*) {
  // Null is how an encoder reports that it could not open, both to the loader's probe and to a
  // real start.
  if (g_fakeFails) return nullptr;
  ++g_fakeOpen;
  // The callers need some non-null pointer. The counter's address serves, as the fake keeps no
  // state per stream.
  return &g_fakeOpen;
}
// Reports success without touching the frame, so changes seen in the frame after a compress call
// come from the code around the encoder.
bool FakeEncode(void*, const VideoSampleInfo*, VideoEncodedFrame*) { return true; }
void FakeClose(void*) { --g_fakeOpen; }

VideoCodecDesc FakeHardwareEncoder() {
  // Zeroing first leaves the members that are not set below null or 0; the test on output tags
  // relies on that.
  VideoCodecDesc desc{};
  desc.GetCodecInfo = FakeInfo;
  desc.OpenEncoder = FakeOpen;
  desc.EncodeFrame = FakeEncode;
  desc.CloseEncoder = FakeClose;
  return desc;
}

// The loader, the slot controller and the codec registry are shared by the whole process, so both
// SetUp and TearDown bring them back to a known state.
class CodecLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    codectest::StartLogCapture();
    m_centre = new CConfigCenter(nullptr, nullptr, "");
    // The fixture holds its own reference for the whole test; TearDown releases it.
    m_centre->NonDelegatingAddRef();
    CHWAccController::Instance().SetConfigCenter(m_centre);
    g_fakeFails = false;
    g_fakeOpen = 0;
    g_fakeCodec = 3;
    // A null descriptor removes the test codec that an earlier test may have registered.
    VCodecWrapper_AddTestCodec(nullptr);
    // Without the reset the loader would keep its earlier list and skip the probe, and a newly
    // added fake or slot limit would have no effect.
    CVideoCodecLoader::Instance().ResetForTesting();
  }
  void TearDown() override {
    // The controller must let go of the configuration before the fixture releases its reference to
    // it.
    CHWAccController::Instance().SetConfigCenter(nullptr);
    VCodecWrapper_AddTestCodec(nullptr);
    CVideoCodecLoader::Instance().ResetForTesting();
    m_centre->NonDelegatingRelease();
  }
  // Registers the fake accelerator; the loader reads the registry at its next Init.
  void AddFakeHardware(uint32_t codec) {
    // Set before registering, so that FakeInfo already gives the right codec when the registry or
    // the loader asks.
    g_fakeCodec = codec;
    VideoCodecDesc desc = FakeHardwareEncoder();
    VCodecWrapper_AddTestCodec(&desc);
  }
  // Adding 0 returns the current count without changing it.
  int64_t Count(const char* key) { return m_centre->IncreaseCounter(key, 0); }
  // Works for descriptors from the loader's own list; others are named "Unknown codec".
  std::string NameOf(const VideoCoderHandle& handle) {
    return CVideoCodecLoader::Instance().GetCodecName(handle.desc);
  }

  CConfigCenter* m_centre = nullptr;
  BITMAPINFOHEADER m_format = WVideo::I420Header(320, 240);
};

TEST_F(CodecLoader, RegistryRefusesIndexOutOfRangeAndLeavesTheBufferUntouched) {
  int32_t count = -1;
  EXPECT_EQ(VCodecWrapper_GetCodecCount(&count), 0);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(VCodecWrapper_GetCodecCount(nullptr), 0);
  // With 10 codecs the valid indices are 0 to 9, so 10 tests the first one past the end.
  for (int32_t index : {11, 10, -1}) {
    VideoCodecDesc desc;
    // The fill pattern makes a write by the refused call visible in whichever byte it happens.
    std::memset(&desc, 0xA5, sizeof desc);
    EXPECT_EQ(uint32_t(VCodecWrapper_GetCodecDesc(index, &desc)), 0x80070057u) << index;
    for (size_t i = 0; i < sizeof desc; ++i) ASSERT_EQ(reinterpret_cast<uint8_t*>(&desc)[i], 0xA5) << index;
  }
  EXPECT_EQ(uint32_t(VCodecWrapper_GetCodecDesc(0, nullptr)), 0x80070057u);
  VideoCodecDesc first{};
  ASSERT_EQ(VCodecWrapper_GetCodecDesc(0, &first), 0);
  VideoCodecInfo info{};
  first.GetCodecInfo(&info);
  EXPECT_EQ(info.implementationId, kImplOpenH264);
}

TEST_F(CodecLoader, FindsTheBestWrapperForEachRequest) {
  CVideoCodecLoader& loader = CVideoCodecLoader::Instance();
  ASSERT_TRUE(loader.Init(nullptr));
  // The table covers software only, as the loop passes false for hardware. "Unknown codec" marks
  // requests that no listed wrapper can serve, such as a software H.265 encoder.
  struct Case {
    uint32_t codec;
    bool encoder, temporal, spatial;
    const char* expected;
  } cases[] = {
      {3, true, false, false, "X264 Encoder"},
      {3, true, true, false, "openh264 Encoder"},
      {3, false, false, true, "openh264 Decoder"},
      {3, false, true, false, "FFmpeg H.264 Decoder"},
      {3, true, false, true, "mxstsvc Encoder"},
      {9, true, false, false, "Unknown codec"},
      {9, false, false, false, "FFmpeg H.265 Decoder"},
      {2, false, false, false, "FFmpeg WMV9 Decoder"},
      {6, false, false, false, "FFmpeg VP8 Decoder"},
      {7, false, false, false, "FFmpeg VP9 Decoder"},
      {9, false, true, false, "Unknown codec"},
  };
  for (const Case& c : cases) {
    const VideoCodecDesc* desc = loader.FindCodec(c.codec, c.encoder, false, c.temporal, c.spatial);
    EXPECT_STREQ(loader.GetCodecName(desc), c.expected)
        << c.codec << " enc " << c.encoder << " t " << c.temporal << " s " << c.spatial;
  }
  // A descriptor made by the same function but stored elsewhere has no name, because the loader
  // recognises its own entries and not equal content.
  VideoCodecDesc foreign = OpenH264CodecDesc();
  EXPECT_STREQ(loader.GetCodecName(&foreign), "Unknown codec");
  EXPECT_TRUE(codectest::Logged(codectest::TakeLog(), "Load  vcodec wrapper Success.\n"));
}

TEST_F(CodecLoader, EqualPrioritiesGoToTheEntryAppendedFirst) {
  WVideo::VideoCodecEntry entries[4] = {};
  // The scan yields index 1: its 40 beats the 0 before it, the equal 40 at index 2 does not
  // replace it, and 30 is lower. Raising index 2 to 41 makes that one win.
  const int32_t priorities[] = {0, 40, 40, 30};
  for (int i = 0; i < 4; ++i) {
    entries[i].codecId = 3;
    entries[i].encoder = 1;
    entries[i].priority = priorities[i];
  }
  EXPECT_EQ(WVideo::SelectCodecEntry(entries, 4, 3, true, false, false, false), 1);
  entries[2].priority = 41;
  EXPECT_EQ(WVideo::SelectCodecEntry(entries, 4, 3, true, false, false, false), 2);
  EXPECT_EQ(WVideo::SelectCodecEntry(entries, 1, 3, true, false, false, false), -1);  // priority 0 never wins
  // This asks for a feature that none of the four entries claims, so a high priority does not
  // help.
  EXPECT_EQ(WVideo::SelectCodecEntry(entries, 4, 3, true, false, true, false), -1);
}

TEST_F(CodecLoader, OneHardwareSlotGoesToTheFirstStreamAndComesBackAtStop) {
  // The limit has to be in place before the first start, since that start loads the codec list and
  // probes the hardware.
  m_centre->Set(kEncSlots, "1");
  AddFakeHardware(3);
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);

  VideoCoderHandle first = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(first), "FFmpeg MAC/IOS VT H.264 Encoder");
  EXPECT_EQ(Count(kEncSlots), 1);
  // Drops the lines of the first start, so the overflow line can only come from the second.
  codectest::TakeLog();
  VideoCoderHandle second = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(second), "X264 Encoder");
  // The count is raised to 2 first, found to exceed the limit of 1 and then taken back, which is
  // why the line shows 2 while the count below is 1.
  EXPECT_TRUE(codectest::Logged(codectest::TakeLog(),
                                "ERR:CHWAccController:IncreaseCurHWAccEncoder CurrentHWAccEncoder[2] overflow!\n"));
  EXPECT_EQ(Count(kEncSlots), 1);

  VIDEO_Encode_StopCompress(&first);
  EXPECT_FALSE(VIDEO_Coder_IsValid(first));
  EXPECT_EQ(Count(kEncSlots), 0);
  VideoCoderHandle third = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(third), "FFmpeg MAC/IOS VT H.264 Encoder");
  // This one runs in software and holds no slot, so stopping it must not lower the count.
  VIDEO_Encode_StopCompress(&second);
  VIDEO_Encode_StopCompress(&third);
  EXPECT_EQ(Count(kEncSlots), 0);
  EXPECT_EQ(g_fakeOpen, 0);
}

TEST_F(CodecLoader, AFailingProbeDropsTheHardwareKind) {
  m_centre->Set(kEncSlots, "1");
  AddFakeHardware(3);
  // Has to be set before the start, which runs the probe.
  g_fakeFails = true;
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(handle), "X264 Encoder");
  const std::vector<std::string> log = codectest::TakeLog();
  EXPECT_FALSE(codectest::Logged(log, "Load ffmpeg H264 VideoToolBox Encoder Success."));
  EXPECT_TRUE(codectest::Logged(log, "not find hw codec codecid:3, isencoder:1"));
  EXPECT_EQ(Count(kEncSlots), 0);  // the slot taken for the attempt was given back
  VIDEO_Encode_StopCompress(&handle);
}

TEST_F(CodecLoader, WithoutSlotsConfiguredNoProbeRunsAndTheKindStays) {
  AddFakeHardware(3);
  g_fakeFails = true;
  CVideoCodecLoader& loader = CVideoCodecLoader::Instance();
  loader.Init(nullptr);
  // The fake would fail to open, but without slots nobody tries it, so its entry stays in the
  // list.
  EXPECT_STREQ(loader.GetCodecName(loader.FindCodec(3, true, true, false, false)), "FFmpeg MAC/IOS VT H.264 Encoder");
  EXPECT_FALSE(VIDEO_Encode_IsHWEnabled());
}

// The libavcodec VideoToolbox encoders do not exist here: with slots the probe drops
// them, without slots they stay listed but no slot is ever granted to them.
TEST_F(CodecLoader, VideoToolboxEncodersNeverEncodeWhereTheyDoNotExist) {
  CVideoCodecLoader& loader = CVideoCodecLoader::Instance();
  loader.Init(nullptr);
  EXPECT_STREQ(loader.GetCodecName(loader.FindCodec(3, true, true, false, false)), "FFmpeg MAC/IOS VT H.264 Encoder");
  EXPECT_STREQ(loader.GetCodecName(loader.FindCodec(9, true, true, false, false)), "FFmpeg MAC/IOS VT H.265 Encoder");
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(handle), "X264 Encoder");
  VIDEO_Encode_StopCompress(&handle);

  // Forces the next Init to build the list again, this time with slots configured, so the probe
  // runs.
  loader.ResetForTesting();
  m_centre->Set(kEncSlots, "2");
  codectest::TakeLog();
  loader.Init(nullptr);
  const std::vector<std::string> log = codectest::TakeLog();
  EXPECT_TRUE(codectest::Logged(log, "CH264Encoder: can't find encoder for codec h264_videotoolbox"));
  EXPECT_TRUE(codectest::Logged(log, "CH264Encoder: can't find encoder for codec hevc_videotoolbox"));
  EXPECT_FALSE(codectest::Logged(log, "VideoToolBox Encoder Success."));
  // The failed probes removed both entries, so the lookup that found them above now returns null.
  EXPECT_EQ(loader.FindCodec(3, true, true, false, false), nullptr);
  EXPECT_EQ(loader.FindCodec(9, true, true, false, false), nullptr);
  handle = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(handle), "X264 Encoder");
  EXPECT_EQ(Count(kEncSlots), 0);
  VIDEO_Encode_StopCompress(&handle);
}

// H.264 can fall back to a software encoder, but H.265 has none here. Once the single slot is
// taken, a second start therefore yields an invalid handle, whose codec id reads 255.
TEST_F(CodecLoader, H265WithoutASlotGivesAnEmptyHandleAndTheCountNeverGoesNegative) {
  m_centre->Set(kEncSlots, "1");
  AddFakeHardware(9);
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
  param.nEncoderID = 9;
  VideoCoderHandle held = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_EQ(NameOf(held), "FFmpeg MAC/IOS VT H.265 Encoder");
  EXPECT_EQ(VIDEO_Coder_GetCodecID(held), 9);
  VideoCoderHandle refused = VIDEO_Encode_StartCompress(&param, &m_format);
  EXPECT_FALSE(VIDEO_Coder_IsValid(refused));
  EXPECT_EQ(VIDEO_Coder_GetCodecID(refused), 255);
  EXPECT_EQ(Count(kEncSlots), 1);
  VIDEO_Encode_StopCompress(&held);
  EXPECT_EQ(Count(kEncSlots), 0);
  // One decrease more than there were increases: the count must stay at 0, or a later stream could
  // get a slot beyond the limit.
  CHWAccController::Instance().DecreaseCurHWAccEncoder();
  EXPECT_EQ(Count(kEncSlots), 0);
  CHWAccController::Instance().DecreaseCurHWAccDecoder();
  EXPECT_EQ(Count(kDecSlots), 0);
}

// The slot is taken before a hardware decoder is looked for. As none is found, the count goes from
// 1 back to 0 and the software decoder opens instead.
TEST_F(CodecLoader, ADecoderWithARenderTargetGivesTheSlotBackAndOpensSoftware) {
  m_centre->Set(kDecSlots, "1");
  int renderTarget = 0;
  VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(3, &renderTarget, &m_format, false, true);
  EXPECT_EQ(NameOf(handle), "openh264 Decoder");
  const std::vector<std::string> log = codectest::TakeLog();
  EXPECT_TRUE(codectest::Logged(log, "INF:CHWAccController:IncreaseCurHWAccDecoder CurrentHWAccDecoder[1].\n"));
  EXPECT_TRUE(codectest::Logged(log, "INF:CHWAccEncodeControl:DecreaseCurHWAccDecoder CurrentHWAccDecoder[0].\n"));
  EXPECT_TRUE(codectest::Logged(log, "not find hw codec codecid:3, isencoder:0"));
  EXPECT_EQ(Count(kDecSlots), 0);
  EXPECT_FALSE(VIDEO_Decode_SetParam(4, nullptr, handle));  // no wrapper takes decoder parameters
  VIDEO_Decode_StopDecompress(&handle);
  EXPECT_FALSE(VIDEO_Coder_IsValid(handle));
}

// Receivers choose their decoder by the tag: each software H.264 encoder's frames carry
// codec id 3, whatever the caller's record held.
TEST_F(CodecLoader, EachH264EncodersFramesCarryCodecThree) {
  // The number of temporal layers decides the encoder: one layer goes to X264, while two need
  // openh264.
  struct Case {
    int temporalLayers;
    const char* encoder;
  } cases[] = {{1, "X264 Encoder"}, {2, "openh264 Encoder"}};
  for (const Case& c : cases) {
    Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
    param.svc.nTemporalLayers[0] = c.temporalLayers;
    param.svc.nFrameRate[1] = 15;
    param.svc.nBitrate[0][1] = 300000;
    VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &m_format);
    ASSERT_TRUE(VIDEO_Coder_IsValid(handle)) << c.encoder;
    EXPECT_EQ(NameOf(handle), c.encoder);
    std::vector<uint8_t> picture(320 * 240 * 3 / 2, 0x80);
    VideoSampleInfo frame = codectest::RawFrame(picture, true);
    VideoEncodedFrame out{};
    // Starting from 0 proves that the 3 checked below was written during the call.
    out.outputTag = 0;
    EXPECT_TRUE(VIDEO_Encode_Compress(&frame, &out, handle)) << c.encoder;
    EXPECT_GE(out.layerCount, 1u) << c.encoder;
    EXPECT_EQ(out.outputTag, 3u) << c.encoder;
    VIDEO_Encode_StopCompress(&handle);
  }
}

// The fake encoder writes nothing, so the tag of 77 survives, while the layer count going from 3
// to 0 shows that it is cleared around the encoder call.
TEST_F(CodecLoader, CompressKeepsTheCallersTagForADescriptorWithoutOneAndClearsTheLayers) {
  m_centre->Set(kEncSlots, "1");
  AddFakeHardware(3);
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
  VideoCoderHandle handle = VIDEO_Encode_StartCompress(&param, &m_format);
  ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
  VideoEncodedFrame out{};
  out.outputTag = 77;
  out.layerCount = 3;
  std::vector<uint8_t> picture(320 * 240 * 3 / 2);
  VideoSampleInfo frame = codectest::RawFrame(picture);
  EXPECT_TRUE(VIDEO_Encode_Compress(&frame, &out, handle));
  EXPECT_EQ(out.outputTag, 77u);
  EXPECT_EQ(out.layerCount, 0u);
  VIDEO_Encode_StopCompress(&handle);
  // Stopping emptied the handle, and compressing with an empty handle returns false.
  EXPECT_FALSE(VIDEO_Encode_Compress(&frame, &out, handle));
}

}  // namespace

namespace {

// A logger that, on a line holding `g_trigger`, asks `g_question` from another thread and
// notes whether the answer came within a bound: it cannot while the line is written under
// the lock the question takes.
const char* g_trigger = "";
// A plain function pointer, so only lambdas without captures can be passed as the question.
void (*g_question)() = nullptr;
std::atomic<int> g_triggerLines{0};
std::atomic<int> g_answeredInTime{0};
std::mutex g_askersLock;
std::vector<std::thread> g_askers;  // guarded by g_askersLock

void AskingLog(const char*, int, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (std::strstr(text, g_trigger) == nullptr) return;
  ++g_triggerLines;
  // Shared with the asking thread because this function may give up after the time limit and
  // return, while that thread still has to set the promise later.
  auto answered = std::make_shared<std::promise<void>>();
  std::future<void> answer = answered->get_future();
  // Held until the wait below ends. The question must therefore not write a line holding the
  // trigger itself: its thread would block on this lock and be counted as late.
  std::lock_guard<std::mutex> guard(g_askersLock);
  g_askers.emplace_back([answered] {
    g_question();
    answered->set_value();
  });
  // If the writer of the line holds the lock in question, the answer cannot come while this waits.
  // The time limit turns that deadlock into a missing count.
  if (answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready) ++g_answeredInTime;
}

void StartAsking(const char* trigger, void (*question)()) {
  g_trigger = trigger;
  g_question = question;
  g_triggerLines = 0;
  g_answeredInTime = 0;
  // Installed last, so the logger finds the trigger, the question and the counters already set.
  WVideo_Initialize(nullptr, AskingLog, nullptr);
}

// Call it once the tested call has returned: an asker that was blocked can then finish and be
// joined. Normal log capture resumes afterwards.
void StopAsking() {
  std::lock_guard<std::mutex> guard(g_askersLock);
  for (std::thread& asker : g_askers) asker.join();
  g_askers.clear();
  codectest::StartLogCapture();
}

TEST_F(CodecLoader, SlotLinesAreWrittenOutsideTheControllersLock) {
  m_centre->Set(kEncSlots, "1");
  // GetInt serves as the question because it needs the controller's lock; the value it reads does
  // not matter.
  StartAsking("CurrentHWAcc", [] {
    int64_t value = 0;
    CHWAccController::Instance().GetInt(kEncSlots, &value);
  });
  CHWAccController& controller = CHWAccController::Instance();
  EXPECT_TRUE(controller.IncreaseCurHWAccEncoder());
  // With a limit of 1 this is refused and its increase undone, so the single decrease below is
  // enough to reach 0. Grant, refusal and release make three lines.
  EXPECT_FALSE(controller.IncreaseCurHWAccEncoder());  // the overflow line
  controller.DecreaseCurHWAccEncoder();
  StopAsking();
  EXPECT_EQ(g_triggerLines.load(), 3);
  EXPECT_EQ(g_answeredInTime.load(), 3);
  EXPECT_EQ(Count(kEncSlots), 0);
}

TEST_F(CodecLoader, LoadLinesAreWrittenOutsideTheFirstInitsLock) {
  StartAsking("Load ", [] { CVideoCodecLoader::Instance().IsInitialized(); });
  EXPECT_TRUE(CVideoCodecLoader::Instance().Init(nullptr));
  StopAsking();
  EXPECT_GE(g_triggerLines.load(), 3);  // the two wrappers and the closing line
  // Compared with the number of lines seen and not with a fixed number, so each load line must
  // have been answered in time.
  EXPECT_EQ(g_answeredInTime.load(), g_triggerLines.load());
}

TEST_F(CodecLoader, FirstInitFromManyThreadsLoadsTheWrappersOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // No thread calls Init itself; the first decoder start does so, and eight of them race for it.
    // Each thread has its own format and handle, so the loader is what they share.
    threads.emplace_back([] {
      BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
      VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(3, nullptr, &format, false, false);
      VIDEO_Decode_StopDecompress(&handle);
    });
  }
  for (std::thread& thread : threads) thread.join();
  int loads = 0;
  // Adds 1 for each closing line of a load. A second load by a racing thread would make the sum 2.
  for (const std::string& line : codectest::TakeLog()) loads += line.find("Load  vcodec wrapper Success.") != std::string::npos;
  EXPECT_EQ(loads, 1);
}

}  // namespace
