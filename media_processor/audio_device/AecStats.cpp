#include "media_processor/audio_device/AecStats.h"

void AecGetStats(CAEC* aec, AecStats* stats) {
  if (aec == nullptr || stats == nullptr) return;
  // No echo canceller is built into the engine yet: the caller's preset stands.
}
