#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

namespace {

// The fake access point and the connection in processes of their own: login, join, and
// no token in either's output.
TEST(JwpToolTest, ConnectionLogsInAndJoinsTheToolsAccessPoint) {
  testsupport::TempDir dir;
  const std::string cpOut = dir.path() + "/cp.txt";
  const std::string jwpOut = dir.path() + "/jwp.txt";
  testsupport::ChildProcess cp({AVMPTOOL_PATH, "cp", "--port", "0"}, cpOut);
  ASSERT_TRUE(cp.Started());
  const uint16_t port = testsupport::WaitForListeningPort(cpOut, 20000);
  ASSERT_NE(port, 0);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--query", link, "--app", "A", "--token", "toolSECRET",
                                 "--user", "U", "--group", "G"},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener login 0", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener join 0", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "status 6 CONN_STATUS_GROUPJOINED", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(cpOut, R"(recv {"business":"GS","id":14100,"group_id":"G"})", 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(cpOut, R"("token":"***")", 20000));
  EXPECT_EQ(testsupport::ReadFile(cpOut).find("toolSECRET"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(jwpOut).find("toolSECRET"), std::string::npos);
}

// Once in the group the tool sends the business requests its options name.
TEST(JwpToolTest, ConnectionSendsTheBusinessRequestsItIsAskedFor) {
  testsupport::TempDir dir;
  const std::string cpOut = dir.path() + "/cp.txt";
  const std::string jwpOut = dir.path() + "/jwp.txt";
  testsupport::ChildProcess cp({AVMPTOOL_PATH, "cp", "--port", "0"}, cpOut);
  ASSERT_TRUE(cp.Started());
  const uint16_t port = testsupport::WaitForListeningPort(cpOut, 20000);
  ASSERT_NE(port, 0);
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--query", "TCP:127.0.0.1:" + std::to_string(port) + ";",
                                 "--app", "A", "--token", "toolSECRET", "--user", "U", "--group", "G", "--subscribe",
                                 "S:2:m1", "--presence", "a,b", "--invite", "c", "--msg", "u2", "hello"},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  for (const char* sent :
       {R"(recv {"business":"SS","id":18002,"group_id":"G","user_id":"S","media_type":2,"media_id":"m1","recv":1})",
        R"(recv {"business":"PS","id":12002,"user_ids":["a","b"],"seq_id":1})",
        R"(recv {"business":"GS","id":14000,"seq_id":2,"group_id":"G","callee_info":[{"user_id":"c"}],"extend_info":""})",
        R"(recv {"business":"SG","id":11000,"dst_user_id":"u2","msg_id":1,"msg":"hello"})"})
    EXPECT_TRUE(testsupport::WaitForFileText(cpOut, sent, 20000)) << sent << "\n" << testsupport::ReadFile(cpOut);
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "msg 0 1", 20000));
}

TEST(JwpToolTest, ConnectionLogsInToTheToolsOlderGateway) {
  testsupport::TempDir dir;
  const std::string cpOut = dir.path() + "/gw.txt";
  const std::string jwpOut = dir.path() + "/jwp.txt";
  testsupport::ChildProcess gw({AVMPTOOL_PATH, "cp", "--port", "0", "--app", "7"}, cpOut);
  ASSERT_TRUE(gw.Started());
  const uint16_t port = testsupport::WaitForListeningPort(cpOut, 20000);
  ASSERT_NE(port, 0);
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--oldgw", "TCP:127.0.0.1:" + std::to_string(port) + ";",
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
  testsupport::TempDir dir;
  const std::string cpOut = dir.path() + "/cp.txt";
  const std::string jwpOut = dir.path() + "/jwp.txt";
  testsupport::ChildProcess cp({AVMPTOOL_PATH, "cp", "--port", "0"}, cpOut);
  ASSERT_TRUE(cp.Started());
  const uint16_t port = testsupport::WaitForListeningPort(cpOut, 20000);
  ASSERT_NE(port, 0);
  nginx.SetAnswer("cp", R"({"code":0,"result":"TCP:127.0.0.1:)" + std::to_string(port) + R"(;"})");
  testsupport::ChildProcess jwp({AVMPTOOL_PATH, "jwp", "--query", nginx.HttpsUrl("/cp/server/address"), "--app", "A",
                                 "--token", "toolSECRET", "--user", "U", "--ca", nginx.CaFile()},
                                jwpOut);
  ASSERT_TRUE(jwp.Started());
  EXPECT_TRUE(testsupport::WaitForFileText(jwpOut, "listener login 0", 20000)) << testsupport::ReadFile(jwpOut);
  EXPECT_EQ(testsupport::ReadFile(jwpOut).find("toolSECRET"), std::string::npos);
}

}  // namespace
