#include "tests/support/FakeRoomDevices.h"

#include <cwchar>

namespace testsupport {

bool FakeAudioDevice::Name(const std::vector<std::wstring>& names, const wchar_t* prefix, int32_t index,
                           int32_t count, wchar_t* out) {
  if (!out || index < 0 || index >= count) return false;
  if (size_t(index) < names.size())
    std::swprintf(out, kDeviceNameChars, L"%ls", names[size_t(index)].c_str());
  else
    std::swprintf(out, kDeviceNameChars, L"%ls %d", prefix, int(index));
  return true;
}

namespace {

void StoreEnergy(int32_t value, int32_t* energy, int32_t* maximum, int32_t* minimum) {
  if (energy) *energy = value;
  if (maximum) *maximum = 100;
  if (minimum) *minimum = 0;
}

}  // namespace

int32_t FakeAudioDevice::GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  const size_t at = m_captureQueries++;
  StoreEnergy(at < m_captureEnergies.size() ? m_captureEnergies[at] : 0, energy, maximum, minimum);
  return 0;
}

int32_t FakeAudioDevice::GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  const size_t at = m_sourceQueries[sourceId]++;
  const auto script = m_sourceEnergies.find(sourceId);
  const bool scripted = script != m_sourceEnergies.end() && at < script->second.size();
  StoreEnergy(scripted ? script->second[at] : 0, energy, maximum, minimum);
  return 0;
}

void FakeAudioDevice::SetCaptureEnergies(std::vector<int32_t> energies) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  m_captureEnergies = std::move(energies);
  m_captureQueries = 0;
}

void FakeAudioDevice::SetSourceEnergies(uint32_t sourceId, std::vector<int32_t> energies) {
  std::lock_guard<std::mutex> hold(m_energyLock);
  m_sourceEnergies[sourceId] = std::move(energies);
  m_sourceQueries[sourceId] = 0;
}

uint32_t FakeAudioDevice::CaptureEnergyQueries() {
  std::lock_guard<std::mutex> hold(m_energyLock);
  return m_captureQueries;
}

}  // namespace testsupport
