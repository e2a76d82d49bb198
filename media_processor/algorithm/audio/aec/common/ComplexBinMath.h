#pragma once
// Complex arithmetic on spectrum bins in single precision, for the per-bin filters.
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

inline float BinPower(SpectrumBin v) { return v.re * v.re + v.im * v.im; }

inline SpectrumBin BinTimes(SpectrumBin a, SpectrumBin b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
