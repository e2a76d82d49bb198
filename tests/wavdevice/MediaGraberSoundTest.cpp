// The media-file grabber's sound over this program's "AudioProcessor": a file's sound
// resampled to 48 kHz mono and encoded frame by frame, paced in real time to the audio
// sinks; with encoder 0 (PCM) the packets carry the file's tone itself; a source type of
// 0 holds them.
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
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "windows/client/standins/MediaGraber.h"

namespace {

// Audio packets begin with the 6-byte audio packet header.
constexpr size_t kHeaderBytes = 6;

class PacketSink final : public IAudioDataSink {
 public:
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t) override {
    std::lock_guard<std::mutex> hold(m_lock);
    ++packets;
    if (length <= kHeaderBytes) return;
    lengths.push_back(length);
    const size_t samples = (length - kHeaderBytes) / 2;
    const size_t at = pcm.size();
    pcm.resize(at + samples);
    std::memcpy(pcm.data() + at, data + kHeaderBytes, samples * 2);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return packets;
  }
  std::mutex m_lock;
  size_t packets = 0;
  std::vector<uint32_t> lengths;
  std::vector<int16_t> pcm;
};

// The strongest of the tones 100 to 2000 Hz (5 Hz steps) over the samples.
int StrongestTone(const std::vector<int16_t>& samples) {
  int best = 0;
  double strongest = -1;
  for (int f = 100; f <= 2000; f += 5) {
    double re = 0, im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      re += samples[i] * std::cos(2 * M_PI * f * double(i) / 48000.0);
      im += samples[i] * std::sin(2 * M_PI * f * double(i) / 48000.0);
    }
    if (re * re + im * im > strongest) strongest = re * re + im * im, best = f;
  }
  return best;
}

class MediaGraberSound : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = E_FAIL;
    m_object = standins::MediaGraber::CreateInstance(nullptr, testsupport::Framework(), &hr);
    ASSERT_NE(m_object, nullptr);
    ASSERT_EQ(m_object->NonDelegatingQueryInterface(IID_IMediaGraber, reinterpret_cast<void**>(&m_grabber)), S_OK);
    ASSERT_EQ(m_object->NonDelegatingQueryInterface(IID_IAudioEncSource, reinterpret_cast<void**>(&m_audio)), S_OK);
    m_audio->AddDataSink(&m_sink, 0);
    m_clip = m_dir.path() + "/tone.m4a";
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100 "
                                 "-t 3 -ac 2 -c:a aac " + m_clip),
              0);
  }
  void TearDown() override {
    if (!m_object) return;
    if (m_grabber) m_grabber->Close();
    if (m_audio) {
      m_audio->RemoveDataSink(&m_sink);
      m_audio->Release();
    }
    // The two interfaces hold the object's references: the last release deletes it.
    if (m_grabber) m_grabber->Release();
  }
  std::wstring Clip() const { return std::wstring(m_clip.begin(), m_clip.end()); }

  testsupport::TempDir m_dir;
  std::string m_clip;
  FRAMEWORKSDK::INonDelegatingUnknown* m_object = nullptr;
  IMediaGraber* m_grabber = nullptr;
  IAudioEncSource* m_audio = nullptr;
  PacketSink m_sink;
};

TEST_F(MediaGraberSound, AFilesSoundIsItsToneAt48kHzInTwentyMillisecondFramesInRealTime) {
  const int32_t pcm = 0;
  ASSERT_EQ(m_audio->SetParam(4102, &pcm, sizeof pcm), S_OK);
  MediaShareFileInfo info;
  ASSERT_EQ(m_grabber->Open(Clip().c_str(), &info), S_OK);
  EXPECT_EQ(info.videoSource, nullptr);
  EXPECT_EQ(info.audioPresent, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const size_t inASecond = m_sink.Count();
  // 50 frames a second of 20 ms, paced: not the whole 3 s file at once.
  EXPECT_GE(inASecond, 35u);
  EXPECT_LE(inASecond, 65u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  {
    std::lock_guard<std::mutex> hold(m_sink.m_lock);
    ASSERT_FALSE(m_sink.lengths.empty());
    EXPECT_EQ(m_sink.lengths.front(), 960u * 2 + kHeaderBytes) << "20 ms of 48 kHz mono";
    const std::vector<int16_t> second(m_sink.pcm.begin() + 4800, m_sink.pcm.begin() + 4800 + 48000 / 2);
    EXPECT_EQ(StrongestTone(second), 440);
  }
  // Source type 0 holds the packets.
  ASSERT_EQ(m_audio->SetSourceType(0), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const size_t held = m_sink.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(m_sink.Count(), held);
}

TEST_F(MediaGraberSound, TheDefaultEncoderSendsCompressedFrames) {
  MediaShareFileInfo info;
  ASSERT_EQ(m_grabber->Open(Clip().c_str(), &info), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  std::lock_guard<std::mutex> hold(m_sink.m_lock);
  ASSERT_GE(m_sink.lengths.size(), 15u);
  for (uint32_t length : m_sink.lengths) EXPECT_LT(length, 960u) << "Opus, not PCM";
}

// A stream whose channels change mid-file (stereo, then mono, joined as one transport
// stream): the second half is resampled from what its frames hold, not read as stereo.
TEST_F(MediaGraberSound, SoundWhoseChannelsChangeMidFileKeepsItsTone) {
  const std::string stereo = m_dir.path() + "/stereo.ts", mono = m_dir.path() + "/mono.ts",
                    joined = m_dir.path() + "/joined.ts";
  const std::string tone = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 ";
  ASSERT_EQ(testsupport::Shell(tone + "-ac 2 -c:a mp2 -f mpegts " + stereo), 0);
  ASSERT_EQ(testsupport::Shell(tone + "-ac 1 -c:a mp2 -output_ts_offset 1 -f mpegts " + mono), 0);
  ASSERT_EQ(testsupport::Shell("cat " + stereo + " " + mono + " > " + joined), 0);
  const int32_t pcm = 0;
  ASSERT_EQ(m_audio->SetParam(4102, &pcm, sizeof pcm), S_OK);
  MediaShareFileInfo info;
  const std::wstring file(joined.begin(), joined.end());
  ASSERT_EQ(m_grabber->Open(file.c_str(), &info), S_OK);
  EXPECT_EQ(info.audioPresent, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  m_grabber->Close();
  std::lock_guard<std::mutex> hold(m_sink.m_lock);
  ASSERT_GE(m_sink.pcm.size(), size_t(48000) * 19 / 10);
  const std::vector<int16_t> second(m_sink.pcm.begin() + 48000 + 9600, m_sink.pcm.begin() + 48000 + 9600 + 24000);
  EXPECT_EQ(StrongestTone(second), 440);
}

}  // namespace
