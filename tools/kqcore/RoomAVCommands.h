#pragma once
// kqcore room: the room's video and audio actions as the user interface drives them, with
// every observer call of both printed as a line:
//   vquery USER, vset USER W H FPS BPS [CAMERA]   another member's video parameters
//   aquery USER, aset USER CAPVOL PLAYVOL         another member's audio parameters
//   broad-video MEDIA 0|1, broad-audio 0|1        the local user's broadcast (0 stops)
//   poll server|local OP ID INTERVAL USER,...     a polling plan (OP 1 add, 2 change, 3 stop)
//   poll-list server|local                        the plans
//   camera-add ID, camera-remove ID               the virtual cameras (--camera)
//   mic-add NAME, speaker-add NAME, speaker-remove NAME   the virtual sound devices (--media)
// The device operations change the virtual devices, then let the device layer look.
//
// Threads: the main loop's, as the room.
#include <iosfwd>
#include <memory>
#include <string>

namespace meetingcore {
class MeetingRoom;
}

namespace kqcore {

class RoomAudio;
class RoomCamera;

class RoomAVCommands {
 public:
  // audio and camera: the virtual devices, or null without them (not owned).
  RoomAVCommands(meetingcore::MeetingRoom* room, RoomAudio* audio, RoomCamera* camera);
  ~RoomAVCommands();
  RoomAVCommands(const RoomAVCommands&) = delete;
  RoomAVCommands& operator=(const RoomAVCommands&) = delete;
  // False for an operation that is not one of these; *done tells whether it was carried out.
  bool Run(const std::string& op, std::istream& in, bool* done);

 private:
  struct Printers;
  bool Poll(std::istream& in);
  bool Plug(const std::string& op, std::istream& in);

  meetingcore::MeetingRoom* m_room;
  RoomAudio* m_audio;
  RoomCamera* m_camera;
  std::unique_ptr<Printers> m_printers;
};

}  // namespace kqcore
