#pragma once
// The video pollings this terminal runs itself: the room's polling definitions, a
// running state per active polling and a worker that every 500 ms of the process clock
// counts the intervals down and picks the next participants to show. Each step reaches
// the observer (the meeting room's video action) on the meeting pump's thread, through
// message 1008 posted to this handler.
//
// Threads: SetContainer, Init, Uninit, UpdatePolling, PostPollingMessage and
// HandleProcess on the meeting pump's thread (UpdatePolling and PostPollingMessage may
// come from any thread); the ticks on the worker. m_lock guards the definitions, the
// states, the pending list and the observer. The observer is called with no lock held,
// on copies, so it may call back into this object.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <thread>

#include "base/WLock.h"
#include "base/WSemaphore.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace commonutil {
class AppMsgPump;
}

namespace meetingcore {

class IMeetingDataContainer;

class IMeetingLocalVideoPollingNotify {
 public:
  virtual ~IMeetingLocalVideoPollingNotify() = default;
  // The pollings that are not stopped, in polling-id order.
  virtual void OnVideoPollingList(const std::list<VideoPollingParam>& pollings) = 0;
  // One polling moved on (operation 1) or stopped (operation 2).
  virtual void OnVideoPollingState(const VideoPollingState& state) = 0;
};

class MeetingLocalVideoPolling final : public commonutil::IMsgHandler {
 public:
  static constexpr uint32_t kPollingMessage = 1008;
  static constexpr uint32_t kTickMs = 500;
  static constexpr uint32_t kWakeMs = 100;
  // UpdatePolling's types.
  enum : int32_t { kAddPolling = 1, kChangePolling = 2, kStopPolling = 3 };

  MeetingLocalVideoPolling() = default;
  ~MeetingLocalVideoPolling() override;
  MeetingLocalVideoPolling(const MeetingLocalVideoPolling&) = delete;
  MeetingLocalVideoPolling& operator=(const MeetingLocalVideoPolling&) = delete;

  // Set by the data container before Init; neither is owned.
  void SetContainer(IMeetingDataContainer* container, commonutil::AppMsgPump* pump);
  // False for a null observer, without a pump, or when the pump refuses the handler.
  bool Init(IMeetingLocalVideoPollingNotify* observer);
  // Stops and joins the worker, leaves the pump and forgets every polling.
  void Uninit();
  // Asks for OnVideoPollingList on the pump's thread.
  void PostPollingMessage();
  // 1 add or replace, 2 change, 3 stop; nothing without a pump.
  void UpdatePolling(int32_t type, const VideoPollingParam& polling);
  bool HandleProcess(commonutil::Message* message) override;

  // A copy of the plans, by polling id.
  std::map<uint8_t, VideoPollingParam> CopyPollings();
  // Ticks run so far, each counted once its report is posted (tests wait for them after
  // moving the clock).
  uint32_t TickCount() const { return m_ticks.load(); }

 private:
  struct RunState {
    int64_t remainingMs = 0;
    VideoPollingState state;
  };

  void PollingThread();
  void OnTimer();
  // The current and next user after s, chosen on a copy; false when none can be.
  bool SelectNextUser(const VideoPollingParam& d, VideoPollingState* s);
  void StartState(const VideoPollingParam& p);
  void DeliverStates();
  void DeliverList();

  IMeetingDataContainer* m_container = nullptr;  // not owned
  commonutil::AppMsgPump* m_pump = nullptr;      // not owned
  WBASELIB::WLock m_lock;
  IMeetingLocalVideoPollingNotify* m_observer = nullptr;  // guarded by m_lock
  std::map<uint8_t, VideoPollingParam> m_definitions;      // guarded by m_lock
  std::map<uint8_t, RunState> m_states;                    // guarded by m_lock
  std::list<VideoPollingState> m_pending;                  // guarded by m_lock
  bool m_added = false;  // pump thread only
  std::thread m_worker;
  std::atomic<bool> m_running{false};
  WBASELIB::WSemaphore m_wake{0, 1};
  uint64_t m_startUs = 0;  // written before the worker starts, read by it
  std::atomic<uint32_t> m_ticks{0};
};

}  // namespace meetingcore
