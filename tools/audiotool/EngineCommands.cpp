#include "tools/audiotool/EngineCommands.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "base/charset.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/private_file.h"
#include "tools/audiotool/WavWrite.h"

namespace enginecmd {

bool LoadAt48k(const char* path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "audiotool: cannot read %s\n", path);
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WAVEFORMATEX source{};
  size_t skip = 0;
  if (bytes.size() >= kWavHeaderBytes && CheckWavHeader(bytes.data())) {
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    audio_filter::MakePcmFormat(&source, rate, channels);
    skip = kWavHeaderBytes;
  } else {
    audio_filter::MakePcmFormat(&source, 16000, 1);
  }
  WAVEFORMATEX target{};
  audio_filter::MakePcmFormat(&target, 48000, 1);
  if (source.nSamplesPerSec == 48000 && source.nChannels == 1) {
    out->assign(bytes.begin() + static_cast<long>(skip), bytes.end());
    return true;
  }
  audio_filter::AudioWaveFormatTrans trans;
  if (!trans.Init(source, target)) {
    std::fprintf(stderr, "audiotool: cannot convert %s\n", path);
    return false;
  }
  const uint32_t block = source.nAvgBytesPerSec / 50;
  for (size_t at = skip; at < bytes.size(); at += block) {
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(block, bytes.size() - at)) & ~1u;
    if (length == 0 || !trans.TransAppend(bytes.data() + at, length)) break;
  }
  out->assign(trans.GetOutBuffer(), trans.GetOutBuffer() + trans.GetOutLen());
  return true;
}

namespace {

using platform::audio::Direction;

// What the engine hands the tool, and what it plays.
class ToolCallback final : public av_device::IAudioEngineCallback {
 public:
  void HandlePlayDataCallback(uint8_t* buffer, uint32_t bytes) override {
    std::lock_guard<std::mutex> hold(mutex);
    const size_t left = position < playout.size() ? playout.size() - position : 0;
    const size_t take = std::min<size_t>(left, bytes);
    if (take > 0) std::memcpy(buffer, playout.data() + position, take);
    std::memset(buffer + take, 0, bytes - take);
    position += take;
  }
  void HandleCaptureDataCallback(const uint8_t*, uint32_t) override {}
  void HandleCaptureProcessedCallback(const uint8_t* data, uint32_t bytes) override {
    std::lock_guard<std::mutex> hold(mutex);
    captured.insert(captured.end(), data, data + bytes);
  }
  void HandleDelayDetectCallback(int32_t kind, int32_t delay) override {
    lastKind.store(kind);
    lastDelay.store(delay);
    if (kind == 2) ended.store(true);
  }
  void HandleDeviceChangeCallback(int32_t kind, int32_t index) override {
    std::printf("device change %d %d\n", kind, index);
  }
  void HandleCaptureHowlChanged(int32_t) override {}

  bool PlayoutDone() {
    std::lock_guard<std::mutex> hold(mutex);
    return position >= playout.size();
  }

  std::mutex mutex;
  std::vector<uint8_t> playout;  // 48 kHz mono
  size_t position = 0;
  std::vector<uint8_t> captured;
  std::atomic<bool> ended{false};
  std::atomic<int> lastKind{-1};
  std::atomic<int> lastDelay{0};
};


struct Options {
  std::string backend = "alsa";
  double seconds = 2;
  std::vector<std::string> args;
};

bool Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--backend" && i + 1 < argc) {
      options->backend = argv[++i];
      if (options->backend != "alsa" && options->backend != "virtual") return false;
    } else if (arg == "--seconds" && i + 1 < argc) {
      options->seconds = std::atof(argv[++i]);
      if (!(options->seconds > 0 && options->seconds <= 600)) return false;
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      options->args.push_back(arg);
    }
  }
  return !options->args.empty();
}

// The virtual room: a speaker whose sound reaches a microphone that also hears a tone.
void SetUpVirtual(const std::shared_ptr<platform::audio::VirtualBackend>& backend) {
  using platform::audio::Transport;
  const uint32_t speaker = backend->AddDevice({"virtual:spk", "Virtual Speaker", Transport::Other, 0, 1});
  const uint32_t mic = backend->AddDevice({"virtual:mic", "Virtual Microphone", Transport::Other, 1, 0});
  backend->SetDefault(Direction::Output, speaker);
  backend->SetDefault(Direction::Input, mic);
  std::vector<int16_t> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 48000.0));
  backend->SetAcoustics(mic, speaker, {0.3f}, 480, tone, 0);
}

template <typename Done>
bool WaitFor(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string Utf8(const wchar_t* name) {
  char text[2048] = {};
  WBASELIB::WideToUtf8(name, text, sizeof text);
  return text;
}

int List(av_device::IAudioEngine* engine) {
  const uint32_t captures = engine->GetCapDevCount();
  for (uint32_t i = 0; i < captures; ++i) {
    wchar_t name[av_device::AudioDevEntry::kNameChars] = {};
    if (engine->GetAudioCapDevInfo(i, name, av_device::AudioDevEntry::kNameChars) == S_OK)
      std::printf("capture %u %s\n", i, Utf8(name).c_str());
  }
  const uint32_t plays = engine->GetPlayDevCount();
  for (uint32_t i = 0; i < plays; ++i) {
    wchar_t name[av_device::AudioDevEntry::kNameChars] = {};
    if (engine->GetPlayDevInfo(i, name) == S_OK) std::printf("playout %u %s\n", i, Utf8(name).c_str());
  }
  return 0;
}

int RunCommand(av_device::IAudioEngine* engine, const Options& options) {
  const std::string& command = options.args[0];
  if (command == "list" && options.args.size() == 1) return List(engine);
  if (options.args.size() != 2) return 2;
  const char* path = options.args[1].c_str();
  ToolCallback callback;
  WAVEFORMATEX format{};
  audio_filter::MakePcmFormat(&format, 48000, 1);
  if (command == "play" && !LoadAt48k(path, &callback.playout)) return 1;
  if (command != "capture" && command != "play" && command != "delaytest") return 2;
  engine->Initialize(&callback, &format);
  if (engine->GetCapDevCount() == 0 || engine->GetPlayDevCount() == 0) {
    std::fprintf(stderr, "audiotool: no audio device\n");
    engine->UnInitialize();
    return 1;
  }
  int result = 0;
  // The audio units deliver capture once playout runs: both directions start.
  if (engine->StartPlay(av_device::CNormalSpeexEngine::kDefaultIndex) != S_OK ||
      engine->StartCapture(av_device::CNormalSpeexEngine::kDefaultIndex) != S_OK) {
    std::fprintf(stderr, "audiotool: the default devices cannot be started\n");
    engine->UnInitialize();
    return 1;
  }
  if (command == "capture") {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(options.seconds * 1000)));
    engine->StopCapture();
    std::lock_guard<std::mutex> hold(callback.mutex);
    result = SaveWav(path, format, callback.captured.data(), static_cast<uint32_t>(callback.captured.size())) ? 0 : 1;
    std::printf("captured %zu samples\n", callback.captured.size() / 2);
  } else if (command == "play") {
    const double seconds = static_cast<double>(callback.playout.size()) / 96000.0 + 5;
    result = WaitFor([&] { return callback.PlayoutDone(); }, seconds) ? 0 : 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the speaker's lead plays out
    std::printf("played %zu samples\n", callback.playout.size() / 2);
  } else {
    if (engine->StartDelayDetect(path, static_cast<uint32_t>(std::strlen(path))) != S_OK) {
      std::fprintf(stderr, "audiotool: the test file name is refused\n");
      result = 1;
    } else if (FILE* probe = platform::OpenRegularFileForReading(path); probe == nullptr) {
      // Detection ends silently on a file it cannot play: waiting for its end would be in vain.
      std::fprintf(stderr, "audiotool: cannot read %s\n", path);
      engine->StopDelayDetect();
      result = 1;
    } else {
      std::fclose(probe);
      result = WaitFor([&] { return callback.ended.load(); }, options.seconds + 600) ? 0 : 1;
      engine->StopDelayDetect();
      std::printf("delaytest end %d %d\n", callback.lastKind.load(), callback.lastDelay.load());
    }
  }
  engine->UnInitialize();
  return result;
}

}  // namespace
}  // namespace enginecmd

int RunEngine(int argc, char** argv) {
  using namespace enginecmd;
  Options options;
  if (!Parse(argc, argv, &options)) return 2;
  std::shared_ptr<platform::audio::VirtualBackend> virtualBackend;
  if (options.backend == "virtual") {
    virtualBackend = std::make_shared<platform::audio::VirtualBackend>(platform::audio::VirtualBackend::ClockMode::RealTime);
    SetUpVirtual(virtualBackend);
    platform::audio::SetAudioBackend(virtualBackend);
  } else {
    platform::audio::SetAudioBackend(std::make_shared<platform::audio::AlsaBackend>());
  }
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  IUnknown* unknown = av_device::CreateAudioEngine();
  void* out = nullptr;
  if (unknown == nullptr || unknown->QueryInterface(av_device::IID_IAudioEngine, &out) != S_OK) {
    std::fprintf(stderr, "audiotool: no audio engine\n");
    if (unknown) unknown->Release();
    return 1;
  }
  auto* engine = static_cast<av_device::IAudioEngine*>(out);
  const int result = RunCommand(engine, options);
  engine->Release();
  unknown->Release();
  av_device::SetAudioEngineCreator(nullptr);
  return result;
}
