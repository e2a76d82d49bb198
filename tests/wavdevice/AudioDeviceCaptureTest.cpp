// Speech on the virtual microphone through the audio device over the real engine: the
// packets its capture sink receives, put into Ogg and decoded by FFmpeg's own Opus
// decoder, follow the speech; packets come every 40 ms of the virtual clock; raw and
// processed sinks get 10 ms blocks and a mix sink at most 10 ms every 10 ms.
// Each test runs in a process of its own: the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <memory>
#include <mutex>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace audiodevicecapture_test {
namespace {

using av_device::CAudioDevice;
using platform::audio::Direction;
using platform::audio::VirtualBackend;

std::shared_ptr<VirtualBackend> g_backend;
uint32_t VirtualMs() { return g_backend ? uint32_t(g_backend->NowNs() / 1000000u) : 0; }

class Recorder final : public IAudioDataSink {
 public:
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    packets.emplace_back(data, data + length);
    times.push_back(VirtualMs());
  }
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<uint32_t> times;
};

std::vector<double> Envelope(const std::vector<int16_t>& samples) {
  std::vector<double> out;
  for (size_t at = 0; at + 960 <= samples.size(); at += 960) {
    double sum = 0;
    for (size_t i = at; i < at + 960; ++i) sum += std::abs(int(samples[i]));
    out.push_back(sum / 960);
  }
  return out;
}

// The best Pearson correlation of b against a over lags from minLag to maxLag envelopes,
// over at least 50 envelopes and nine tenths of a.
double BestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int minLag, int maxLag) {
  double best = -1;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    std::vector<double> x, y;
    for (int i = 0; i < int(a.size()); ++i) {
      const int j = i + lag;
      if (j < 0 || j >= int(b.size())) continue;
      x.push_back(a[size_t(i)]);
      y.push_back(b[size_t(j)]);
    }
    if (x.size() < 50 || x.size() * 10 < a.size() * 9) continue;
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / double(x.size());
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / double(y.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t k = 0; k < x.size(); ++k) {
      sxy += (x[k] - mx) * (y[k] - my);
      sxx += (x[k] - mx) * (x[k] - mx);
      syy += (y[k] - my) * (y[k] - my);
    }
    if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
  }
  return best;
}

TEST(AudioDeviceCapture, SpeechOnTheMicrophoneReachesTheCaptureSinkAsOpusThatFfmpegDecodes) {
  const testsupport::Pcm speech = testsupport::FarEndSpeech(3.0);
  ASSERT_FALSE(speech.samples.empty()) << "espeak-ng and sox make the speech";
  uint32_t speaker = 0, mic = 0;
  avdevicetest::InstallVirtualAudio(g_backend, &VirtualMs, &speaker, &mic);
  // The SDK mutes the first second after a start: the speech comes after it.
  std::vector<int16_t> nearEnd(48000 * 6 / 5, 0);
  nearEnd.insert(nearEnd.end(), speech.samples.begin(), speech.samples.end());
  g_backend->SetAcoustics(mic, speaker, {0.0f}, 0, nearEnd, 0);

  IAudioDevice* made = avdevicetest::MakeAudioDevice();
  ASSERT_NE(made, nullptr);
  auto* device = static_cast<CAudioDevice*>(made);
  const int32_t off = 0;
  device->SetParam(4099, &off, 4);  // every frame sent, silence too
  // The SDK's echo canceller reshapes near-end speech even with a silent loudspeaker
  // (the envelope then follows the microphone by about 0.66): it is off here, the noise
  // suppressor and the gain control keep their defaults.
  device->SetParam(4097, &off, 4);
  Recorder packets, raw, processed, mix;
  ASSERT_EQ(device->AddDataSink(&packets, 7), S_OK);
  ASSERT_EQ(device->AddRawCapDataSink(&raw, 0), S_OK);
  ASSERT_EQ(device->AddProcessedCapDataSink(&processed, 0), S_OK);
  ASSERT_EQ(device->AddMixDataSink(&mix, 0), S_OK);
  ASSERT_EQ(device->StartCapture(0), S_OK);

  const uint32_t totalMs = uint32_t(nearEnd.size() * 1000 / 48000) + 400;
  const uint32_t start = VirtualMs();
  for (uint32_t t = 0; t < totalMs; t += 20) {
    g_backend->Advance(20'000'000);
    AudioUnitCapture::sharedAudioUnitCapture()->WaitForQueue();
    device->WaitForWorker();
  }
  // The worker's in/out mix catches up with the clock on its own polls.
  for (int i = 0; i < 400; ++i) {
    {
      std::lock_guard<std::mutex> hold(mix.mutex);
      if (!mix.times.empty() && mix.times.back() + 10 > VirtualMs()) break;
    }
    WBASELIB::WSleep(5);
  }
  ASSERT_EQ(device->StopCapture(), S_OK);
  device->RemoveDataSink(&packets);
  device->RemoveRawCapDataSink(&raw);
  device->RemoveProcessedCapDataSink(&processed);
  device->RemoveMixDataSink(&mix);

  // Block sizes.
  ASSERT_GT(raw.packets.size(), 100u);
  for (const auto& block : raw.packets) ASSERT_EQ(block.size(), 960u);
  ASSERT_GT(processed.packets.size(), 100u);
  for (const auto& block : processed.packets) ASSERT_EQ(block.size(), 960u);
  ASSERT_GT(mix.packets.size(), 10u);
  std::map<uint32_t, uint32_t> mixPerTick;
  for (size_t i = 0; i < mix.packets.size(); ++i) {
    ASSERT_LE(mix.packets[i].size(), 960u);
    mixPerTick[mix.times[i] / 10] += uint32_t(mix.packets[i].size());
  }
  EXPECT_LE(mix.packets.size(), size_t((VirtualMs() - start) / 10 + 1)) << "at most one mix per 10 ms";

  // Pacing: one packet per 40 ms of the clock.
  ASSERT_GT(packets.packets.size(), 10u);
  const size_t expected = (totalMs - 100) / 40;
  EXPECT_NEAR(double(packets.packets.size()), double(expected), 4.0);
  size_t every40 = 0;
  for (size_t i = 1; i < packets.times.size(); ++i) every40 += packets.times[i] - packets.times[i - 1] == 40;
  EXPECT_GE(every40, (packets.times.size() - 1) * 9 / 10) << "packets come every 40 ms";

  // The packets in Ogg, decoded by FFmpeg's own Opus decoder.
  testsupport::TempDir dir;
  {
    std::ofstream file(dir / "capture.pkt", std::ios::binary);
    for (const auto& packet : packets.packets) {
      const uint32_t length = uint32_t(packet.size());
      const uint8_t prefix[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
      file.write(reinterpret_cast<const char*>(prefix), 4);
      file.write(reinterpret_cast<const char*>(packet.data()), std::streamsize(packet.size()));
    }
  }
  ASSERT_EQ(testsupport::Shell(std::string(OPUSOGG) + " mux '" + (dir / "capture.pkt") + "' '" + (dir / "capture.ogg") +
                               "'"),
            0);
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -c:a opus -i '" + (dir / "capture.ogg") +
                               "' -ar 48000 -ac 1 -c:a pcm_s16le '" + (dir / "decoded.wav") + "'"),
            0);
  testsupport::Pcm decoded;
  ASSERT_TRUE(testsupport::ReadWav(dir / "decoded.wav", &decoded));
  std::vector<int16_t> encoded;  // what the encoder path was given
  for (const auto& block : processed.packets) {
    const size_t at = encoded.size();
    encoded.resize(at + block.size() / 2);
    std::memcpy(encoded.data() + at, block.data(), block.size());
  }
  const double correlation = BestCorrelation(Envelope(encoded), Envelope(decoded.samples), -50, 50);
  EXPECT_GE(correlation, 0.9);
  // Against the speech alone: the silent lead-in, present in both, would lift any signal
  // that starts late. The speech begins 60 envelopes (1.2 s) into the capture.
  EXPECT_GE(BestCorrelation(Envelope(speech.samples), Envelope(decoded.samples), 10, 110), 0.9)
      << "the decoded packets follow the microphone's speech";
  device->Release();
  avdevicetest::RemoveVirtualAudio(g_backend);
}

}  // namespace
}  // namespace audiodevicecapture_test
