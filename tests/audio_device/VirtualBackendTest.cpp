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
