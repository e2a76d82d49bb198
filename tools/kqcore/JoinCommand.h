#pragma once
#include "tools/kqcore/RoomCommand.h"
// kqcore join: the start-up road of one meeting application from the command line, with
// the product configuration and data folder given as for kqcore start. Every listener
// call is printed as a line. With a user and password the road is the manual one (user
// login, room list, the first room, its allocation, the room login); with a room id
// alone the room is joined by its number, on the automatic road with --auto. After
// completion the action is cancelled at once, or cancelAfterMs later (the user stays
// in the room until then, or until SIGINT or SIGTERM, and every message the room
// receives is printed). 0 when the start-up completed.
struct JoinOptions {
  const char* config = nullptr;
  const char* doc = nullptr;
  const char* front = nullptr;
  const char* user = nullptr;
  const char* passwordFile = nullptr;
  unsigned room = 0;
  bool autoRoad = false;
  int cancelAfterMs = -1;
  // Prints the process CPU time from ConnectServer to OnStartupComplete.
  bool cpu = false;
  // kqcore room: after completion the room runs operations from standard input.
  bool roomOps = false;
  // kqcore room --media: the media processor logs in over the meeting tunnel.
  bool media = false;
  // kqcore room --media --speaker OUT.wav: what the meeting plays is written there.
  const char* speakerFile = nullptr;
  // kqcore room --media --camera PATTERN@WxH: the local camera shows ffmpeg's lavfi PATTERN.
  const char* camera = nullptr;
  // kqcore room --media --mic IN.wav: the microphone plays the file round and round.
  const char* microphoneFile = nullptr;
  // kqcore room --window: video views are drawn in a window on $DISPLAY.
  bool window = false;
  // kqcore room --kelpdesk PATH: the recording and live-push assistant started from there.
  const char* kelpdesk = nullptr;
  // kqcore room --live-url, --canvas, --live-share, --record-mode, --record-folder.
  RoomShareSettings share;
};

// Reads "join" arguments (argv[2] on); false on a malformed line.
bool ParseJoinOptions(int argc, char** argv, JoinOptions* options);
int RunJoin(const JoinOptions& options);
