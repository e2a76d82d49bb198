#include "tools/kqcore/RoomAudio.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/VirtualBackend.h"

namespace kqcore {
namespace {

constexpr uint32_t kRate = 48000;

void PutLittle(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xff));
}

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
  std::ofstream out(m_speakerFile, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "kqcore room: %s cannot be written\n", m_speakerFile.c_str());
    return false;
  }
  const uint32_t bytes = uint32_t(played.size() * sizeof(int16_t));
  out.write("RIFF", 4);
  PutLittle(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  PutLittle(out, 16, 4);
  PutLittle(out, 1, 2);  // PCM
  PutLittle(out, 1, 2);  // mono
  PutLittle(out, kRate, 4);
  PutLittle(out, kRate * 2, 4);
  PutLittle(out, 2, 2);
  PutLittle(out, 16, 2);
  out.write("data", 4);
  PutLittle(out, bytes, 4);
  for (const int16_t sample : played) PutLittle(out, uint16_t(sample), 2);
  return bool(out);
}

}  // namespace kqcore
