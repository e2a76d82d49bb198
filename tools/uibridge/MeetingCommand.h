#pragma once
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
