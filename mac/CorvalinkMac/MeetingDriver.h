#pragma once
// What the program tells the person at its terminal, and the runs a command line asks
// for: joining a room by number through the login window's join pane (as a person
// clicks and types), a PNG of the meeting window every few seconds, and leaving after a
// while, then ending the program with status 0; a line a second of what the meeting
// receives; who is in the meeting, by the names its member list shows; each line the
// chat view adds. Watches the windows on a main-loop timer; main thread only.
#include <cstdint>
#include <memory>
#include <string>

class KQViewMeetingUserCtrl;
class NSAlert;
class NSTimer;

namespace corvalinkmac {

struct MeetingRun {
  std::string joinRoom;  // empty: the person joins
  std::string name;
  std::string pngDir;  // with pngEverySeconds > 0
  double pngEverySeconds = 0;
  double leaveAfterSeconds = 0;  // 0: stays until the person leaves
  bool stats = false;  // a line a second of what is received
  bool onScreen = false;  // the windows are live on a display: pictures are read from it
};

class MeetingDriver {
 public:
  explicit MeetingDriver(MeetingRun run) : m_run(std::move(run)) {}
  ~MeetingDriver();
  MeetingDriver(const MeetingDriver&) = delete;
  MeetingDriver& operator=(const MeetingDriver&) = delete;

  // Once launching finished.
  void Start();
  // The person asked the program to end (Ctrl+C, SIGTERM): leaves the meeting it is in,
  // then ends the program with status 0.
  void End();

 private:
  void Tick();
  void TryJoin();
  void WatchMeeting(uint64_t nowMs);
  void TellStats();
  void TellMembers(const KQViewMeetingUserCtrl& panel);
  void TellChat();
  void TellAlert(const std::shared_ptr<NSAlert>& alert, std::weak_ptr<NSAlert>* told);

  MeetingRun m_run;
  std::shared_ptr<NSTimer> m_timer;
  bool m_joinPressed = false;
  bool m_inMeeting = false;
  bool m_left = false;
  bool m_signedIn = false;
  size_t m_participants = 0;
  size_t m_chatTold = 0;  // UTF-16 units of the chat view's text told at the terminal
  uint64_t m_meetingSinceMs = 0;
  uint64_t m_nextPngMs = 0;
  uint64_t m_nextStatsMs = 0;
  int m_pngNumber = 0;
  std::weak_ptr<NSAlert> m_loginAlert;
  std::weak_ptr<NSAlert> m_startupAlert;
  std::weak_ptr<NSAlert> m_networkAlert;  // the shared network-lost alert
};

}  // namespace corvalinkmac
