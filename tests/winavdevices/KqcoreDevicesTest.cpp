// kqcore devices as a program of its own over the fake kit's devices from a script.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace avdevicestest {
namespace {

TEST(KqcoreDevices, ListsTheScriptedDevicesAndTheCurrentOnes) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "devices.json",
                         R"({"microphones": ["Desk Mic", "USB Mic"], "speakers": ["Desk Speaker"],)"
                         R"( "cameras": ["Front Camera", "Side Camera"], "cameraIds": [3, 7]})");
  const std::string out =
      testsupport::ShellOutput("HOME='" + dir.path() + "' '" KQCORE_PATH "' devices --fake '" + (dir / "devices.json") +
                               "' 2>/dev/null | grep -v '^setBitrate'; echo rc=$?");
  EXPECT_EQ(out,
            "microphones 2\n  0 Desk Mic\n  1 USB Mic\nspeakers 1\n  0 Desk Speaker\ncameras 2\n  3 Front Camera\n"
            "  7 Side Camera\nmicrophone 0 Desk Mic\nspeaker 0 Desk Speaker\nrc=0\n");
  EXPECT_EQ(testsupport::ShellOutput("'" KQCORE_PATH "' devices --fake '" + (dir / "missing.json") +
                                     "' >/dev/null 2>&1; echo $?"),
            "2\n");
}

}  // namespace
}  // namespace avdevicestest
