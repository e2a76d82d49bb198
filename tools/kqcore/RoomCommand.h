#pragma once
// kqcore room: after a join (the options of kqcore join), the room itself: every call
// the room makes on its observers is printed as a line, and room operations are read
// from standard input, one a line, until "logout", "exit" or the end of input.
namespace meetingcore {
class MeetingRoom;
}
namespace onlinemanager {
class IOnlineManager;
}

// Runs the room on the main loop; 0 when it ended by "logout" or "exit". With `online`
// the media processor logs in over its meeting tunnel first (kqcore room --media); with
// `window` the video views are drawn in a window on $DISPLAY (kqcore room --window).
int RunRoomSession(meetingcore::MeetingRoom* room, onlinemanager::IOnlineManager* online = nullptr,
                   bool window = false);
