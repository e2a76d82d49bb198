#include "tools/uibridge/ServicesCommand.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "platform/audio/AlsaBackend.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/features/FeatureModel.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace {

// A whole word that is a number ("nan" and "inf" too, which the helpers clamp); anything
// else would reach the device as 0, a mute.
bool ParseLevel(const char* word, float* out) {
  char* end = nullptr;
  *out = std::strtof(word, &end);
  return end != word && *end == '\0';
}

int PrintSound(bool input) {
  const float volume = input ? NSSoundVolume::systemMicphone() : NSSoundVolume::systemVolume();
  const int mute = input ? NSSoundVolume::isDefautMicphoneMute() : NSSoundVolume::isDefautVolumeMute();
  std::printf("volume %.2f mute %d\n", volume, mute);
  return mute < 0 ? 1 : 0;
}

}  // namespace

int SoundCommand(int argc, char** argv) {
  bool input = false;
  int positional = argc;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--input") == 0) {
      input = true;
      if (positional == argc) positional = i;
    }
  }
  const int count = positional - 2;  // words after "sound" before --input
  platform::audio::SetAudioBackend(std::make_shared<platform::audio::AlsaBackend>());
  // The operations' own log lines come first, on the same stream as the levels read.
  SetUiLogCallback([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  int result = 2;
  float volume = 0;
  if (count == 1 && std::strcmp(argv[2], "get") == 0) {
    result = PrintSound(input);
  } else if (count == 2 && std::strcmp(argv[2], "set") == 0 && ParseLevel(argv[3], &volume)) {
    input ? NSSoundVolume::setSystemMicphone(volume) : NSSoundVolume::setSystemVolume(volume);
    result = PrintSound(input);
  } else if (count == 2 && std::strcmp(argv[2], "mute") == 0 &&
             (std::strcmp(argv[3], "0") == 0 || std::strcmp(argv[3], "1") == 0)) {
    const bool mute = std::strcmp(argv[3], "1") == 0;
    input ? NSSoundVolume::applyMuteForMicphone(mute) : NSSoundVolume::applyMuteForVolume(mute);
    result = PrintSound(input);
  } else {
    std::fprintf(stderr, "usage: uibridge sound get | set V | mute 0|1 [--input]\n");
  }
  SetUiLogCallback(nullptr);
  platform::audio::SetAudioBackend(nullptr);
  return result;
}

int DevReportCommand(int argc, char** argv) {
  LocalFeatureJSONModel model;
  model.appKey = "uibridge";
  model.version = "0";
  model.meetingObj.meetingStatus = "in";
  std::string ca;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--url") {
      model.url = value;
    } else if (name == "--ca") {
      ca = value;
    } else if (name == "--key") {
      model.appKey = value;
    } else if (name == "--version") {
      model.version = value;
    } else if (name == "--partner") {
      model.meetingObj.bpartnerId = std::atoll(value.c_str());
    } else {
      std::fprintf(stderr, "usage: uibridge devreport [--url URL] [--ca FILE] [--key K] [--version V] [--partner N]\n");
      return 2;
    }
  }
  if (model.url.empty()) model.url = FeatureModel::reportAddress();
  if (model.url.empty()) {
    std::printf("no address\n");
    return 1;
  }
  if (!ca.empty()) webrequest::SetExtraCaFile(ca);

  std::mutex mutex;
  std::condition_variable logged;
  std::string outcome;  // guarded by mutex
  SetUiLogCallback([&](const std::string& line) {
    if (line.find("设备信息上传分析") == std::string::npos && line.find("device report:") == std::string::npos) return;
    std::lock_guard<std::mutex> guard(mutex);
    outcome = line;
    logged.notify_all();
  });
  int result = 1;
  {
    ums::UMSAgent agent;
    FeatureModelSettings settings;
    settings.agent = &agent;
    FeatureModel features(settings);
    features.uploadDeviceInfosWithModel(model);
    std::unique_lock<std::mutex> lock(mutex);
    if (logged.wait_for(lock, std::chrono::seconds(130), [&] { return !outcome.empty(); })) {
      std::printf("%s\n", outcome.c_str());
      result = outcome.find("成功") != std::string::npos ? 0 : 1;
    }
  }
  SetUiLogCallback(nullptr);
  return result;
}
