/*
 * Passes the caller's record to the canceller, or returns when either pointer is null.
 */
#include "media_processor/audio_device/AecStats.h"

#include "media_processor/algorithm/audio/aec/common/CAEC.h"

void AecGetStats(CAEC* aec, AecStats* stats) {
  if (aec == nullptr || stats == nullptr) return;
  aec->GetStats(stats);
}
