#include "tools/kqcore/RoomAudio.h"

#include <cstdio>
#include <vector>

#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "windows/client/base/WaveFileWriter.h"

namespace kqcore {
namespace {

constexpr uint32_t kRate = 48000;

}  // namespace

RoomAudio::RoomAudio(std::string speakerFile) : m_speakerFile(std::move(speakerFile)) {
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  using platform::audio::Direction;
  using platform::audio::VirtualBackend;
  m_backend = std::make_shared<VirtualBackend>(VirtualBackend::ClockMode::RealTime);
  platform::audio::VirtualDeviceSpec spec;
  spec.uniqueId = "virtual:room";
  spec.name = "Virtual room audio";
  spec.inputChannels = 1;
  spec.outputChannels = 1;
  m_device = m_backend->AddDevice(spec);
  m_backend->SetDefault(Direction::Input, m_device);
  m_backend->SetDefault(Direction::Output, m_device);
  // A silent microphone with no echo path: the speaker's file holds only the others.
  m_backend->SetAcoustics(m_device, m_device, {0.0f}, 0, std::vector<int16_t>(kRate, 0), 0);
  platform::audio::SetAudioBackend(m_backend);
}

RoomAudio::~RoomAudio() {
  WriteSpeaker();
  platform::audio::SetAudioBackend(nullptr);
  av_device::SetAudioEngineCreator(nullptr);
}

bool RoomAudio::WriteSpeaker() const {
  if (m_speakerFile.empty()) return true;
  const std::vector<int16_t> played = m_backend->Played(m_device);
  WaveFileWriter wave;
  wave.m_format.samplesPerSec = kRate;
  wave.m_format.avgBytesPerSec = kRate * sizeof(int16_t);
  // The samples are host order, which is the file's little-endian order on this machine.
  if (!wave.Open(m_speakerFile) || !wave.Write(played.data(), played.size() * sizeof(int16_t)) || !wave.Finish()) {
    std::fprintf(stderr, "kqcore room: %s cannot be written\n", m_speakerFile.c_str());
    return false;
  }
  return true;
}

}  // namespace kqcore
