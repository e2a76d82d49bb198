#pragma once
// Where a person clicks in the login window to join by number, from the program's own
// views: the window and its entry pane built here, headless, as the program builds
// them, each control's middle in the window's X coordinates (from its top left).
#include <string>

class NSView;

namespace localmeetingtest {

struct Place {
  int x = -1, y = -1;
};

// The view's middle in the root view's coordinates, from its top left.
Place Middle(const NSView& view, const NSView& root);

struct LoginWindowPlaces {
  int width = 0, height = 0;  // the window's
  Place joinChoice, roomField, nameField, cameraBox, microphoneBox, joinButton;
  bool cameraOn = false, microphoneOn = false;  // the boxes' state before a click
};

// False, with the reason, when a view is missing.
bool ReadLoginWindowPlaces(LoginWindowPlaces* places, std::string* error);

}  // namespace localmeetingtest
