// uifront lookup, update, features and device against a FakeHttpServer as the
// configuration and update services: the body each posted and what it parsed, as printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

testsupport::HttpScriptedReply JsonReply(const std::string& body) {
  testsupport::HttpScriptedReply reply;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = body;
  return reply;
}

class UifrontServices : public ::testing::Test {
 protected:
  std::string Run(const std::string& arguments) {
    return testsupport::ShellOutput("CORVALINK_HOME=" + home.path() + " " + UIFRONT_PATH + " " + arguments +
                                    " 2>/dev/null; echo rc $?");
  }
  testsupport::TempDir home;
  testsupport::FakeHttpServer server;
};

TEST_F(UifrontServices, EachRequestPrintsItsBodyAndWhatCameBack) {
  server.OnPath("/addresses", {JsonReply(R"({"result":[{"type":"JWP_ACCESS","addresses":[{"url":"a","attrs":{"n":1}},)"
                                         R"({"url":"b"}]},{"type":"ERR_HOMEPAGE","addresses":[{"url":"h"}]}]})")});
  server.OnPath("/update", {JsonReply(R"({"flag":0,"hasNewVersion":false})")});
  server.OnPath("/net", {JsonReply(R"({"result":[{"code":"jwp.login.enable","value":true}]})")});
  server.OnPath("/local", {JsonReply(R"({"result":{"isLatest":true,"featureVersion":4}})")});

  const std::string lookup = Run("lookup " + server.Url("/addresses") + " --type JWP_ACCESS --key k --version 3.2");
  EXPECT_NE(lookup.find("body " + server.Url("/addresses") + " {\"appkey\":\"k\",\"version\":\"3.2\",\"productId\":\"\","
                        "\"type\":\"JWP_ACCESS\",\"sign\":\""),
            std::string::npos)
      << lookup;
  EXPECT_NE(lookup.find("\nresult JWP_ACCESS a;b; {\"n\":1}\nrc 0\n"), std::string::npos) << lookup;

  const std::string update = Run("update " + server.Url("/update") + " --partner 77 --lang en --key k --version 3.2");
  EXPECT_EQ(update, "body " + server.Url("/update") +
                        " content={\"appkey\":\"k\",\"curversion\":\"3.2\",\"bpartnerId\":77,\"lang\":\"en\","
                        "\"productid\":\"\"}\nreply {\"flag\":0,\"hasNewVersion\":false}\nrc 0\n");

  const std::string features =
      Run("features --net " + server.Url("/net") + " --local " + server.Url("/local") + " --partner 5");
  EXPECT_NE(features.find("network {\"jwp.login.enable\":\"1\"} error  fetched YES\n"), std::string::npos) << features;
  EXPECT_NE(features.find("local {\"isLatest\":true,\"featureVersion\":4} error \n"), std::string::npos) << features;
  EXPECT_NE(features.find("\"deviceParams\":{\"cpuModel\":"), std::string::npos) << features;
  EXPECT_NE(features.find("rc 0\n"), std::string::npos) << features;

  server.OnPath("/nothing", {JsonReply(R"({"result":null})")});
  EXPECT_NE(Run("lookup " + server.Url("/nothing")).find("\nresult none\nrc 1\n"), std::string::npos);
}

TEST_F(UifrontServices, TheDevicePrintsTheDescriptionOfTheMachineUnderItsRoot) {
  testsupport::TempDir root;
  std::filesystem::create_directories(root / "proc/sys/kernel");
  std::filesystem::create_directories(root / "sys/class/dmi/id");
  testsupport::WriteFile(root / "proc/sys/kernel/ostype", "Linux\n");
  testsupport::WriteFile(root / "proc/sys/kernel/arch", "aarch64\n");
  testsupport::WriteFile(root / "sys/class/dmi/id/product_name", "Pi 5\n");
  testsupport::WriteFile(root / "sys/class/dmi/id/sys_vendor", "Raspberry Pi Ltd\n");
  const std::string printed = Run("device --root " + root.path());
  EXPECT_EQ(printed.substr(0, printed.find("deviceId ")),
            "cpuModel ARM64_VAX785\nmanufacturer Raspberry Pi Ltd\nos Linux\ndeviceName Pi 5\n")
      << printed;
  EXPECT_NE(printed.find("\nbrand Pi 5\ndeviceModel Pi 5\nosVersion "), std::string::npos) << printed;
}

}  // namespace
