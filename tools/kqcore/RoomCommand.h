#pragma once
#include <string>
#include <vector>
// kqcore room: after a join (the options of kqcore join), the room itself: every call
// the room makes on its observers is printed as a line, and room operations are read
// from standard input, one a line, until "logout", "exit" or the end of input.
#include <string>

namespace meetingcore {
class MeetingRoom;
}
namespace onlinemanager {
class IOnlineManager;
}

// Runs the room on the main loop; 0 when it ended by "logout" or "exit". With `online`
// the media processor logs in over its meeting tunnel first (kqcore room --media); with
// `window` the video views are drawn in a window on $DISPLAY (kqcore room --window).
// The live settings (--live-url URL --canvas WxH --live-share 1|2|4) and the record
// settings (--record-mode 2|3|4 --record-folder DIR) the meeting configuration takes
// before the first operation; empty or 0 leaves them as they are.
struct RoomShareSettings {
  // --feature KEY=VALUE: set in the configuration centre before the first operation.
  std::vector<std::string> features;
  std::string liveUrl;
  std::string canvas;
  int liveShare = 1;
  int recordMode = 0;
  std::string recordFolder;
};

namespace kqcore {
class RoomAudio;
class RoomCamera;
}
// The virtual devices the hot-plug operations change (kqcore room --media, --camera).
struct RoomDevices {
  kqcore::RoomAudio* audio = nullptr;
  kqcore::RoomCamera* camera = nullptr;
};

int RunRoomSession(meetingcore::MeetingRoom* room, onlinemanager::IOnlineManager* online = nullptr,
                   bool window = false, const RoomShareSettings& settings = {}, RoomDevices devices = {});
