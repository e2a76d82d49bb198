#pragma once
// The audio-energy sampler: the participants whose audio the client handles (the local
// one while its microphone is open, and every remote one being received) and a worker
// thread that samples their energy every 200 ms and, every 2 s, names the loudest
// through the result receiver. The client keeps the list but starts no thread.
//
// Threads: the list is shared between the main thread (AddUser, RemoveUser, Clear,
// Start, Stop) and the sampler's thread, under m_lock. The device, the local id and the
// receiver are set on the main thread before the thread starts; the samples, averages
// and last reported energy belong to the sampler's thread alone.
#include <cstdint>
#include <map>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"
#include "clientcommon/meetingcore/ConfRecords.h"

class IAudioDevice;

class AudioEnergy : public WBASELIB::WThread {
 public:
  // (participant id, average energy, previously reported energy).
  using ResultReceiver = void (*)(uint32_t userId, int32_t energy, int32_t previous);

  static constexpr uint32_t kPeriodUs = 200000;
  static constexpr uint32_t kWindowUs = 2000000;
  static constexpr int32_t kThreshold = 40;
  static constexpr int32_t kReportStep = 5;
  // The capture energy reads this much above a remote source's for the same sound.
  static constexpr int32_t kLocalOffset = 20;

  AudioEnergy() = default;
  ~AudioEnergy() override;

  // Replaces the entry with the record's id, or appends a copy.
  virtual void AddUser(const RoomUserInfo& user);
  // Removes every entry with that id.
  virtual void RemoveUser(uint32_t userId);
  virtual void Clear();
  // A copy of the list, in order.
  std::vector<RoomUserInfo> Users();

  // Set before Start.
  void SetResultReceiver(ResultReceiver receiver) { m_receiver = receiver; }
  // On the main thread: lists the local participant and starts sampling `device`, so
  // that the thread never reads the room's user table. False without a device (the
  // participant is listed all the same) or when no thread could start.
  bool Start(IAudioDevice* device, const RoomUserInfo& local);
  void Stop() { StopThread(); }

  int ThreadProcEx() override;

 private:
  void Sample();
  void Evaluate();

  WBASELIB::WLock m_lock;
  std::vector<RoomUserInfo> m_users;  // guarded by m_lock
  IAudioDevice* m_pAudioDevice = nullptr;
  uint32_t m_dwLocalUserID = 0;
  ResultReceiver m_receiver = nullptr;
  // The sampler's thread only.
  std::map<uint32_t, std::vector<int32_t>> m_samples;
  std::map<uint32_t, int32_t> m_averages;
  int32_t m_lastEnergy = 0;
};
