// The audio engine's settings file over arbitrary bytes: parsed, then restored for a
// device pair and merged by a save, as the engine does at reset and pause. Whatever the
// file holds, only whole records are read and names stay within their buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media_processor/audio_device/AudioSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<_AUDIO_SETTINGS> records;
  AudioSettings_Parse(data, size, &records);
  static const std::string path = "/tmp/fuzz_audio_settings." + std::to_string(getpid());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  AudioSettingsContext context;
  context.path = path;
  // The pair the first record names, so its checks run; else a fixed pair.
  if (!records.empty() && strnlen(records[0].m_pcMicName, 256) < 256 && strnlen(records[0].m_pcSpkName, 256) < 256) {
    std::strcpy(context.micName, records[0].m_pcMicName);
    std::strcpy(context.spkName, records[0].m_pcSpkName);
  } else {
    std::strcpy(context.micName, "mic");
    std::strcpy(context.spkName, "spk");
  }
  AudioSettings_Restore(&context, nullptr);
  context.speechCount = 600;
  AudioSettings_Save(&context, nullptr, nullptr, true);
  std::remove(path.c_str());
  return 0;
}
