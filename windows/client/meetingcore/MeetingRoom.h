#pragma once
// The meeting room of one meeting: made over the meeting's data container, it takes
// over the open meeting-server session once the start-up action reported completion.
// Its action objects (GetAction 1 to 24) are none until the room's subsystems add them.
// Threads: the meeting pump's thread.
#include <cstdint>
#include <functional>
#include <utility>

#include "windows/client/meetingcore/IAction.h"
#include "windows/client/meetingcore/SessionData.h"

namespace meetingcore {

class MeetingDataContainer;

class MeetingRoom : public IAction {
 public:
  static constexpr int kActionCount = 24;

  explicit MeetingRoom(MeetingDataContainer* data);
  ~MeetingRoom() override;
  MeetingRoom(const MeetingRoom&) = delete;
  MeetingRoom& operator=(const MeetingRoom&) = delete;

  // The meeting-server session's events come here from now on; false without a session.
  bool StartMeeting();
  // 0: the room itself; 1 to 24 the room's actions (none yet); anything else none.
  IAction* GetAction(int index);
  // Session events seen since StartMeeting, by kind.
  uint32_t EventsSeen() const { return m_events; }
  // Each session event the room receives is also shown to watch (a developer tool
  // prints them), on the meeting pump's thread.
  using EventWatch = std::function<void(int event, const SessionData& data)>;
  void SetEventWatch(EventWatch watch) { m_watch = std::move(watch); }

 private:
  void OnSessionEvent(int event, SessionData* data);

  MeetingDataContainer* m_data = nullptr;  // not owned
  IAction* m_actions[kActionCount] = {};   // none until the room's actions exist
  uint32_t m_events = 0;
  EventWatch m_watch;
  bool m_started = false;
};

}  // namespace meetingcore
