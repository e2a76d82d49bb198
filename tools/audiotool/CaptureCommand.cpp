/*
 * Feeds a speech file to a virtual microphone and saves the packets the audio device component
 * produces from it. RunCapture prepares the signal, installs the backend, engine creator and
 * clock, starts the framework and creates the device; Capture then steps the virtual time while
 * RecordSink gathers packets. g_backend is shared by the stepping loop and by the clock the device
 * reads, so both see the same time. Teardown runs the other way: device, factory, framework, hooks
 * and last the backend.
 */
#include "tools/audiotool/CaptureCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "tools/audiotool/EngineCommands.h"
#include "tools/audiotool/WavWrite.h"

namespace {

using platform::audio::Direction;

struct CaptureOptions {
  std::string backend;
  std::string in;
  std::string out;
  bool vad = false;
  // 0 means the option was not given and the device keeps its own setting; ParseCapture rejects 0
  // and below from the user.
  int bitrate = 0;
};

bool ParseCapture(int argc, char** argv, CaptureOptions* options) {
  // Starts at 1 because argv[0] is the command name. An option whose value is absent falls through
  // to the unknown-option message.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--backend" && hasValue) {
      options->backend = argv[++i];
    } else if (arg == "--in" && hasValue) {
      options->in = argv[++i];
    } else if (arg == "--out" && hasValue) {
      options->out = argv[++i];
    } else if (arg == "--bitrate" && hasValue) {
      options->bitrate = std::atoi(argv[++i]);
      if (options->bitrate <= 0) return false;
    } else if (arg == "--vad") {
      options->vad = true;
    } else {
      std::fprintf(stderr, "audiotool: unknown option %s\n", arg.c_str());
      return false;
    }
  }
  // Only the virtual microphone can be fed a file.
  return options->backend == "virtual" && !options->in.empty() && !options->out.empty();
}

std::shared_ptr<platform::audio::VirtualBackend> g_backend;
// Nanoseconds to milliseconds, so 20,000,000 gives 20. It returns 0 while no backend exists.
uint32_t VirtualMs() { return g_backend ? uint32_t(g_backend->NowNs() / 1000000u) : 0; }

// The packets, as records; called on the device's worker.
class RecordSink final : public IAudioDataSink {
 public:
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    // Each record is the length, then the bytes: a 3-byte packet adds 03 00 00 00 and its 3 bytes,
    // 7 in all.
    PutLe(records, length, 4);
    records.append(reinterpret_cast<const char*>(data), length);
    ++count;
  }
  std::mutex mutex;
  std::string records;
  size_t count = 0;
};

constexpr ModuleFillEntry kCaptureModules[] = {
    &av_device::AVDeviceFillModuleTable,
};

int Capture(const CaptureOptions& options, IAudioDevice* device, RecordSink* sink, uint32_t totalMs) {
  const int32_t vad = options.vad ? 1 : 0;
  // Parameters are set before capture starts so they apply from the first packet.
  if (device->SetParam(AUDIO_PARAM_VAD, &vad, 4) != S_OK) {
    std::fprintf(stderr, "audiotool: the device refused --vad\n");
    return 1;
  }
  if (options.bitrate > 0 && device->SetParam(AUDIO_PARAM_BITRATE, &options.bitrate, 4) != S_OK) {
    std::fprintf(stderr, "audiotool: the device refused --bitrate %d\n", options.bitrate);
    return 1;
  }
  if (device->AddCapDataSink(sink, 0) != S_OK || device->StartCapture(0) != S_OK) {
    std::fprintf(stderr, "audiotool: capture did not start\n");
    // The sink lives on the caller's stack, so it is detached on failure as well as at the normal
    // end.
    device->RemoveCapDataSink(sink);
    return 1;
  }
  // WaitForWorker is called on the concrete class; the cast holds because the framework is given
  // the av_device module table to create the device from.
  auto* impl = static_cast<av_device::CAudioDevice*>(device);
  // Each pass advances 20 ms, then drains the engine's queue and after it the device's worker, the
  // order in which the audio travels. Without the waits virtual time would outrun the processing.
  // A total of 3601 ms takes 181 passes.
  for (uint32_t t = 0; t < totalMs; t += 20) {
    g_backend->Advance(20'000'000);
    AudioUnitCapture::sharedAudioUnitCapture()->WaitForQueue();
    impl->WaitForWorker();
  }
  device->StopCapture();
  device->RemoveCapDataSink(sink);
  return 0;
}

}  // namespace

int RunCapture(int argc, char** argv) {
  CaptureOptions options;
  if (!ParseCapture(argc, argv, &options)) return 2;
  std::vector<uint8_t> speech;
  if (!enginecmd::LoadAt48k(options.in.c_str(), &speech)) return 1;
  // 48000 * 6 / 5 = 57600 zero samples, 1.2 s.
  std::vector<int16_t> microphone(48000 * 6 / 5, 0);
  const size_t lead = microphone.size();
  // speech holds bytes, two to a sample; an odd last byte is dropped here and in the copy.
  microphone.resize(lead + speech.size() / 2);
  std::memcpy(microphone.data() + lead, speech.data(), (speech.size() / 2) * 2);

  g_backend = std::make_shared<platform::audio::VirtualBackend>();
  using platform::audio::Transport;
  const uint32_t speaker = g_backend->AddDevice({"virtual:spk", "Virtual Speaker", Transport::Other, 0, 1});
  const uint32_t mic = g_backend->AddDevice({"virtual:mic", "Virtual Microphone", Transport::Other, 1, 0});
  g_backend->SetDefault(Direction::Output, speaker);
  g_backend->SetDefault(Direction::Input, mic);
  // A single tap of 0 means the speaker adds no echo, so the microphone hears just the prepared
  // signal.
  g_backend->SetAcoustics(mic, speaker, {0.0f}, 0, microphone, 0);
  platform::audio::SetAudioBackend(g_backend);
  // The creator and the clock are installed before the framework creates the device that depends
  // on them.
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  av_device::CAudioDevice::SetClock(&VirtualMs);

  // A writable array, because mkdtemp replaces the X characters in place; folder points into it.
  char folderName[] = "/tmp/audiotool-capture-XXXXXX";
  const char* folder = mkdtemp(folderName);
  int result = 1;
  if (!folder) {
    std::fprintf(stderr, "audiotool: no work folder\n");
  } else {
    FrameSetStartupModules(kCaptureModules);
    const std::string text(folder);
    // Widening character by character is enough because this path is plain ASCII.
    const std::wstring wide(text.begin(), text.end());
    IComponentFactory* factory = nullptr;
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wide.c_str(), &factory)) || !factory) {
      std::fprintf(stderr, "audiotool: the framework did not start\n");
    } else {
      void* out = nullptr;
      RecordSink sink;
      if (factory->CreateComponent(CLSID_AudioDevice, IID_IAudioDevice, nullptr, &out) == S_OK && out) {
        auto* device = static_cast<IAudioDevice*>(out);
        // Two seconds of speech make 57600 + 96000 samples, 3200 ms; the extra 400 ms let the last
        // audio pass through.
        const uint32_t totalMs = uint32_t(microphone.size() * 1000 / 48000) + 400;
        result = Capture(options, device, &sink, totalMs);
        device->Release();
      } else {
        std::fprintf(stderr, "audiotool: CreateComponent AudioDevice failed\n");
      }
      factory->Release();
      UnloadFrameWork();
      if (result == 0) {
        // Opened only after a successful capture, so a failed run leaves an existing output file
        // as it was.
        std::ofstream file(options.out, std::ios::binary | std::ios::trunc);
        file << sink.records;
        if (!file) {
          std::fprintf(stderr, "audiotool: cannot write %s\n", options.out.c_str());
          result = 1;
        } else {
          std::printf("captured %zu packets\n", sink.count);
        }
      }
    }
    // The error_code overload does not throw, and a folder that cannot be removed does not change
    // the result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  av_device::CAudioDevice::SetClock(nullptr);
  av_device::SetAudioEngineCreator(nullptr);
  platform::audio::SetAudioBackend(nullptr);
  g_backend.reset();
  return result;
}
