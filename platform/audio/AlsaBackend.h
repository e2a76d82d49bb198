#pragma once
// The sound system through ALSA: the PCMs of the device hints, "default" as the system
// default of both directions, streams on snd_pcm with one thread each (periods as the
// device grants them), volume and mute through the card's mixer, the hog owner from
// /proc/asound and a listener fed by inotify on /dev/snd and on the ALSA configuration
// files. Device ids are assigned
// per PCM name on first sight and kept for the life of the backend. Device times live
// in a table of their own that the stream threads write and CurrentTime reads without
// a lock: a stream never waits for a device query.
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/ChangeNotifier.h"
#include "platform/audio/DeviceTimeTable.h"

namespace platform::audio {

class AlsaBackend : public AudioBackend {
 public:
  AlsaBackend();
  ~AlsaBackend() override;

  bool DeviceIds(std::vector<uint32_t>* out) override;
  bool DefaultDevice(Direction direction, uint32_t* out) override;
  bool Name(uint32_t id, Direction direction, std::string* out) override;
  bool UniqueId(uint32_t id, std::string* out) override;
  bool TransportOf(uint32_t id, Transport* out) override;
  bool Channels(uint32_t id, Direction direction, int* out) override;
  bool HasControl(uint32_t id, Direction direction, Control control, int element) override;
  bool IsSettable(uint32_t id, Direction direction, Control control, int element) override;
  bool GetControl(uint32_t id, Direction direction, Control control, int element, float* out) override;
  bool SetControl(uint32_t id, Direction direction, Control control, int element, float value) override;
  bool HogOwner(uint32_t id, Direction direction, int* pid) override;
  bool CurrentTime(uint32_t id, Direction direction, DeviceTime* out) override;
  int AddListener(ChangeListener listener) override;
  void RemoveListener(int token) override;
  OpenStatus OpenOutput(uint32_t id, int framesPerPeriod, RenderCallback render,
                        std::unique_ptr<AudioStream>* out) override;
  OpenStatus OpenInput(uint32_t id, int framesPerPeriod, CaptureCallback capture,
                       std::unique_ptr<AudioStream>* out) override;
  int NativeInputRate(uint32_t id) override;
  OpenStatus OpenInputAtRate(uint32_t id, int rate, int framesPerPeriod, CaptureCallback capture,
                             std::unique_ptr<AudioStream>* out) override;

  // Called by a stream of this backend: its slot in the time table, claimed at open.
  DeviceTimeTable& Times() { return m_times; }

 private:
  struct Hint {
    std::string name;
    std::string description;
    bool input = true;
    bool output = true;
  };
  bool ReadHints(std::vector<Hint>* out);
  bool Find(uint32_t id, Hint* out);
  uint32_t IdOf(const std::string& name);  // with m_mutex held
  void Watch();

  DeviceTimeTable m_times;
  std::mutex m_mutex;  // guards everything below
  std::map<std::string, uint32_t> m_ids;
  std::map<uint32_t, Hint> m_hints;
  uint32_t m_nextId = 1;
  ChangeNotifier m_notifier;
  int m_inotify = -1;
  int m_homeWatch = -1;
  int m_etcWatch = -1;
  int m_sndWatch = -1;
  std::atomic<bool> m_stop{false};
  // Set by the watcher when a device or the configuration changed: the hints are read
  // again at the next ask for the default device, and only then (reading them loads ALSA's
  // whole configuration and its plugins, and the volume watcher asks several times a second).
  std::atomic<bool> m_hintsStale{true};
  std::thread m_watcher;
};

}  // namespace platform::audio
