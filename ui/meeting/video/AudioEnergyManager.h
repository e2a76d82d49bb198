#pragma once
// Reports the audio level of chosen participants to whoever registers for it. A party
// registers a callback for a user under a key of its own; while the manager polls, every
// 0.3 s on the main queue each callback gets the user's energy: the microphone capture's
// for the local user, the user's received audio source's for everybody else.
//
// One shared instance (instance()), made once. Threads: main thread only; callbacks run
// on the main queue and may register or remove callbacks, the current pass included.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class AudioDeviceAdaptor;
class RoomUserInfoObj;

class AudioEnergyManager final : public std::enable_shared_from_this<AudioEnergyManager> {
 public:
  using EnergyCallback = std::function<void(int64_t userId, int64_t energy)>;
  using KeyedCallbacks = std::map<std::string, EnergyCallback>;
  static constexpr double kInterval = 0.3;
  static const char* const kTimerName;  // "getEnergy"

  static std::shared_ptr<AudioEnergyManager> instance();

  // Starts polling; again restarts the timer, its first tick one period later.
  void start();
  // Stops polling and forgets every registration.
  void stop();
  bool isPolling() const { return m_polling; }
  // One sampling pass.
  void getEnergy();

  // Replaces any callback stored under the key for that user.
  void addUserEnergy(int64_t userId, const std::string& key, EnergyCallback callback);
  void removeUserEnergy(int64_t userId);
  void removeUserEnergy(int64_t userId, const std::string& key);

  const std::map<int64_t, KeyedCallbacks>& userEnergyDict() const { return m_userEnergyDict; }
  // The local user's record, read from the user manager at first use.
  std::shared_ptr<RoomUserInfoObj> localUserInfo();
  void setLocalUserInfo(std::shared_ptr<RoomUserInfoObj> user) { m_localUserInfo = std::move(user); }

 private:
  AudioEnergyManager() = default;
  int64_t energyOf(AudioDeviceAdaptor* device, int64_t userId, uint64_t localId);

  std::map<int64_t, KeyedCallbacks> m_userEnergyDict;
  std::shared_ptr<RoomUserInfoObj> m_localUserInfo;
  bool m_polling = false;
};
