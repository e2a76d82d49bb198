/*
 * Simulates audio devices on a clock that moves only through Advance, called by the ticker thread
 * in RealTime mode and by the backend's user otherwise. Advance turns elapsed time into whole
 * periods for each started stream, and Pump runs the callbacks for them with the lock released.
 * What an output renders is appended to its device's played audio, from which Capture computes
 * what an input hears. One mutex guards devices, streams and clock. Streams reach back through a
 * plain pointer, so the backend has to outlive them.
 */
#include "platform/audio/VirtualBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::audio {

// A stream without a thread of its own: its callback runs on whichever thread calls Advance or
// Render. The period limits are copied from the spec at open, so they can still be read after the
// device is removed.
class VirtualStream : public AudioStream {
 public:
  VirtualStream(VirtualBackend* backend, uint32_t id, Direction direction, int rate, int period,
                const VirtualDeviceSpec& spec, RenderCallback render, CaptureCallback capture)
      : m_backend(backend),
        m_id(id),
        m_direction(direction),
        m_rate(rate),
        m_period(period),
        m_minPeriod(spec.minPeriod),
        m_maxPeriod(spec.maxPeriod),
        m_tellsPeriods(spec.tellsPeriods),
        m_render(std::move(render)),
        m_capture(std::move(capture)) {}
  ~VirtualStream() override { Close(); }

  int Start() override {
    std::lock_guard<std::mutex> guard(m_backend->m_mutex);
    if (m_closed) return -1;
    auto device = m_backend->m_devices.find(m_id);
    if (device == m_backend->m_devices.end()) return -1;
    // Counting begins at the device's present time, so periods that passed before Start, or
    // between a Stop and a restart, are not delivered in a burst.
    m_frames = m_backend->StreamTimeLocked(*this, device->second);
    m_started = true;
    return 0;
  }

  int Stop() override {
    std::unique_lock<std::mutex> lock(m_backend->m_mutex);
    // Cleared before the wait: Pump checks it for each period, so periods already collected by
    // Advance are turned away.
    m_started = false;
    // A callback that stops its own stream must not wait, since the call it would wait for is the
    // one it is in.
    if (m_callingThread == std::this_thread::get_id()) return 0;
    m_callDone.wait(lock, [&] { return !m_inCall; });
    return 0;
  }

  int Close() override {
    Stop();
    std::lock_guard<std::mutex> guard(m_backend->m_mutex);
    // Close may run twice, from the owner and again from the destructor; only the first takes the
    // stream out of the backend's list.
    if (!m_closed) m_backend->Forget(this);
    m_closed = true;
    return 0;
  }

  uint32_t Device() const override { return m_id; }

  bool PeriodRange(int* minimum, int* maximum) const override {
    if (!m_tellsPeriods) return false;
    *minimum = m_minPeriod;
    *maximum = m_maxPeriod;
    return true;
  }

  bool GrantedPeriod(int* frames) const override {
    if (!m_tellsPeriods) return false;
    *frames = m_period;
    return true;
  }

 private:
  friend class VirtualBackend;
  VirtualBackend* const m_backend;
  const uint32_t m_id;
  const Direction m_direction;
  const int m_rate;
  const int m_period;
  const int m_minPeriod;
  const int m_maxPeriod;
  // False makes both period queries fail, while the stream still runs at m_period.
  const bool m_tellsPeriods;
  const RenderCallback m_render;
  const CaptureCallback m_capture;
  // Guarded by the backend's lock.
  bool m_started = false;
  bool m_closed = false;
  // True between the two locked sections of Pump. Together with m_callingThread it lets Stop tell
  // a call on another thread, which it waits out, from its own.
  bool m_inCall = false;
  std::thread::id m_callingThread;
  uint64_t m_frames = 0;  // device frames handled since the device clock's start
  std::condition_variable m_callDone;
};

namespace {

// Played audio kept per output device for the acoustic model.
constexpr size_t kMaxPlayed = 48000 * 60;

}  // namespace

// The ticker is started in the body, once the members it uses exist. Without it time stands still
// until someone calls Advance.
VirtualBackend::VirtualBackend(ClockMode mode) : m_mode(mode) {
  if (m_mode == ClockMode::RealTime) {
    m_ticker = std::thread([this] { Tick(); });
  }
}

VirtualBackend::~VirtualBackend() {
  // The ticker looks at the flag once per round, so the join lasts at most one sleep and the
  // callbacks of one Advance.
  m_stopTicker = true;
  if (m_ticker.joinable()) m_ticker.join();
}

void VirtualBackend::Tick() {
  auto last = std::chrono::steady_clock::now();
  while (!m_stopTicker) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto now = std::chrono::steady_clock::now();
    // The measured time is passed rather than a fixed 5 ms, so late wake-ups do not slow the
    // device clock. Time spent in the callbacks counts towards the next round, because last is set
    // to the value read before them.
    Advance(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
    last = now;
  }
}

uint32_t VirtualBackend::AddDevice(const VirtualDeviceSpec& spec) {
  uint32_t id;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    id = m_nextId++;
    m_devices[id].spec = spec;
  }
  // Queued after the device is in the map, so a listener that reads the list on this change finds
  // it there.
  m_notifier.Post(Change::DeviceList);
  return id;
}

void VirtualBackend::RemoveDevice(uint32_t id) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Streams of the device stay open but get no more periods from Advance, and Start on them
    // returns -1. A default that names the id is left set; DefaultDevice fails on it.
    m_devices.erase(id);
  }
  m_notifier.Post(Change::DeviceList);
}

void VirtualBackend::SetDefault(Direction direction, uint32_t id) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    (direction == Direction::Input ? m_defaultInput : m_defaultOutput) = id;
  }
  m_notifier.Post(direction == Direction::Input ? Change::DefaultInput : Change::DefaultOutput);
}

void VirtualBackend::SetListReadable(bool readable) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_listReadable = readable;
}

void VirtualBackend::DefineControl(uint32_t id, Direction direction, Control control, int element,
                                   bool settable, float value) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return;
  // Defining a control again replaces it whole, so its write count starts over at 0.
  device->second.controls[{direction, control, element}] = ControlState{settable, value, 0};
}

float VirtualBackend::ControlValue(uint32_t id, Direction direction, Control control, int element) {
  // Stays -1 when the device or control is missing, a value outside the interface's 0..1. The lock
  // is left to GetControl, as taking it here too would deadlock.
  float value = -1;
  GetControl(id, direction, control, element, &value);
  return value;
}

int VirtualBackend::ControlWrites(uint32_t id, Direction direction, Control control, int element) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return 0;
  auto found = device->second.controls.find({direction, control, element});
  return found == device->second.controls.end() ? 0 : found->second.writes;
}

void VirtualBackend::SetHogOwner(uint32_t id, int pid) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device != m_devices.end()) device->second.hogOwner = pid;
}

// Sets what the input hears: the output's played audio, delayed and convolved with response, plus
// the near end and noise. Looping starts off, so SetNearEndLooped has to follow this call. The
// input's capture count runs on: after 4800 captured frames, the near end is picked up at its
// sample 4800.
void VirtualBackend::SetAcoustics(uint32_t inputId, uint32_t outputId, std::vector<float> response,
                                  int delayFrames, std::vector<int16_t> nearEnd, int noiseAmplitude) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(inputId);
  if (device == m_devices.end()) return;
  device->second.acoustics =
      Acoustics{outputId, std::move(response), delayFrames, std::move(nearEnd), noiseAmplitude, false};
}

void VirtualBackend::SetNearEndLooped(uint32_t inputId, bool looped) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(inputId);
  if (device != m_devices.end() && device->second.acoustics) device->second.acoustics->looped = looped;
}

uint64_t VirtualBackend::NowNs() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_nowNs;
}

// Device time in 48 kHz frames, with the lock held. ratePpm makes the device run fast or slow
// against the clock: after one second at 100 ppm it reads 48004.8.
double VirtualBackend::SampleTimeLocked(const Device& device) const {
  return static_cast<double>(m_nowNs) * 48000.0 * (1.0 + device.spec.ratePpm * 1e-6) / 1e9;
}

// The same device time in the stream's own rate, rounded down: 48004.8 becomes 16001 for a 16 kHz
// stream. It is computed from the total each time, so rounding errors do not add up.
uint64_t VirtualBackend::StreamTimeLocked(const VirtualStream& stream, const Device& device) const {
  return static_cast<uint64_t>(SampleTimeLocked(device) * stream.m_rate / 48000.0);
}

void VirtualBackend::Advance(uint64_t ns) {
  // The period is read here, under the lock: a stream closed meanwhile is freed, and
  // Pump only touches it once it finds it still open.
  struct Due {
    VirtualStream* stream;
    uint64_t periods;
    int period;
  };
  std::vector<Due> work;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // The whole step is added before any callback runs, so a callback that asks for the time sees
    // the end of the step even in the first of several periods.
    m_nowNs += ns;
    for (VirtualStream* stream : m_streams) {
      auto device = m_devices.find(stream->m_id);
      if (!stream->m_started || device == m_devices.end()) continue;
      uint64_t now = StreamTimeLocked(*stream, device->second);
      // Only whole periods are due: with 1100 frames passed and a period of 480, two are run,
      // m_frames moves to 960 and 140 frames wait for the next step. The comparison keeps the
      // unsigned subtraction from wrapping.
      uint64_t periods = now > stream->m_frames ? (now - stream->m_frames) / stream->m_period : 0;
      // Booked under the lock before the callbacks run, so another Advance at the same time does
      // not hand out these periods again.
      stream->m_frames += periods * stream->m_period;
      if (periods > 0) work.push_back({stream, periods, stream->m_period});
    }
  }
  // Streams go in the order they were opened, each running all its due periods before the next one
  // starts. An input hears only what its output has rendered by then, so smaller steps interleave
  // the two more finely.
  for (const Due& due : work) {
    for (uint64_t i = 0; i < due.periods; ++i) Pump(due.stream, due.period);
  }
}

// Runs the started outputs of a device once, apart from the clock: neither the time nor m_frames
// moves, and frames need not be the granted period.
void VirtualBackend::Render(uint32_t id, int frames) {
  std::vector<VirtualStream*> targets;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (VirtualStream* stream : m_streams) {
      if (stream->m_id == id && stream->m_direction == Direction::Output && stream->m_started) {
        targets.push_back(stream);
      }
    }
  }
  for (VirtualStream* stream : targets) Pump(stream, frames);
}

void VirtualBackend::Pump(VirtualStream* stream, int frames) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // The stream may have been stopped or closed since the work was collected.
    if (std::find(m_streams.begin(), m_streams.end(), stream) == m_streams.end()) return;
    if (!stream->m_started) return;
    // From here to the last locked section, Stop on another thread waits, which keeps the stream
    // alive while its callback runs without the lock.
    stream->m_inCall = true;
    stream->m_callingThread = std::this_thread::get_id();
  }
  // Zeroed, so an output without a callback plays silence, and an input without acoustics or whose
  // device is gone delivers silence.
  std::vector<int16_t> buffer(static_cast<size_t>(frames), 0);
  if (stream->m_direction == Direction::Output) {
    if (stream->m_render) stream->m_render(buffer.data(), frames);
    std::lock_guard<std::mutex> guard(m_mutex);
    auto device = m_devices.find(stream->m_id);
    if (device != m_devices.end()) {
      auto& played = device->second.played;
      played.insert(played.end(), buffer.begin(), buffer.end());
      // Half the limit goes at once, so the costly shift of the vector is rare. At 2880480 frames,
      // 1440000 are dropped and playedBase grows by as many, so playedBase plus an index still
      // names the same frame.
      if (played.size() > kMaxPlayed) {
        played.erase(played.begin(), played.begin() + kMaxPlayed / 2);
        device->second.playedBase += kMaxPlayed / 2;
      }
    }
  } else {
    // Capture takes the lock itself and has released it again before the callback runs.
    Capture(stream->m_id, buffer.data(), frames);
    if (stream->m_capture) stream->m_capture(buffer.data(), frames);
  }
  // Notified under the lock: once Stop sees the call ended, it may destroy the stream.
  std::lock_guard<std::mutex> guard(m_mutex);
  stream->m_inCall = false;
  stream->m_callingThread = {};
  stream->m_callDone.notify_all();
}

void VirtualBackend::Capture(uint32_t id, int16_t* buffer, int frames) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return;
  Device& input = device->second;
  uint64_t first = input.captured;
  // The position belongs to the device, not to a stream: two streams on one input take successive
  // stretches of a single timeline instead of the same samples. It moves on without acoustics too.
  input.captured += frames;
  if (!input.acoustics) return;
  const Acoustics& model = *input.acoustics;
  auto output = m_devices.find(model.outputId);
  // A removed output only silences its echo; near end and noise are still mixed in.
  const std::vector<int16_t>* played = output == m_devices.end() ? nullptr : &output->second.played;
  const int64_t base = played == nullptr ? 0 : static_cast<int64_t>(output->second.playedBase);
  for (int j = 0; j < frames; ++j) {
    int64_t n = static_cast<int64_t>(first) + j;
    double sum = 0;
    if (played != nullptr) {
      for (size_t k = 0; k < model.response.size(); ++k) {
        // Indexed from the output's first frame; the dropped ones are no longer heard.
        int64_t x = n - model.delayFrames - static_cast<int64_t>(k) - base;
        // Frames already dropped or not yet rendered add nothing. With n = 1000, a delay of 480
        // and base 0, response[2] weighs played[518].
        if (x >= 0 && x < static_cast<int64_t>(played->size())) sum += model.response[k] * (*played)[x];
      }
    }
    const int64_t nearEndSize = static_cast<int64_t>(model.nearEnd.size());
    // The near end plays once and then falls silent unless looped: with 4800 samples, n = 5000
    // reads sample 200. The size check keeps an empty near end out of the modulo.
    if (n < nearEndSize)
      sum += model.nearEnd[n];
    else if (model.looped && nearEndSize > 0)
      sum += model.nearEnd[n % nearEndSize];
    if (model.noiseAmplitude > 0) {
      // The seed is carried from sample to sample and shared by all inputs, so noise depends on
      // the order of captures. The upper bits are taken because the low bits of such a generator
      // repeat quickly. For an amplitude of 3, a remainder of 0..6 less 3 gives -3..3.
      m_noiseSeed = m_noiseSeed * 1664525u + 1013904223u;
      sum += static_cast<int>(m_noiseSeed >> 16) % (2 * model.noiseAmplitude + 1) - model.noiseAmplitude;
    }
    // Echo, near end and noise can add up past 16 bits: a sum of 40000 becomes 32767 instead of
    // wrapping to a negative sample.
    buffer[j] = static_cast<int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
  }
}

// A copy of the audio still kept; after a trim it begins at playedBase, not at the device's first
// frame.
std::vector<int16_t> VirtualBackend::Played(uint32_t id) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  return device == m_devices.end() ? std::vector<int16_t>{} : device->second.played;
}

int VirtualBackend::OpenStreams(Direction direction) {
  std::lock_guard<std::mutex> guard(m_mutex);
  return static_cast<int>(
      std::count_if(m_streams.begin(), m_streams.end(), [&](VirtualStream* s) { return s->m_direction == direction; }));
}

// Called by Close with the lock held. From then on Pump no longer finds the stream and leaves the
// pointer alone.
void VirtualBackend::Forget(VirtualStream* stream) {
  m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
}

bool VirtualBackend::DeviceIds(std::vector<uint32_t>* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_listReadable) return false;
  out->clear();
  for (const auto& entry : m_devices) out->push_back(entry.first);
  return true;
}

bool VirtualBackend::DefaultDevice(Direction direction, uint32_t* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  uint32_t id = direction == Direction::Input ? m_defaultInput : m_defaultOutput;
  // Id 0 means no default is set; an id whose device has been removed fails as well.
  if (id == 0 || m_devices.count(id) == 0) return false;
  *out = id;
  return true;
}

bool VirtualBackend::Name(uint32_t id, Direction, std::string* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  *out = device->second.spec.name;
  return true;
}

bool VirtualBackend::UniqueId(uint32_t id, std::string* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  *out = device->second.spec.uniqueId;
  return true;
}

bool VirtualBackend::TransportOf(uint32_t id, Transport* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  // A spec without a transport stands for a device whose transport cannot be read.
  if (device == m_devices.end() || !device->second.spec.transport) return false;
  *out = *device->second.spec.transport;
  return true;
}

bool VirtualBackend::Channels(uint32_t id, Direction direction, int* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  const VirtualDeviceSpec& spec = device->second.spec;
  *out = direction == Direction::Input ? spec.inputChannels : spec.outputChannels;
  return true;
}

bool VirtualBackend::HasControl(uint32_t id, Direction direction, Control control, int element) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  return device != m_devices.end() && device->second.controls.count({direction, control, element}) > 0;
}

bool VirtualBackend::IsSettable(uint32_t id, Direction direction, Control control, int element) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  auto found = device->second.controls.find({direction, control, element});
  return found != device->second.controls.end() && found->second.settable;
}

bool VirtualBackend::GetControl(uint32_t id, Direction direction, Control control, int element,
                                float* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  auto found = device->second.controls.find({direction, control, element});
  if (found == device->second.controls.end()) return false;
  *out = found->second.value;
  return true;
}

bool VirtualBackend::SetControl(uint32_t id, Direction direction, Control control, int element,
                                float value) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  auto found = device->second.controls.find({direction, control, element});
  // A refused write changes neither the value nor the write count.
  if (found == device->second.controls.end() || !found->second.settable) return false;
  found->second.value = value;
  ++found->second.writes;
  return true;
}

bool VirtualBackend::HogOwner(uint32_t id, Direction, int* pid) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  *pid = device->second.hogOwner;
  return true;
}

bool VirtualBackend::CurrentTime(uint32_t id, Direction direction, DeviceTime* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return false;
  const VirtualDeviceSpec& spec = device->second.spec;
  // The clock runs without any open stream; only a direction without channels has no time. The
  // count is in 48 kHz frames whatever rates the streams use.
  if ((direction == Direction::Input ? spec.inputChannels : spec.outputChannels) < 1) return false;
  out->sampleTime = SampleTimeLocked(device->second);
  out->hostNs = m_nowNs;
  return true;
}

int VirtualBackend::AddListener(ChangeListener listener) { return m_notifier.Add(std::move(listener)); }

void VirtualBackend::RemoveListener(int token) { m_notifier.Remove(token); }

OpenStatus VirtualBackend::Open(uint32_t id, Direction direction, int rate, int framesPerPeriod,
                                RenderCallback render, CaptureCallback capture,
                                std::unique_ptr<AudioStream>* out) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  if (device == m_devices.end()) return OpenStatus::NoDevice;
  const VirtualDeviceSpec& spec = device->second.spec;
  // A device without channels in this direction counts as missing. This and the hog owner are
  // checked before the format, so a device held by another process answers Busy even where the
  // format would be refused.
  if ((direction == Direction::Input ? spec.inputChannels : spec.outputChannels) < 1) {
    return OpenStatus::NoDevice;
  }
  int owner = device->second.hogOwner;
  if (owner != -1 && owner != CurrentProcessId()) return OpenStatus::Busy;
  if (!spec.acceptsFormat || framesPerPeriod < 1 || spec.minPeriod < 1 || spec.maxPeriod < spec.minPeriod) {
    return OpenStatus::FormatRefused;
  }
  // Only inputs can ask for a rate; OpenOutput passes a fixed 48000.
  if (direction == Direction::Input && (rate < 8000 || rate > 192000)) return OpenStatus::FormatRefused;
  // A request for 100 frames on a device that offers 128..1024 is granted 128. The checks above
  // ensure the ordered limits std::clamp needs and a period of at least 1, by which Advance
  // divides.
  const int period = std::clamp(framesPerPeriod, spec.minPeriod, spec.maxPeriod);
  auto stream = std::make_unique<VirtualStream>(this, id, direction, rate, period, spec, std::move(render),
                                                std::move(capture));
  // The list only borrows the stream: the caller owns it, and its Close takes the pointer out
  // again.
  m_streams.push_back(stream.get());
  *out = std::move(stream);
  return OpenStatus::Ok;
}

OpenStatus VirtualBackend::OpenOutput(uint32_t id, int framesPerPeriod, RenderCallback render,
                                      std::unique_ptr<AudioStream>* out) {
  return Open(id, Direction::Output, 48000, framesPerPeriod, std::move(render), nullptr, out);
}

OpenStatus VirtualBackend::OpenInput(uint32_t id, int framesPerPeriod, CaptureCallback capture,
                                     std::unique_ptr<AudioStream>* out) {
  return Open(id, Direction::Input, 48000, framesPerPeriod, nullptr, std::move(capture), out);
}

int VirtualBackend::NativeInputRate(uint32_t id) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto device = m_devices.find(id);
  // Only reported: Open does not compare a requested rate with it.
  return device == m_devices.end() ? 48000 : device->second.spec.inputRate;
}

OpenStatus VirtualBackend::OpenInputAtRate(uint32_t id, int rate, int framesPerPeriod, CaptureCallback capture,
                                           std::unique_ptr<AudioStream>* out) {
  return Open(id, Direction::Input, rate, framesPerPeriod, nullptr, std::move(capture), out);
}

}  // namespace platform::audio
