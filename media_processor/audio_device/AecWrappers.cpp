/*
 * Puts plain functions in front of a CAEC that the caller owns from AecCreate until AecDestroy. A
 * null instance is caught here, before any member is called, so the engine needs no checks of its
 * own. The functions keep no state between calls.
 */
#include "media_processor/audio_device/AecWrappers.h"

#include <new>
#include <string>

#include "media_processor/algorithm/audio/aec/common/CAEC.h"

CAEC* AecCreate(const char* dataFolder) {
  // A null folder becomes an empty string, because std::string must not be built from a null
  // pointer.
  auto* aec = new (std::nothrow) CAEC(dataFolder != nullptr ? std::string(dataFolder) : std::string());
  if (aec == nullptr) return nullptr;
  // The constructor returns no result, so ok() tells whether it succeeded; a failed instance is
  // deleted and the caller sees only null.
  if (!aec->ok()) {
    delete aec;
    return nullptr;
  }
  aec->ResetFrameCount();
  aec->ResetGain();
  aec->ResetDelayTracking();
  aec->Restart(true);
  return aec;
}

// Takes the address of the caller's pointer to clear it, so later calls through that variable meet
// the null checks. A second destroy deletes null, which does nothing.
void AecDestroy(CAEC** aec) {
  if (aec == nullptr) return;
  delete *aec;
  *aec = nullptr;
}

void AecResetDelayTracking(CAEC* aec) {
  if (aec != nullptr) aec->ResetDelayTracking();
}

void AecResetGain(CAEC* aec) {
  if (aec == nullptr) return;
  aec->ResetFrameCount();
  aec->ResetGain();
}

bool AecProcessFrame(CAEC* aec, int16_t* mic, int16_t* out, bool speech, float clockRatio, float maxErle) {
  if (aec == nullptr) return false;
  // These locals only give Process somewhere to write; their contents are dropped on return, and
  // out is the one buffer handed back.
  int16_t aux[AEC_FRAME] = {};
  int32_t micLevel = 0;
  int32_t refLevel = 0;
  uint8_t flag = 0;
  AECFrame frame{};
  frame.mic = mic;
  frame.micBytes = AEC_FRAME_BYTES;
  frame.clockRatio = clockRatio;
  frame.speech = speech ? 1 : 0;
  frame.maxERLE = maxErle;
  frame.out = out;
  frame.aux = aux;
  frame.micLevelOut = &micLevel;
  frame.refLevelOut = &refLevel;
  frame.flagOut = &flag;
  frame.secondPath = 1;
  // Any result but 1 reads as false. So does a null instance, which leaves out unwritten.
  return aec->Process(frame) == 1;
}

void AecPutFarEnd(CAEC* aec, const int16_t* samples) {
  if (aec != nullptr) aec->PutFarEnd(samples);
}

void AecSetStats(CAEC* aec, const AecStats* stats) {
  if (aec != nullptr) aec->SetStats(stats);
}

float AecGetGain(CAEC* aec) { return aec != nullptr ? aec->GetGain() : 0.0f; }

void AecSetDataFile(CAEC* aec, const char* path) {
  if (aec != nullptr) aec->SetDataFilePath(path);
}

bool AecLoadState(CAEC* aec, const char* micName, const char* spkName) {
  return aec != nullptr && aec->LoadState(micName, spkName);
}

void AecSaveState(CAEC* aec, const char* micName, const char* spkName, bool truncate, bool toFile) {
  if (aec != nullptr) aec->SaveState(micName, spkName, truncate, toFile);
}
