#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/VirtualBackend.h"

namespace {

using platform::audio::AudioStream;
using platform::audio::Direction;
using platform::audio::OpenStatus;
using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

TEST(VirtualBackendAcoustics, InputHearsTheOutputThroughResponseAndDelayPlusNearEnd) {
  VirtualBackend backend;
  uint32_t speaker = backend.AddDevice(VirtualDeviceSpec{"uid:spk", "Spk", Transport::Other, 0, 1});
  uint32_t mic = backend.AddDevice(VirtualDeviceSpec{"uid:mic", "Mic", Transport::Other, 1, 0});
  backend.SetAcoustics(mic, speaker, {0.5f, -0.25f}, 10, {7, 7, 7}, 0);

  std::unique_ptr<AudioStream> output;
  std::unique_ptr<AudioStream> input;
  bool first = true;
  ASSERT_EQ(backend.OpenOutput(speaker, 480,
                               [&](int16_t* buffer, int) {
                                 if (first) buffer[0] = 1000;  // one impulse
                                 first = false;
                               },
                               &output),
            OpenStatus::Ok);
  std::vector<int16_t> heard;
  ASSERT_EQ(backend.OpenInput(mic, 480, [&](const int16_t* buffer, int frames) { heard.insert(heard.end(), buffer, buffer + frames); },
                              &input),
            OpenStatus::Ok);
  ASSERT_EQ(output->Start(), 0);
  ASSERT_EQ(input->Start(), 0);
  backend.Advance(10'000'000);  // one 480-frame period each
  ASSERT_EQ(heard.size(), 480u);
  std::vector<int16_t> expected(480, 0);
  expected[0] = expected[1] = expected[2] = 7;
  expected[10] = 500;
  expected[11] = -250;
  EXPECT_EQ(heard, expected);
  output->Close();
  input->Close();
}

TEST(VirtualBackendClock, DeviceTimeRunsAtTheOffsetRateAndOnlyWhenAdvanced) {
  VirtualBackend backend;
  VirtualDeviceSpec spec{"uid:spk", "Spk", Transport::Other, 0, 1};
  spec.ratePpm = 500;
  uint32_t speaker = backend.AddDevice(spec);
  platform::audio::DeviceTime before;
  platform::audio::DeviceTime after;
  ASSERT_TRUE(backend.CurrentTime(speaker, Direction::Output, &before));
  backend.Advance(2'000'000'000);
  ASSERT_TRUE(backend.CurrentTime(speaker, Direction::Output, &after));
  EXPECT_DOUBLE_EQ(after.sampleTime - before.sampleTime, 96048.0);
  EXPECT_EQ(after.hostNs - before.hostNs, 2'000'000'000u);
  EXPECT_FALSE(backend.CurrentTime(speaker, Direction::Input, &after));  // no input channels
}

}  // namespace

namespace {

// The model keeps only the recent part of what an output played; a call running past
// a minute must still hear the output at the right moment, not silence or other audio.
TEST(VirtualBackendAcoustics, InputStillHearsTheOutputAfterTheOldestPlayedAudioIsDropped) {
  VirtualBackend backend;
  uint32_t speaker = backend.AddDevice(VirtualDeviceSpec{"uid:spk", "Spk", Transport::Other, 0, 1});
  uint32_t mic = backend.AddDevice(VirtualDeviceSpec{"uid:mic", "Mic", Transport::Other, 1, 0});
  backend.SetAcoustics(mic, speaker, {1.0f}, 3, {}, 0);

  // The output plays a ramp numbering its frames, so a heard sample tells which frame it was.
  int64_t played = 0;
  std::unique_ptr<AudioStream> output;
  ASSERT_EQ(backend.OpenOutput(speaker, 480,
                               [&](int16_t* buffer, int frames) {
                                 for (int i = 0; i < frames; ++i) buffer[i] = static_cast<int16_t>(played++ % 30000);
                               },
                               &output),
            OpenStatus::Ok);
  std::vector<int16_t> last;
  std::unique_ptr<AudioStream> input;
  ASSERT_EQ(backend.OpenInput(mic, 480, [&](const int16_t* buffer, int frames) { last.assign(buffer, buffer + frames); },
                              &input),
            OpenStatus::Ok);
  ASSERT_EQ(output->Start(), 0);
  ASSERT_EQ(input->Start(), 0);
  constexpr int kPeriods = 61 * 100;  // 61 s in 10 ms steps
  for (int i = 0; i < kPeriods; ++i) backend.Advance(10'000'000);
  ASSERT_EQ(last.size(), 480u);
  const int64_t firstFrame = int64_t{kPeriods - 1} * 480;
  for (int j = 0; j < 480; ++j) {
    ASSERT_EQ(last[j], static_cast<int16_t>((firstFrame + j - 3) % 30000)) << "frame " << j;
  }
  output->Close();
  input->Close();
}

}  // namespace
