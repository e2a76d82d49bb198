// The client's room entry (corecli join on the real conference data container) with the
// real "FileManager2": the room login names the file-list server of this process, or a
// port where nothing listens. Either way the entry ends and the room works; only with a
// server does the file list log in.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace filemanager_entry {

constexpr uint16_t kEntryListApp = 44;

class RoomFileEntry : public ::testing::Test {
 protected:
  // Runs the join with the files server at `filesLink`; its exit code and what it printed.
  int Join(const std::string& filesLink, std::string* out) {
    const std::string home = "CORVALINK_HOME=" + dir.path();
    testsupport::WriteFile(
        dir / "join.script",
        "30000 stored <cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"4001\"/><LocalNodeID "
        "val=\"node-1\"/></cmd>\n"
        "30004 stored <cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/><RoomID "
        "val=\"801\"/><RoomUserID val=\"5001\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok-1\"/><Server><SrvAddr "
        "val=\"TCP:{self};\"/><SrvName val=\"room\"/></Server></cmd>\n"
        "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
        "<UserInfo><DisplayName val=\"Alice\"/></UserInfo><FilesServer><AppID val=\"" +
            std::to_string(kEntryListApp) + "\"/><Addr val=\"" + filesLink +
            "\"/></FilesServer></cmd>\n"
            "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n"
            "30010 stored <cmd id=\"30011\"/>\n");
    testsupport::ChildProcess server({"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec",
                                      "2", "--script", dir / "join.script"},
                                     dir / "server.out");
    const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
    if (port == 0) {
      *out = testsupport::ReadFile(dir / "server.out");
      return -1;
    }
    testsupport::WriteFile(dir / "kit.json", "{\"realFileManager\": true}");
    testsupport::ChildProcess client({"/usr/bin/env", home, CORECLI_PATH, "join", "--link",
                                      "TCP:127.0.0.1:" + std::to_string(port) + ";", "--room", "801", "--user",
                                      "alice", "--fake-components", dir / "kit.json"},
                                     dir / "client.out");
    const int code = client.Wait(30000);
    *out = testsupport::ReadFile(dir / "client.out");
    return code;
  }

  testsupport::TempDir dir;
};

TEST_F(RoomFileEntry, TheRoomsFileServerIsLoggedInAndLeft) {
  testsupport::FakeFileListServer list(testsupport::Framework(), kEntryListApp);
  ASSERT_NE(list.Listen(), 0);
  std::string out;
  EXPECT_EQ(Join(list.AddrLink(), &out), 0) << out;
  EXPECT_NE(out.find("OnFileServerLoginResult Result:0,"), std::string::npos) << out;
  EXPECT_EQ(out.find("OnInitModuleFailed"), std::string::npos) << out;
  EXPECT_NE(out.find("OnActionResult 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("component Kit.Create(FileManager2)"), std::string::npos) << out;
  const auto logins = list.RequestsWithId(8700);
  ASSERT_EQ(logins.size(), 1u) << out;
  EXPECT_EQ(logins[0].values.at("RoomNodeID"), "room-node");
  EXPECT_EQ(logins[0].values.at("RoomID"), "801");
  // Leaving the room logs the file list out.
  EXPECT_TRUE(list.WaitForRequests(8701, 1, 5000));
}

// A file server that cannot be reached is a failed room module: reported at once, and
// the entry ends with the module failure (4098) instead of waiting.
TEST_F(RoomFileEntry, AnUnreachableFileServerFailsTheEntryAtOnce) {
  std::string out;
  const std::string nowhere = "TCP:127.0.0.1:" + std::to_string(testsupport::FreePort()) + ";";
  EXPECT_EQ(Join(nowhere, &out), 1) << out;
  EXPECT_NE(out.find("OnInitModuleFailed 2 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("OnActionResult 4098\n"), std::string::npos) << out;
  EXPECT_NE(out.find("released\n"), std::string::npos) << out;
}

// A room that names no file server has no file list, and the rest of the room works.
TEST_F(RoomFileEntry, ARoomWithoutFileServerIsEnteredWithoutFileList) {
  std::string out;
  EXPECT_EQ(Join("", &out), 0) << out;
  EXPECT_EQ(out.find("OnInitModuleFailed"), std::string::npos) << out;
  EXPECT_NE(out.find("OnActionResult 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("released\n"), std::string::npos) << out;
}

}  // namespace filemanager_entry
