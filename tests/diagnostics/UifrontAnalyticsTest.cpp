// uifront analytics against a FakeHttpServer collector: each post's outcome and the
// store's rows as printed, the same rows read with sqlite3.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeHttpServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace {

// Each Run is a new process with the same home folder, so whatever one command leaves for the next
// has passed through the store on disk.
class UifrontAnalytics : public ::testing::Test {
 protected:
  UifrontAnalytics() {
    server.OnAnyPath([](const testsupport::HttpRecordedRequest&) {
      testsupport::HttpScriptedReply reply;
      reply.body = "{\"flag\":1,\"msg\":\"ok\"}";
      return reply;
    });
  }
  std::string Run(const std::string& collector, const std::string& arguments) {
    // The environment variable points the program at the temporary home. Error output is dropped,
    // so the comparisons see only what is printed on standard output.
    return testsupport::ShellOutput("CORVALINK_HOME=" + home.path() + " " + UIFRONT_PATH + " analytics --collector " +
                                    collector + " " + arguments + " 2>/dev/null");
  }
  std::string Sqlite(const std::string& sql) {
    // Opened read-only, so looking at the store cannot change it. The statement is put between
    // single quotes for the shell and must not contain one itself.
    return testsupport::ShellOutput("sqlite3 -readonly " + home.path() + "/.local/share/Corvalink/umsagent.db '" + sql +
                                    "' 2>&1");
  }
  testsupport::TempDir home;
  testsupport::FakeHttpServer server;
};

TEST_F(UifrontAnalytics, PostsPrintTheirOutcomeAndTheStoreItsRows) {
  // A free port with no listener makes the post fail to connect, which is reported as flag=-9.
  const std::string down = "http://127.0.0.1:" + std::to_string(testsupport::FreePort());
  // Compared as a whole: a delivered event prints its outcome and no stored row.
  EXPECT_EQ(Run(server.Url(""), "event launch_Mac"), "/postEvent flag=1 msg=ok\n");
  const std::string failed = Run(down, "event failed_one");
  EXPECT_EQ(failed.rfind("/postEvent flag=-9 msg=", 0), 0u) << failed;
  EXPECT_NE(failed.find("eventArray: event_id=failed_one label= time="), std::string::npos) << failed;
  // With policy 1 the event goes to the store without being posted, although the collector is up.
  EXPECT_NE(Run(server.Url(""), "--policy 1 event kept_one").find("eventArray: event_id=kept_one"), std::string::npos);
  EXPECT_EQ(Sqlite("SELECT group_concat(event_id, \",\") FROM eventArray"), "failed_one,kept_one\n");

  const std::string client = Run(server.Url(""), "--policy 1 client");
  EXPECT_NE(client.find("clientDataArray: deviceId="), std::string::npos) << client;
  EXPECT_NE(client.find(" platform=Mac "), std::string::npos) << client;

  EXPECT_NE(Run(server.Url(""), "crash Name Reason Stack").find("JWUMS_LastCrashException: callStackSymbols=Stack "
                                                                "name=Name reason=Reason"),
            std::string::npos);
  EXPECT_NE(Run(server.Url(""), "link mac/crash/a.zip").find("umslastCrashDownloadURL: mac/crash/a.zip"),
            std::string::npos);
  const std::string posted = Run(server.Url(""), "post-crash");
  // Once the crash is accepted its row is gone, both from the printed store and from the table.
  EXPECT_EQ(posted.rfind("/postCrashInfo flag=1 msg=ok\n", 0), 0u) << posted;
  EXPECT_EQ(posted.find("errorLog:"), std::string::npos) << posted;
  EXPECT_EQ(Sqlite("SELECT count(*) FROM errorLog"), "0\n");
  // Only launch_Mac and the post-crash command reached the collector; the policy 1 runs, crash and
  // link sent nothing.
  EXPECT_EQ(server.Requests().size(), 2u);

  // A policy of 2 is refused with a non-zero exit code.
  EXPECT_NE(testsupport::Shell(std::string(UIFRONT_PATH) + " analytics --collector x --policy 2 store 2>/dev/null"), 0);
}

}  // namespace
