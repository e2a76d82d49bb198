#pragma once
// Where a person clicks in the meeting window and in its leave question, from the
// program's own views: the meeting window built here, headless, at the size the live one
// has, with its toolbar as the program builds it for an attendee; and the leave question
// as it is made. Each place is a control's middle in its window's X coordinates (from
// the top left of the window's frame).
#include <string>

#include "tests/localmeeting/LoginWindowPlaces.h"

namespace localmeetingtest {

// A rectangle in the same coordinates.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

struct MeetingWindowPlaces {
  Place microphone, leave, share;  // the toolbar's items
  Place chatInput;  // the chat's message input
  Area transcript;  // what the chat's transcript shows, less its scroller
  int questionWidth = 0, questionHeight = 0;  // the leave question's window
  Place questionLeave;
};

// For a meeting window of width x height. False, with the reason, when a view is missing.
bool ReadMeetingWindowPlaces(int width, int height, MeetingWindowPlaces* places, std::string* error);

// The share window the toolbar's Share opens (its Whiteboard choice and Start) and the
// mark-tool palette over a board (its rectangle button), each in its own window's
// coordinates, with the window's size.
struct BoardPlaces {
  int shareWidth = 0, shareHeight = 0;
  Place whiteboard, start;
  int paletteWidth = 0, paletteHeight = 0;
  Place rectangle;
};

bool ReadBoardPlaces(BoardPlaces* places, std::string* error);

}  // namespace localmeetingtest
