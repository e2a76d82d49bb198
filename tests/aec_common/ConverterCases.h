#pragma once
// Every converter of the SDK by its rates, for tests that run each of them.
#include <memory>
#include <string>
#include <vector>

#include "tools/aectool/ResamplePath.h"

struct ConverterRates {
  int from;
  int to;
};

inline const std::vector<ConverterRates>& AllConverters() {
  static const std::vector<ConverterRates> all{
      {12000, 48000}, {24000, 48000}, {48000, 12000}, {48000, 24000}, {8000, 48000},  {16000, 48000},
      {32000, 48000}, {48000, 32000}, {48000, 16000}, {48000, 8000},  {44100, 48000}, {48000, 44100},
  };
  return all;
}

inline std::string RatesName(const ConverterRates& r) {
  return std::to_string(r.from) + "to" + std::to_string(r.to);
}

inline std::unique_ptr<ResamplePath> MakeConverter(const ConverterRates& r) {
  std::string error;
  return ResamplePath::Create(r.from, r.to, &error);
}
