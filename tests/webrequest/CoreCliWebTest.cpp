#include <gtest/gtest.h>

#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

TEST(CoreCliWeb, PrintsTheHeaderBodyAndCompletionAsTheyArrive) {
  testsupport::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  testsupport::HttpScriptedReply reply;
  reply.status = 201;
  reply.headers = {{"X-Reply", "yes"}};
  reply.body = "[{\"id\":5}]";
  server.OnPath("/items", {reply});
  const std::string out = testsupport::ShellOutput(std::string(CORECLI_PATH) + " web post " + server.Url("/items") +
                                                   " --body '{\"name\":\"a=b\"}' --header 'X-Client:cli' 2>&1; echo exit=$?");
  const size_t request = out.find("request ");
  const size_t header = out.find("header ");
  const size_t body = out.find("body ");
  const size_t complete = out.find("complete ");
  ASSERT_NE(complete, std::string::npos) << out;
  EXPECT_LT(request, header);
  EXPECT_LT(header, body);
  EXPECT_LT(body, complete);
  EXPECT_NE(out.find("\"X-Reply\":\"yes\""), std::string::npos) << out;
  EXPECT_NE(out.find("retCode=0 data 1 length=11 [{\"id\":5}]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "{\"name\":\"a=b\"}");
  EXPECT_EQ(server.Requests()[0].Header("X-Client"), "cli");

  EXPECT_NE(testsupport::ShellOutput(std::string(CORECLI_PATH) + " web fetch " + server.Url("/") + " 2>&1; echo exit=$?")
                .find("exit=2"),
            std::string::npos);
}

}  // namespace
