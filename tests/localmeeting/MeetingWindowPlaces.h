#pragma once
// Where a person clicks in the meeting window and in its leave question, from the
// program's own views: the meeting window built here, headless, at the size the live one
// has, with its toolbar as the program builds it for an attendee; and the leave question
// as it is made. Each place is a control's middle in its window's X coordinates (from
// the top left of the window's frame).
#include <string>

#include "tests/localmeeting/LoginWindowPlaces.h"

namespace localmeetingtest {

struct MeetingWindowPlaces {
  Place microphone, leave;  // the toolbar's items
  Place chatInput;  // the chat's message input
  int questionWidth = 0, questionHeight = 0;  // the leave question's window
  Place questionLeave;
};

// For a meeting window of width x height. False, with the reason, when a view is missing.
bool ReadMeetingWindowPlaces(int width, int height, MeetingWindowPlaces* places, std::string* error);

}  // namespace localmeetingtest
