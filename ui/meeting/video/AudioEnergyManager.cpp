/*
 * Samples audio energy on a named repeating timer and passes it to callbacks stored per user and
 * key. Each tick runs getEnergy, which takes one device for the pass, copies the registrations and
 * asks energyOf for a level before each call. Since stop also drops the registrations, callers
 * must register again for a later start to report anything.
 */
#include "ui/meeting/video/AudioEnergyManager.h"

#include <vector>

#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/DispatchTimerManager.h"
#include "ui/meeting/services/AudioDeviceSource.h"

const char* const AudioEnergyManager::kTimerName = "getEnergy";

// The private constructor rules out make_shared, hence the plain new. Ownership by a shared_ptr is
// also what lets start use weak_from_this.
std::shared_ptr<AudioEnergyManager> AudioEnergyManager::instance() {
  // A function-local static is made once even when threads race for it.
  static const std::shared_ptr<AudioEnergyManager> shared(new AudioEnergyManager);
  return shared;
}

void AudioEnergyManager::start() {
  // The timer's block holds the manager weakly, so it does not keep it alive, and a tick after its
  // end does nothing.
  std::weak_ptr<AudioEnergyManager> weak = weak_from_this();
  m_polling = true;
  DispatchTimerManager::sharedInstance().scheduledDispatchTimerWithName(kTimerName, kInterval, true, [weak] {
    if (auto manager = weak.lock()) manager->getEnergy();
  });
}

void AudioEnergyManager::stop() {
  DispatchTimerManager::sharedInstance().cancelTimerWithName(kTimerName);
  m_polling = false;
  // When a callback calls stop, the rest of that pass is skipped too, because getEnergy looks each
  // entry up here before calling it.
  m_userEnergyDict.clear();
}

void AudioEnergyManager::addUserEnergy(int64_t userId, const std::string& key, EnergyCallback callback) {
  m_userEnergyDict[userId][key] = std::move(callback);
}

void AudioEnergyManager::removeUserEnergy(int64_t userId) { m_userEnergyDict.erase(userId); }

void AudioEnergyManager::removeUserEnergy(int64_t userId, const std::string& key) {
  auto user = m_userEnergyDict.find(userId);
  if (user == m_userEnergyDict.end()) return;
  // May leave the user with an empty map, which adds nothing to a pass.
  user->second.erase(key);
}

std::shared_ptr<RoomUserInfoObj> AudioEnergyManager::localUserInfo() {
  // Read once, then kept; setLocalUserInfo with null makes the next call read again.
  if (!m_localUserInfo) {
    m_localUserInfo = std::make_shared<RoomUserInfoObj>();
    if (auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get()) users->getLocalUser(m_localUserInfo.get());
  }
  return m_localUserInfo;
}

int64_t AudioEnergyManager::energyOf(AudioDeviceAdaptor* device, int64_t userId, uint64_t localId) {
  int32_t energy = 0, maximum = 0, minimum = 0;
  if (!device) return 0;
  if (uint64_t(userId) == localId) {
    device->getCapEnergy(&energy, &maximum, &minimum);
    return energy;
  }
  RoomUserInfoObj user;
  if (auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get()) users->getUser(uint64_t(userId), &user);
  // A user without an audio channel is asked for as source 0.
  const uint32_t source = user.audioChannel ? uint32_t(user.audioChannel->dwSourceID) : 0;
  device->getSourceEnergy(source, &energy, &maximum, &minimum);
  return energy;
}

void AudioEnergyManager::getEnergy() {
  auto device = meeting_audio::MakeAudioDevice();
  // A user who rejoins under a new id is the local user again: the id is read every pass.
  auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get();
  // Without a user manager the id comes from the kept local record.
  const uint64_t localId = users ? users->getLocalUserID() : localUserInfo()->dwUserID;
  // A copy: a callback may register or remove, itself included, while the pass runs.
  std::vector<std::pair<int64_t, std::pair<std::string, EnergyCallback>>> pass;
  for (const auto& [userId, callbacks] : m_userEnergyDict)
    for (const auto& entry : callbacks) pass.push_back({userId, entry});
  for (const auto& [userId, entry] : pass) {
    // Removed by an earlier callback of this pass: not called any more.
    auto user = m_userEnergyDict.find(userId);
    // If user 7 has keys "a" and "b" and the callback of "a" removes user 7, "b" is skipped. A
    // callback replaced under the same key during the pass still runs in its old form once; the
    // new one starts with the next pass.
    if (user == m_userEnergyDict.end() || !user->second.count(entry.first)) continue;
    const int64_t energy = energyOf(device.get(), userId, localId);
    entry.second(userId, energy);
  }
}
