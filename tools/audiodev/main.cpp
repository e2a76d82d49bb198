// audiodev: the machine's audio devices through the audio platform layer.
//   audiodev list                      output and input devices, default first marked '*'
//   audiodev watch [--seconds N]       one line per device-list or default change
//   audiodev play FILE                 raw 48 kHz mono 16-bit through the playout channel
//   audiodev record FILE [--seconds N] raw 48 kHz mono 16-bit through the capture channel
//   audiodev volume [RAW] [--input]    reads or sets the volume (0..65535)
//   audiodev mute [0|1] [--input]      reads or sets the mute
//   audiodev engine --backend virtual --far F.wav --near N.wav [--response IR.wav --delay MS] --out S.wav
//                                      the audio engine on an acoustic echo: writes what the
//                                      capture callback received, prints ERLE per second
// Options: --backend alsa|virtual (alsa by default), --device UID (else the default).
// The virtual backend runs on real time with a speaker whose sound reaches its microphone;
// --rate R makes that microphone capture at R Hz (48000 by default).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/waudio/VolumeMac.h"
#include "media_processor/audio_device/AudioDevice.h"
#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "media_processor/audio_device/AudioUnitSourceChan.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "tools/audiodev/EngineCommand.h"

namespace {

using platform::audio::Direction;

// Holds the parsed command line. The first word that is not an option becomes the command and
// later ones go to args, so "play a.raw --seconds 5" yields command "play", one argument and 5
// seconds.
struct Options {
  std::string command;
  std::vector<std::string> args;
  std::string backend = "alsa";
  std::string device;
  int seconds = 10;
  int rate = 48000;
  bool input = false;
  EngineCommandOptions engine;
};

// Returns 2 so callers can write "return Usage()", which keeps usage errors apart from the 1 of a
// failed command.
int Usage() {
  std::fprintf(stderr,
               "usage: audiodev list|watch|play FILE|record FILE|volume [RAW]|mute [0|1]\n"
               "       audiodev engine --backend virtual --far F.wav --near N.wav [--response IR.wav --delay MS]\n"
               "                --out S.wav\n"
               "       [--backend alsa|virtual] [--device UID] [--seconds N] [--input] [--rate R]\n");
  return 2;
}

// Returns null for an unknown name, which main turns into the usage text. The microphone rate
// matters to the virtual backend only.
std::shared_ptr<platform::audio::AudioBackend> MakeBackend(const std::string& name, int micRate) {
  if (name == "alsa") return std::make_shared<platform::audio::AlsaBackend>();
  if (name != "virtual") return nullptr;
  using platform::audio::VirtualBackend;
  auto backend = std::make_shared<VirtualBackend>(VirtualBackend::ClockMode::RealTime);
  uint32_t speaker = backend->AddDevice({"virtual:speaker", "Virtual speaker", platform::audio::Transport::Other, 0, 2});
  platform::audio::VirtualDeviceSpec micDevice{"virtual:mic", "Virtual microphone", platform::audio::Transport::Usb, 1, 0};
  // Must be set before AddDevice receives the spec.
  micDevice.inputRate = micRate;
  uint32_t mic = backend->AddDevice(micDevice);
  // Both devices get volume and mute controls so those commands have something to act on, and each
  // becomes the default of its direction so that --device can be left out.
  for (auto [id, direction] : {std::pair{speaker, Direction::Output}, std::pair{mic, Direction::Input}}) {
    backend->DefineControl(id, direction, platform::audio::Control::Volume, 0, true, 1.0f);
    backend->DefineControl(id, direction, platform::audio::Control::Mute, 0, true, 0.0f);
    backend->SetDefault(direction, id);
  }
  // One tap of 0.5 after 480 frames: the microphone hears the speaker at half amplitude 10 ms
  // later, with no near-end signal added.
  backend->SetAcoustics(mic, speaker, {0.5f}, 480, {}, 0);
  return backend;
}

// The device named by --device, else the default of the direction; 0 when none.
uint32_t PickDevice(const Options& options, Direction direction) {
  uint32_t id = 0;
  if (!options.device.empty()) {
    // A UID that is not found gives 0 rather than the default device, so a mistyped name does not
    // silently select another one.
    if (AudioDevice_FindByUID(nullptr, options.device.c_str(), &id) != MPC_S_OK) return 0;
    return id;
  }
  // Relies on main having installed the backend before it runs a command.
  auto backend = platform::audio::GetAudioBackend();
  if (!backend->DefaultDevice(direction, &id)) return 0;
  return id;
}

int List() {
  // The enumeration takes 0 for output and 1 for input.
  for (int direction : {0, 1}) {
    std::printf("%s:\n", direction == 1 ? "input" : "output");
    _LIST* list = List_Create();
    if (AudioDevice_EnumDevices(nullptr, list, direction) != MPC_S_OK) {
      std::fprintf(stderr, "audiodev: cannot read the device list\n");
      // The list is freed on this path too, since the call at the end of the loop body is not
      // reached.
      AudioDevice_FreeDeviceList(nullptr, list);
      return 1;
    }
    // GetNext takes the list and not the node, so the position is kept in the list itself; do not
    // start a second walk of it inside this loop.
    for (ListNode* node = list->GetFirst(list); node != nullptr; node = list->GetNext(list)) {
      auto* info = static_cast<AudioDeviceInfo*>(node->data);
      // Zero-filled so that a lookup that writes nothing prints as an empty column.
      char name[256] = {};
      char uid[512] = {};
      AudioDevice_GetName(nullptr, info, name, sizeof(name));
      AudioDevice_GetUID(nullptr, info->deviceId, uid, sizeof(uid));
      std::printf("%c %u\t%s\t%s%s%s\n", info->isDefault ? '*' : ' ', info->deviceId, uid, name,
                  info->isUSB ? " [usb]" : "", info->isBluetooth ? " [bluetooth]" : "");
    }
    AudioDevice_FreeDeviceList(nullptr, list);
  }
  return 0;
}

void OnChange(void*) {
  std::printf("devices changed\n");
  // Standard output is buffered when it goes to a pipe or file; the flush makes each change
  // visible when it happens.
  std::fflush(stdout);
}

int Watch(const Options& options) {
  if (AudioDevice_AddListener(nullptr, &OnChange, nullptr) != MPC_S_OK) {
    std::fprintf(stderr, "audiodev: cannot install the listener\n");
    return 1;
  }
  // This thread only waits. The lines come from OnChange while the listener is installed, and the
  // listener is removed once the time is up.
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  AudioDevice_RemoveListener(nullptr);
  return 0;
}

// Serves a whole file from memory to the playout channel and lets another thread wait for its end.
// The mutex guards the read position, which the audio callback moves and the waiting thread
// checks.
class FileDelegate : public AudioUnitInputChanDelegate {
 public:
  explicit FileDelegate(std::vector<char> data) : m_data(std::move(data)) {}
  void getAudioData(void* buffer, unsigned length, unsigned) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    // m_at never exceeds the data size, so the subtraction cannot wrap. With 100 bytes left and
    // 960 requested, 100 are copied and the other 860 are zeroed, so the caller gets a full
    // buffer.
    size_t take = std::min<size_t>(length, m_data.size() - m_at);
    std::memcpy(buffer, m_data.data() + m_at, take);
    std::memset(static_cast<char*>(buffer) + take, 0, length - take);
    m_at += take;
    // Also true for each request after the end; the repeated notification does no harm because the
    // waiter tests the position.
    if (m_at == m_data.size()) m_done.notify_all();
  }
  bool WaitUntilPlayed(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before sleeping, so an end reached before this call is not missed,
    // and an empty file returns at once. False means the limit passed first.
    return m_done.wait_for(lock, limit, [&] { return m_at == m_data.size(); });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  std::vector<char> m_data;
  // Bytes handed over so far; it only grows.
  size_t m_at = 0;
};

int Play(const Options& options) {
  std::ifstream in(options.args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "audiodev: cannot read %s\n", options.args[0].c_str());
    return 1;
  }
  // The file is loaded in full before playout starts, so the audio callback does no disk reads.
  auto delegate = std::make_shared<FileDelegate>(
      std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  AudioUnitSinkChan chan;
  chan.setInputDelegate(delegate);
  if (chan.configAudioUnitforSink() != 0) {
    std::fprintf(stderr, "audiodev: no output device\n");
    return 1;
  }
  uint32_t device = PickDevice(options, Direction::Output);
  // Switches only when the wanted device differs from the one the channel reports after its
  // configuration; 0 leaves that one in place.
  if (device != 0 && device != chan.getCurrentSpkID()) chan.setPlaybackDevice(device);
  chan.startAudioUnit();
  // The limit is an hour, which at 96000 bytes per second is 345,600,000 bytes. Longer files are
  // stopped there and the command returns 1.
  bool played = delegate->WaitUntilPlayed(std::chrono::seconds(3600));
  chan.stopAudioUnit();
  return played ? 0 : 1;
}

// Writes each 48 kHz frame the capture channel delivers.
class FileFrameWriter : public AudioUnitOutputChanDelegate {
 public:
  explicit FileFrameWriter(std::ofstream* out) : m_out(out) {}
  void outputAudioBuffer(void* bytes, unsigned length, unsigned) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_out->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
  }

 private:
  std::mutex m_mutex;
  // Not owned: the stream must outlive every call to the writer.
  std::ofstream* m_out;
};

int Record(const Options& options) {
  uint32_t device = PickDevice(options, Direction::Input);
  // Declared before the writer and the channel, so it is destroyed after both of them.
  std::ofstream out(options.args[0], std::ios::binary);
  if (device == 0 || !out) {
    std::fprintf(stderr, "audiodev: no input device or cannot write %s\n", options.args[0].c_str());
    return 1;
  }
  auto writer = std::make_shared<FileFrameWriter>(&out);
  AudioUnitSourceChan chan;
  chan.setDelegate(writer);
  chan.setInputDevice(device);
  // The delegate and device are set before this, so the first frames already come from the chosen
  // microphone and have somewhere to go.
  if (chan.configAudioUnitforSource() != 0 || chan.startAudioUnit() != 0) {
    std::fprintf(stderr, "audiodev: cannot open the input device\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  // Ends the capture while the writer and its stream still exist.
  chan.deleteAudioUnit();
  return 0;
}

// Serves both volume and mute: with an argument it sets the value, without one it reads and prints
// it. --input selects the microphone's controls instead of the speaker's.
int Level(const Options& options, bool mute) {
  waudio::VolumeMac volume;
  uint32_t device = PickDevice(options, options.input ? Direction::Input : Direction::Output);
  if (device == 0 || !(options.input ? volume.OpenMicrophone(device) : volume.OpenSpeaker(device))) {
    std::fprintf(stderr, "audiodev: cannot open the device's controls\n");
    return 1;
  }
  // Nonzero means success here, the reverse of the exit code returned at the end.
  int ok;
  if (!options.args.empty()) {
    uint32_t value = static_cast<uint32_t>(std::strtoul(options.args[0].c_str(), nullptr, 10));
    if (mute) {
      ok = options.input ? volume.SetMicrophoneMute(static_cast<int>(value)) : volume.SetSpeakerMute(static_cast<int>(value));
    } else {
      ok = options.input ? volume.SetMicrophoneVolume(value) : volume.SetSpeakerVolume(value);
    }
  } else if (mute) {
    bool muted = false;
    ok = options.input ? volume.MicrophoneMute(&muted) : volume.SpeakerMute(&muted);
    if (ok) std::printf("%d\n", muted ? 1 : 0);
  } else {
    uint32_t raw = 0;
    ok = options.input ? volume.MicrophoneVolume(&raw) : volume.SpeakerVolume(&raw);
    if (ok) std::printf("%u\n", raw);
  }
  if (!ok) std::fprintf(stderr, "audiodev: the device refused\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Options may come before or after the command. Each option with a value checks i + 1 < argc
  // first, so argv[++i] stays inside the array.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--backend" && i + 1 < argc) {
      options.backend = argv[++i];
    } else if (arg == "--device" && i + 1 < argc) {
      options.device = argv[++i];
    } else if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::atoi(argv[++i]);
    } else if (arg == "--rate" && i + 1 < argc) {
      options.rate = std::atoi(argv[++i]);
    } else if (arg == "--far" && i + 1 < argc) {
      options.engine.far = argv[++i];
    } else if (arg == "--near" && i + 1 < argc) {
      options.engine.near = argv[++i];
    } else if (arg == "--response" && i + 1 < argc) {
      options.engine.response = argv[++i];
    } else if (arg == "--delay" && i + 1 < argc) {
      options.engine.delayMs = std::atoi(argv[++i]);
    } else if (arg == "--out" && i + 1 < argc) {
      options.engine.out = argv[++i];
    } else if (arg == "--input") {
      options.input = true;
    } else if (options.command.empty()) {
      options.command = arg;
    } else {
      options.args.push_back(arg);
    }
  }
  // Checked for every command, including those that make no use of the rate.
  if (options.rate < 8000 || options.rate > 192000) return Usage();
  if (options.command == "engine") {
    // The engine runs on its own virtual devices and clock, so the echo is known.
    if (options.backend != "virtual" || options.engine.far.empty() || options.engine.near.empty() ||
        options.engine.out.empty())
      return Usage();
    // Returns before MakeBackend because RunEngineCommand installs and removes a backend of its
    // own.
    return RunEngineCommand(options.engine);
  }
  auto backend = MakeBackend(options.backend, options.rate);
  if (!backend) return Usage();
  // The commands find the backend through this global, so it has to be in place before any of them
  // runs.
  platform::audio::SetAudioBackend(backend);
  int rc;
  if (options.command == "list") {
    rc = List();
  } else if (options.command == "watch") {
    rc = Watch(options);
  } else if ((options.command == "play" || options.command == "record") && options.args.size() == 1) {
    rc = options.command == "play" ? Play(options) : Record(options);
  } else if (options.command == "volume" || options.command == "mute") {
    rc = Level(options, options.command == "mute");
  } else {
    // Also reached by play or record without exactly one FILE.
    rc = Usage();
  }
  // Runs after the command has returned, when the channels local to Play and Record are already
  // destroyed.
  platform::audio::SetAudioBackend(nullptr);
  return rc;
}
