// The test's own X server keeps taking connections after its last client leaves: an X
// server resets when that happens, and a program that opens its next connection during
// the reset finds it closed (a window placed on a screen of size 0, a grab that fails).
#include <gtest/gtest.h>

#include "platform/screen/MainScreen.h"
#include "tests/support/XvfbServer.h"

TEST(XvfbServer, ConnectionsOneAfterAnotherAreAllTaken) {
  testsupport::XvfbServer xvfb("640x480x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    // Each size query opens a connection of its own and closes it again.
    const platform::ScreenSize size = platform::MainScreenSize(xvfb.display().c_str());
    if (size.width != 640 || size.height != 480) ++refused;
  }
  EXPECT_EQ(refused, 0);
}
