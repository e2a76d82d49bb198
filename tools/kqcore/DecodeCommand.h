#pragma once
// kqcore decode: the message an event processor makes from one command read from an
// XML file, as the entrance, front or meeting server (the default) would send it.
// 0 when the command was read (whether or not it makes a message), 1 when the file
// cannot be read or parsed, 2 for an unknown server name.
int RunDecode(const char* path, const char* server);
