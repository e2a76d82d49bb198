#pragma once
// Level meter: 16-bit PCM to a level from 0 to 100 (20 dB and below 0, 96 dB 100) from
// the mean absolute amplitude. One owner serialises the calls; another thread may read
// GetEnergy, a single 32-bit value.
#include <atomic>
#include <cstdint>

namespace audio_filter {

// Sum over count samples (bytes for 8-bit data) of the block's absolute amplitudes.
using EnergyFunc = uint64_t (*)(const uint8_t* data, uint32_t count);

uint64_t EnergyMono8(const uint8_t* data, uint32_t count);
uint64_t EnergyMono16(const uint8_t* data, uint32_t count);
uint64_t EnergyStereo8(const uint8_t* data, uint32_t count);
uint64_t EnergyStereo16(const uint8_t* data, uint32_t count);
// The function for channels and bits per sample, or null for any other pair.
EnergyFunc GetEnergyFunc(int channels, int bitsPerSample);
// Level 0..100 of a mean absolute amplitude in sample units.
int LevelOfMeanAmplitude(double mean);

class CEnergyFilter {
 public:
  CEnergyFilter() = default;
  virtual ~CEnergyFilter() = default;

  bool Init();
  // The level of this block alone, stored with the time.
  int CalcEnergy(const uint8_t* block, uint32_t bytes);
  // Running measurement whose level is refreshed every 100 ms.
  void Accumulate(const uint8_t* block, uint32_t bytes);
  // The stored level, or 0 when it is more than 500 ms old.
  int GetEnergy() const;

 private:
  void Store(int level);

  EnergyFunc m_func = nullptr;
  uint64_t m_energy = 0;
  int32_t m_count = 0;
  std::atomic<int32_t> m_level{0};
  std::atomic<uint32_t> m_time{0};
};

}  // namespace audio_filter
