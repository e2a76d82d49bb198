// The audio device's loudspeaker side over the real engine object on the virtual
// backend: sources decoded from the device's own encoded packets and mixed into the
// playout callback, the play sinks, soft mute, play-local, content on the loudspeaker,
// the source operations' results and the playout callback without allocation once warm.
// Each test runs in a process of its own: the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "tests/wavdevice/PacketRecorder.h"

namespace audiodevice_playout_test {
namespace {

using av_device::CAudioDevice;
using platform::audio::Direction;
using platform::audio::VirtualBackend;

// Feeds the device from both ends and listens to its loudspeaker: encoded or raw source data goes
// in through WriteSourceData, processed capture through the engine's capture callback, and sound
// is pulled out 10 ms at a time through HandlePlayDataCallback. The fixture's Encode makes packets
// from tones, Write hands them to a source, and Play or Pull collects the output, which Amplitude
// and Peak judge by frequency and level. The device finishes part of its work on a worker, so the
// helpers wait for it before results are read. The virtual backend in g_backend must be installed
// before the device is made and removed after its release.
constexpr HRESULT kFail = HRESULT(0x80004005u);
constexpr HRESULT kPointer = HRESULT(0x80004003u);
constexpr HRESULT kInvalidArg = HRESULT(0x80070057u);
// 960 bytes are 480 samples of 16 bits, so kBlock / 2 is the sample step from one block to the
// next.
constexpr uint32_t kBlock = 960;  // 10 ms of the device's 48 kHz mono

std::shared_ptr<VirtualBackend> g_backend;
// Answers 0 while no backend is set, so a clock call outside a test's installed span does not
// dereference null.
uint32_t VirtualMs() { return g_backend ? uint32_t(g_backend->NowNs() / 1000000u) : 0; }

// Keeps every delivery apart; thread-safe.
using PacketSink = avdevicetest::PacketRecorder;

// `bytes` is a length in bytes but `start` counts samples: passing i * 480 for block i continues
// the sine without a phase jump, which would otherwise add clicks at other frequencies. With an
// odd length the last byte stays 0.
std::vector<uint8_t> Tone(uint32_t bytes, double hz, uint32_t start = 0, double amplitude = 9000) {
  std::vector<uint8_t> out(bytes);
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    const auto sample = int16_t(amplitude * std::sin(double(start + i / 2) * 2 * M_PI * hz / 48000));
    // Copied bytewise because a byte vector's element is not an int16_t object to write through.
    std::memcpy(&out[i], &sample, 2);
  }
  return out;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  // The halved size rounds down, so an odd last byte is left out and the copy never reads past the
  // input.
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Amplitude of the `hz` component of 48 kHz samples.
double Amplitude(const std::vector<int16_t>& s, double hz) {
  // Without this the division by the sample count at the end would be 0 / 0 for empty input.
  if (s.empty()) return 0;
  double re = 0, im = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double phase = 2 * M_PI * hz * double(i) / 48000;
    re += s[i] * std::cos(phase);
    im += s[i] * std::sin(phase);
  }
  // A sine of amplitude A over N samples sums to about A * N / 2, so the factor 2 / N gives A
  // back. Using both sine and cosine makes the result independent of phase, hence of the delay
  // through the codec.
  return 2 * std::sqrt(re * re + im * im) / double(s.size());
}

int32_t Peak(const std::vector<int16_t>& s) {
  int32_t peak = 0;
  // Widened before abs, so the sample -32768 gives 32768, which 16 bits cannot hold. An empty
  // vector gives 0.
  for (int16_t v : s) peak = std::max(peak, std::abs(int32_t(v)));
  return peak;
}

// Records the stall reports it is handed; every other call answers E_FAIL.
class RecordingMds final : public IJwpMds {
 public:
  HRESULT Init(sonvix::IJwpConnection*, IMultiAVMP*, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override {
    return E_FAIL;
  }
  HRESULT Uninit() override { return E_FAIL; }
  HRESULT SetUserInfo(const char*, const char*) override { return E_FAIL; }
  HRESULT GetMonitor(IMonitor**) override { return E_FAIL; }
  HRESULT AddSendMedia(uint8_t, const char*, IVideoDevice*) override { return E_FAIL; }
  HRESULT AddRecvMedia(uint8_t, const char*, uint32_t, const char*) override { return E_FAIL; }
  HRESULT RemoveMedia(uint8_t, const char*, bool) override { return E_FAIL; }
  HRESULT OnFirstViewStats(const char*, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return E_FAIL;
  }
  HRESULT OnCartonStats(const char* name, uint8_t kind, uint32_t, uint32_t) override {
    // The name is copied into a std::string, so the record outlives the caller's buffer; a null
    // name is not allowed here.
    stalls.push_back({name, kind});
    return S_OK;
  }
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint32_t, uint8_t, const uint16_t*, const char*, uint32_t) override {
    return E_FAIL;
  }
  HRESULT AddMonitorItem(int32_t, const char*, int32_t, const char*, int32_t, int32_t, IVideoDevice*) override {
    return E_FAIL;
  }
  HRESULT RemoveMonitorItem(int32_t) override { return E_FAIL; }
  HRESULT RemoveMonitorItems(int32_t) override { return E_FAIL; }

  std::vector<std::pair<std::string, uint8_t>> stalls;
};

class AudioDevicePlayout : public ::testing::Test {
 protected:
  void SetUp() override {
    avdevicetest::InstallVirtualAudio(g_backend, &VirtualMs);
    avdevicetest::StartLogRecord();
    m_device = avdevicetest::MakeAudioDevice();
    ASSERT_NE(m_device, nullptr);
    // The callbacks and WaitForWorker are called on the concrete class, so the tests keep a
    // second, non-owning pointer to the same object; only m_device is released.
    m_impl = static_cast<CAudioDevice*>(m_device);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped at a fatal assertion, so the device may be
    // null. It is released while the backend it runs on is still installed.
    if (m_device) m_device->Release();
    avdevicetest::StopLogRecord();
    avdevicetest::RemoveVirtualAudio(g_backend);
  }
  void Processed(const std::vector<uint8_t>& block) {
    // Takes the place of the SDK's processed-capture callback. The wait that follows means that
    // packets made from this block have been delivered when Processed returns.
    m_impl->HandleCaptureProcessedCallback(block.data(), uint32_t(block.size()));
    m_impl->WaitForWorker();
  }
  // The device's own packets of `ms` of a tone, as a remote sender makes them.
  std::vector<std::vector<uint8_t>> Encode(uint32_t ms, double hz) {
    PacketSink sink;
    m_impl->AddCapDataSink(&sink, 0);
    // 1000 ms make 100 blocks, block i starting at sample i * 480, so the encoder sees one
    // unbroken tone. A remainder below 10 ms is ignored.
    for (uint32_t i = 0; i < ms / 10; ++i) Processed(Tone(kBlock, hz, i * kBlock / 2));
    // The sink lives on this stack frame, so it must be off the device's list before the function
    // returns.
    m_impl->RemoveCapDataSink(&sink);
    return sink.packets;
  }
  // `ms` of the loudspeaker, pulled as the engine's playout thread does.
  std::vector<uint8_t> Play(uint32_t ms) {
    std::vector<uint8_t> out(ms / 10 * kBlock);
    Pull(out);
    return out;
  }
  // Fills `out` through the playout callback, letting the worker keep up with the pool.
  void Pull(std::vector<uint8_t>& out) {
    // The buffer's size must be a multiple of kBlock, as each call is told it may fill a whole
    // block. 500 ms, for example, are 50 calls and 48000 bytes.
    for (uint32_t at = 0; at < out.size(); at += kBlock) {
      m_impl->HandlePlayDataCallback(out.data() + at, kBlock);
      // Waits after blocks 7, 15, 23 and so on. Pulling runs far faster than real time, and
      // without these pauses the worker could fall behind.
      if ((at / kBlock) % 8 == 7) m_impl->WaitForWorker();
    }
    // Lets deliveries still queued for the play sinks finish, so a caller may compare a sink's
    // content with `out` right away.
    m_impl->WaitForWorker();
  }
  void Write(uint32_t id, const std::vector<std::vector<uint8_t>>& packets) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the packets written
    // so far.
    for (const auto& p : packets) ASSERT_EQ(m_device->WriteSourceData(id, p.data(), uint32_t(p.size())), S_OK);
  }

  IAudioDevice* m_device = nullptr;
  CAudioDevice* m_impl = nullptr;
};

TEST_F(AudioDevicePlayout, SourceOperationsAndTheirResults) {
  PacketSink sink, never;
  // Type 1 takes encoded packets and needs no format, while type 2 takes raw samples and does. An
  // id of 0 means that no source was made.
  const uint32_t encoded = m_device->AddSource(1, nullptr);
  ASSERT_NE(encoded, 0u);
  WAVEFORMATEX format{};
  ASSERT_EQ(m_device->GetPlayDataFormat(&format), S_OK);
  const uint32_t raw = m_device->AddSource(2, &format);
  ASSERT_NE(raw, 0u);
  EXPECT_NE(m_device->GetSourceStreamId(encoded), 0u) << "a stream id of its own";
  EXPECT_NE(m_device->GetSourceStreamId(encoded), m_device->GetSourceStreamId(raw));
  EXPECT_TRUE(avdevicetest::LoggedContaining("SourceID[" + std::to_string(raw) + "] remotestmid[" +
                                             std::to_string(m_device->GetSourceStreamId(raw)) +
                                             "], type:2, audiofmt:48000,1") == 1);
  const uint8_t packet[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Start values no expected answer uses, so a result the device failed to write shows up as a
  // leftover -1 or 9.
  int32_t v = -1, hi = -1, lo = -1;
  uint32_t a = 9, b = 9, c = 9;
  RecordingMds mds;
  struct Case {
    const char* what;
    std::function<int64_t()> call;
    int64_t result;
  };
  // The rows run in order and build on each other: the sink is registered before the writes, and
  // the raw source is removed only near the end. The 64-bit result lets one table hold HRESULTs,
  // ids, booleans and sums of outputs.
  const Case cases[] = {
      {"type 3 makes no source", [&] { return m_device->AddSource(3, nullptr); }, 0},
      {"raw without a format makes no source", [&] { return m_device->AddSource(2, nullptr); }, 0},
      {"sink for the encoded source", [&] { return m_device->AddRemoteEncodedDataSink(encoded, &sink, 7); }, S_OK},
      {"the same sink for the raw source changes nothing",
       [&] { return m_device->AddRemoteEncodedDataSink(raw, &sink, 8); }, S_OK},
      {"before StartPlay: sinks fed, 0x80004005", [&] { return m_device->WriteSourceData(encoded, packet, 8); },
       kFail},
      {"the raw source's data does not reach the encoded source's sink",
       [&] { return m_device->WriteSourceData(raw, packet, 8); }, kFail},
      {"removing a sink never added", [&] { return m_device->RemoveRemoteEncodedDataSink(&never); }, kFail},
      {"exists", [&] { return m_device->SourceIsExist(encoded); }, 1},
      {"unknown does not", [&] { return m_device->SourceIsExist(999); }, 0},
      {"volume of an unknown id", [&] { return m_device->GetSourceVolume(999, &v, &hi, &lo) + 1000 * v + hi; }, 100},
      {"energy of an unknown id, null pointers", [&] { return m_device->GetSourceEnergy(999, nullptr, &hi, nullptr); },
       S_OK},
      {"volume set", [&] { return m_device->SetSourceVolume(encoded, 55); }, S_OK},
      {"and read back", [&] { return m_device->GetSourceVolume(encoded, &v, nullptr, nullptr) + v; }, 55},
      {"force-mix of an unknown id", [&] { return m_device->SetSourceForceMix(999, true); }, S_OK},
      {"content type 2", [&] { return m_device->AddContentSource(2, &format); }, kInvalidArg},
      {"sync time of an unknown id", [&] { return m_device->SetSyncTime(999, nullptr); }, kFail},
      {"reversed-data callback of an unknown id", [&] { return m_device->SetReversedDataCallback(999, nullptr); },
       kFail},
      {"codec info of an unknown id", [&] { return m_device->GroupSourceControl(999, &a, &b); }, 0},
      {"codec info of a source", [&] { return m_device->GroupSourceControl(encoded, &a, &b); }, 1},
      {"statistic of an unknown id", [&] { return m_device->StartSourceStatistic(999); }, kFail},
      {"statistic with a null output", [&] { return m_device->GetSourceStatistic(encoded, &a, &b, &c, nullptr); },
       kFail},
      {"outputs zeroed first", [&] { return int64_t(a) + b + c; }, 0},
      {"trace without a receiver", [&] { return m_device->GetSourceTrace(encoded, "a1", nullptr); }, kFail},
      {"trace without a name", [&] { return m_device->GetSourceTrace(encoded, nullptr, &mds); }, kFail},
      {"report interval zero", [&] { return m_device->SetSourceReportInterval(encoded, 0, 0); }, kFail},
      {"system play sink null", [&] { return m_device->AddSysPlayDataSink(nullptr); }, kPointer},
      {"system play sink registers nothing", [&] { return m_device->AddSysPlayDataSink(&never); }, S_OK},
      {"play sink null", [&] { return m_device->AddPlayDataSink(nullptr, 0); }, kPointer},
      {"remove the raw source", [&] { return m_device->RemoveSource(raw); }, S_OK},
      {"its stream id is forgotten", [&] { return m_device->GetSourceStreamId(raw); }, 0},
      {"twice", [&] { return m_device->RemoveSource(raw); }, kFail},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const Case& step : cases) EXPECT_EQ(step.call(), step.result) << step.what;
  EXPECT_EQ(sink.values, std::vector<uint64_t>{7}) << "only the encoded source's packet, with the first value";
  EXPECT_EQ(never.Count(), 0u);
  WAVEFORMATEX untouched{};
  untouched.nChannels = 7;
  EXPECT_EQ(m_device->GetSysPlayDataFormat(&untouched), S_OK);
  EXPECT_EQ(untouched.nChannels, 7) << "no system playout format is offered";
  EXPECT_EQ(m_device->RemoveRemoteEncodedDataSink(&sink), S_OK);
  EXPECT_EQ(m_device->RemoveSource(encoded), S_OK);
}

// Packets written before playout are dropped, not queued: they would play late.
TEST_F(AudioDevicePlayout, ASourceIsDecodedIntoTheLoudspeakerAndThePlaySinks) {
  const auto packets = Encode(1000, 440);
  // A packet holds 40 ms, so one second should give about 25; the bound leaves room for the
  // encoder's start.
  ASSERT_GT(packets.size(), 20u);
  const uint32_t id = m_device->AddSource(1, nullptr);
  ASSERT_NE(id, 0u);
  for (const auto& p : packets) EXPECT_EQ(m_device->WriteSourceData(id, p.data(), uint32_t(p.size())), kFail);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  EXPECT_EQ(Peak(Samples(Play(500))), 0) << "nothing was queued before playout";

  PacketSink play;
  ASSERT_EQ(m_device->AddPlayDataSink(&play, 42), S_OK);
  // Were the sink listed twice, each block would arrive twice and Joined() would be double the
  // length of `heard`.
  ASSERT_EQ(m_device->AddPlayDataSink(&play, 43), S_OK) << "listed once";
  Write(id, packets);
  const std::vector<uint8_t> heard = Play(1000);
  const auto samples = Samples(heard);
  EXPECT_GT(Amplitude(samples, 440), 2000) << "the 440 Hz tone is heard";
  // A control frequency: it stays low for a clean tone, whereas noise or broken decoding would
  // spread energy here as well.
  EXPECT_LT(Amplitude(samples, 1000), 300);
  EXPECT_EQ(play.Joined(), heard) << "the play sinks get what the loudspeaker got";
  ASSERT_FALSE(play.values.empty());
  // The second registration with 43 did not replace the value given first.
  EXPECT_EQ(play.values.front(), 42u);
  int32_t energy = 0;
  ASSERT_EQ(m_device->GetSourceEnergy(id, &energy, nullptr, nullptr), S_OK);
  uint32_t rate = 0, channels = 0;
  EXPECT_EQ(m_device->GroupSourceControl(id, &rate, &channels), 1);
  EXPECT_EQ(rate, 48000u);
  EXPECT_EQ(channels, 1u);

  // Volume 0 silences only this source.
  ASSERT_EQ(m_device->SetSourceVolume(id, 0), S_OK);
  Write(id, packets);
  EXPECT_LT(Amplitude(Samples(Play(1000)), 440), 50);
  ASSERT_EQ(m_device->RemovePlayDataSink(&play), S_OK);
  // Taken after the removal, so the 100 ms played next must leave the count exactly as it is.
  const size_t before = play.Count();
  Play(100);
  EXPECT_EQ(play.Count(), before);
  m_device->StopPlay();
}

// Soft mute: silence of the produced length reaches the loudspeaker and the play sinks,
// and the sources are drained all the same, so unmuting does not replay the backlog.
TEST_F(AudioDevicePlayout, SoftMutePlaysSilenceWhileTheSourcesDrain) {
  const auto packets = Encode(1000, 440);
  const uint32_t id = m_device->AddSource(1, nullptr);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  PacketSink play;
  ASSERT_EQ(m_device->AddPlayDataSink(&play, 0), S_OK);
  ASSERT_EQ(m_device->SetPlaySoftMute(true), S_OK);
  Write(id, packets);
  // Filled with 0x55 so a callback that leaves the buffer untouched fails the comparison with
  // zeros. 1500 ms are pulled for 1000 ms of packets, so the source has run dry before the unmute.
  std::vector<uint8_t> muted(1500 / 10 * kBlock, 0x55);
  Pull(muted);
  EXPECT_EQ(muted, std::vector<uint8_t>(muted.size(), 0)) << "every byte produced is silence";
  EXPECT_EQ(play.Joined(), muted) << "the play sinks get the silence too";
  ASSERT_EQ(m_device->SetPlaySoftMute(false), S_OK);
  EXPECT_LT(Amplitude(Samples(Play(500)), 440), 50) << "the muted second was drained, not kept";
  Write(id, packets);
  EXPECT_GT(Amplitude(Samples(Play(1000)), 440), 2000) << "new packets are heard again";
  m_device->RemovePlayDataSink(&play);
  m_device->StopPlay();
}

TEST_F(AudioDevicePlayout, PlayLocalLetsTheUserHearTheirOwnEncodedVoiceUntilSwitchedOff) {
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  ASSERT_EQ(m_device->SetPlayLocal(true), S_OK);
  // No capture sink is registered here, so the encoder runs on behalf of play-local alone. The 100
  // blocks are one second, matching the Play(1000) that follows.
  for (uint32_t i = 0; i < 100; ++i) Processed(Tone(kBlock, 440, i * kBlock / 2));
  EXPECT_GT(Amplitude(Samples(Play(1000)), 440), 2000) << "the user hears their own voice";
  ASSERT_EQ(m_device->SetPlayLocal(false), S_OK);
  for (uint32_t i = 0; i < 100; ++i) Processed(Tone(kBlock, 440, i * kBlock / 2));
  // An exact zero also shows that nothing of the first second was still waiting to be played.
  EXPECT_EQ(Peak(Samples(Play(1000))), 0) << "later packets are not heard";
  m_device->StopPlay();
}

// Content is heard on the loudspeaker beside a remote source, and reaches the encoder.
TEST_F(AudioDevicePlayout, AContentSourceIsHeardBesideTheRemoteSource) {
  const auto packets = Encode(1000, 440);
  const uint32_t id = m_device->AddSource(1, nullptr);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  WAVEFORMATEX format{};
  ASSERT_EQ(m_device->GetPlayDataFormat(&format), S_OK);
  ASSERT_EQ(m_device->AddContentSource(1, &format), S_OK);
  Write(id, packets);
  std::vector<uint8_t> heard;
  for (uint32_t i = 0; i < 100; ++i) {
    // Content is written one block ahead of each pull, so the mix finds exactly the 10 ms it
    // needs. 1000 Hz keeps it apart from the remote 440 Hz in the measurement.
    const auto content = Tone(kBlock, 1000, i * kBlock / 2, 6000);
    ASSERT_EQ(m_device->WriteContentData(1, content.data(), kBlock), S_OK);
    std::vector<uint8_t> block(kBlock);
    m_impl->HandlePlayDataCallback(block.data(), kBlock);
    heard.insert(heard.end(), block.begin(), block.end());
  }
  const auto samples = Samples(heard);
  EXPECT_GT(Amplitude(samples, 440), 1500) << "the remote source";
  EXPECT_GT(Amplitude(samples, 1000), 1500) << "the content";
  ASSERT_EQ(m_device->RemoveContentSource(1), S_OK);
  m_device->StopPlay();
}

// The reversed-data flag picks the selective mix: of four sources the quietest is left
// out; the plain mix has all four.
TEST_F(AudioDevicePlayout, TheReversedDataFlagSelectsTheLoudestSources) {
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  WAVEFORMATEX format{};
  ASSERT_EQ(m_device->GetPlayDataFormat(&format), S_OK);
  const double hz[4] = {300, 500, 700, 900};
  // The levels add up to 22500, below the 16-bit limit of 32767, so even a straight sum of all
  // four does not clip.
  const double level[4] = {8000, 7000, 6000, 1500};
  uint32_t ids[4];
  for (uint32_t& id : ids) ASSERT_NE(id = m_device->AddSource(2, &format), 0u);
  // Plays 1.5 s of all four sources with the flag set or cleared and returns the last second. Each
  // block is written to the sources just before it is pulled.
  auto round = [&](bool selective) {
    int32_t flag = selective ? 1 : 0;
    m_device->SetParam(4121, &flag, 4);
    std::vector<uint8_t> heard;
    for (uint32_t i = 0; i < 150; ++i) {
      for (int s = 0; s < 4; ++s) {
        const auto block = Tone(kBlock, hz[s], i * kBlock / 2, level[s]);
        m_device->WriteSourceData(ids[s], block.data(), kBlock);
      }
      std::vector<uint8_t> block(kBlock);
      m_impl->HandlePlayDataCallback(block.data(), kBlock);
      // Drops the first 500 ms, where the change of mix may still be settling. The 100 blocks kept
      // are 48000 samples, in which all four tones complete whole cycles and so do not leak into
      // each other's measurement.
      if (i >= 50) heard.insert(heard.end(), block.begin(), block.end());
    }
    return Samples(heard);
  };
  const auto plain = round(false);
  EXPECT_GT(Amplitude(plain, 900), 200) << "the plain mix has the quiet source";
  const auto selective = round(true);
  EXPECT_GT(Amplitude(selective, 300), 1000);
  EXPECT_LT(Amplitude(selective, 900), 100) << "the selective mix leaves the quietest out";
  m_device->StopPlay();
}

// A source that runs dry while traced keeps a stall record, handed to the quality
// reporter under the stream name once and then forgotten.
TEST_F(AudioDevicePlayout, AStallOfATracedSourceIsHandedToTheReporterOnce) {
  const auto packets = Encode(2000, 440);
  const uint32_t id = m_device->AddSource(1, nullptr);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  ASSERT_EQ(m_device->StartSourceTrace(id), S_OK);
  // Half of two seconds of packets is one second of sound, so the 2000 ms pulled next leave about
  // one second dry.
  const size_t half = packets.size() / 2;
  Write(id, {packets.begin(), packets.begin() + long(half)});
  Play(2000);  // plays the first second, then runs dry
  // The second half ends the dry spell, and it is played before the trace is read.
  Write(id, {packets.begin() + long(half), packets.end()});
  Play(1000);
  RecordingMds mds;
  ASSERT_EQ(m_device->GetSourceTrace(id, "a-7", &mds), S_OK);
  ASSERT_EQ(mds.stalls.size(), 1u);
  EXPECT_EQ(mds.stalls[0].first, "a-7");
  mds.stalls.clear();
  // Having nothing left to report is still a success; only the unknown id below fails.
  EXPECT_EQ(m_device->GetSourceTrace(id, "a-7", &mds), S_OK);
  EXPECT_TRUE(mds.stalls.empty()) << "handed over once";
  EXPECT_EQ(m_device->StopSourceTrace(id), S_OK);
  EXPECT_EQ(m_device->GetSourceTrace(999, "a-7", &mds), kFail);
  m_device->StopPlay();
}

TEST_F(AudioDevicePlayout, ThePlayoutCallbackAllocatesNothingOnceWarm) {
  const auto packets = Encode(2000, 440);
  const uint32_t id = m_device->AddSource(1, nullptr);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  PacketSink play;
  // Reserved up front so growth of the recorder's own lists is not taken for an allocation by the
  // device.
  play.packets.reserve(1000);
  play.values.reserve(1000);
  ASSERT_EQ(m_device->AddPlayDataSink(&play, 0), S_OK);
  ASSERT_EQ(m_device->SetPlaySoftMute(false), S_OK);
  std::vector<uint8_t> block(kBlock);
  size_t next = 0;
  // Queues about one second, of which the 50 warm-up pulls use half. The measured pulls therefore
  // start with sound in stock.
  for (; next < packets.size() / 2; ++next)
    m_device->WriteSourceData(id, packets[next].data(), uint32_t(packets[next].size()));
  for (int i = 0; i < 50; ++i) m_impl->HandlePlayDataCallback(block.data(), kBlock);
  m_impl->WaitForWorker();
  uint64_t made = 0;
  for (int i = 0; i < 100; ++i) {
    // One 40 ms packet per four 10 ms pulls: the source is refilled as fast as it is drained.
    if (i % 4 == 0 && next < packets.size()) {
      m_device->WriteSourceData(id, packets[next].data(), uint32_t(packets[next].size()));
      ++next;
    }
    // Created after the packet write and read right after the callback, so the writer's
    // allocations stay out of the sum.
    testsupport::AllocationCount count;
    m_impl->HandlePlayDataCallback(block.data(), kBlock);
    made += count.Made();
  }
  EXPECT_EQ(made, 0u);
  m_impl->WaitForWorker();
  m_device->RemovePlayDataSink(&play);
  m_device->StopPlay();
}

// A control thread adds and removes sources and play sinks while a playout thread mixes
// and a receiver thread writes: nothing is torn (run under ThreadSanitizer too).
TEST_F(AudioDevicePlayout, SourcesAndSinksChangeWhileThePlayoutThreadMixes) {
  const auto packets = Encode(400, 440);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  std::atomic<bool> stop{false};
  // The id the receiver writes to, 0 while there is no source. Writes to id 0 then exercise the
  // lookup of an unknown source.
  std::atomic<uint32_t> current{0};
  PacketSink play;
  std::thread control([&] {
    while (!stop.load()) {
      const uint32_t id = m_device->AddSource(1, nullptr);
      current.store(id);
      m_device->AddPlayDataSink(&play, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(400));
      m_device->SetSourceVolume(id, 60);
      m_device->RemovePlayDataSink(&play);
      // Cleared before the removal, yet the receiver may already have loaded the id, so some
      // writes meet a source that is just being removed. That overlap is what the test is after.
      current.store(0);
      m_device->RemoveSource(id);
    }
  });
  std::thread receiver([&] {
    size_t next = 0;
    while (!stop.load()) {
      const auto& p = packets[next++ % packets.size()];
      const uint32_t id = current.load();
      m_device->WriteSourceData(id, p.data(), uint32_t(p.size()));
      m_device->GetSourceStreamId(id);  // the map, read beside its writer
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<uint8_t> block(kBlock);
  // No result is checked: the test passes by ending without a crash, a hang or a sanitizer report.
  // The short sleeps let the other two threads get in between the pulls.
  for (int i = 0; i < 400; ++i) {
    m_impl->HandlePlayDataCallback(block.data(), kBlock);
    if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  stop.store(true);
  // Both threads use locals of this function by reference, so they are joined before anything else
  // is torn down.
  control.join();
  receiver.join();
  m_impl->WaitForWorker();
  m_device->RemovePlayDataSink(&play);
  m_device->StopPlay();
}

// Every 15 s of clock the playout rate goes out as one "audioplay" line, written by the
// worker.
TEST_F(AudioDevicePlayout, TheAudioplayLineReportsThePlayoutRateEveryFifteenSeconds) {
  std::vector<uint8_t> block(kBlock);
  g_backend->Advance(15'000'000'000);
  m_impl->HandlePlayDataCallback(block.data(), kBlock);  // the first report
  // The worker writes the line in real time, which the virtual clock does not control, so this
  // polls for up to about 2 s.
  for (int i = 0; i < 2000 && avdevicetest::LoggedContaining("\"title\":\"audioplay\"") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // 1500 steps of 10 ms are the next 15 s; 1500 * 480 samples over 15 s give the 48000 expected in
  // the line.
  for (int i = 0; i < 1500; ++i) {
    g_backend->Advance(10'000'000);
    m_impl->HandlePlayDataCallback(block.data(), kBlock);
  }
  // The device id is -1 and the name empty because the test calls the callback directly and never
  // starts playout.
  const std::string line = "{\"title\":\"audioplay\",\"stmid\":" + std::to_string(m_device->GetStreamId()) +
                           ",\"devid\":-1,\"devname\":\"\",\"samrt\":48000}";
  bool reported = false;
  for (int i = 0; i < 2000 && !reported; ++i) {
    reported = avdevicetest::LoggedContaining(line) == 1;
    if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(reported);
  // Two in all: the first callback's line and the one 15 s later, not one per block.
  EXPECT_EQ(avdevicetest::LoggedContaining("\"title\":\"audioplay\""), 2);
}

}  // namespace
}  // namespace audiodevice_playout_test
