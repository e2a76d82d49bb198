// The Windows client's record test (AudioTestImpl) through the real audio device on the
// virtual backend: three seconds of espeak-ng speech on the microphone become a WAV file
// in the device's capture format that sox reads as three seconds. A process of its own:
// the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "windows/client/meetingcore/AudioTestImpl.h"

namespace audiotestrecord_test {
namespace {

std::shared_ptr<platform::audio::VirtualBackend> g_backend;
uint32_t VirtualMs() { return g_backend ? uint32_t(g_backend->NowNs() / 1000000u) : 0; }

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(AudioTestRecord, ThreeSecondsOfSpeechBecomeAWavFileInTheCaptureFormat) {
  const testsupport::Pcm speech = testsupport::FarEndSpeech(3.0);
  ASSERT_FALSE(speech.samples.empty()) << "espeak-ng and sox make the speech";
  uint32_t speaker = 0, mic = 0;
  avdevicetest::InstallVirtualAudio(g_backend, &VirtualMs, &speaker, &mic);
  g_backend->SetAcoustics(mic, speaker, {0.0f}, 0, speech.samples, 0);
  IAudioDevice* made = avdevicetest::MakeAudioDevice();
  ASSERT_NE(made, nullptr);
  auto* device = static_cast<av_device::CAudioDevice*>(made);
  WAVEFORMATEX format{};
  testsupport::TempDir dir;
  {
    meetingcore::AudioTestImpl test(nullptr);
    test.SetAudioDevice(device);
    EXPECT_FALSE(test.StartRecordTest(0, Wide(dir / "missing/record.wav").c_str()));
    EXPECT_FALSE(test.IsRecordTesting()) << "a folder that does not exist";
    ASSERT_TRUE(test.StartRecordTest(0, Wide(dir / "record.wav").c_str()));
    ASSERT_EQ(device->GetCapDataFormat(&format), S_OK);
    for (uint32_t t = 0; t < 3000; t += 20) {
      g_backend->Advance(20'000'000);
      AudioUnitCapture::sharedAudioUnitCapture()->WaitForQueue();
      device->WaitForWorker();
    }
    test.StopRecordTest();
    EXPECT_FALSE(test.IsRecordTesting());
    device->StopCapture();
  }
  device->Release();
  avdevicetest::RemoveVirtualAudio(g_backend);

  const std::string path = "'" + (dir / "record.wav") + "'";
  EXPECT_EQ(testsupport::ShellOutput("soxi -r " + path + "; soxi -c " + path + "; soxi -b " + path),
            std::to_string(format.nSamplesPerSec) + "\n" + std::to_string(format.nChannels) + "\n" +
                std::to_string(format.wBitsPerSample) + "\n");
  const double seconds = std::atof(testsupport::ShellOutput("soxi -D " + path).c_str());
  const double block = 0.01;  // the engine's capture block
  EXPECT_LE(std::fabs(seconds - 3.0), block + 1e-9) << seconds;
  // The speech is in it: not silence.
  const double peak = std::atof(testsupport::ShellOutput("sox " + path + " -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'").c_str());
  EXPECT_GT(peak, 0.05);
}

}  // namespace
}  // namespace audiotestrecord_test
