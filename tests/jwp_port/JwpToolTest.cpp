/*
 * Runs the AVMPTOOL_PATH program twice in each test, once as "cp" and once as "jwp", and judges
 * both by the text files that take their output. ToolAccessPoint starts the "cp" side and learns
 * its port; Link() turns that into the address "jwp" is given, either directly or through the
 * answer nginx serves. The tests then wait up to 20 seconds for each expected text, because the
 * two processes run at their own pace. Searches for a leaked secret come after those waits, when
 * the login has already left its traces in the files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

namespace {

// The tool's fake access point in a process of its own, on a port it picked; the
// connection's output file beside its own.
struct ToolAccessPoint {
  // Port 0 leaves the choice to the tool, so the real number has to be read back from its output
  // file. Members are initialised in the order declared, so dir and out are ready before this body
  // uses them. If the process does not start, port stays 0, which the tests assert against before
  // they build a link.
  explicit ToolAccessPoint(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{AVMPTOOL_PATH, "cp", "--port", "0"};
    // Extra options go behind the defaults: {"--app", "7"} gives "cp --port 0 --app 7".
    args.insert(args.end(), extra.begin(), extra.end());
    process = std::make_unique<testsupport::ChildProcess>(args, out);
    if (process->Started()) port = testsupport::WaitForListeningPort(out, 20000);
  }
  std::string Link() const { return "TCP:127.0.0.1:" + std::to_string(port) + ";"; }

  // Declared first and so destroyed last: the process that writes into this directory goes before
  // it.
  testsupport::TempDir dir;
  const std::string out = dir.path() + "/cp.txt";
  const std::string jwpOut = dir.path() + "/jwp.txt";
  std::unique_ptr<testsupport::ChildProcess> process;
  uint16_t port = 0;
};

// The fake access point and the connection in processes of their own: login, join, and
// no token in either's output.
TEST(JwpToolTest, ConnectionLogsInAndJoinsTheToolsAccessPoint) {
  ToolAccessPoint ap;
  ASSERT_NE(ap.port, 0);
  const std::string& cpOut = ap.out;
  const std::string& jwpOut = ap.jwpOut;
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--query", ap.Link(), "--app", "A", "--token", "toolSECRET",
                                 "--user", "U", "--group", "G"},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener login 0", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener join 0", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "status 6 CONN_STATUS_GROUPJOINED", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(cpOut, R"(recv {"business":"GS","id":14100,"group_id":"G"})", 20000));
  // Waiting for the masked token proves that the login message is in the file, so the searches
  // below cannot pass merely because nothing was written yet.
  EXPECT_TRUE(testsupport::WaitForFileText(cpOut, R"("token":"***")", 20000));
  EXPECT_EQ(testsupport::ReadFile(cpOut).find("toolSECRET"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(jwpOut).find("toolSECRET"), std::string::npos);
}

// Once in the group the tool sends the business requests its options name.
TEST(JwpToolTest, ConnectionSendsTheBusinessRequestsItIsAskedFor) {
  ToolAccessPoint ap;
  ASSERT_NE(ap.port, 0);
  const std::string& cpOut = ap.out;
  const std::string& jwpOut = ap.jwpOut;
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--query", ap.Link(),
                                 "--app", "A", "--token", "toolSECRET", "--user", "U", "--group", "G", "--subscribe",
                                 "S:2:m1", "--presence", "a,b", "--invite", "c", "--msg", "u2", "hello"},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  // Each option maps to one request: "S:2:m1" splits into user_id, media_type and media_id, and
  // "a,b" becomes two user_ids. The presence and invite requests carry seq_id 1 and 2, while the
  // message has a msg_id instead.
  for (const char* sent :
       {R"(recv {"business":"SS","id":18002,"group_id":"G","user_id":"S","media_type":2,"media_id":"m1","recv":1})",
        R"(recv {"business":"PS","id":12002,"user_ids":["a","b"],"seq_id":1})",
        R"(recv {"business":"GS","id":14000,"seq_id":2,"group_id":"G","callee_info":[{"user_id":"c"}],"extend_info":""})",
        R"(recv {"business":"SG","id":11000,"dst_user_id":"u2","msg_id":1,"msg":"hello"})"})
    EXPECT_TRUE(testsupport::WaitForFileText(cpOut, sent, 20000)) << sent << "\n" << testsupport::ReadFile(cpOut);
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "msg 0 1", 20000));
}

// The same login over the XML protocol, with --oldgw in place of --query. The GUID is given in
// capitals and expected in lower case, and the check code must show up only as ***.
TEST(JwpToolTest, ConnectionLogsInToTheToolsOlderGateway) {
  ToolAccessPoint ap({"--app", "7"});
  ASSERT_NE(ap.port, 0);
  const std::string& cpOut = ap.out;
  const std::string& jwpOut = ap.jwpOut;
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--oldgw", ap.Link(),
                                 "--guid", "{ABCDEF01-2345-6789-ABCD-EF0123456789}", "--check", "55443322", "--user",
                                 "U", "--sessapp", "7"},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener login 0", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "status 4 CONN_STATUS_LOGINED", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(
      cpOut, R"(recv <cmd id="8701"><Guid val="{abcdef01-2345-6789-abcd-ef0123456789}" /><FrontUserID val="U" />)"
             R"(<CheckCode val="***" />)",
      20000));
  EXPECT_EQ(testsupport::ReadFile(cpOut).find("55443322"), std::string::npos);
}

// The whole access-point login: the query over https to nginx (verified with the test
// CA), then the login at the address it named.
TEST(JwpToolTest, ConnectionFindsTheAccessPointThroughTheHttpsQuery) {
  testsupport::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  ToolAccessPoint ap;
  ASSERT_NE(ap.port, 0);
  const std::string& jwpOut = ap.jwpOut;
  nginx.SetAnswer("cp", R"({"code":0,"result":"TCP:127.0.0.1:)" + std::to_string(ap.port) + R"(;"})");
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--query", nginx.HttpsUrl("/cp/server/address"), "--app", "A",
                                 "--token", "toolSECRET", "--user", "U", "--ca", nginx.CaFile()},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener login 0", 20000)) << testsupport::ReadFile(jwpOut);
  EXPECT_EQ(testsupport::ReadFile(jwpOut).find("toolSECRET"), std::string::npos);
}

}  // namespace
