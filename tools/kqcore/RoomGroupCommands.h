#pragma once
// kqcore room's commands for group rooms, transfers, votes, remote cameras, the virtual
// video device and AV mixing: each observer call of those actions (and of the main
// meeting, while in a group room) is printed as a line. The commands, one a line:
//   group create THEME MAX [USER:RIGHT...] | group enter ROOM USER:RIGHT... |
//   group main USER... | group close ROOM...
//   transfer order USER ROOM CODE TYPE | transfer result DST RETCODE
//   vote start ID DSTS NAME;DESC;TYPE:QUESTION:OPT,OPT[;...]   (DSTS: 1,2 or -)
//   vote result ID DSTS USERS VOTED GIVEUP NAME;DESC;TYPE:QUESTION:OPT=N,OPT=N[;...]
//   vote answer DST ID GIVEUP [ITEM:SEL,SEL...] | vote stop ID | vote close ID
//   camera control DST CMD ID | camera query DST |
//   camera send DST MEDIA:NAME:DEV:TYPE:PORT:BAUD:ADDR... | camera set DST MEDIA:NAME:...
//   vvdev DST VALUE
//   mix query | mix set DEFAULT FEC AENC WIDTH HEIGHT FPS BITRATE VENC MODE VBR KEYINT
// The local user is the sender of the user-to-user ones.
#include <memory>
#include <sstream>
#include <string>

namespace meetingcore {
class MeetingRoom;
}

class RoomGroupCommands {
 public:
  // After the room's InitMeeting: attaches the printers to its actions.
  explicit RoomGroupCommands(meetingcore::MeetingRoom* room);
  ~RoomGroupCommands();
  // False when op is none of these commands; *sent false when the action refused.
  bool Run(const std::string& op, std::istringstream& in, bool* sent);

 private:
  struct Printers;
  meetingcore::MeetingRoom* m_room;
  std::unique_ptr<Printers> m_printers;
};
