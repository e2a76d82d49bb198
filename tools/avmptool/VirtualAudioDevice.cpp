#include "tools/avmptool/VirtualAudioDevice.h"

#include <cstdio>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AudioFixtures.h"

namespace avmptool {

namespace {
std::shared_ptr<platform::audio::VirtualBackend> g_clockSource;
uint32_t BackendMs() { return g_clockSource ? uint32_t(g_clockSource->NowNs() / 1000000u) : 0; }
}  // namespace

VirtualAudioDevice::VirtualAudioDevice(IUnknown* framework, const std::string& choice) {
  using platform::audio::Direction;
  using platform::audio::Transport;
  if (choice != "virtual" && choice.rfind("virtual:", 0) != 0) {
    std::printf("FAIL device %s: only virtual[:IN.wav]\n", choice.c_str());
    return;
  }
  // The engine mutes its first second: the file starts after it.
  std::vector<int16_t> microphone(48000 * 6 / 5, 0);
  if (choice.size() > 8) {
    testsupport::Pcm pcm;
    if (!testsupport::ReadWav(choice.substr(8), &pcm) || pcm.rate != 48000 || pcm.channels != 1) {
      std::printf("FAIL device: %s is not 48 kHz mono 16-bit WAV\n", choice.substr(8).c_str());
      return;
    }
    microphone.insert(microphone.end(), pcm.samples.begin(), pcm.samples.end());
  }
  m_microphoneMs = uint32_t(microphone.size() * 1000 / 48000);
  m_backend = std::make_shared<platform::audio::VirtualBackend>(platform::audio::VirtualBackend::ClockMode::RealTime);
  m_speaker = m_backend->AddDevice({"virtual:spk", "Virtual Speaker", Transport::Other, 0, 1});
  const uint32_t mic = m_backend->AddDevice({"virtual:mic", "Virtual Microphone", Transport::Other, 1, 0});
  m_backend->SetDefault(Direction::Output, m_speaker);
  m_backend->SetDefault(Direction::Input, mic);
  // No echo path: each end hears only the other.
  m_backend->SetAcoustics(mic, m_speaker, {0.0f}, 0, microphone, 0);
  platform::audio::SetAudioBackend(m_backend);
  g_clockSource = m_backend;
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  av_device::CAudioDevice::SetClock(&BackendMs);
  IComponentFactory* factory = nullptr;
  void* out = nullptr;
  if (framework && framework->QueryInterface(IID_IComponentFactory, reinterpret_cast<void**>(&factory)) == S_OK &&
      factory) {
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

}  // namespace avmptool
