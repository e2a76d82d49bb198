#include "clientcommon/meetingcore/AudioEnergy.h"

#include <algorithm>

#include "base/WClock.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/RoomDevices.h"

AudioEnergy::~AudioEnergy() { StopThread(); }

void AudioEnergy::AddUser(const RoomUserInfo& user) {
  WBASELIB::WAutoLock hold(&m_lock);
  for (RoomUserInfo& entry : m_users) {
    if (entry.dwUserID == user.dwUserID) {
      entry = user;
      return;
    }
  }
  m_users.push_back(user);
}

void AudioEnergy::RemoveUser(uint32_t userId) {
  WBASELIB::WAutoLock hold(&m_lock);
  std::erase_if(m_users, [userId](const RoomUserInfo& entry) { return entry.dwUserID == userId; });
}

void AudioEnergy::Clear() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_users.clear();
}

std::vector<RoomUserInfo> AudioEnergy::Users() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_users;
}

bool AudioEnergy::Start(IAudioDevice* device, const RoomUserInfo& local) {
  if (IsRunning()) return true;
  m_pAudioDevice = device;
  m_dwLocalUserID = local.dwUserID;
  AddUser(local);
  if (!device) {
    meetingcore::CoreLog("AudioEnergy: no audio device, nothing sampled.\n");
    return false;
  }
  return StartThread() != 0;
}

int AudioEnergy::ThreadProcEx() {
  m_samples.clear();
  m_averages.clear();
  m_lastEnergy = 0;
  constexpr uint32_t kPeriodMs = kPeriodUs / 1000;
  constexpr int kSamplesPerWindow = int(kWindowUs / kPeriodUs);
  // Periods are counted from the start on the monotonic clock, so a late wake-up does
  // not shift every later sample.
  uint32_t next = WBASELIB::WGetTickCount();
  for (int counter = 0;; ++counter) {
    Sample();
    if (counter >= kSamplesPerWindow) {
      Evaluate();
      counter = 0;
    }
    next += kPeriodMs;
    const uint32_t now = WBASELIB::WGetTickCount();
    // Far behind (a suspended process): start again from now rather than catch up.
    if (int32_t(now - next) > int32_t(kPeriodMs)) next = now;
    // To the tick itself: a wait for "next - now" would start its own count late when
    // the clock moves between the two reads.
    while (int32_t(next - WBASELIB::WGetTickCount()) > 0) {
      // Stop wakes the wait at once.
      if (GetMessageUntil(next, nullptr) == 0) return 0;
    }
    if (IsStopSignalled()) return 0;
  }
}

void AudioEnergy::Sample() {
  if (!m_pAudioDevice) return;
  WBASELIB::WAutoLock hold(&m_lock);
  for (const RoomUserInfo& user : m_users) {
    int32_t energy = 0;
    if (user.dwUserID == m_dwLocalUserID) {
      m_pAudioDevice->GetEngineStatistic2(&energy, nullptr, nullptr);
      energy -= kLocalOffset;
    } else {
      m_pAudioDevice->GetSourceEnergy(user.audioChannel.dwSourceID, &energy, nullptr, nullptr);
    }
    if (energy >= kThreshold) m_samples[user.dwUserID].push_back(energy);
  }
}

void AudioEnergy::Evaluate() {
  constexpr size_t kMinSamples = (kWindowUs / kPeriodUs) / 3;
  m_averages.clear();
  for (const auto& [userId, samples] : m_samples) {
    if (samples.size() < kMinSamples) continue;
    int64_t sum = 0;
    int32_t counted = 0;
    for (int32_t energy : samples) {
      if (energy <= kThreshold) continue;
      sum += energy;
      ++counted;
    }
    if (counted > 0) m_averages[userId] = int32_t(sum / counted);
  }
  m_samples.clear();
  if (!m_receiver || m_averages.empty()) return;
  // The map runs in ascending id order, so on equal averages the lowest id stays.
  auto loudest = m_averages.begin();
  for (auto it = m_averages.begin(); it != m_averages.end(); ++it)
    if (it->second > loudest->second) loudest = it;
  if (loudest->second < kThreshold) return;
  const int32_t previous = m_lastEnergy;
  if (previous == 0 || loudest->second - previous >= kReportStep) m_lastEnergy = loudest->second;
  m_receiver(loudest->first, loudest->second, previous);
}
