/*
 * Tests the audio processor component through its IAudioProcessor interface, created by class id
 * as a client would. The fixture makes a fresh component for each test and routes the device log
 * into a shared list, which the tests search to see that calls reached the wrapper. That list is
 * not emptied between tests, so a match proves only that the line was logged at some time in this
 * process.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/AudioProcessWrap.h"
#include "Sonvix/WAVDevice/IAudioProcessor.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "tests/support/TestFramework.h"

namespace {

struct WrapLogLine {
  int level;
  std::string file;
  std::string text;
};

std::mutex g_wrapLogLock;
std::vector<WrapLogLine> g_wrapLog;  // guarded by g_wrapLogLock

// A null file is stored as an empty string, because building a std::string from a null pointer is
// undefined.
void RecordWrapLog(int level, const char* file, const char* text) {
  std::lock_guard<std::mutex> guard(g_wrapLogLock);
  g_wrapLog.push_back({level, file ? file : "", text});
}

// Both arguments match as substrings, and only lines of level 2 count.
bool Logged(const std::string& text, const std::string& file = "Sonvix/WAVDevice/AudioProcessWrap") {
  std::lock_guard<std::mutex> guard(g_wrapLogLock);
  for (const WrapLogLine& line : g_wrapLog) {
    if (line.level == 2 && line.text.find(text) != std::string::npos && line.file.find(file) != std::string::npos) {
      return true;
    }
  }
  return false;
}

AudioProcesserParam Param(uint8_t codec) {
  AudioProcesserParam param;
  param.codecId = codec;
  audio_filter::MakePcmFormat(&param.inputFormat, 48000, 1);
  audio_filter::MakePcmFormat(&param.outputFormat, 48000, 1);
  return param;
}

class AudioProcessorComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The observer goes in before the component is created, so that the CreateInstance line is
    // recorded too.
    av_device::SetAVDeviceLogObserver(&RecordWrapLog);
    void* out = nullptr;
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_AudioProcessor, IID_IAudioProcessor, nullptr, &out),
              S_OK);
    m_processor = static_cast<IAudioProcessor*>(out);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so the pointer may still be
    // null here.
    if (m_processor) m_processor->Release();
    av_device::SetAVDeviceLogObserver(nullptr);
  }

  // The cast is unchecked: it relies on the class id yielding a CAudioProcessWrap.
  WAudioProcesserHandle Held() { return static_cast<av_device::CAudioProcessWrap*>(m_processor)->Processer(); }

  IAudioProcessor* m_processor = nullptr;
};

TEST_F(AudioProcessorComponent, CreatedByClassIdThroughTheModule) {
  EXPECT_TRUE(av_device::AVDeviceModuleInitialized());
  EXPECT_TRUE(Logged("Call Interface CAudioProcessWrap::CreateInstance\n"));
  void* unknown = nullptr;
  ASSERT_EQ(m_processor->QueryInterface(IID_IUnknown, &unknown), S_OK);
  // A successful QueryInterface adds a reference; this gives it back and leaves the fixture's own
  // for TearDown.
  static_cast<IUnknown*>(unknown)->Release();
}

TEST_F(AudioProcessorComponent, EmptyComponentAnswers) {
  int32_t value = 1;
  audio_filter::AudioCodecFrame frame;
  // The calls run while the array is being initialised, in the order listed, so Destroy comes
  // first and must succeed with no processor held.
  struct Case {
    const char* what;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"Destroy", m_processor->Destroy(), S_OK},
      {"SetParam", m_processor->SetParam(AUDIO_PARAM_VAD, &value, 4), E_FAIL},
      {"GetParam", m_processor->GetParam(AUDIO_PARAM_BITRATE, &value, 4), E_FAIL},
      {"Process", m_processor->Process(&frame), E_FAIL},
      {"Process without a record", m_processor->Process(nullptr), E_POINTER},
      {"Create without parameters", m_processor->Create(nullptr, nullptr), E_POINTER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(m_processor->GetEnergy(), 0u);
  EXPECT_EQ(m_processor->GetFrameBytes(), 0u);
  EXPECT_TRUE(Logged("Call Interface CAudioProcessWrap::SetParam nParamType[4099]\n"));
  EXPECT_TRUE(Logged("Call Interface CAudioProcessWrap::GetParam nParamType[4117]\n"));
  EXPECT_TRUE(Logged("Call Interface CAudioProcessWrap::GetEnergy\n"));
  EXPECT_TRUE(Logged("Call Interface CAudioProcessWrap::Destroy\n"));
}

TEST_F(AudioProcessorComponent, SecondCreateReplacesTheProcessor) {
  const AudioProcesserParam opus = Param(1);
  ASSERT_EQ(m_processor->Create(&opus, nullptr), S_OK);
  EXPECT_TRUE(Logged("Call Interface CAudioProcessWrap::Create\n"));
  EXPECT_TRUE(Logged("INF:Create CAudioProcesser", "")) << "the processor logs through the module";
  // 20 ms of 48 kHz mono: 960 samples of 2 bytes each.
  EXPECT_EQ(m_processor->GetFrameBytes(), 1920u);
  int32_t codec = -1;
  ASSERT_EQ(m_processor->GetParam(AUDIO_PARAM_ENCODER_ID, &codec, 4), S_OK);
  EXPECT_EQ(codec, 1);
  const WAudioProcesserHandle first = Held();
  EXPECT_EQ(m_processor->Create(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(Held(), first) << "a refused Create keeps the processor";

  const AudioProcesserParam pcm = Param(0);
  ASSERT_EQ(m_processor->Create(&pcm, nullptr), S_OK);
  ASSERT_EQ(m_processor->GetParam(AUDIO_PARAM_ENCODER_ID, &codec, 4), S_OK);
  EXPECT_EQ(codec, 0);
  int32_t bitrate = 32000;
  EXPECT_EQ(m_processor->SetParam(AUDIO_PARAM_BITRATE, &bitrate, 4), E_FAIL) << "raw PCM has no bit rate";

  std::vector<int16_t> samples(960, 1000);
  // Room for the 1920 input bytes and the 6 more that the processor's output takes, hence the 1926
  // expected below.
  std::vector<uint8_t> packet(1920 + 6);
  audio_filter::AudioCodecFrame frame;
  frame.input = reinterpret_cast<const uint8_t*>(samples.data());
  frame.inputLen = 1920;
  frame.output = packet.data();
  frame.outputCapacity = uint32_t(packet.size());
  EXPECT_EQ(m_processor->Process(&frame), S_OK);
  EXPECT_EQ(frame.outputLen, 1926u);
  EXPECT_GT(m_processor->GetEnergy(), 0u);

  // Unlike a null parameter, which leaves the current processor in place, this failure comes after
  // the old one is dropped, so the component answers as an empty one again.
  const AudioProcesserParam g7221 = Param(2);
  EXPECT_EQ(m_processor->Create(&g7221, nullptr), E_FAIL);
  EXPECT_EQ(Held(), nullptr) << "the old processor went first";
  EXPECT_EQ(m_processor->GetFrameBytes(), 0u);
}

}  // namespace
