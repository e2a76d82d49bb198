// uifront presence in a process of its own: the streams and notifications of a script of
// connection events, in the order the main thread got them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Standard output of uifront with the arguments, and its exit status.
std::string RunUifront(const std::string& arguments, int* status) {
  // Runs through the shell, so callers quote paths that contain spaces. Error output is dropped,
  // which leaves only standard output to compare. If the pipe cannot be opened, the text is empty
  // and the status -1.
  FILE* pipe = popen((std::string(UIFRONT_PATH) + " " + arguments + " 2>/dev/null").c_str(), "r");
  std::string out;
  // A line longer than 255 characters arrives in several pieces, which are simply joined again.
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  *status = pipe ? pclose(pipe) : -1;
  return out;
}

}  // namespace

TEST(UifrontPresence, PrintsStreamsAndNotificationsInOrder) {
  testsupport::TempDir dir;
  const std::string script = dir.path() + "/script.json";
  // Both users are online with 1 and differ only in custom: "1" for user 6 is expected as status
  // 1, "0" for user 8 as status 2.
  testsupport::WriteFile(script, R"([{"event": "strategy", "value": 1}, {"event": "reconnect"},
    {"event": "status", "user": "6", "online": 1, "custom": "1"},
    {"event": "status", "user": "8", "online": 1, "custom": "0"},
    {"event": "invite", "from": "7", "id": 55},
    {"event": "abandon", "from": "7", "id": 55, "reason": 2},
    {"event": "offline", "reason": 0}, {"event": "online"}])");
  int status = 0;
  // The output is compared as a whole, so a missing, extra or swapped line fails the test.
  EXPECT_EQ(RunUifront("presence --fake " + script, &status),
            "answer 1\n"
            "stream ready 1\n"
            "stream start 1\n"
            "notification kNotificationPassUserStatusChange user 6 status 1\n"
            "notification kNotificationPassUserStatusChange user 8 status 2\n"
            "notification kNotificationPassUserInvite from 7 id 55\n"
            "notification kNotificationRefreshCallRecord\n"
            "notification kNotificationPassUserInviteAbandoned from 7 id 55 reason 2\n"
            "stream offline 0\n"
            "stream online\n");
  // This is the raw status from pclose; 0 means a normal end with exit code 0.
  EXPECT_EQ(status, 0);
}

TEST(UifrontPresence, RefusesABadScript) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    // The null value tests a path at which no file was written, as opposed to a file with bad
    // content.
    const char* text;  // nullptr: no file
    int exit;
  } cases[] = {{"missing file", nullptr, 1}, {"not JSON", "[{", 1}, {"unknown event", R"([{"event": "x"}])", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name becomes the file name and may contain a space, hence the quotes in the
    // command below.
    const std::string script = dir.path() + "/" + c.name;
    if (c.text) testsupport::WriteFile(script, c.text);
    int status = 0;
    RunUifront("presence --fake '" + script + "'", &status);
    // pclose gives a wait status, not the exit code; on Linux an exit with 1 arrives as 256, so
    // the macro has to extract it.
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
  }
  int status = 0;
  RunUifront("presence", &status);
  // Leaving out the script is a wrong command line and gives 2, distinct from the 1 for a script
  // that cannot be used.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}
