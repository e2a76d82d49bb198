// The "SystemSoundSource" component made through the framework by its class id: the
// volume mapping, the refusals of Start (no processor, a refusing multi-AV component, a
// capture format the audio device does not offer), and in share mode 4 the PCM queue
// and the packets that the real multi-AV component's media sender takes to a stream
// server, decoded by FFmpeg's own Opus decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/WAVDevice/VNCHostSoundSource.h"
#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/MultiAVMPScope.h"
#include "tests/support/MultiAVStreamRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "tests/wavdevice/PacketRecorder.h"

namespace systemsoundsource_test {
namespace {

using av_device::VNCHostSoundSource;

using Recorder = avdevicetest::PacketRecorder;

using avdevicetest::WaitFor;

// 16 kHz mono 16-bit PCM of a tone.
std::vector<uint8_t> Tone16k(uint32_t samples, double hz, uint32_t start = 0) {
  // Two bytes a sample. Passing the number of samples already made as start keeps the phase
  // running on, so chunks made one by one join into a tone without clicks.
  std::vector<uint8_t> out(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const auto v = int16_t(8000 * std::sin(double(start + i) * 2 * M_PI * hz / 16000));
    std::memcpy(&out[i * 2], &v, 2);
  }
  return out;
}

// Returns null when the framework cannot make the component; otherwise the caller owns the
// reference.
ISystemSoundSource* MakeSource() {
  void* out = nullptr;
  if (testsupport::Framework()->CreateComponent(CLSID_SystemSoundSource, IID_ISystemSoundSource, nullptr, &out) !=
      S_OK)
    return nullptr;
  return static_cast<ISystemSoundSource*>(out);
}

// Reaches the class's own accessors, such as ChunkBytes and DrainQueueForTest. It adds no
// reference, so the result lives as long as the source.
VNCHostSoundSource* Impl(ISystemSoundSource* source) { return static_cast<VNCHostSoundSource*>(source); }

class SystemSoundSource : public ::testing::Test {
 protected:
  void SetUp() override {
    avdevicetest::StartLogRecord();
    m_source = MakeSource();
    ASSERT_NE(m_source, nullptr);
  }
  void TearDown() override {
    // Released before the module state is torn down. The check is needed because TearDown also
    // runs when the ASSERT in SetUp has failed.
    if (m_source) m_source->Release();
    avdevicetest::StopLogRecord();
    avdevicetest::ReleaseModuleState();
  }
  ISystemSoundSource* m_source = nullptr;
};

TEST_F(SystemSoundSource, VolumeLevelsMapToPercentAndBack) {
  struct Case {
    int32_t level, percent, readBack;
  };
  // The level is limited to -10000..0, and the percent is (level + 10000) / 100, rounded down: -1
  // gives 9999 / 100 = 99. Reading back starts from the percent, not the level, so 99 becomes
  // -100, and -9999 ends as 0 percent and -10000.
  for (const Case& c : {Case{-5000, 50, -5000}, Case{-1, 99, -100}, Case{100, 100, 0}, Case{0, 100, 0},
                        Case{-10000, 0, -10000}, Case{-20000, 0, -10000}, Case{-9999, 0, -10000}}) {
    EXPECT_EQ(m_source->SetVolume(c.level), c.percent) << c.level;
    EXPECT_EQ(m_source->GetVolume(), c.readBack) << c.level;
  }
}

TEST_F(SystemSoundSource, StartRefusalsLeaveNothingBehind) {
  constexpr HRESULT kFail = HRESULT(0x80004005u);
  testsupport::StandInOwner refusing;  // answers AddSource with a failure
  // A device without an engine: its system playout format is the same as with one.
  HRESULT hr = -1;
  // hr starts at -1, so S_OK proves that the constructor has written it.
  auto* device = new av_device::CAudioDevice(nullptr, nullptr, &hr);
  ASSERT_EQ(hr, S_OK);
  struct Case {
    const char* what;
    IMultiAVMP* multiAVMP;
    IAudioDevice* device;
    int32_t mode;
    const char* mediaId;
  };
  const Case cases[] = {
      {"no multi-AV component", nullptr, device, 4, "253"},
      {"no media id", &refusing, device, 4, nullptr},
      {"the multi-AV component refuses", &refusing, device, 4, "253"},
      {"mode 1: the device offers no system playout format", &refusing, device, 1, "253"},
      {"mode 1 without a device", &refusing, nullptr, 1, "253"},
  };
  // All rows use the same source, so anything left behind by one refusal would also disturb the
  // rows after it.
  for (const Case& c : cases) {
    EXPECT_EQ(m_source->Start(c.multiAVMP, c.device, nullptr, c.mode, c.mediaId), kFail) << c.what;
    EXPECT_FALSE(Impl(m_source)->Started()) << c.what;
    EXPECT_EQ(Impl(m_source)->ChunkBytes(), 0u) << c.what;
  }
  // Two lines, one for each mode 1 row: having no device ends in the same refusal as having a
  // device without a format.
  EXPECT_EQ(avdevicetest::LoggedContaining("VNCHostSoundSource::Start mode[1] no usable capture format"), 2)
      << "the format is checked, not used unfilled";
  // Not started: PCM is not queued, and a refusal made no thread that could take it.
  const auto pcm = Tone16k(1600, 440);
  // S_OK says only that the call was accepted; the empty queue below shows that the PCM was thrown
  // away.
  EXPECT_EQ(m_source->WriteAudioData(pcm.data(), uint32_t(pcm.size())), S_OK);
  EXPECT_TRUE(Impl(m_source)->DrainQueueForTest().empty());
  EXPECT_EQ(m_source->Stop(), S_OK) << "stopping a source never started";
  delete device;
}

TEST_F(SystemSoundSource, InterfacesAndSinks) {
  void* out = nullptr;
  ASSERT_EQ(m_source->QueryInterface(IID_IAudioEncSource, &out), S_OK);
  auto* encSource = static_cast<IAudioEncSource*>(out);
  Recorder sink;
  EXPECT_EQ(encSource->AddDataSink(nullptr, 0), E_POINTER);
  EXPECT_EQ(encSource->AddDataSink(&sink, 1), S_OK);
  // Adding the same sink twice is no error, and neither is removing it a second time when it is no
  // longer listed.
  EXPECT_EQ(encSource->AddDataSink(&sink, 2), S_OK);
  EXPECT_EQ(encSource->SetSourceType(0), S_OK);
  EXPECT_EQ(encSource->RemoveDataSink(&sink), S_OK);
  EXPECT_EQ(encSource->RemoveDataSink(&sink), S_OK);
  encSource->Release();
}

// The real multi-AV component takes the started source as an audio source: its media
// sender logs in to the stream server and the server gets the packets, which FFmpeg's
// own Opus decoder turns back into the tone.
TEST(SystemSoundSourceSend, ShareModeFourPcmLeavesAsPacketsThroughTheMediaSender) {
  // This test has no fixture, so it releases the source and the module state itself at the end.
  ISystemSoundSource* source = MakeSource();
  ASSERT_NE(source, nullptr);
  auto* impl = Impl(source);
  Recorder made;
  {
    void* out = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_IAudioEncSource, &out), S_OK);
    // The 5 is a value of the caller's choosing that comes back with the packets, checked below on
    // the first one. The sink outlives the source's last reference, which is given up at the end
    // of the test.
    static_cast<IAudioEncSource*>(out)->AddDataSink(&made, 5);
    static_cast<IAudioEncSource*>(out)->Release();
  }
  {
    testsupport::MultiAVStreamRoom room;
    ASSERT_TRUE(room.Listen());
    testsupport::FakeStreamServer& server = room.server;
    {
      testsupport::MultiAVMPScope scope(&room.factory, &room.connection, nullptr, room.video.Unknown(), room.vnc.Unknown());
      ASSERT_EQ(scope.created, S_OK);
      auto* multi = static_cast<wmultiavmp::CMultiAVMPImpl*>(scope.component);
      // Mode 4 starts without an audio device, since its PCM comes in through WriteAudioData.
      ASSERT_EQ(source->Start(scope.component, nullptr, nullptr, 4, "253"), S_OK);
      EXPECT_EQ(source->Start(scope.component, nullptr, nullptr, 4, "253"), HRESULT(0x80004005u))
          << "a second Start";
      ASSERT_NE(multi->Senders().Find(1, "253"), nullptr) << "AddSource made a media sender";
      // 16000 samples a second for 10 ms are 160 samples, at two bytes each 320.
      EXPECT_EQ(impl->ChunkBytes(), 320u) << "10 ms of 16 kHz mono";
      multi->OnMediaSendReq_Jwp(1, "253", 1, server.AddrLink().c_str(), "st-253", "token");
      uint16_t session = 0;
      // Waits for both ends: the server must have seen the publisher's login and the sender must
      // know it is logged in. The tone starts only then, as every packet checked below has to be
      // found on the server.
      ASSERT_TRUE(WaitFor(
          [&] {
            for (const auto& login : server.Logins())
              if (login.publisher && login.streamId == "st-253") session = login.sessionId;
            return session != 0 && multi->Senders().Find(1, "253")->IsLoggedIn();
          },
          10000));

      // Two seconds of a 1 kHz tone in 10 ms chunks at about real time.
      for (uint32_t i = 0; i < 200; ++i) {
        // Chunk i starts at sample i * 160, so the 200 chunks form one unbroken tone.
        const auto chunk = Tone16k(160, 1000, i * 160);
        source->WriteAudioData(chunk.data(), uint32_t(chunk.size()));
        // Keeps to real time because the queue holds only the newest three chunks: writing faster
        // than they are taken would lose parts of the tone.
        WBASELIB::WSleep(10);
      }
      ASSERT_TRUE(WaitFor([&] { return made.Packets().size() >= 20; }, 5000));
      // A fixed copy: packets made after this point are neither looked for on the server nor
      // decoded.
      const auto packets = made.Packets();
      audio_filter::AudioPacketHeader header;
      ASSERT_TRUE(audio_filter::ReadAudioPacketHeaderFields(packets[0].data(), uint32_t(packets[0].size()), &header));
      EXPECT_EQ(header.codecId, 1) << "Opus, the automatic choice with the packet header switch on";
      EXPECT_EQ(audio_filter::AudioRateOfCode(header.rateCode), 48000u);
      EXPECT_EQ(made.values.front(), 5u);

      auto missing = [&] {
        std::vector<uint8_t> received;
        // The messages are joined first, so a payload split over two of them is still found.
        for (const auto& message : server.ReceivedBy(session))
          received.insert(received.end(), message.begin(), message.end());
        size_t count = 0;
        for (const auto& packet : packets) {
          // The payload starts after 6 bytes plus the number in the top three bits of byte 5: a
          // byte of 0x40 gives 6 + 2 = 8. Only the payload is searched for, so the header need not
          // arrive byte for byte.
          const size_t skip = 6 + (packet[5] >> 5);
          if (packet.size() <= skip) continue;
          count += std::search(received.begin(), received.end(), packet.begin() + long(skip), packet.end()) ==
                   received.end();
        }
        return count;
      };
      EXPECT_TRUE(WaitFor([&] { return missing() == 0; }, 10000)) << missing() << " packets never reached the server";

      ASSERT_EQ(source->Stop(), S_OK);
      EXPECT_EQ(multi->Senders().Find(1, "253"), nullptr) << "Stop removed the source";

      // Stopped, the queue keeps what producers write: 700 bytes are two chunks.
      const auto pcm = Tone16k(350, 440);
      // The chunk size from Start is still known after Stop, so 700 bytes are cut into 320 + 320
      // with 60 left over. The source that was never started has a chunk size of 0 and queues
      // nothing.
      source->WriteAudioData(pcm.data(), 700);
      const auto chunks = impl->DrainQueueForTest();
      ASSERT_EQ(chunks.size(), 2u) << "the last 60 bytes are dropped";
      EXPECT_EQ(chunks[0], std::vector<uint8_t>(pcm.begin(), pcm.begin() + 320));
      EXPECT_EQ(chunks[1], std::vector<uint8_t>(pcm.begin() + 320, pcm.begin() + 640));
      // Overload: five chunks, the newest three (30 ms) remain.
      const auto five = Tone16k(800, 440);
      // 1600 bytes are five chunks of 320. The two oldest go, so what remains starts at bytes 640,
      // 960 and 1280.
      source->WriteAudioData(five.data(), 1600);
      const auto newest = impl->DrainQueueForTest();
      ASSERT_EQ(newest.size(), 3u);
      EXPECT_EQ(newest[0], std::vector<uint8_t>(five.begin() + 640, five.begin() + 960));
      EXPECT_EQ(newest[2], std::vector<uint8_t>(five.begin() + 1280, five.end()));

      // FFmpeg's own Opus decoder hears the tone.
      testsupport::TempDir dir;
      {
        // Each packet is written behind its length in four bytes, lowest first: 300 becomes 44, 1,
        // 0, 0. The inner block closes the file, so that everything is on disk before the tool
        // reads it.
        std::ofstream file(dir / "share.pkt", std::ios::binary);
        for (const auto& packet : packets) {
          const uint32_t length = uint32_t(packet.size());
          const uint8_t prefix[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                     uint8_t(length >> 24)};
          file.write(reinterpret_cast<const char*>(prefix), 4);
          file.write(reinterpret_cast<const char*>(packet.data()), std::streamsize(packet.size()));
        }
      }
      ASSERT_EQ(testsupport::Shell(std::string(OPUSOGG) + " mux '" + (dir / "share.pkt") + "' '" +
                                   (dir / "share.ogg") + "'"),
                0);
      // Decoded to 16 kHz mono, the rate the sums below count on when they turn a sample's index
      // into time.
      ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -c:a opus -i '" + (dir / "share.ogg") +
                                   "' -ar 16000 -ac 1 -c:a pcm_s16le '" + (dir / "decoded.wav") + "'"),
                0);
      testsupport::Pcm decoded;
      ASSERT_TRUE(testsupport::ReadWav(dir / "decoded.wav", &decoded));
      ASSERT_GT(decoded.samples.size(), 16000u);
      double re = 0, im = 0, energy = 0;
      // Only the middle half is measured, which keeps the start and end of the stream, where a
      // codec is still settling or running out, from blurring the result.
      const size_t from = decoded.samples.size() / 4, to = decoded.samples.size() * 3 / 4;
      for (size_t i = from; i < to; ++i) {
        const double s = decoded.samples[i];
        // Compares the signal with a 1 kHz cosine and sine. The codec shifts the tone by an
        // unknown delay, and taking both makes the result independent of its phase.
        re += s * std::cos(2 * M_PI * 1000 * double(i) / 16000);
        im += s * std::sin(2 * M_PI * 1000 * double(i) / 16000);
        energy += s * s;
      }
      const double n = double(to - from);
      // A pure tone of amplitude A gives a sum of A * n / 2, so twice the sum over n is A again.
      // The tone went in at 8000, which leaves the limit of 3000 ample room for coding loss.
      const double toneAmplitude = 2 * std::sqrt(re * re + im * im) / n;
      EXPECT_GT(toneAmplitude, 3000) << "the 1 kHz tone";
      // Half the squared amplitude is the tone's mean power, set against the mean power of the
      // whole signal. Noise or other pitches raise only the right side, so a distorted result
      // fails even when it is loud enough.
      EXPECT_GT(toneAmplitude * toneAmplitude / 2, 0.8 * energy / n) << "most of the energy is the tone";
    }
    // Runs after the multi-AV scope has closed and while the room with its stream server still
    // exists.
    wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
  }
  source->Release();
  avdevicetest::ReleaseModuleState();
}

}  // namespace
}  // namespace systemsoundsource_test
