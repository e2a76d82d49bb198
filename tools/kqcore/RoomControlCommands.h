#pragma once
// kqcore room's commands of the rights, control, lock, chat, caption, roll-call,
// watermark and call actions, and the printers of what those actions' observers are told.
#include <istream>
#include <memory>
#include <string>

namespace meetingcore {
class MeetingRoom;
}

class RoomControlCommands {
 public:
  // Prints every observer call of the room's actions from now on (after InitMeeting).
  explicit RoomControlCommands(meetingcore::MeetingRoom* room);
  ~RoomControlCommands();
  // False for an operation that is not one of these; *sent tells whether it went out.
  bool Run(const std::string& op, std::istream& in, bool* sent);

 private:
  struct Printers;
  static void WatchAll(meetingcore::MeetingRoom* room, Printers* printers, bool add);
  meetingcore::MeetingRoom* m_room;
  std::unique_ptr<Printers> m_printers;
};
