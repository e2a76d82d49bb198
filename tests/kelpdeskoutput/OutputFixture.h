#pragma once
// An output as a context holds it: initialised on the test framework (with the mixer
// module), the mixers it makes recorded (RecordingMixer.h), its context answered from a
// table (OutputTestContext), its pictures read from Resource/ beside the test program.
// Small functions build the layout records of an output-parameter request.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/imemoryallocator.h"
#include "tests/kelpdeskoutput/RecordingMixer.h"
#include "tests/support/OutputTestContext.h"
#include "tests/support/TestFramework.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/streammanager/Output.h"
#include "windows/assistant/videomix/VideoMixModule.h"

namespace outputtest {

using streammanager::AudioOutputParam;
using streammanager::MediaDataDesc;
using streammanager::Output;
using streammanager::VideoInputParam;
using streammanager::VideoOutputParam;

// The meeting audio's input in the tests' tables.
inline constexpr uint32_t kAudioInput = 50;

inline IComponentFactory* MixerFramework() {
  static constexpr ModuleFillEntry kModules[] = {&videomix::VideoMixFillModuleTable};
  FrameAddStartupModules(kModules);
  return testsupport::Framework();
}

inline WAVEFORMATEX Pcm(uint32_t rate, uint16_t channels) {
  WAVEFORMATEX format{};
  audio_filter::MakePcmFormat(&format, rate, channels);
  return format;
}

inline MixerOutputParam MixerParam(uint32_t width, uint32_t height, uint32_t frameRate, uint32_t quality = 2) {
  MixerOutputParam param;
  param.settings.width = width;
  param.settings.height = height;
  param.settings.frameRate = frameRate;
  param.settings.bitRate = Output::GetBitRate(width, height, frameRate, quality);
  param.settings.keyInterval = 2 * frameRate;
  return param;
}

struct Place {
  uint32_t handle;
  uint32_t order;
  int32_t x, y, width, height;
  uint32_t cropMode = 1;
  uint32_t border = 0;
  std::array<uint32_t, 3> borderColour{};
  std::array<uint32_t, 3> background{};
};

inline VideoOutputParam Layout(uint32_t width, uint32_t height, std::initializer_list<Place> places) {
  VideoOutputParam video;
  video.width = width;
  video.height = height;
  for (const Place& p : places) {
    VideoInputParam entry;
    entry.inputHandle = p.handle;
    entry.layoutOrder = p.order;
    entry.x = p.x;
    entry.y = p.y;
    entry.width = p.width;
    entry.height = p.height;
    entry.cropMode = p.cropMode;
    entry.borderWidth = p.border;
    std::copy(p.borderColour.begin(), p.borderColour.end(), entry.borderColour);
    std::copy(p.background.begin(), p.background.end(), entry.backgroundColour);
    video.inputs.emplace(p.handle, entry);
  }
  return video;
}

inline AudioOutputParam Audio(int32_t hasAudio, std::initializer_list<uint32_t> inputs) {
  AudioOutputParam audio;
  audio.IsHaveAudioStream = hasAudio;
  audio.inputs = inputs;
  return audio;
}

// A mid-grey raw picture of that size and its description.
struct RawFrame {
  RawFrame(uint16_t width, uint16_t height, uint8_t mediaType = 3)
      : planes(size_t(width) * height * 3 / 2, 128) {
    desc.mediaType = mediaType;
    desc.format = streammanager::kFourccI420;
    desc.width = width;
    desc.height = height;
    desc.key = 1;
  }
  std::vector<uint8_t> planes;
  MediaDataDesc desc;
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Output::SetPictureFolderForTest("");
    IComponentFactory* framework = MixerFramework();
    ASSERT_NE(framework, nullptr);
    m_factory = std::make_unique<RecordingFactory>(framework);
    ASSERT_EQ(framework->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&m_allocator)), S_OK);
    m_output = std::make_unique<Output>();
    context.SetSink(m_output.get());
    ASSERT_EQ(m_output->Init(&context, m_allocator, m_factory.get(), Pcm(16000, 1)), 0);
  }
  void TearDown() override {
    context.SetSink(nullptr);
    m_output.reset();
    if (m_allocator) m_allocator->Release();
  }

  Output& output() { return *m_output; }
  RecordingMixer& mixer() { return *m_factory->Mixer(); }
  HRESULT Request(const AudioOutputParam& audio, const MixerOutputParam& mixerParam, const VideoOutputParam& video) {
    return m_output->SetOutputParam(&audio, &mixerParam, &video);
  }

  testsupport::OutputTestContext context;
  std::unique_ptr<RecordingFactory> m_factory;
  IMemoryAllocator* m_allocator = nullptr;
  std::unique_ptr<Output> m_output;
};

}  // namespace outputtest
