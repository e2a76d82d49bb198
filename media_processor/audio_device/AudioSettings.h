#pragma once
// What the engine remembers per microphone and speaker pair: how far the echo canceller
// converged there, its drift scale and the measured clock ratio, the gain and the
// attenuation. The settings file (".AECParam" in the client's data folder) is a uint32
// count followed by that many 552-byte records in native byte order; the echo
// canceller's filter states for the same pairs live in its own state file. Every write
// replaces the file whole, so a crash leaves the previous one. Pairs with a USB device
// are never saved.
// Threads: one AudioSettingsContext is used by one thread at a time (the engine guards it).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CAEC;
struct ClkRatioEstimator;

struct _AUDIO_SETTINGS {
  char m_pcMicName[256];
  char m_pcSpkName[256];
  int32_t nConvergeCount;
  float fMaxERLE;
  double fScale;
  float fSkpMicClkRatio;
  uint32_t dwMicAnalogGain;
  float fDigitalAttenuation;
  int8_t bPartialData;
  int8_t b16kHzMic;
  uint8_t padding1[2];
  uint32_t dwReserved1;
  uint8_t padding2[4];
};
static_assert(sizeof(_AUDIO_SETTINGS) == 552);
static_assert(offsetof(_AUDIO_SETTINGS, fScale) == 520);
static_assert(offsetof(_AUDIO_SETTINGS, bPartialData) == 540);
static_assert(offsetof(_AUDIO_SETTINGS, dwReserved1) == 544);

struct AudioSettingsContext {
  std::string path;       // the settings file
  std::string statePath;  // the echo canceller's state file
  _AUDIO_SETTINGS record{};
  char micName[256]{};  // the devices in use, filled by the engine before each call
  char spkName[256]{};
  bool paramsUpdated = false;  // a converged snapshot exists: saving may write
  float maxErle = 0;
  float digitalAttenuation = 0;
  int speechCount = 0;
  int unmutedDCDetected = 0;
  bool isLogitechMic = false;
  bool hasSavedSettings = false;
  bool hasSavedPartialSettings = false;
};

// The whole records of a settings file's bytes, the stored count limited to those present;
// records without a microphone or speaker name are left out.
void AudioSettings_Parse(const uint8_t* bytes, size_t size, std::vector<_AUDIO_SETTINGS>* records);
// The whole records of the file (the stored count limited to those present); false when
// it cannot be opened or read.
bool AudioSettings_ReadFile(const std::string& path, std::vector<_AUDIO_SETTINGS>* records);
bool AudioSettings_WriteFile(const std::string& path, const std::vector<_AUDIO_SETTINGS>& records);
// Brings the record up to date and, with writeFile, merges it into the settings file once
// some pair has converged and the record holds the current pair.
// False when nothing could be done (no names, or a USB device).
bool AudioSettings_Save(AudioSettingsContext* context, CAEC* aec, ClkRatioEstimator* clock, bool writeFile);
// Loads and applies the record of the current pair; true when a full, valid record was
// applied.
bool AudioSettings_Restore(AudioSettingsContext* context, CAEC* aec);
// Called inside every settings-file write before the rename; false fails the write.
void AudioSettings_SetWriteHookForTesting(bool (*hook)(FILE* file));
