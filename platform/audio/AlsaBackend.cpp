/*
 * Presents ALSA PCMs as numbered devices with mixer controls and mono 16-bit streams. Find turns
 * an id into a hint, and the hint's PCM name then leads to the mixer, the card or the PCM to open.
 * OpenPcm settles the hardware parameters and AlsaStream moves the audio on a thread of its own,
 * publishing device times that CurrentTime reads. A watcher thread turns inotify events into a
 * stale mark and change notices. m_mutex guards the id and hint tables, and streams keep a plain
 * pointer to the backend, which must outlive them.
 */
#include "platform/audio/AlsaBackend.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace platform::audio {

// What a PCM's configuration settled: the period sizes it offered for the stream's
// format, and the one it granted.
struct PcmPeriods {
  // False when either bound could not be read; minimum and maximum then stay 0 and mean nothing.
  bool rangeKnown = false;
  int minimum = 0;
  int maximum = 0;
  // Frames per period in the installed configuration, which may differ from the request.
  // AlsaStream sizes its buffer by it.
  int granted = 0;
};

namespace {

// The library allocates the text, so it is freed here once copied. A hint that is absent comes
// back empty, which ReadHints relies on for IOID.
std::string HintValue(void* hint, const char* id) {
  char* value = snd_device_name_get_hint(hint, id);
  if (value == nullptr) return {};
  std::string text(value);
  std::free(value);
  return text;
}

// The value of KEY= in a PCM name such as "hw:CARD=PCH,DEV=0", empty when absent.
std::string NameField(const std::string& name, const std::string& key) {
  // For "hw:CARD=PCH,DEV=0" and CARD the key is found at 3, the value starts at 8 and the comma is
  // at 11, giving "PCH". DEV has no comma after it, so the rest of the name, "0", is taken.
  size_t at = name.find(key + "=");
  if (at == std::string::npos) return {};
  at += key.size() + 1;
  size_t end = name.find(',', at);
  return name.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The card index of a PCM name, -1 for a PCM without a card (null, file, pulse ...).
int CardOf(const std::string& name) {
  std::string card = NameField(name, "CARD");
  if (card.empty()) return -1;
  // A card that is gone gives a negative error code, so callers test for below zero and not for -1
  // alone.
  return snd_card_get_index(card.c_str());
}

// The control device of a PCM: its card's, else the one of the same name ("default" and
// "pulse" have one; null and file PCMs have none, and then no controls).
std::string ControlOf(const std::string& name) {
  int card = CardOf(name);
  return card >= 0 ? "hw:" + std::to_string(card) : name;
}

// ALSA counts frames in an unsigned long, and a plain cast of a count above INT_MAX could come out
// negative.
int ClampedFrames(snd_pcm_uframes_t frames) {
  return frames > static_cast<snd_pcm_uframes_t>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
}

uint64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

// The card's mixer with the element that stands for a direction's master level.
class Mixer {
 public:
  // A failure at any step leaves m_element null, which makes Has, Get and Set answer false. The
  // destructor still closes a mixer that was opened but not attached or loaded.
  Mixer(const std::string& ctl, Direction direction) : m_direction(direction) {
    if (snd_mixer_open(&m_mixer, 0) < 0) return;
    if (snd_mixer_attach(m_mixer, ctl.c_str()) < 0 || snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(m_mixer) < 0) {
      return;
    }
    // Order is preference: the first name the card has wins, so "PCM" is used only when there is
    // no "Master".
    const char* names[] = {"Master", "PCM", "Speaker", "Headphone"};
    const char* captureNames[] = {"Capture", "Mic"};
    if (direction == Direction::Output) {
      for (const char* name : names) {
        if ((m_element = FindElement(name)) != nullptr) break;
      }
    } else {
      for (const char* name : captureNames) {
        if ((m_element = FindElement(name)) != nullptr) break;
      }
    }
  }
  ~Mixer() {
    if (m_mixer != nullptr) snd_mixer_close(m_mixer);
  }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Element 0 means the whole direction, 1 and up its single channels. Get and Set both ask here
  // first, so they never touch a null m_element.
  bool Has(Control control, int element) {
    if (m_element == nullptr) return false;
    bool output = m_direction == Direction::Output;
    bool has = control == Control::Volume
                   ? (output ? snd_mixer_selem_has_playback_volume(m_element) : snd_mixer_selem_has_capture_volume(m_element))
                   : (output ? snd_mixer_selem_has_playback_switch(m_element) : snd_mixer_selem_has_capture_switch(m_element));
    if (!has) return false;
    if (element == 0) return true;
    // A joined control has one setting for all channels. It is reported for element 0 only, since
    // setting one channel would move the others too.
    bool joined = control == Control::Volume
                      ? (output ? snd_mixer_selem_has_playback_volume_joined(m_element)
                                : snd_mixer_selem_has_capture_volume_joined(m_element))
                      : (output ? snd_mixer_selem_has_playback_switch_joined(m_element)
                                : snd_mixer_selem_has_capture_switch_joined(m_element));
    return !joined && HasChannel(element);
  }

  bool Get(Control control, int element, float* out) {
    if (!Has(control, element)) return false;
    // Element 0 has no value of its own to read: the first channel's stands for the whole.
    auto channel = Channel(element);
    bool output = m_direction == Direction::Output;
    if (control == Control::Mute) {
      int on = 0;
      int rc = output ? snd_mixer_selem_get_playback_switch(m_element, channel, &on)
                      : snd_mixer_selem_get_capture_switch(m_element, channel, &on);
      if (rc < 0) return false;
      *out = on ? 0.0f : 1.0f;  // a switch that is on lets sound through
      return true;
    }
    long low = 0, high = 0, value = 0;
    int rc = output ? snd_mixer_selem_get_playback_volume_range(m_element, &low, &high)
                    : snd_mixer_selem_get_capture_volume_range(m_element, &low, &high);
    // An empty range would make the division below divide by zero.
    if (rc < 0 || high <= low) return false;
    rc = output ? snd_mixer_selem_get_playback_volume(m_element, channel, &value)
                : snd_mixer_selem_get_capture_volume(m_element, channel, &value);
    if (rc < 0) return false;
    *out = static_cast<float>(value - low) / static_cast<float>(high - low);
    return true;
  }

  bool Set(Control control, int element, float value) {
    if (!Has(control, element)) return false;
    auto channel = Channel(element);
    bool output = m_direction == Direction::Output;
    if (control == Control::Mute) {
      // Mute is the reverse of ALSA's switch: value 1 turns the switch to 0, value 0 turns it to
      // 1.
      int on = value != 0 ? 0 : 1;
      int rc = element == 0 ? (output ? snd_mixer_selem_set_playback_switch_all(m_element, on)
                                      : snd_mixer_selem_set_capture_switch_all(m_element, on))
                            : (output ? snd_mixer_selem_set_playback_switch(m_element, channel, on)
                                      : snd_mixer_selem_set_capture_switch(m_element, channel, on));
      return rc >= 0;
    }
    long low = 0, high = 0;
    int rc = output ? snd_mixer_selem_get_playback_volume_range(m_element, &low, &high)
                    : snd_mixer_selem_get_capture_volume_range(m_element, &low, &high);
    if (rc < 0 || high <= low) return false;
    // Maps 0 to 1 onto the card's own range, the reverse of Get. With a range of 0 to 87, 0.5
    // gives 43.5 and is rounded to 44, which Get then reads back as about 0.506.
    long raw = low + std::lround(static_cast<double>(value) * static_cast<double>(high - low));
    rc = element == 0 ? (output ? snd_mixer_selem_set_playback_volume_all(m_element, raw)
                                : snd_mixer_selem_set_capture_volume_all(m_element, raw))
                      : (output ? snd_mixer_selem_set_playback_volume(m_element, channel, raw)
                                : snd_mixer_selem_set_capture_volume(m_element, channel, raw));
    return rc >= 0;
  }

 private:
  // Looks for the exact name with index 0, the first of several elements sharing it; null when the
  // card has none.
  snd_mixer_elem_t* FindElement(const char* name) {
    snd_mixer_selem_id_t* id;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, name);
    return snd_mixer_find_selem(m_mixer, id);
  }
  // ALSA numbers channels from 0, so element 1 is channel 0 and element 2 is channel 1. Element 0
  // also maps to channel 0, for the calls that need some channel.
  static snd_mixer_selem_channel_id_t Channel(int element) {
    return static_cast<snd_mixer_selem_channel_id_t>(element == 0 ? 0 : element - 1);
  }
  bool HasChannel(int element) {
    return m_direction == Direction::Output ? snd_mixer_selem_has_playback_channel(m_element, Channel(element))
                                            : snd_mixer_selem_has_capture_channel(m_element, Channel(element));
  }

  const Direction m_direction;
  snd_mixer_t* m_mixer = nullptr;
  // Belongs to m_mixer and goes away with it, so it is not freed separately.
  snd_mixer_elem_t* m_element = nullptr;
};

}  // namespace

// One PCM with its own thread: writes what the render callback gives, or hands on what
// it reads, one period at a time.
class AlsaStream : public AudioStream {
 public:
  // Takes over an open, configured PCM, which Close gives back. The time slot claimed here is
  // released there too.
  AlsaStream(AlsaBackend* backend, uint32_t id, Direction direction, snd_pcm_t* pcm, const PcmPeriods& periods,
             RenderCallback render, CaptureCallback capture)
      : m_backend(backend),
        m_id(id),
        m_direction(direction),
        m_pcm(pcm),
        m_periods(periods),
        m_period(periods.granted),
        m_render(std::move(render)),
        m_capture(std::move(capture)),
        m_timeSlot(backend->Times().Claim(id, direction)) {}
  // Must not run on the audio thread: Close cannot join there, and destroying a std::thread that
  // is still joinable ends the process.
  ~AlsaStream() override { Close(); }

  int Start() override {
    if (m_pcm == nullptr) return -1;
    if (OnAudioThread()) {
      // Stopped and started again from one callback: the thread goes on.
      m_running = true;
      return 0;
    }
    if (m_thread.joinable()) {
      if (m_running) return 0;
      m_thread.join();  // stopped from its callback, ending now
    }
    // Set before the thread exists, as Run leaves its loop at once when it finds this false.
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return 0;
  }

  // From a callback the thread cannot wait for itself: the stop is only asked for, the
  // thread ends after the callback returns, and the next Stop, Close or Start from
  // another thread waits for it.
  int Stop() override {
    m_running = false;
    if (OnAudioThread()) return 0;
    if (m_thread.joinable()) m_thread.join();
    // After the join nothing writes to the PCM any more, so what is queued can play out. The call
    // blocks until it has.
    if (m_pcm != nullptr && m_direction == Direction::Output) snd_pcm_drain(m_pcm);
    return 0;
  }

  // Closing from a callback would pull the PCM from under the thread that writes it:
  // only the stop is done, the PCM is closed by a later Close or with the stream.
  int Close() override {
    Stop();
    if (OnAudioThread()) return 1;
    // A second Close ends here with success, which the destructor needs after an explicit one.
    if (m_pcm == nullptr) return 0;
    int rc = snd_pcm_close(m_pcm);
    m_pcm = nullptr;
    // Released only after Stop has joined the thread, so no late Publish can land in a slot that
    // another stream has claimed.
    m_backend->Times().Release(m_timeSlot);
    m_timeSlot = -1;
    return rc < 0 ? 1 : 0;
  }

  uint32_t Device() const override { return m_id; }

  bool PeriodRange(int* minimum, int* maximum) const override {
    if (!m_periods.rangeKnown) return false;
    *minimum = m_periods.minimum;
    *maximum = m_periods.maximum;
    return true;
  }

  bool GrantedPeriod(int* frames) const override {
    *frames = m_period;
    return true;
  }

 private:
  // The thread records its own id before any callback: the owner's assignment to
  // m_thread may finish only after the thread's first callback has run.
  bool OnAudioThread() const { return m_audioThread.load() == std::this_thread::get_id(); }

  void Run() {
    m_audioThread = std::this_thread::get_id();
    // One channel, so one sample per frame and m_period samples per period.
    std::vector<int16_t> buffer(static_cast<size_t>(m_period));
    uint64_t frames = 0;
    while (m_running) {
      snd_pcm_sframes_t done;
      if (m_direction == Direction::Output) {
        // Cleared each time, so a missing callback, or one that fills only part of the buffer,
        // gives silence and not the previous period again.
        std::fill(buffer.begin(), buffer.end(), 0);
        if (m_render) m_render(buffer.data(), m_period);
        // Blocks until the device has room, and this is what paces the loop; there is no timer.
        done = snd_pcm_writei(m_pcm, buffer.data(), static_cast<snd_pcm_uframes_t>(m_period));
      } else {
        done = snd_pcm_readi(m_pcm, buffer.data(), static_cast<snd_pcm_uframes_t>(m_period));
        // A read may return fewer frames than a period, so the callback gets the count actually
        // read.
        if (done > 0 && m_capture) m_capture(buffer.data(), static_cast<int>(done));
      }
      if (done < 0) {
        // Recovers from an underrun, overrun or suspend and prepares the PCM again; the 1 keeps
        // the library from printing. An output period that failed is not sent again: the loop
        // renders the next one, and the lost frames are not counted. Any other error ends the
        // thread.
        if (snd_pcm_recover(m_pcm, static_cast<int>(done), 1) < 0) break;
        continue;
      }
      frames += static_cast<uint64_t>(done);
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_delay(m_pcm, &delay) < 0) delay = 0;
      // Position at the device itself, not at this end of the buffer. With 48000 frames written
      // and 960 still queued, frame 47040 is being played; with 48000 read and 480 waiting, the
      // device has captured 48480.
      double sampleTime = m_direction == Direction::Output ? static_cast<double>(frames) - delay
                                                           : static_cast<double>(frames) + delay;
      m_backend->Times().Publish(m_timeSlot, DeviceTime{sampleTime, MonotonicNs()});
    }
  }

  AlsaBackend* const m_backend;
  const uint32_t m_id;
  const Direction m_direction;
  // Null once closed; Start then answers -1.
  snd_pcm_t* m_pcm;
  const PcmPeriods m_periods;
  const int m_period;
  const RenderCallback m_render;
  const CaptureCallback m_capture;
  int m_timeSlot;
  std::atomic<bool> m_running{false};
  // The default id matches no running thread, so OnAudioThread is false until Run has stored its
  // own.
  std::atomic<std::thread::id> m_audioThread{};
  std::thread m_thread;
};

namespace {

// libasound writes every error it meets to standard error; on a machine without a sound
// card the same few come at every device scan and open, many a second. One line a
// second passes, with the number held back since the last.
void LimitedAlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
  // Far enough in the past for the first message to pass, but halved because subtracting INT64_MIN
  // itself from now would overflow.
  static std::atomic<int64_t> lastMs{INT64_MIN / 2};
  static std::atomic<uint32_t> held{0};
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  int64_t last = lastMs.load(std::memory_order_relaxed);
  // When several threads arrive together, the exchange lets one print and the rest are counted.
  // Errors at 0, 300, 900 and 1100 ms print at 0 and 1100, the second with 2 held back.
  if (now - last < 1000 || !lastMs.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
    held.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Reads and clears in one step, so an error counted meanwhile goes into the next total and is
  // not lost.
  const uint32_t before = held.exchange(0, std::memory_order_relaxed);
  std::fprintf(stderr, "ALSA lib %s:%d:(%s) %s%s%s", file ? file : "", line, function ? function : "", text,
               err ? ": " : "", err ? snd_strerror(err) : "");
  if (before > 0) std::fprintf(stderr, " (%u more held back)", before);
  std::fputc('\n', stderr);
}

}  // namespace

AlsaBackend::AlsaBackend() {
  // The handler is global to the process, so it is set once however many backends are made.
  static std::once_flag limited;
  std::call_once(limited, [] { snd_lib_error_set_handler(&LimitedAlsaError); });
  // The watches exist before the constructor returns: no change after it is missed.
  m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Without inotify no watcher starts, and no change notices are posted.
  if (m_inotify < 0) return;
  const char* home = std::getenv("HOME");
  // The folders are watched and not the files, since a configuration file may not exist yet or may
  // be replaced by a rename, which a watch on the old file would not follow.
  const uint32_t fileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE;
  m_homeWatch = home != nullptr ? inotify_add_watch(m_inotify, home, fileEvents) : -1;
  m_etcWatch = inotify_add_watch(m_inotify, "/etc", fileEvents);
  // Attribute changes count too: a device node may get its access rights only after it was
  // created, and becomes usable then.
  m_sndWatch = inotify_add_watch(m_inotify, "/dev/snd", IN_CREATE | IN_DELETE | IN_ATTRIB);
  m_watcher = std::thread([this] { Watch(); });
}

AlsaBackend::~AlsaBackend() {
  m_stop = true;
  // Joined before the descriptor is closed, as Watch still polls it. The poll's time limit lets
  // the thread see m_stop when no event comes.
  if (m_watcher.joinable()) m_watcher.join();
  if (m_inotify >= 0) close(m_inotify);
}

bool AlsaBackend::ReadHints(std::vector<Hint>* out) {
  // Re-reads the configuration files when they changed.
  snd_config_update();
  void** hints = nullptr;
  // -1 asks for the PCMs of all cards along with those that belong to none. On failure the
  // caller's list is left as it was.
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return false;
  out->clear();
  bool haveDefault = false;
  for (void** hint = hints; *hint != nullptr; ++hint) {
    Hint entry;
    entry.name = HintValue(*hint, "NAME");
    if (entry.name.empty()) continue;
    entry.description = HintValue(*hint, "DESC");
    // ALSA separates the parts of a description by line breaks; names shown to the user need one
    // line.
    for (char& c : entry.description) {
      if (c == '\n') c = ' ';
    }
    std::string ioid = HintValue(*hint, "IOID");
    // A hint without IOID serves both directions.
    entry.input = ioid.empty() || ioid == "Input";
    entry.output = ioid.empty() || ioid == "Output";
    haveDefault = haveDefault || entry.name == "default";
    out->push_back(entry);
  }
  snd_device_name_free_hint(hints);
  // Keeps the promise DefaultDevice builds on, that "default" is in the list even when ALSA does
  // not name it.
  if (!haveDefault) out->insert(out->begin(), Hint{"default", "Default", true, true});
  return true;
}

// The caller holds m_mutex. Names are not removed from the table, so a device that is unplugged
// and comes back under the same name keeps its id.
uint32_t AlsaBackend::IdOf(const std::string& name) {
  auto found = m_ids.find(name);
  if (found != m_ids.end()) return found->second;
  uint32_t id = m_nextId++;
  m_ids[name] = id;
  return id;
}

bool AlsaBackend::DeviceIds(std::vector<uint32_t>* out) {
  // A change the watcher sees from here on is read at the next ask.
  m_hintsStale = false;
  std::vector<Hint> hints;
  if (!ReadHints(&hints)) {
    // Marked again, so that the next DefaultDevice retries the read and does not trust the old
    // hints.
    m_hintsStale = true;
    return false;
  }
  // Taken only after the hints are read, so other callers do not wait on that slow step.
  std::lock_guard<std::mutex> guard(m_mutex);
  out->clear();
  for (const Hint& hint : hints) {
    uint32_t id = IdOf(hint.name);
    // Updates or adds, but does not drop devices that are gone: Find still answers for an old id,
    // and the failure shows when the PCM or its controls are opened.
    m_hints[id] = hint;
    out->push_back(id);
  }
  return true;
}

bool AlsaBackend::Find(uint32_t id, Hint* out) {
  {
    // This scope ends before DeviceIds is called, which locks m_mutex itself; holding it across
    // that call would deadlock.
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_hints.find(id);
    if (found != m_hints.end()) {
      *out = found->second;
      return true;
    }
  }
  // An unknown id gets one fresh read of the list, since the device may have appeared after the
  // last one.
  std::vector<uint32_t> ids;
  if (!DeviceIds(&ids)) return false;
  std::lock_guard<std::mutex> guard(m_mutex);
  auto found = m_hints.find(id);
  if (found == m_hints.end()) return false;
  *out = found->second;
  return true;
}

bool AlsaBackend::DefaultDevice(Direction, uint32_t* out) {
  // The default PCM is "default" whatever the configuration makes of it, and always in the
  // list: unless something changed, the hints read last still hold it.
  if (!m_hintsStale) {
    std::lock_guard<std::mutex> guard(m_mutex);
    *out = IdOf("default");
    return true;
  }
  std::vector<uint32_t> ids;
  if (!DeviceIds(&ids)) return false;
  std::lock_guard<std::mutex> guard(m_mutex);
  *out = IdOf("default");
  return true;
}

bool AlsaBackend::Name(uint32_t id, Direction, std::string* out) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  *out = hint.description.empty() ? hint.name : hint.description;
  return true;
}

// The PCM name, and not the number: ids are given out in the order names are first seen, so they
// can differ from one run to the next.
bool AlsaBackend::UniqueId(uint32_t id, std::string* out) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  *out = hint.name;
  return true;
}

bool AlsaBackend::TransportOf(uint32_t id, Transport* out) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  *out = Transport::Other;
  // True only when the name begins with "bluealsa". Such a PCM has no card to ask, so this comes
  // before the card lookup.
  if (hint.name.rfind("bluealsa", 0) == 0) {
    *out = Transport::Bluetooth;
    return true;
  }
  int card = CardOf(hint.name);
  // A PCM without a card is still a valid answer and stays Other.
  if (card < 0) return true;
  snd_ctl_t* ctl = nullptr;
  std::string ctlName = "hw:" + std::to_string(card);
  if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0) return false;
  snd_ctl_card_info_t* info;
  snd_ctl_card_info_alloca(&info);
  bool read = snd_ctl_card_info(ctl, info) >= 0;
  // "USB-Audio" is the driver name of the kernel's USB sound driver; cards with another driver
  // stay Other.
  if (read && std::strcmp(snd_ctl_card_info_get_driver(info), "USB-Audio") == 0) *out = Transport::Usb;
  snd_ctl_close(ctl);
  return read;
}

bool AlsaBackend::Channels(uint32_t id, Direction direction, int* out) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  // The streams of this layer are mono; what a hint allows is one channel of its direction.
  *out = (direction == Direction::Input ? hint.input : hint.output) ? 1 : 0;
  return true;
}

bool AlsaBackend::HasControl(uint32_t id, Direction direction, Control control, int element) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  // The mixer is opened and closed within each call, so no handle is kept to a card that may be
  // unplugged. The price is a full load of its elements every time.
  Mixer mixer(ControlOf(hint.name), direction);
  return mixer.Has(control, element);
}

bool AlsaBackend::IsSettable(uint32_t id, Direction direction, Control control, int element) {
  // A control that exists counts as settable; there is no separate test for read-only ones.
  return HasControl(id, direction, control, element);
}

bool AlsaBackend::GetControl(uint32_t id, Direction direction, Control control, int element, float* out) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  Mixer mixer(ControlOf(hint.name), direction);
  return mixer.Get(control, element, out);
}

bool AlsaBackend::SetControl(uint32_t id, Direction direction, Control control, int element, float value) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  Mixer mixer(ControlOf(hint.name), direction);
  return mixer.Set(control, element, value);
}

bool AlsaBackend::HogOwner(uint32_t id, Direction direction, int* pid) {
  Hint hint;
  if (!Find(id, &hint)) return false;
  *pid = -1;
  int card = CardOf(hint.name);
  if (card < 0) return true;
  std::string dev = NameField(hint.name, "DEV");
  // Card 0 with DEV=3 gives /proc/asound/card0/pcm3p/sub0/status for output and pcm3c for input.
  // Only the first substream is looked at, and a name without DEV means device 0.
  std::string path = "/proc/asound/card" + std::to_string(card) + "/pcm" + (dev.empty() ? "0" : dev) +
                     (direction == Direction::Output ? "p" : "c") + "/sub0/status";
  std::ifstream status(path);
  std::string line;
  while (std::getline(status, line)) {
    // An open substream has a line like "owner_pid   : 1234", from which atoi skips the blanks and
    // reads 1234. A closed one has no such line and a missing file has none at all; both leave -1
    // and still answer true.
    if (line.rfind("owner_pid", 0) != 0) continue;
    size_t colon = line.find(':');
    if (colon != std::string::npos) *pid = std::atoi(line.c_str() + colon + 1);
  }
  return true;
}

bool AlsaBackend::CurrentTime(uint32_t id, Direction direction, DeviceTime* out) {
  return m_times.Read(id, direction, out);
}

int AlsaBackend::AddListener(ChangeListener listener) { return m_notifier.Add(std::move(listener)); }

void AlsaBackend::RemoveListener(int token) { m_notifier.Remove(token); }

void AlsaBackend::Watch() {
  const int fd = m_inotify;
  // Aligned because the bytes are read in place as inotify_event structures.
  alignas(inotify_event) char events[4096];
  while (!m_stop) {
    pollfd poller{fd, POLLIN, 0};
    if (poll(&poller, 1, 100) <= 0) continue;
    ssize_t length = read(fd, events, sizeof(events));
    bool listChanged = false;
    bool configChanged = false;
    for (ssize_t at = 0; at < length;) {
      auto* event = reinterpret_cast<inotify_event*>(events + at);
      // Events about the watched folder itself carry no name, and len is then 0.
      std::string name = event->len > 0 ? event->name : "";
      if (event->wd == m_sndWatch) listChanged = true;
      if ((event->wd == m_homeWatch && name == ".asoundrc") || (event->wd == m_etcWatch && name == "asound.conf")) {
        configChanged = true;
      }
      // Events vary in length: 16 bytes plus the padded name. ".asoundrc" takes 16 with its
      // padding, so the next event starts 32 bytes on.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    if (listChanged || configChanged) {
      // Marked before the notice is posted, so a listener that asks for the default device at once
      // gets a fresh read.
      m_hintsStale = true;
      m_notifier.Post(Change::DeviceList);
    }
    // A new configuration may have moved the default PCM.
    if (configChanged) {
      m_notifier.Post(Change::DefaultInput);
      m_notifier.Post(Change::DefaultOutput);
    }
  }
}

namespace {

OpenStatus OpenPcm(const std::string& name, Direction direction, int rate, int period, snd_pcm_t** out,
                   PcmPeriods* periods) {
  snd_pcm_t* pcm = nullptr;
  int rc = snd_pcm_open(&pcm, name.c_str(), direction == Direction::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, 0);
  // Kept apart from the other errors, so the caller can tell a device in use from one that is
  // missing.
  if (rc == -EBUSY) return OpenStatus::Busy;
  if (rc < 0) return OpenStatus::NoDevice;
  snd_pcm_hw_params_t* params;
  snd_pcm_hw_params_alloca(&params);
  snd_pcm_uframes_t periodFrames = static_cast<snd_pcm_uframes_t>(period);
  // Four periods of room: 480 frames ask for 1920, which is 40 ms at 48 kHz.
  snd_pcm_uframes_t bufferFrames = periodFrames * 4;
  int dir = 0;
  // Each call narrows the same parameter set and the first refusal stops the chain. The rate must
  // match exactly, whereas period and buffer sizes further down are only requests.
  bool ok = snd_pcm_hw_params_any(pcm, params) >= 0 &&
            snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
            snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) >= 0 &&
            snd_pcm_hw_params_set_channels(pcm, params, 1) >= 0 &&
            snd_pcm_hw_params_set_rate(pcm, params, static_cast<unsigned>(rate), 0) >= 0;
  // The range for this format and rate, before the request narrows it.
  snd_pcm_uframes_t minimum = 0, maximum = 0;
  int minDir = 0, maxDir = 0;
  *periods = PcmPeriods{};
  if (ok && snd_pcm_hw_params_get_period_size_min(params, &minimum, &minDir) >= 0 &&
      snd_pcm_hw_params_get_period_size_max(params, &maximum, &maxDir) >= 0) {
    periods->rangeKnown = true;
    periods->minimum = ClampedFrames(minimum);
    periods->maximum = ClampedFrames(maximum);
  }
  snd_pcm_uframes_t granted = 0;
  // The nearest size the device allows replaces the request, so asking for 480 may give 512. The
  // size is read back once the parameters are installed, because only that value is final.
  ok = ok && snd_pcm_hw_params_set_period_size_near(pcm, params, &periodFrames, &dir) >= 0 &&
       snd_pcm_hw_params_set_buffer_size_near(pcm, params, &bufferFrames) >= 0 &&
       snd_pcm_hw_params(pcm, params) >= 0 && snd_pcm_hw_params_get_period_size(params, &granted, &dir) >= 0 &&
       granted > 0 && granted <= static_cast<snd_pcm_uframes_t>(INT_MAX);
  if (!ok) {
    // Closed on refusal, so the caller owns a PCM only when the answer is Ok.
    snd_pcm_close(pcm);
    return OpenStatus::FormatRefused;
  }
  periods->granted = static_cast<int>(granted);
  *out = pcm;
  return OpenStatus::Ok;
}

}  // namespace

OpenStatus AlsaBackend::OpenOutput(uint32_t id, int framesPerPeriod, RenderCallback render,
                                   std::unique_ptr<AudioStream>* out) {
  Hint hint;
  if (!Find(id, &hint) || !hint.output) return OpenStatus::NoDevice;
  snd_pcm_t* pcm = nullptr;
  PcmPeriods periods;
  OpenStatus status = OpenPcm(hint.name, Direction::Output, 48000, framesPerPeriod, &pcm, &periods);
  if (status != OpenStatus::Ok) return status;
  *out = std::make_unique<AlsaStream>(this, id, Direction::Output, pcm, periods, std::move(render), nullptr);
  return OpenStatus::Ok;
}

OpenStatus AlsaBackend::OpenInput(uint32_t id, int framesPerPeriod, CaptureCallback capture,
                                  std::unique_ptr<AudioStream>* out) {
  return OpenInputAtRate(id, 48000, framesPerPeriod, std::move(capture), out);
}

int AlsaBackend::NativeInputRate(uint32_t id) {
  Hint hint;
  // Every failure here answers 48000, the rate OpenInput uses, so the caller always gets a rate to
  // try.
  if (!Find(id, &hint) || !hint.input) return 48000;
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, so a device in use fails at once and does not hold up the question.
  if (snd_pcm_open(&pcm, hint.name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return 48000;
  snd_pcm_hw_params_t* params;
  snd_pcm_hw_params_alloca(&params);
  unsigned rate = 48000;
  int dir = 0;
  // The rate nearest 48 kHz that the device takes without ALSA resampling it.
  const bool ok = snd_pcm_hw_params_any(pcm, params) >= 0 && snd_pcm_hw_params_set_rate_resample(pcm, params, 0) >= 0 &&
                  snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) >= 0 &&
                  snd_pcm_hw_params_set_rate_near(pcm, params, &rate, &dir) >= 0;
  // This PCM was only for asking; left open, it could make the real open fail as busy.
  snd_pcm_close(pcm);
  // The same limits as in OpenInputAtRate, so a rate returned here is not refused there by the
  // range test. A device that runs only at 44100 gives 44100.
  return ok && rate >= 8000 && rate <= 192000 ? static_cast<int>(rate) : 48000;
}

OpenStatus AlsaBackend::OpenInputAtRate(uint32_t id, int rate, int framesPerPeriod, CaptureCallback capture,
                                        std::unique_ptr<AudioStream>* out) {
  Hint hint;
  if (!Find(id, &hint) || !hint.input) return OpenStatus::NoDevice;
  if (rate < 8000 || rate > 192000) return OpenStatus::FormatRefused;
  snd_pcm_t* pcm = nullptr;
  PcmPeriods periods;
  OpenStatus status = OpenPcm(hint.name, Direction::Input, rate, framesPerPeriod, &pcm, &periods);
  if (status != OpenStatus::Ok) return status;
  *out = std::make_unique<AlsaStream>(this, id, Direction::Input, pcm, periods, nullptr, std::move(capture));
  return OpenStatus::Ok;
}

}  // namespace platform::audio
