// corecli record --seconds N --data DIR [--real]: records a stub room for N seconds with
// the fake component kit (FakeComponents.h): its screen recorder keeps the start record
// and writes the mix it receives, a 440 Hz tone played as 20 ms frames of the playback
// format, into "<file>.wav". With --real the built-in screen recorder records the
// display ($DISPLAY) and that tone into the file itself. The file goes to the configured
// record folder. Prints the start result, the file, the seconds recorded and the longest
// hand-over of a mix frame to the recorder; exit code 0 when it recorded.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CConfRecorder.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"

namespace {

int RecordUsage() {
  std::fprintf(stderr, "usage: corecli record --seconds N --data DIR [--real]\n");
  return 2;
}

// How long the audio engine's thread was held handing mix frames to the recorder.
struct HandOvers {
  double longestMs = 0;
  int over20Ms = 0;             // longer than a frame lasts
  double longestSteadyMs = 0;   // after the first two seconds
};

// Plays the audio engine: a tone in 20 ms frames at the frames' own pace.
HandOvers PlayTone(testsupport::FakeAudioDevice* audio, int seconds) {
  WAVEFORMATEX format{};
  audio->GetPlayDataFormat(&format);
  const uint32_t samples = format.nSamplesPerSec / 50;
  std::vector<int16_t> frame(size_t(samples) * format.nChannels);
  auto next = std::chrono::steady_clock::now();
  uint64_t t = 0;
  HandOvers handOvers;
  for (int f = 0; f < seconds * 50; ++f) {
    for (uint32_t i = 0; i < samples; ++i, ++t) {
      const auto v = int16_t(std::lround(8192.0 * std::sin(2 * M_PI * 440.0 * double(t) / format.nSamplesPerSec)));
      for (uint16_t c = 0; c < format.nChannels; ++c) frame[size_t(i) * format.nChannels + c] = v;
    }
    const auto from = std::chrono::steady_clock::now();
    audio->DeliverMix(reinterpret_cast<const uint8_t*>(frame.data()), uint32_t(frame.size() * 2), 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    handOvers.longestMs = std::max(handOvers.longestMs, ms);
    handOvers.over20Ms += ms > 20.0;
    if (f >= 100) handOvers.longestSteadyMs = std::max(handOvers.longestSteadyMs, ms);
    next += std::chrono::milliseconds(20);
    std::this_thread::sleep_until(next);
  }
  return handOvers;
}

}  // namespace

int RecordCommand(int argc, char** argv) {
  std::string data;
  int seconds = -1;
  bool real = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--real") == 0) {
      real = true;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--data") == 0) {
      data = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atoi(argv[++i]);
    } else {
      return RecordUsage();
    }
  }
  if (data.empty() || seconds < 0 || seconds > 7200) return RecordUsage();

  testsupport::FakeComponents kit;
  kit.realScreenRecorder = real;
  testsupport::TempDir bundle;
  testsupport::WriteFile(bundle / "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n");
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  if (!container->InitConfig((bundle / "config.xml").c_str(), data.c_str()) ||
      !container->Init("", data.c_str())) {
    std::fprintf(stderr, "corecli record: the conference data container did not start\n");
    container->Release();
    return 1;
  }
  container->SetLocalUserID(1);
  container->CreateComponent();
  container->UpdateAudioDevice();
  container->InitRecordComponent();
  IConfRecorder* recorder = container->GetConfRecorder();
  const int32_t result = recorder->StartRecord();
  std::printf("start %d\n", result);
  if (result == 1) {
    std::printf("file %s\n", recorder->GetRecordFilePath().c_str());
    const HandOvers handOvers = kit.Audio() ? PlayTone(kit.Audio(), seconds) : HandOvers{};
    std::printf("seconds %llu\n", static_cast<unsigned long long>(recorder->GetRecordTime()));
    std::printf("longest mix frame hand-over %.3f ms, %d longer than 20 ms, %.3f ms after the first 2 s\n",
                handOvers.longestMs, handOvers.over20Ms, handOvers.longestSteadyMs);
    recorder->StopRecord();
  }
  std::fflush(stdout);
  container->Release();
  return result == 1 ? 0 : 1;
}
