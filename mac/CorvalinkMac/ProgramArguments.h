#pragma once
// The program's command line beyond the two flags of the launch: the media devices and
// the run the person asks for at the terminal.
//   --join ROOM --name NAME   joins room ROOM by number once the login window shows
//   --virtual-camera          the camera is the virtual camera's moving test picture
//   --mic-file WAV            the microphone reads that file, looped (virtual speaker)
//   --png-every S --png-dir D a PNG of the meeting window every S seconds into D
//   --leave-after S           leaves the meeting S seconds after joining, then exits 0
//   --stats                   a line a second: what the meeting receives
//   --config FILE             the servers FILE names (ClientConfigFile.h)
//   --dump-received DIR       what is received into DIR (ReceivedDump.h)
#include <string>

#include "mac/CorvalinkMac/MediaDevices.h"
#include "mac/CorvalinkMac/MeetingDriver.h"

namespace corvalinkmac {

struct ProgramArguments {
  MediaChoice media;
  MeetingRun run;
  std::string configFile;
  std::string dumpDir;
  bool drives() const { return !run.joinRoom.empty() || run.pngEverySeconds > 0 || run.leaveAfterSeconds > 0; }
};

// False, with the reason in *error, for a value missing or out of range. Arguments it
// does not know are left to the launch.
bool ParseProgramArguments(int argc, char** argv, ProgramArguments* out, std::string* error);

}  // namespace corvalinkmac
