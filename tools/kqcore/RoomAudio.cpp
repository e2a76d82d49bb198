/*
 * Replaces the process's audio devices with a virtual one whose microphone plays a WAV file and
 * whose speaker output is saved to another. The constructor prepares the microphone samples and
 * installs the engine creator and the backend; the destructor saves the speaker's samples and then
 * clears both. These two settings are process-wide, so objects with overlapping lives would
 * override each other. Further devices can be plugged in by name while the room runs, tracked in a
 * map apart from the room's own device.
 */
#include "tools/kqcore/RoomAudio.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "windows/client/base/WaveFileWriter.h"

namespace kqcore {
namespace {

constexpr uint32_t kRate = 48000;
constexpr size_t kWavHeader = 44;

// A 48 kHz mono 16-bit WAV file's samples (the canonical 44-byte header).
bool ReadMicrophoneWav(const std::string& path, std::vector<int16_t>* samples) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  // The size test comes first because the header fields are read at fixed offsets within those 44
  // bytes.
  if (bytes.size() < kWavHeader || !CheckWavHeader(bytes.data())) return false;
  // Builds the value from bytes, independent of the machine's order. It returns 32 bits so that
  // two halves combine without sign trouble: 80 BB 00 00 gives 0xBB80, which is 48000.
  const auto le16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
  const uint32_t dataBytes = le16(40) | le16(42) << 16;
  if (le16(22) != 1 || (le16(24) | le16(26) << 16) != kRate) return false;
  // The smaller of the declared and the present size keeps the reads inside the buffer when the
  // header promises too much. Halving drops an odd last byte: 101 bytes give 50 samples.
  const size_t usable = std::min(size_t(dataBytes), bytes.size() - kWavHeader) / 2;
  samples->resize(usable);
  for (size_t i = 0; i < usable; ++i) (*samples)[i] = int16_t(le16(kWavHeader + 2 * i));
  return usable > 0;
}

}  // namespace

RoomAudio::RoomAudio(std::string speakerFile, const std::string& microphoneFile)
    : m_speakerFile(std::move(speakerFile)) {
  // The engine mutes its first second: a file starts after it.
  std::vector<int16_t> microphone(kRate * 6 / 5, 0);
  // The lead-in is 57600 zero samples, 1.2 seconds at this rate. Without a file it is all the
  // microphone has.
  if (!microphoneFile.empty()) {
    std::vector<int16_t> spoken;
    if (ReadMicrophoneWav(microphoneFile, &spoken)) {
      microphone.insert(microphone.end(), spoken.begin(), spoken.end());
    } else {
      std::fprintf(stderr, "kqcore room: %s is not 48 kHz mono 16-bit WAV\n", microphoneFile.c_str());
      // Construction goes on with the silent lead-in, so the backend is installed even when the
      // file was refused.
      m_ready = false;
    }
  }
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
  // No echo path: the speaker's file holds only the others, the microphone only its file.
  m_backend->SetAcoustics(m_device, m_device, {0.0f}, 0, std::move(microphone), 0);
  m_backend->SetNearEndLooped(m_device, true);
  platform::audio::SetAudioBackend(m_backend);
}

RoomAudio::~RoomAudio() {
  // The result can be dropped, as WriteSpeaker prints its own failure.
  WriteSpeaker();
  platform::audio::SetAudioBackend(nullptr);
  av_device::SetAudioEngineCreator(nullptr);
}

namespace {

bool Plug(platform::audio::VirtualBackend* backend, std::map<std::string, uint32_t>* plugged, const std::string& name,
          bool output) {
  // Speakers and microphones share one map, so a name can be plugged once, whichever kind it is. A
  // speaker "Desk" becomes "virtual:Desk" with no input and one output channel.
  if (name.empty() || plugged->count(name)) return false;
  platform::audio::VirtualDeviceSpec spec;
  spec.uniqueId = "virtual:" + name;
  spec.name = name;
  spec.inputChannels = output ? 0 : 1;
  spec.outputChannels = output ? 1 : 0;
  (*plugged)[name] = backend->AddDevice(spec);
  return true;
}

}  // namespace

bool RoomAudio::AddSpeaker(const std::string& name) { return Plug(m_backend.get(), &m_plugged, name, true); }
bool RoomAudio::AddMicrophone(const std::string& name) { return Plug(m_backend.get(), &m_plugged, name, false); }

bool RoomAudio::RemoveSpeaker(const std::string& name) {
  // The room's own device plays the meeting: it goes by its listed name too.
  const auto found = m_plugged.find(name);
  // Plugged devices are tried first, so one that carries the room device's name goes before the
  // room's own.
  if (found != m_plugged.end()) {
    m_backend->RemoveDevice(found->second);
    m_plugged.erase(found);
    return true;
  }
  if (name != "Virtual room audio" || !m_roomListed) return false;
  m_backend->RemoveDevice(m_device);
  // Makes a second removal of the room's device return false.
  m_roomListed = false;
  return true;
}

bool RoomAudio::WriteSpeaker() const {
  // No file was asked for, which counts as success.
  if (m_speakerFile.empty()) return true;
  const std::vector<int16_t> played = m_backend->Played(m_device);
  WaveFileWriter wave;
  wave.m_format.samplesPerSec = kRate;
  // One channel of two-byte samples: 48000 times 2 is 96000 bytes a second.
  wave.m_format.avgBytesPerSec = kRate * sizeof(int16_t);
  // The samples are host order, which is the file's little-endian order on this machine.
  if (!wave.Open(m_speakerFile) || !wave.Write(played.data(), played.size() * sizeof(int16_t)) || !wave.Finish()) {
    std::fprintf(stderr, "kqcore room: %s cannot be written\n", m_speakerFile.c_str());
    return false;
  }
  return true;
}

}  // namespace kqcore
