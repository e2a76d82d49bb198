// kqcore devices as a program of its own over the fake kit's devices from a script.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace avdevicestest {
namespace {

TEST(KqcoreDevices, ListsTheScriptedDevicesAndTheCurrentOnes) {
  testsupport::TempDir dir;
  // The cameras get the ids 3 and 7 instead of their places 0 and 1, so output that printed a list
  // index for an id would not match.
  testsupport::WriteFile(dir / "devices.json",
                         R"({"microphones": ["Desk Mic", "USB Mic"], "speakers": ["Desk Speaker"],)"
                         R"( "cameras": ["Front Camera", "Side Camera"], "cameraIds": [3, 7]})");
  // HOME points into the temporary folder, which keeps the user's own settings out of the run. The
  // setBitrate lines are filtered out before the comparison.
  const std::string out =
      testsupport::ShellOutput("HOME='" + dir.path() + "' '" KQCORE_PATH "' devices --fake '" + (dir / "devices.json") +
                               "' 2>/dev/null | grep -v '^setBitrate'; echo rc=$?");
  EXPECT_EQ(out,
            "microphones 2\n  0 Desk Mic\n  1 USB Mic\nspeakers 1\n  0 Desk Speaker\ncameras 2\n  3 Front Camera\n"
            "  7 Side Camera\nidentifier 3 Front Camera container 1\nidentifier 7 Side Camera container 1\n"
            "microphone 0 Desk Mic\nspeaker 0 Desk Speaker\nresolve capture 0 Desk Mic\nresolve play 0 Desk Speaker\n"
            "rc=0\n");
  // A script file that does not exist ends the program with status 2.
  EXPECT_EQ(testsupport::ShellOutput("'" KQCORE_PATH "' devices --fake '" + (dir / "missing.json") +
                                     "' >/dev/null 2>&1; echo $?"),
            "2\n");
}

TEST(KqcoreDevices, PrintsEachCamerasBackgroundPictureAtItsSize) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "devices.json", R"({"cameras": ["Front Camera"], "cameraIds": [3]})");
  const std::string out = testsupport::ShellOutput("HOME='" + dir.path() + "' '" KQCORE_PATH "' devices --fake '" +
                                                   (dir / "devices.json") + "' --vbg 2 2>/dev/null | grep '^vbg '");
  // Only the two ends of the line are compared: the camera's id with the start of an absolute
  // path, then the size folder and the picture number given to --vbg. The folder between them
  // depends on the run.
  EXPECT_NE(out.find("vbg 3 /"), std::string::npos) << out;
  EXPECT_NE(out.find("/vbg/640_480/vbg_2.jpg\n"), std::string::npos) << out;
  EXPECT_EQ(testsupport::ShellOutput("'" KQCORE_PATH "' devices --vbg 0 >/dev/null 2>&1; echo $?"), "2\n");
}

TEST(KqcoreDevices, PrintsTheMonitorRecordsOfTheTextsInAFile) {
  testsupport::TempDir dir;
  const std::string file = dir / "monitor.txt";
  // Writes four lines, one text each. The third is not JSON and stands before the last record, so
  // the nbr line in the output shows that reading goes on past it.
  testsupport::ShellOutput("{ jq -n -c '{title:\"vei\", mID:\"0\", vw:640, vh:360, frmr:25}';"
                           " jq -n -c '{title:\"sqos\", mt:2, mID:\"0\", rtt:30}'; echo 'not json';"
                           " jq -n -c '{title:\"nbr\", usb:120.5}'; } > '" + file + "'");
  const std::string out = testsupport::ShellOutput("'" KQCORE_PATH "' devices --monitor '" + file + "'; echo rc=$?");
  // Fields the text leaves out still get printed: the three ids as empty text, br and codecID as
  // -1, svc as 0 and mt as 2.
  EXPECT_NE(out.find("vei duid= gid= sid= mID=0 mt=2 frmr=25 br=-1 vw=640 vh=360 svc=0 codecID=-1\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("sqos duid= gid= sid= mID=0 mt=2 pktlr=-1 rtt=30 jitter=-1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("nbr usb=120.5 tsb=0"), std::string::npos) << out;
  // The monitor run ends with status 0 although one of its lines could not be parsed.
  EXPECT_NE(out.find("nettype 0\nrc=0\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace avdevicestest
