#pragma once
// A sound system made of scripted devices, for tests and tools without a sound card.
// Tests add and remove devices, move the defaults (each change reaches the listeners on
// the notification thread), define volume and mute elements, hog owners and per-device
// clock offsets in ppm. An acoustic model joins an output to an input: what the output
// plays, convolved with a response and delayed, plus a near-end signal and noise, is
// what the input captures.
// The clock is virtual (tests move it with Advance, which renders and captures the
// frames that fall due on the calling thread) or real (a thread of the backend advances
// it every period, for tools). Advance is called from one thread at a time.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/ChangeNotifier.h"

namespace platform::audio {

struct VirtualDeviceSpec {
  std::string uniqueId;
  std::string name;
  std::optional<Transport> transport = Transport::Other;  // none: cannot be read
  int inputChannels = 0;
  int outputChannels = 0;
  double ratePpm = 0;  // the device clock runs at 48000 * (1 + ratePpm / 1e6) Hz
  bool acceptsFormat = true;
  int inputRate = 48000;  // the rate the input captures at; the near-end signal is at it
  // The period sizes the device offers: a stream's request is brought into them.
  int minPeriod = 16;
  int maxPeriod = 4096;
  bool tellsPeriods = true;  // false: a stream cannot read its period range or granted period
};

class VirtualStream;

class VirtualBackend : public AudioBackend {
 public:
  enum class ClockMode { Virtual, RealTime };
  explicit VirtualBackend(ClockMode mode = ClockMode::Virtual);
  ~VirtualBackend() override;

  // Scripting. Each list or default change is posted to the listeners.
  uint32_t AddDevice(const VirtualDeviceSpec& spec);
  void RemoveDevice(uint32_t id);
  void SetDefault(Direction direction, uint32_t id);
  void SetListReadable(bool readable);
  void DefineControl(uint32_t id, Direction direction, Control control, int element, bool settable,
                     float value);
  // The value of an element and how often it was written.
  float ControlValue(uint32_t id, Direction direction, Control control, int element);
  int ControlWrites(uint32_t id, Direction direction, Control control, int element);
  void SetHogOwner(uint32_t id, int pid);
  void SetAcoustics(uint32_t inputId, uint32_t outputId, std::vector<float> response, int delayFrames,
                    std::vector<int16_t> nearEnd, int noiseAmplitude);
  // The input's near-end signal starts again after its end (a microphone fed by a file).
  void SetNearEndLooped(uint32_t inputId, bool looped);

  // Clock.
  uint64_t NowNs();
  void Advance(uint64_t ns);
  // One render request of exactly frames to every started output stream of the device.
  void Render(uint32_t id, int frames);
  // What the output device has played, at least its last half minute (older audio is dropped).
  std::vector<int16_t> Played(uint32_t id);
  // Streams of the direction opened and not yet closed, on any device.
  int OpenStreams(Direction direction);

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
  // Any rate from 8000 to 192000 Hz is accepted.
  OpenStatus OpenInputAtRate(uint32_t id, int rate, int framesPerPeriod, CaptureCallback capture,
                             std::unique_ptr<AudioStream>* out) override;

 private:
  friend class VirtualStream;
  struct ControlState {
    bool settable = false;
    float value = 0;
    int writes = 0;
  };
  struct Acoustics {
    uint32_t outputId = 0;
    std::vector<float> response;
    int delayFrames = 0;
    std::vector<int16_t> nearEnd;
    int noiseAmplitude = 0;
    bool looped = false;
  };
  struct Device {
    VirtualDeviceSpec spec;
    int hogOwner = -1;
    std::map<std::tuple<Direction, Control, int>, ControlState> controls;
    std::vector<int16_t> played;
    uint64_t playedBase = 0;  // frames dropped from the front of played
    uint64_t captured = 0;
    std::optional<Acoustics> acoustics;
  };

  double SampleTimeLocked(const Device& device) const;
  OpenStatus Open(uint32_t id, Direction direction, int rate, int framesPerPeriod, RenderCallback render,
                  CaptureCallback capture, std::unique_ptr<AudioStream>* out);
  // The stream's frames since the device clock's start, at the stream's rate.
  uint64_t StreamTimeLocked(const VirtualStream& stream, const Device& device) const;
  void Forget(VirtualStream* stream);
  // Runs the render or capture of frames on one stream; outside every lock.
  void Pump(VirtualStream* stream, int frames);
  void Capture(uint32_t id, int16_t* buffer, int frames);
  void Tick();

  const ClockMode m_mode;
  std::mutex m_mutex;  // guards everything below
  std::map<uint32_t, Device> m_devices;
  uint32_t m_nextId = 100;
  uint32_t m_defaultInput = 0;
  uint32_t m_defaultOutput = 0;
  bool m_listReadable = true;
  uint64_t m_nowNs = 0;
  uint64_t m_realStartUs = 0;
  std::vector<VirtualStream*> m_streams;
  uint32_t m_noiseSeed = 12345;
  ChangeNotifier m_notifier;
  std::atomic<bool> m_stopTicker{false};
  std::thread m_ticker;  // real-time mode only
};

}  // namespace platform::audio
