// The real media sender with the audio device as its source: the Multi-AV component
// takes the device through AddSource (media type 1), its sender logs in to the fake
// stream server, and every packet the device's capture path makes reaches the server.
// Runs in a process of its own: the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/MultiAVMPScope.h"
#include "tests/support/MultiAVStreamRoom.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"
#include "tests/wavdevice/PacketRecorder.h"

namespace audiodevicesender_test {
namespace {

using av_device::CAudioDevice;
using platform::audio::Direction;
using platform::audio::VirtualBackend;

std::shared_ptr<VirtualBackend> g_backend;
uint32_t VirtualMs() { return g_backend ? uint32_t(g_backend->NowNs() / 1000000u) : 0; }

using Recorder = avdevicetest::PacketRecorder;

using avdevicetest::WaitFor;

TEST(AudioDeviceSender, TheMediaSenderTakesTheDeviceAsItsSourceAndTheServerGetsItsPackets) {
  uint32_t speaker = 0, mic = 0;
  avdevicetest::InstallVirtualAudio(g_backend, &VirtualMs, &speaker, &mic);
  // A loud tone on the microphone after the SDK's muted first second.
  std::vector<int16_t> nearEnd(48000 * 5, 0);
  for (size_t i = 48000 * 6 / 5; i < nearEnd.size(); ++i)
    nearEnd[i] = int16_t(9000 * std::sin(double(i) * 2 * M_PI * 440 / 48000));
  g_backend->SetAcoustics(mic, speaker, {0.0f}, 0, nearEnd, 0);

  IAudioDevice* device = avdevicetest::MakeAudioDevice();
  ASSERT_NE(device, nullptr);
  {
    testsupport::MultiAVStreamRoom room;
    ASSERT_TRUE(room.Listen());
    testsupport::FakeStreamServer& server = room.server;
    {
      testsupport::MultiAVMPScope scope(&room.factory, &room.connection, device, room.video.Unknown(), room.vnc.Unknown());
      ASSERT_EQ(scope.created, S_OK);
      ASSERT_EQ(scope.initialized, S_OK);
      auto* impl = static_cast<wmultiavmp::CMultiAVMPImpl*>(scope.component);

      Recorder made;
      ASSERT_EQ(device->AddCapDataSink(&made, 0), S_OK);
      ASSERT_EQ(scope.component->AddSource(1, "11", device, 1), S_OK);
      impl->OnMediaSendReq_Jwp(1, "11", 1, server.AddrLink().c_str(), "st-11", "token");
      uint16_t session = 0;
      ASSERT_TRUE(WaitFor(
          [&] {
            for (const auto& login : server.Logins())
              if (login.publisher && login.streamId == "st-11") session = login.sessionId;
            return session != 0 && impl->Senders().Find(1, "11")->IsLoggedIn();
          },
          10000));

      ASSERT_EQ(device->StartCapture(0), S_OK);
      for (uint32_t t = 0; t < 4000; t += 20) {
        g_backend->Advance(20'000'000);
        AudioUnitCapture::sharedAudioUnitCapture()->WaitForQueue();
        static_cast<CAudioDevice*>(device)->WaitForWorker();
      }
      ASSERT_EQ(device->StopCapture(), S_OK);
      const auto packets = made.Packets();
      ASSERT_GT(packets.size(), 40u) << "a packet every 40 ms of the tone";
      for (const auto& packet : packets) ASSERT_GT(packet.size(), 6u);

      // Every packet the device made arrives at the server inside a media message: its
      // frames unchanged, the header in the sender's compact form.
      auto missing = [&] {
        std::vector<uint8_t> received;
        for (const auto& message : server.ReceivedBy(session))
          received.insert(received.end(), message.begin(), message.end());
        size_t count = 0;
        for (const auto& packet : packets) {
          const size_t skip = 6 + (packet[5] >> 5);
          if (packet.size() <= skip) continue;
          count += std::search(received.begin(), received.end(), packet.begin() + long(skip), packet.end()) ==
                   received.end();
        }
        return count;
      };
      EXPECT_TRUE(WaitFor([&] { return missing() == 0; }, 10000)) << missing() << " of " << packets.size()
                                                                  << " packets never reached the server";
      device->RemoveCapDataSink(&made);
      EXPECT_EQ(scope.component->RemoveSource(1, "11"), S_OK);
    }
    wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
  }
  device->Release();
  avdevicetest::RemoveVirtualAudio(g_backend);
}

}  // namespace
}  // namespace audiodevicesender_test
