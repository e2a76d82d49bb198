// The "SystemSoundSource" component, made through the framework by its class id, started
// against the fake component kit's "MultiAVMP": a refused registration leaves nothing
// behind, and producers, the volume and restarts meet its encoder thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/WAVDevice/VNCHostSoundSource.h"
#include "base/WClock.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/PacketRecorder.h"

namespace systemsoundsourcekit_test {
namespace {

using av_device::VNCHostSoundSource;

using Recorder = avdevicetest::PacketRecorder;

using avdevicetest::WaitFor;

// 16 kHz mono 16-bit PCM of a tone.
std::vector<uint8_t> Tone16k(uint32_t samples, double hz) {
  std::vector<uint8_t> out(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const auto v = int16_t(8000 * std::sin(double(i) * 2 * M_PI * hz / 16000));
    std::memcpy(&out[i * 2], &v, 2);
  }
  return out;
}

VNCHostSoundSource* Impl(ISystemSoundSource* source) { return static_cast<VNCHostSoundSource*>(source); }

class SystemSoundSourceKit : public ::testing::Test {
 protected:
  void SetUp() override {
    void* out = nullptr;
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_SystemSoundSource, IID_ISystemSoundSource, nullptr,
                                                        &out),
              S_OK);
    m_source = static_cast<ISystemSoundSource*>(out);
  }
  void TearDown() override {
    if (m_source) m_source->Release();
  }
  ISystemSoundSource* m_source = nullptr;
};

// A registration the multi-AV component refuses leaves no thread, processor or
// registration behind: PCM is not queued, the next Start registers again and encodes,
// and Stop removes exactly that one registration.
TEST_F(SystemSoundSourceKit, AfterARefusedRegistrationStartWorksAgain) {
  testsupport::ComponentTrace trace;
  testsupport::FakeMultiAVMP multi;
  multi.SetTrace(&trace);
  multi.FailAddSource(1);
  void* out = nullptr;
  ASSERT_EQ(m_source->QueryInterface(IID_IAudioEncSource, &out), S_OK);
  auto* encSource = static_cast<IAudioEncSource*>(out);
  Recorder made;
  encSource->AddDataSink(&made, 9);
  EXPECT_EQ(m_source->Start(&multi, nullptr, nullptr, 4, "253"), HRESULT(0x80004005u));
  EXPECT_FALSE(Impl(m_source)->Started());
  const auto pcm = Tone16k(1600, 440);
  m_source->WriteAudioData(pcm.data(), uint32_t(pcm.size()));
  EXPECT_TRUE(Impl(m_source)->DrainQueueForTest().empty()) << "nothing queues PCM for a source not started";
  EXPECT_EQ(trace.Calls(), std::vector<std::string>{"MultiAVMP.AddSource(1,253,other,2)"});

  ASSERT_EQ(m_source->Start(&multi, nullptr, nullptr, 4, "253"), S_OK);
  EXPECT_TRUE(WaitFor(
      [&] {
        m_source->WriteAudioData(pcm.data(), 320);
        return !made.Packets().empty();
      },
      10000))
      << "the second Start encodes";
  EXPECT_EQ(m_source->Stop(), S_OK);
  EXPECT_EQ(m_source->Stop(), S_OK) << "a second Stop does nothing";
  EXPECT_EQ(trace.Calls(), (std::vector<std::string>{"MultiAVMP.AddSource(1,253,other,2)",
                                                      "MultiAVMP.AddSource(1,253,other,2)",
                                                      "MultiAVMP.RemoveSource(1,253)"}));
  EXPECT_EQ(made.values.front(), 9u);
  // Stopped, the queue still takes PCM handed in as a sink's kind 1, and only that kind.
  Impl(m_source)->DrainQueueForTest();
  auto* sink = static_cast<IAudioDataSink*>(Impl(m_source));
  sink->OnAudioData(pcm.data(), 640, 0);
  sink->OnAudioData(pcm.data(), 640, 2);
  EXPECT_TRUE(Impl(m_source)->DrainQueueForTest().empty()) << "kinds other than PCM queue nothing";
  sink->OnAudioData(pcm.data(), 640, 1);
  EXPECT_EQ(Impl(m_source)->DrainQueueForTest().size(), 2u);
  encSource->RemoveDataSink(&made);
  encSource->Release();
}

// Producers (WriteAudioData and OnAudioData) and the volume from their own threads while
// the control thread starts and stops the source and its thread encodes (run under
// ThreadSanitizer too).
TEST_F(SystemSoundSourceKit, ProducersAndTheVolumeRaceRestartsAndTheEncoder) {
  testsupport::FakeMultiAVMP multi;
  void* out = nullptr;
  ASSERT_EQ(m_source->QueryInterface(IID_IAudioEncSource, &out), S_OK);
  auto* encSource = static_cast<IAudioEncSource*>(out);
  Recorder made;
  encSource->AddDataSink(&made, 0);
  auto* sink = static_cast<IAudioDataSink*>(Impl(m_source));
  std::atomic<bool> stop{false};
  const auto pcm = Tone16k(480, 440);
  std::thread writer([&] {
    while (!stop.load()) {
      m_source->WriteAudioData(pcm.data(), uint32_t(pcm.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::thread producer([&] {
    while (!stop.load()) {
      sink->OnAudioData(pcm.data(), 640, 1);
      sink->OnAudioData(pcm.data(), 640, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  });
  std::thread volume([&] {
    for (int32_t level = 0; !stop.load(); level = (level + 777) % 10000) {
      m_source->SetVolume(-level);
      m_source->GetVolume();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 15; ++round) {
    ASSERT_EQ(m_source->Start(&multi, nullptr, nullptr, 4, "253"), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 15));
    ASSERT_EQ(m_source->Stop(), S_OK);
  }
  ASSERT_EQ(m_source->Start(&multi, nullptr, nullptr, 4, "253"), S_OK);
  EXPECT_TRUE(WaitFor([&] { return !made.Packets().empty(); }, 10000));
  stop.store(true);
  writer.join();
  producer.join();
  volume.join();
  EXPECT_EQ(m_source->Stop(), S_OK);
  encSource->RemoveDataSink(&made);
  encSource->Release();
}

}  // namespace
}  // namespace systemsoundsourcekit_test
