// uifront data in a process of its own, against the login fleet it starts: one
// operation's callbacks, flags and notifications, in order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FrontDataRoutes.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/TempDir.h"
#include "ui/app/net/BLNetManager.h"

namespace {

// The lines the tool prints of the layer, without the core's own log lines.
std::vector<std::string> LayerLines(const std::string& text) {
  std::istringstream output(text);
  std::vector<std::string> lines;
  // A line is kept when it starts with one of the prefixes, and their order in the output is
  // preserved. No two prefixes can match the same line, so none is stored twice.
  for (std::string line; std::getline(output, line);)
    for (const char* kind : {"flags ", "success ", "cache ", "failure ", "notification ", "no answer", "login "})
      if (line.rfind(kind, 0) == 0) lines.push_back(line);
  return lines;
}

std::vector<std::string> DataLines(const std::string& arguments) {
  // Standard error is dropped here, so only what the tool prints on standard output is compared.
  return LayerLines(testsupport::ShellOutput(std::string(UIFRONT_PATH) + " data " + arguments + " 2>/dev/null"));
}

}  // namespace

TEST(UifrontData, PrintsTheCallbacksFlagsAndNotificationsOfOneOperationInOrder) {
  if (!BLNetManager::isEnableNetwork()) {
    // No route to the probe: the gate refuses and nothing is sent.
    EXPECT_EQ(DataLines("rooms"), std::vector<std::string>{"flags isNet NO isContinue NO netReqState 0"});
    return;
  }
  EXPECT_EQ(DataLines("rooms"),
            (std::vector<std::string>{"flags isNet YES isContinue YES netReqState 1", "success 250"}));
  EXPECT_EQ(DataLines("shared-records"),
            (std::vector<std::string>{"flags isNet YES isContinue YES netReqState 1", "success 31",
                                      "notification BLNetShareFileListChangeNotifi"}));
  // The whole sequence is compared, so order and repeats count. Contacts post their three
  // notifications before the success line, while shared-records posts its one after it.
  EXPECT_EQ(DataLines("contacts"),
            (std::vector<std::string>{"flags isNet YES isContinue YES netReqState 1",
                                      "notification BLNetCollectionChangeNotifi 3",
                                      "notification BLNetContactsChangeNotifi",
                                      "notification BLNetContactsChangeNotifi", "success 250"}));
}

TEST(UifrontData, AWrongCommandLineIsAUsageError) {
  for (const char* arguments : {"", "nothing", "group-users", "rooms extra more"})
    EXPECT_EQ(testsupport::Shell(std::string(UIFRONT_PATH) + " data " + arguments + " >/dev/null 2>&1"), 2)
        << arguments;
}

TEST(UifrontData, AnotherFleetIsNamedByAFileAndThePasswordIsReadFromStandardInputNeverPrinted) {
  if (!BLNetManager::isEnableNetwork()) GTEST_SKIP() << "no route to the probe: the gate sends nothing";
  testsupport::LoginFleet fleet;
  ASSERT_TRUE(fleet.Started());
  // Thirty rooms instead of the 250 seen above prove that the answer came from the fleet named in
  // the file.
  fleet.Front().OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM", testsupport::RoomPages({30}));
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/fleet";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool opens it.
  std::ofstream(file) << "bundle=" << fleet.BundleDir() << "\nuser=alice\n";
  const std::string run = std::string(UIFRONT_PATH) + " data rooms --fleet " + file;
  // Both output streams are captured, so the search for the password covers error messages as well
  // as the normal output.
  const std::string output = testsupport::ShellOutput("echo alice-password-1 | " + run + " 2>&1");
  EXPECT_EQ(LayerLines(output), (std::vector<std::string>{"flags isNet YES isContinue YES netReqState 1", "success 30"}))
      << output;
  EXPECT_EQ(output.find("alice-password-1"), std::string::npos) << "the password reached the output";
  // A pipeline's exit status is that of its last command, so this is the tool's own code and not
  // that of echo.
  EXPECT_EQ(testsupport::Shell("echo wrong-password | " + run + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(run + " </dev/null >/dev/null 2>&1"), 2) << "no password";
}
