#pragma once
// kqcore room: the recording, live push, desktop share, remote control, whiteboard
// pictures and room files through the room's actions, as the user interface drives them,
// with every observer call of those actions printed.
//
// Threads: the main loop's, as the room; the whiteboard pictures go out from a thread of
// their own, joined before the next ones or at the end.
#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <thread>

namespace meetingcore {
class MeetingRoom;
}

namespace kqcore {

class RoomShareCommands {
 public:
  explicit RoomShareCommands(meetingcore::MeetingRoom* room);
  ~RoomShareCommands();
  // False for an operation that is not one of these; *done tells whether it was carried out.
  bool Run(const std::string& op, std::istream& in, bool* done);

 private:
  struct Printers;
  bool Record(std::istream& in);
  bool Live(std::istream& in);
  bool AppShare(std::istream& in);
  bool WhiteBoard(std::istream& in);
  bool File(std::istream& in);
  void StopPictures();

  meetingcore::MeetingRoom* m_room;
  std::unique_ptr<Printers> m_printers;
  bool m_hosting = false;
  uint32_t m_viewed = 0;
  std::thread m_pictures;
  std::shared_ptr<std::atomic<bool>> m_picturesStop;
};

}  // namespace kqcore
