/*
 * Puts the real audio device component on a virtual sound backend and plays files into it. The
 * constructor installs the backend, the engine creator and the clock for the whole process before
 * it creates the component; the destructor takes them away after releasing it, so one object at a
 * time can be in use. Content is written by a thread of its own, which StartContent starts and
 * StopContent joins.
 */
#include "tools/avmptool/VirtualAudioDevice.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "gantrel/framework/componentfactory.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/clock.h"
#include "tests/support/AudioFixtures.h"

namespace avmptool {

namespace {
// SetClock takes a plain function, which cannot carry an object, so the backend is reached through
// this global. The device thereby runs on the backend's time.
std::shared_ptr<platform::audio::VirtualBackend> g_clockSource;
uint32_t BackendMs() { return g_clockSource ? uint32_t(g_clockSource->NowNs() / 1000000u) : 0; }
}  // namespace

VirtualAudioDevice::VirtualAudioDevice(IUnknown* framework, const std::string& choice) {
  using platform::audio::Direction;
  using platform::audio::Transport;
  // rfind from position 0 is a prefix test. Each early return leaves m_device null, which callers
  // check through Device().
  if (choice != "virtual" && choice.rfind("virtual:", 0) != 0) {
    std::printf("FAIL device %s: only virtual[:IN.wav]\n", choice.c_str());
    return;
  }
  // The engine mutes its first second: the file starts after it.
  std::vector<int16_t> microphone(48000 * 6 / 5, 0);
  // 8 is the length of "virtual:"; with nothing after it the microphone holds the silence alone.
  if (choice.size() > 8) {
    testsupport::Pcm pcm;
    if (!testsupport::ReadWav(choice.substr(8), &pcm) || pcm.rate != 48000 || pcm.channels != 1) {
      std::printf("FAIL device: %s is not 48 kHz mono 16-bit WAV\n", choice.substr(8).c_str());
      return;
    }
    microphone.insert(microphone.end(), pcm.samples.begin(), pcm.samples.end());
  }
  // The silence is 57600 samples, 1200 ms; a file of 96000 samples makes it 3200 ms.
  m_microphoneMs = uint32_t(microphone.size() * 1000 / 48000);
  m_backend = std::make_shared<platform::audio::VirtualBackend>(platform::audio::VirtualBackend::ClockMode::RealTime);
  m_speaker = m_backend->AddDevice({"virtual:spk", "Virtual Speaker", Transport::Other, 0, 1});
  const uint32_t mic = m_backend->AddDevice({"virtual:mic", "Virtual Microphone", Transport::Other, 1, 0});
  m_microphone = mic;
  m_backend->SetDefault(Direction::Output, m_speaker);
  m_backend->SetDefault(Direction::Input, mic);
  // No echo path: each end hears only the other.
  m_backend->SetAcoustics(mic, m_speaker, {0.0f}, 0, microphone, 0);
  // Installed before CreateComponent below, so the device finds the backend, engine and clock in
  // place from its creation.
  platform::audio::SetAudioBackend(m_backend);
  g_clockSource = m_backend;
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  av_device::CAudioDevice::SetClock(&BackendMs);
  IComponentFactory* factory = nullptr;
  void* out = nullptr;
  if (framework && framework->QueryInterface(IID_IComponentFactory, reinterpret_cast<void**>(&factory)) == S_OK &&
      factory) {
    // The reference CreateComponent gives is kept in m_device until the destructor; the factory's
    // is given back at once.
    if (factory->CreateComponent(CLSID_AudioDevice, IID_IAudioDevice, nullptr, &out) == S_OK && out)
      m_device = static_cast<IAudioDevice*>(out);
    factory->Release();
  }
  if (!m_device) {
    std::printf("FAIL device: no AudioDevice component\n");
    return;
  }
  // Every frame is sent (silence too), and with no echo path the canceller stays off.
  const int32_t off = 0;
  m_device->SetParam(4099, &off, 4);
  m_device->SetParam(4097, &off, 4);
}

VirtualAudioDevice::~VirtualAudioDevice() {
  // The content thread writes to m_device, so it has to end before the device is released.
  StopContent();
  if (m_device) {
    m_device->StopAudioDevice();
    m_device->Release();
  }
  av_device::CAudioDevice::SetClock(nullptr);
  av_device::SetAudioEngineCreator(nullptr);
  if (m_backend) platform::audio::SetAudioBackend(nullptr);
  g_clockSource.reset();
}

bool VirtualAudioDevice::WriteLoudspeaker(const std::string& path) {
  if (!m_backend) return false;
  testsupport::Pcm pcm;
  pcm.rate = 48000;
  pcm.channels = 1;
  pcm.samples = m_backend->Played(m_speaker);
  return testsupport::WriteWav(path, pcm);
}


bool VirtualAudioDevice::StartContent(const std::string& wav) {
  // A thread that has played to its end stays joinable, so StopContent is needed before content
  // can start again.
  if (!m_device || m_content.joinable()) return false;
  testsupport::Pcm pcm;
  if (!testsupport::ReadWav(wav, &pcm) || pcm.rate != 48000 || pcm.channels != 1) {
    std::printf("FAIL content: %s is not 48 kHz mono 16-bit WAV\n", wav.c_str());
    return false;
  }
  WAVEFORMATEX format{};
  audio_filter::MakePcmFormat(&format, 48000, 1);
  if (m_device->StartPlay(0) != S_OK || m_device->AddContentSource(1, &format) != S_OK) {
    std::printf("FAIL content: the device took no content source\n");
    m_device->StopPlay();
    return false;
  }
  m_contentStop.store(false);
  // The samples move into the thread, as pcm ends with this call. The captured this stays valid
  // because the destructor joins.
  m_content = std::thread([this, samples = std::move(pcm.samples)] {
    constexpr size_t kBlockSamples = 480;  // 10 ms
    const uint64_t start = platform::MonotonicUs();
    // Only whole blocks are played: of 1000 samples, two blocks go out and the last 40 are left.
    for (size_t at = 0, n = 0; at + kBlockSamples <= samples.size() && !m_contentStop.load();
         at += kBlockSamples, ++n) {
      m_device->WriteContentData(1, reinterpret_cast<const uint8_t*>(samples.data() + at), kBlockSamples * 2);
      // Due times count from the start, so oversleeping in one block does not delay the later
      // ones.
      const uint64_t due = start + (n + 1) * 10000u;
      const uint64_t now = platform::MonotonicUs();
      if (due > now) std::this_thread::sleep_for(std::chrono::microseconds(due - now));
    }
  });
  return true;
}

void VirtualAudioDevice::LoopMicrophone() {
  if (m_backend) m_backend->SetNearEndLooped(m_microphone, true);
}

void VirtualAudioDevice::StopContent() {
  // Makes a call without running content do nothing, as when the destructor follows an explicit
  // stop.
  if (!m_content.joinable()) return;
  m_contentStop.store(true);
  // Joined before the source is removed, so no write can come after its removal.
  m_content.join();
  m_device->RemoveContentSource(1);
  m_device->StopPlay();
}

}  // namespace avmptool
