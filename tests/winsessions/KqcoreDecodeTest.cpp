// kqcore decode: a command from a file through the event processor of the server named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace sessiontest {
namespace {

std::string Decode(const testsupport::TempDir& dir, const std::string& xml, const std::string& server = "") {
  const std::string path = dir / "cmd.xml";
  std::ofstream(path) << xml;
  return testsupport::ShellOutput(std::string(KQCORE_PATH) + " decode '" + path + "'" +
                                  (server.empty() ? "" : " --server " + server) + " 2>&1; echo rc=$?");
}

TEST(KqcoreDecode, PrintsTheMessageOfEachServer) {
  testsupport::TempDir dir;
  const std::string roles = Decode(dir,
                                   "<cmd id=\"6631\"><Role><RoleCode val=\"host\"/><Permissions><Chat val=\"1\">"
                                   "<Send val=\"1\"/></Chat></Permissions></Role><RoleEnd val=\"1\"/></cmd>");
  EXPECT_NE(roles.find("command 6631\nroles 1\nrole host: Chat Send\npermissions 2\n"), std::string::npos) << roles;
  EXPECT_NE(roles.find("permission Send parent=Chat\n"), std::string::npos) << roles;
  EXPECT_NE(roles.find("rc=0"), std::string::npos);

  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>").find("command 6617\nno message\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6620\"/>", "meeting").find("command 6620\ndropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"30007\"/>", "front").find("command 30007\ndropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>", "entrance").find("dropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>", "other").find("rc=2"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\">").find("not a command"), std::string::npos);
}

}  // namespace
}  // namespace sessiontest
