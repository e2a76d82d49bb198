#pragma once
#include <functional>
#include <map>
#include <span>
#include <string>

#include "gantrel/framework/framemodules.h"

class CConfDataContainer;
namespace testsupport {
class FakeComponents;
}  // namespace testsupport

// uibridge meeting --link L --room R --user U
//   joins room R through the front server at L as corecli join --meeting does (the real
//   container, its room components from the fake component kit), then enters the meeting
//   through the meeting-room adaptor and prints every call its notify gets: the message
//   and its arguments on one line, the fields of each object it carries (participants
//   too) on the lines after it.
//   Reads one request a line on standard input: "lock 1", "chat <user> <text>",
//   "mute <user> 1", "data <user> 2", "kick <user>", "audio <state>" (the local
//   participant's microphone), "share <user> <audio id> <video id>", "net" (prints
//   "net <0..5>", the adaptor's network rating) and "leave", which leaves the room and ends
//   the program (so does the end of the input). Exit code 0 when the join succeeded and
//   the room did not go away first.
int MeetingCommand(int argc, char** argv);

// The options of a room command ("--link L --room R --user U" and more, as name and
// value); false when one is malformed or link, room or user is missing.
bool ReadRoomOptions(int argc, char** argv, std::map<std::string, std::string>* options);
// Joins the room of the options as `uibridge meeting` does, with these start-up modules
// and the kit as prepareKit leaves it, runs inRoom once in, leaves and answers inRoom's
// result (1 when the join failed).
int JoinRoom(const std::map<std::string, std::string>& options, std::span<const ModuleFillEntry> modules,
             const std::function<void(testsupport::FakeComponents& kit)>& prepareKit,
             const std::function<int(CConfDataContainer& container)>& inRoom);
