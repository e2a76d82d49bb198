/*
 * Turns participants and colours into the text FakeMeetingWindow puts on its lines; each function
 * tests the pointer first, so a null object still gives a result.
 */
#include "tests/support/FakeMeetingWindow.h"

#include <cstdio>

#include "ui/foundation/models/RoomUserObjects.h"

namespace testsupport {

std::string FakeMeetingWindow::Arg(const std::shared_ptr<RoomUserInfoObj>& user) {
  return user ? "user:" + std::to_string(user->dwUserID) : "nil";
}

std::string FakeMeetingWindow::Fields(const std::shared_ptr<RoomUserInfoObj>& user) {
  return user ? "\n" + user->description() : std::string();
}

std::string FakeMeetingWindow::Arg(const std::shared_ptr<NSColor>& colour) {
  if (!colour) return "nil";
  char text[64];
  // Opaque red gives rgba(1.000,0.000,0.000,1.000); snprintf cuts a longer text at 63 characters.
  std::snprintf(text, sizeof text, "rgba(%.3f,%.3f,%.3f,%.3f)", colour->red, colour->green, colour->blue,
                colour->alpha);
  return text;
}

}  // namespace testsupport
