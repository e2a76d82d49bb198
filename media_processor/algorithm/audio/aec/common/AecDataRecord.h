#pragma once
// One record of the AEC data file: the converged state of the echo canceller for one pair
// of microphone and speaker names. Records are 471,976 bytes, no header, each field
// little-endian in a fixed order (AecDataRecord.cpp), never an image of the in-memory
// records, so a file outlives changes to their layout and padding.
#include <cstddef>
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AudioCore.h"

constexpr size_t AEC_DATA_RECORD_SIZE = 471976;
constexpr size_t AEC_DATA_NAME_SIZE = 256;

// Copies of what a record holds, taken from the core or put back into it.
void AecDataRecord_Encode(const char* micName, const char* spkName, const AudioCore& core, int32_t targetDelay,
                          uint8_t* record);
// Only the stored state goes into the core (filter, clock scale, microphone noise records);
// *targetDelay is the stored target as it stands. False, with the core untouched, for a
// record holding a value that is not a finite number or a clock scale outside 0.5..2.
bool AecDataRecord_Decode(const uint8_t* record, AudioCore* core, int32_t* targetDelay);
// True when both stored names equal these (non-empty) names.
bool AecDataRecord_Matches(const uint8_t* record, const char* micName, const char* spkName);
