/*
 * Sums sample magnitudes, divides by the sample count and maps the mean onto a decibel scale. Init
 * must come first, since it picks the summing function and CalcEnergy answers 0 without one.
 * CalcEnergy and Accumulate both publish through Store, so a CalcEnergy call also restarts the 100
 * ms window of Accumulate. GetEnergy reads the two atomics that Store writes.
 */
#include "Sonvix/waudiofilter/EnergyFilter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/WClock.h"

namespace audio_filter {

namespace {

int16_t SampleAt(const uint8_t* data, uint32_t index) {
  int16_t sample;
  // The copy works at odd addresses too, where a read through an int16_t pointer would be
  // undefined.
  std::memcpy(&sample, data + index * 2, 2);
  return sample;
}

}  // namespace

uint64_t EnergyMono8(const uint8_t* data, uint32_t count) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += data[i] & 0x7F;
  return sum;
}

uint64_t EnergyMono16(const uint8_t* data, uint32_t count) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += uint64_t(std::abs(int32_t(SampleAt(data, i))));
  return sum;
}

uint64_t EnergyStereo8(const uint8_t* data, uint32_t count) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i + 1 < count; i += 2) sum += (data[i] & 0x7F) + (data[i + 1] & 0x7F);
  return sum;
}

uint64_t EnergyStereo16(const uint8_t* data, uint32_t count) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i + 1 < count; i += 2) {
    sum += uint64_t(std::abs(int32_t(SampleAt(data, i)))) + uint64_t(std::abs(int32_t(SampleAt(data, i + 1))));
  }
  return sum;
}

EnergyFunc GetEnergyFunc(int channels, int bitsPerSample) {
  if (channels == 1 && bitsPerSample == 8) return EnergyMono8;
  if (channels == 1 && bitsPerSample == 16) return EnergyMono16;
  if (channels == 2 && bitsPerSample == 8) return EnergyStereo8;
  if (channels == 2 && bitsPerSample == 16) return EnergyStereo16;
  return nullptr;
}

int LevelOfMeanAmplitude(double mean) {
  const double x = mean / 32768.0;
  // Keeps zero away from log10, whose minus infinity has no int value.
  if (!(x > 0)) return 0;
  const int d = int(20.0 * std::log10(x) + 96.0);
  // Maps 20..96 dB onto 0..100: a mean of 3277 is about a tenth of full scale, so d is 76 and the
  // level (7600 - 2000) / 76 = 73.
  const int level = (d * 100 - 2000) / 76;
  if (level < 0) return 0;
  return level > 100 ? 100 : level;
}

bool CEnergyFilter::Init() {
  m_time.store(WBASELIB::WGetTickCount());
  m_func = EnergyMono16;
  return true;
}

void CEnergyFilter::Store(int level) {
  // The level goes first: GetEnergy loads the time before the level, so a fresh time cannot come
  // with the level of an older Store.
  m_level.store(level);
  m_time.store(WBASELIB::WGetTickCount());
}

int CEnergyFilter::CalcEnergy(const uint8_t* block, uint32_t bytes) {
  if (!m_func || !block) return 0;
  const uint32_t n = bytes / 2;
  const uint64_t sum = m_func(block, n);
  const int level = n == 0 ? 0 : LevelOfMeanAmplitude(double(sum / n));
  Store(level);
  return level;
}

void CEnergyFilter::Accumulate(const uint8_t* block, uint32_t bytes) {
  const uint32_t n = bytes / 2;
  // The window closes before this block is added, so the block counts towards the next one.
  if (WBASELIB::WGetTickCount() - m_time.load() >= 100) {
    Store(m_count == 0 ? 0 : LevelOfMeanAmplitude(double(m_energy / uint64_t(m_count))));
    m_energy = 0;
    m_count = 0;
  }
  m_count += int32_t(n);
  if (m_func && block) m_energy += m_func(block, n);
}

int CEnergyFilter::GetEnergy() const {
  if (WBASELIB::WGetTickCount() - m_time.load() > 500) return 0;
  return m_level.load();
}

}  // namespace audio_filter
