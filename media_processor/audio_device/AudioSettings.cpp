#include "media_processor/audio_device/AudioSettings.h"

#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecDataRecord.h"
#include "media_processor/audio_device/AecDebugLog.h"
#include "media_processor/audio_device/AecWrappers.h"
#include "media_processor/audio_device/ClkRatioEstimator.h"
#include "platform/atomic_file.h"

namespace {

constexpr size_t kSettingsRecordBytes = sizeof(_AUDIO_SETTINGS);
constexpr float kSaveMinAttenuation = 0.12589254f;
constexpr float kRestoreMinAttenuation = 0.12579254f;

bool (*g_writeHook)(FILE*) = nullptr;

bool SameName(const char* stored, const char* current) {
  const size_t length = strnlen(stored, 256);
  return length != 0 && length < 256 && length == std::strlen(current) && std::memcmp(stored, current, length) == 0;
}

bool Matches(const _AUDIO_SETTINGS& record, const char* mic, const char* spk) {
  return SameName(record.m_pcMicName, mic) && SameName(record.m_pcSpkName, spk);
}

void CopyName(char* to, const char* from) {
  const size_t length = strnlen(from, 255);
  std::memset(to, 0, 256);
  std::memcpy(to, from, length);
}

bool HasUsb(const char* name) { return std::strstr(name, "USB") != nullptr || std::strstr(name, "usb") != nullptr; }

void ApplyAttenuation(AudioSettingsContext* context) {
  const float value = context->digitalAttenuation;
  if (value >= kSaveMinAttenuation && value <= 1.0f) context->record.fDigitalAttenuation = value;
}

bool ReadAll(FILE* file, std::vector<uint8_t>* content) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  content->resize(static_cast<size_t>(size));
  return std::fread(content->data(), 1, content->size(), file) == content->size();
}

// The echo canceller's state file keeps only the pairs the settings file lists.
void PruneStateFile(const std::string& statePath, const std::vector<_AUDIO_SETTINGS>& records) {
  if (statePath.empty()) return;
  FILE* file = std::fopen(statePath.c_str(), "rb");
  if (file == nullptr) return;
  std::vector<uint8_t> content;
  const bool read = ReadAll(file, &content);
  std::fclose(file);
  if (!read || content.size() % AEC_DATA_RECORD_SIZE != 0) return;
  std::vector<uint8_t> kept;
  for (size_t at = 0; at < content.size(); at += AEC_DATA_RECORD_SIZE) {
    for (const auto& record : records) {
      if (AecDataRecord_Matches(content.data() + at, record.m_pcMicName, record.m_pcSpkName)) {
        kept.insert(kept.end(), content.begin() + at, content.begin() + at + AEC_DATA_RECORD_SIZE);
        break;
      }
    }
  }
  if (kept.size() == content.size()) return;
  std::string reason;
  if (!platform::WriteFileAtomic(
          statePath, [&](FILE* out) { return std::fwrite(kept.data(), 1, kept.size(), out) == kept.size(); }, &reason))
    AecDebugLog("AEC state file not pruned: %s\n", reason.c_str());
}

}  // namespace

void AudioSettings_SetWriteHookForTesting(bool (*hook)(FILE* file)) { g_writeHook = hook; }

bool AudioSettings_ReadFile(const std::string& path, std::vector<_AUDIO_SETTINGS>* records) {
  records->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> content;
  const bool read = ReadAll(file, &content);
  std::fclose(file);
  if (!read) {
    AecDebugLog("Bad data file");
    return false;
  }
  AudioSettings_Parse(content.data(), content.size(), records);
  return true;
}

void AudioSettings_Parse(const uint8_t* bytes, size_t size, std::vector<_AUDIO_SETTINGS>* records) {
  records->clear();
  if (bytes == nullptr || size < 4) return;
  uint32_t count = 0;
  std::memcpy(&count, bytes, 4);
  const size_t present = (size - 4) / kSettingsRecordBytes;
  const size_t used = count < present ? count : present;
  // Records without both names belong to no pair: dropped, so they neither match nor pile up.
  for (size_t i = 0; i < used; ++i) {
    _AUDIO_SETTINGS record;
    std::memcpy(&record, bytes + 4 + i * kSettingsRecordBytes, kSettingsRecordBytes);
    if (record.m_pcMicName[0] == '\0' || record.m_pcSpkName[0] == '\0') continue;
    records->push_back(record);
  }
}

bool AudioSettings_WriteFile(const std::string& path, const std::vector<_AUDIO_SETTINGS>& records) {
  const uint32_t count = static_cast<uint32_t>(records.size());
  std::string reason;
  const bool written = platform::WriteFileAtomic(
      path,
      [&](FILE* file) {
        if (std::fwrite(&count, 4, 1, file) != 1) return false;
        if (count != 0 && std::fwrite(records.data(), kSettingsRecordBytes, count, file) != count) return false;
        return g_writeHook == nullptr || g_writeHook(file);
      },
      &reason);
  if (!written) AecDebugLog("Audio settings file couldnot be created: %s\n", reason.c_str());
  return written;
}

bool AudioSettings_Save(AudioSettingsContext* context, CAEC* aec, ClkRatioEstimator* clock, bool writeFile) {
  const char* mic = context->micName;
  const char* spk = context->spkName;
  if (mic[0] == '\0' || spk[0] == '\0') return false;
  if (HasUsb(mic) || HasUsb(spk)) return false;
  AecStats stats{0, 1.0, 0.0f, 0.0f};
  AecGetStats(aec, &stats);
  const float scale = clock != nullptr ? ClkRatioEstimator_GetScale(clock) : 1.0f;
  const float ratio = clock != nullptr ? ClkRatioEstimator_GetRatio(clock) : 1.0f;
  _AUDIO_SETTINGS& record = context->record;
  const bool betterCount =
      (stats.convergeCount > record.nConvergeCount && stats.convergeCount > 50) || stats.convergeCount > 500;
  const bool betterErle = context->maxErle > record.fMaxERLE || context->maxErle > 15.0f;
  if (betterCount && betterErle && scale > 0.85f && scale < 1.15f) {
    CopyName(record.m_pcMicName, mic);
    CopyName(record.m_pcSpkName, spk);
    record.nConvergeCount = stats.convergeCount;
    record.fMaxERLE = context->maxErle;
    record.fScale = scale;
    record.fSkpMicClkRatio = ratio;
    record.bPartialData = 0;
    record.b16kHzMic = 0;
    record.dwMicAnalogGain = 30;
    ApplyAttenuation(context);
    AecSaveState(aec, mic, spk, true, false);
    context->paramsUpdated = true;
  } else if (context->speechCount > 500) {
    record.dwMicAnalogGain = 30;
    record.bPartialData = 1;
    CopyName(record.m_pcMicName, mic);
    CopyName(record.m_pcSpkName, spk);
    ApplyAttenuation(context);
  }
  if (!writeFile) return true;
  // Only a record that holds this pair is written: one that has not converged here (nor
  // heard enough speech) is still empty, and the file would grow by it at every pause.
  if (!context->paramsUpdated || !Matches(record, mic, spk)) return true;

  std::vector<_AUDIO_SETTINGS> records;
  AudioSettings_ReadFile(context->path, &records);
  bool placed = false;
  for (auto& stored : records) {
    if (Matches(stored, mic, spk)) {
      stored = record;
      placed = true;
      break;
    }
  }
  if (!placed) records.push_back(record);
  // The state file is merged, never emptied: a one-record settings file only means the
  // other pairs' states are no longer needed.
  AecSaveState(aec, mic, spk, false, true);
  if (AudioSettings_WriteFile(context->path, records)) {
    AecDebugLog("SaveAudioSettings to file");
    if (records.size() == 1) PruneStateFile(context->statePath, records);
  }
  return true;
}

bool AudioSettings_Restore(AudioSettingsContext* context, CAEC* aec) {
  std::memset(&context->record, 0, sizeof(context->record));
  context->speechCount = 0;
  context->unmutedDCDetected = 0;
  context->digitalAttenuation = 0;
  context->hasSavedSettings = false;
  const char* mic = context->micName;
  const char* spk = context->spkName;
  if (mic[0] == '\0' || spk[0] == '\0') return false;
  context->isLogitechMic = std::strstr(mic, "Logitech") != nullptr;
  context->hasSavedPartialSettings = false;
  std::vector<_AUDIO_SETTINGS> records;
  if (!AudioSettings_ReadFile(context->path, &records)) {
    AecDebugLog("Failed to open AEC parameters file %s\n", context->path.c_str());
    return false;
  }
  _AUDIO_SETTINGS* found = nullptr;
  for (auto& stored : records) {
    if (Matches(stored, mic, spk)) {
      found = &stored;
      break;
    }
  }
  if (found == nullptr) return false;
  _AUDIO_SETTINGS& record = *found;
  bool changed = false;
  bool gainFixed = false;
  if (!(record.fScale >= 0.85 && record.fScale <= 1.15)) {
    record.fScale = 1.0;
    changed = true;
  }
  if (record.dwMicAnalogGain < 1) {
    record.dwMicAnalogGain = 1;
    changed = gainFixed = true;
  } else if (record.dwMicAnalogGain > 100) {
    record.dwMicAnalogGain = 30;
    changed = gainFixed = true;
  }
  if (!(record.fDigitalAttenuation >= kRestoreMinAttenuation && record.fDigitalAttenuation <= 1.0f)) {
    record.fDigitalAttenuation = 1.0f;
    changed = true;
  }
  if (record.bPartialData != 0 && record.bPartialData != 1) record.bPartialData = 0;
  bool applied = false;
  if (record.bPartialData == 1) {
    context->hasSavedPartialSettings = !gainFixed;
  } else if (changed) {
    AecDebugLog("Unexpected data found saved data, reset saved data to default");
    record.nConvergeCount = 0;
    AudioSettings_WriteFile(context->path, records);
  } else {
    if (record.nConvergeCount > 50 && record.fMaxERLE > 10.0f) AecLoadState(aec, mic, spk);
    applied = true;
  }
  context->record = record;
  context->hasSavedSettings = applied;
  if (applied) {
    const AecStats stats{10, record.fScale, 0.0f, 0.0f};
    AecSetStats(aec, &stats);
    context->digitalAttenuation = record.fDigitalAttenuation;
  }
  return applied;
}
