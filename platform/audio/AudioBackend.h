#pragma once
// The machine's audio devices as the audio SDK sees them: device list and properties,
// volume and mute per element, hog owner, device time, a change listener and 48 kHz mono
// 16-bit streams. One backend serves the process (SetAudioBackend); the ALSA backend
// talks to the sound system, the virtual backend is scripted by tests and tools.
// Every query may be called from any thread. Listener callbacks run on the backend's
// notification thread, render and capture callbacks on the stream's one audio thread;
// none is called while a lock of the backend is held.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

enum class Direction { Input, Output };

enum class Transport { Other, Usb, Bluetooth, BluetoothLe, Network };

enum class Change { DeviceList, DefaultInput, DefaultOutput };

// A device's clock: frames it has played or captured, and the monotonic time of that count.
struct DeviceTime {
  double sampleTime = 0;
  uint64_t hostNs = 0;
};

enum class OpenStatus { Ok, NoDevice, FormatRefused, Busy };

// Element 0 is the master, 1..channels the channels.
enum class Control { Volume, Mute };

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // 0 on success.
  virtual int Start() = 0;
  // Returns once no callback runs any more; 0 on success.
  virtual int Stop() = 0;
  virtual int Close() = 0;
  virtual uint32_t Device() const = 0;
  // The period sizes, in frames, the device offers for the stream's format; false when
  // the device does not tell.
  virtual bool PeriodRange(int* minimum, int* maximum) const = 0;
  // The period the device granted for the request: the size of every buffer the stream
  // hands its callback. False when it cannot be read.
  virtual bool GrantedPeriod(int* frames) const = 0;
};

// Fills frames samples of 48 kHz mono 16-bit into buffer.
using RenderCallback = std::function<void(int16_t* buffer, int frames)>;
// Receives frames samples of mono 16-bit (48 kHz unless opened at another rate); the
// buffer is valid during the call.
using CaptureCallback = std::function<void(const int16_t* buffer, int frames)>;
using ChangeListener = std::function<void(Change)>;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // False when the list cannot be read.
  virtual bool DeviceIds(std::vector<uint32_t>* out) = 0;
  virtual bool DefaultDevice(Direction direction, uint32_t* out) = 0;
  virtual bool Name(uint32_t id, Direction direction, std::string* out) = 0;
  virtual bool UniqueId(uint32_t id, std::string* out) = 0;
  // False when the transport cannot be read.
  virtual bool TransportOf(uint32_t id, Transport* out) = 0;
  virtual bool Channels(uint32_t id, Direction direction, int* out) = 0;

  virtual bool HasControl(uint32_t id, Direction direction, Control control, int element) = 0;
  virtual bool IsSettable(uint32_t id, Direction direction, Control control, int element) = 0;
  // Volume 0.0..1.0; mute 0 or 1.
  virtual bool GetControl(uint32_t id, Direction direction, Control control, int element, float* out) = 0;
  virtual bool SetControl(uint32_t id, Direction direction, Control control, int element, float value) = 0;

  // The process holding the device exclusively, -1 when none does.
  virtual bool HogOwner(uint32_t id, Direction direction, int* pid) = 0;
  virtual bool CurrentTime(uint32_t id, Direction direction, DeviceTime* out) = 0;

  // Returns a token for RemoveListener, 0 when the listener cannot be installed.
  virtual int AddListener(ChangeListener listener) = 0;
  // Once it returns, the listener is not called again and no call of it is running
  // (unless RemoveListener is called from that very call).
  virtual void RemoveListener(int token) = 0;

  // Streams of 48 kHz mono 16-bit with periods near framesPerPeriod (GrantedPeriod says
  // which).
  virtual OpenStatus OpenOutput(uint32_t id, int framesPerPeriod, RenderCallback render,
                                std::unique_ptr<AudioStream>* out) = 0;
  virtual OpenStatus OpenInput(uint32_t id, int framesPerPeriod, CaptureCallback capture,
                               std::unique_ptr<AudioStream>* out) = 0;
  // The rate a device captures at without resampling; 48000 when it cannot be told.
  virtual int NativeInputRate(uint32_t id) { (void)id; return 48000; }
  // An input stream of mono 16-bit at rate (OpenInput is this at 48000); the buffers
  // handed to capture hold samples at that rate.
  virtual OpenStatus OpenInputAtRate(uint32_t id, int rate, int framesPerPeriod, CaptureCallback capture,
                                     std::unique_ptr<AudioStream>* out) {
    if (rate != 48000) return OpenStatus::FormatRefused;
    return OpenInput(id, framesPerPeriod, std::move(capture), out);
  }
};

// The process's backend; null until one is set.
std::shared_ptr<AudioBackend> GetAudioBackend();
void SetAudioBackend(std::shared_ptr<AudioBackend> backend);

// The id the hog owner of a device held by this process reads.
int CurrentProcessId();

}  // namespace platform::audio
