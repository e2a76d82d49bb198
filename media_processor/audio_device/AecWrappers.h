#pragma once
// The engine's null-tolerant entry points to its echo canceller: each does nothing, or
// answers its default, when the instance is null (before open, after close). They run on
// whichever thread the engine calls them from; CAEC guards itself.
#include <cstdint>

#include "media_processor/audio_device/AecStats.h"

class CAEC;

// A ready instance (frame count, gain and delay tracking reset, fully restarted); null
// when it cannot be made.
CAEC* AecCreate(const char* dataFolder = nullptr);
void AecDestroy(CAEC** aec);
void AecResetDelayTracking(CAEC* aec);
void AecResetGain(CAEC* aec);
// Processes one 960-sample microphone frame into out; true for double talk.
bool AecProcessFrame(CAEC* aec, int16_t* mic, int16_t* out, bool speech, float clockRatio, float maxErle);
// One 1920-byte far-end frame as it is being played.
void AecPutFarEnd(CAEC* aec, const int16_t* samples);
void AecSetStats(CAEC* aec, const AecStats* stats);
float AecGetGain(CAEC* aec);
void AecSetDataFile(CAEC* aec, const char* path);
bool AecLoadState(CAEC* aec, const char* micName, const char* spkName);
void AecSaveState(CAEC* aec, const char* micName, const char* spkName, bool truncate, bool toFile);
