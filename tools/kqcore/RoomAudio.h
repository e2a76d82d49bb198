#pragma once
// kqcore room --media: the audio engine and a virtual audio device for the meeting. Without
// an audio engine the device layer makes no audio component, and the meeting then has no
// mixer to receive anyone's sound into. The speaker's output is written to a WAV file at the
// end when one is named; the microphone plays a WAV file (48 kHz mono 16-bit) round and
// round when one is named, else silence.
#include <cstdint>
#include <memory>
#include <string>

#include <map>
#include <memory>
#include <string>

namespace platform::audio {
class VirtualBackend;
}

namespace kqcore {

class RoomAudio {
 public:
  // speakerFile empty: what is played is dropped. microphoneFile empty: a silent
  // microphone.
  RoomAudio(std::string speakerFile, const std::string& microphoneFile);
  // False (printed) when the microphone's file could not be read.
  bool Ready() const { return m_ready; }
  ~RoomAudio();
  RoomAudio(const RoomAudio&) = delete;
  RoomAudio& operator=(const RoomAudio&) = delete;

  // Writes what the speaker played so far; false when the file cannot be written.
  bool WriteSpeaker() const;
  // Hot-plug of further virtual devices, named as they are listed (output only or input
  // only); false for a name taken or unknown. The device layer notices at its next
  // device check.
  bool AddSpeaker(const std::string& name);
  bool RemoveSpeaker(const std::string& name);
  bool AddMicrophone(const std::string& name);

 private:
  std::string m_speakerFile;
  std::shared_ptr<platform::audio::VirtualBackend> m_backend;
  uint32_t m_device = 0;
  bool m_ready = true;
  std::map<std::string, uint32_t> m_plugged;  // name -> the backend's device id
  bool m_roomListed = true;                   // the room's own device
};

}  // namespace kqcore
