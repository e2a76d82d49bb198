/*
 * Checks the simulated audio devices that other tests can stand on: what a microphone hears of a
 * speaker, how device time runs and which period sizes streams get. Devices are added first, then
 * streams are opened on them with callbacks and started. Time moves only through Advance, and the
 * callbacks due have run when it returns, so results are compared at once without waiting. At 48
 * kHz, a 10 ms step is one 480-frame period.
 */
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

// The impulse of 1000 at frame 0 is heard 10 frames later through the two response values: 1000 *
// 0.5 = 500 at frame 10 and 1000 * -0.25 = -250 at frame 11. The near-end samples fill frames 0 to
// 2 once and do not repeat.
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
                                 // Only one sample is ever written, so the zeros expected
                                 // elsewhere rely on the output buffer being handed over already
                                 // cleared.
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
  // The echo lies within the same period as the impulse, so the output has to be rendered before
  // the input of that step is worked out.
  backend.Advance(10'000'000);  // one 480-frame period each
  ASSERT_EQ(heard.size(), 480u);
  std::vector<int16_t> expected(480, 0);
  expected[0] = expected[1] = expected[2] = 7;
  expected[10] = 500;
  expected[11] = -250;
  EXPECT_EQ(heard, expected);
  // The callbacks refer to local variables, and heard is destroyed before the stream objects, so
  // the streams are closed while it still exists.
  output->Close();
  input->Close();
}

// Two seconds at 48000 Hz are 96000 frames, and 500 parts per million add 48, giving 96048. Host
// time stays exact. Device time runs although no stream is open.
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
  // After 6100 periods the last one starts at frame 6099 * 480 = 2927520. With the delay of 3, its
  // first sample should be 2927517 % 30000 = 17517.
  VirtualBackend backend;
  uint32_t speaker = backend.AddDevice(VirtualDeviceSpec{"uid:spk", "Spk", Transport::Other, 0, 1});
  uint32_t mic = backend.AddDevice(VirtualDeviceSpec{"uid:mic", "Mic", Transport::Other, 1, 0});
  // A single response value of 1 and no near-end sound pass the ramp through unchanged, so each
  // sample can be compared exactly.
  backend.SetAcoustics(mic, speaker, {1.0f}, 3, {}, 0);

  // The output plays a ramp numbering its frames, so a heard sample tells which frame it was.
  int64_t played = 0;
  std::unique_ptr<AudioStream> output;
  ASSERT_EQ(backend.OpenOutput(speaker, 480,
                               [&](int16_t* buffer, int frames) {
                                 // The remainder keeps the ramp within 16 bits. It repeats every
                                 // 30000 frames, or 0.625 s, so a sample tells its frame only
                                 // within that span.
                                 for (int i = 0; i < frames; ++i) buffer[i] = static_cast<int16_t>(played++ % 30000);
                               },
                               &output),
            OpenStatus::Ok);
  std::vector<int16_t> last;
  std::unique_ptr<AudioStream> input;
  // Replaces the contents on each call, so only the final period is kept.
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

namespace {

// A request outside the device's period sizes is brought into them, and the stream's
// buffers are the granted size, not the requested one.
TEST(VirtualBackendPeriods, StreamsRunAtThePeriodTheDeviceGrants) {
  // The rows cover a request that fits, one below the minimum, one above the maximum and a device
  // with a single size.
  const struct {
    int minimum, maximum, request, granted;
  } cases[] = {{16, 4096, 480, 480}, {512, 1024, 480, 512}, {64, 256, 480, 256}, {480, 480, 100, 480}};
  for (const auto& c : cases) {
    VirtualBackend backend;
    // One input and one output channel let both streams open on the same device.
    VirtualDeviceSpec spec{"uid:mic", "Mic", Transport::Other, 1, 1};
    spec.minPeriod = c.minimum;
    spec.maxPeriod = c.maximum;
    const uint32_t device = backend.AddDevice(spec);
    std::vector<int> inputSizes;
    std::vector<int> outputSizes;
    std::unique_ptr<AudioStream> input;
    std::unique_ptr<AudioStream> output;
    ASSERT_EQ(backend.OpenInput(device, c.request, [&](const int16_t*, int frames) { inputSizes.push_back(frames); },
                                &input),
              OpenStatus::Ok);
    ASSERT_EQ(backend.OpenOutput(device, c.request, [&](int16_t*, int frames) { outputSizes.push_back(frames); },
                                 &output),
              OpenStatus::Ok);
    for (AudioStream* stream : {input.get(), output.get()}) {
      int minimum = 0, maximum = 0, granted = 0;
      ASSERT_TRUE(stream->PeriodRange(&minimum, &maximum));
      // The range is the device's own, whatever size was requested.
      EXPECT_EQ(minimum, c.minimum);
      EXPECT_EQ(maximum, c.maximum);
      ASSERT_TRUE(stream->GrantedPeriod(&granted));
      EXPECT_EQ(granted, c.granted) << c.request << " in " << c.minimum << ".." << c.maximum;
    }
    ASSERT_EQ(input->Start(), 0);
    ASSERT_EQ(output->Start(), 0);
    backend.Advance(100'000'000);  // 4800 frames
    // Only whole periods are delivered: 4800 / 512 gives 9 calls and leaves 192 frames waiting,
    // and 4800 / 256 gives 18. Parentheses matter here, since braces would make a list of two
    // values.
    const std::vector<int> expected(4800 / c.granted, c.granted);
    EXPECT_EQ(inputSizes, expected);
    EXPECT_EQ(outputSizes, expected);
  }
}

// Opening still succeeds when the device reports no periods. Both queries then return false and
// leave their arguments alone, which the -1 start values reveal; a caller must test the result
// before using the numbers.
TEST(VirtualBackendPeriods, ADeviceThatDoesNotTellLeavesBothUnread) {
  VirtualBackend backend;
  VirtualDeviceSpec spec{"uid:mic", "Mic", Transport::Other, 1, 0};
  spec.tellsPeriods = false;
  const uint32_t mic = backend.AddDevice(spec);
  std::unique_ptr<AudioStream> input;
  ASSERT_EQ(backend.OpenInputAtRate(mic, 44100, 441, [](const int16_t*, int) {}, &input), OpenStatus::Ok);
  int minimum = -1, maximum = -1, granted = -1;
  EXPECT_FALSE(input->PeriodRange(&minimum, &maximum));
  EXPECT_FALSE(input->GrantedPeriod(&granted));
  EXPECT_EQ(minimum, -1);
  EXPECT_EQ(granted, -1);
}

}  // namespace
