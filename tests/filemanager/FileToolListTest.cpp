// filetool list and upload in a process of their own, against the file-list and
// transfer fixtures of this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace filemanager_tool {

using testsupport::ShellOutput;

constexpr uint16_t kToolListApp = 43;
constexpr uint16_t kToolTransferApp = 65;

class FileToolList : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "server");
    ASSERT_TRUE(testsupport::StartRoomFileServers(kToolTransferApp, kToolListApp, dir / "server", &transfer, &list));
  }
  // The tool with its data folder under the test's folder; what it printed.
  std::string Tool(const std::string& arguments, const std::string& input = "") {
    return ShellOutput("printf '" + input + "' | HOME=" + (dir / "home") + " timeout 60 " + FILETOOL_PATH + " " +
                       arguments + " --server '" + list->AddrLink() + "' --app " + std::to_string(kToolListApp) +
                       " 2>&1");
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
};

TEST_F(FileToolList, UploadKeptInTheRoomThenListed) {
  testsupport::WriteFile(dir / "minutes.txt", std::string(30000, 'm'));
  const std::string upload = Tool("upload " + (dir / "minutes.txt") + " --save --secrets-stdin", "pw\\nrpw\\ntok\\n");
  EXPECT_NE(upload.find("login user 7 right 1 save 1 error 0"), std::string::npos) << upload;
  EXPECT_NE(upload.find("event 4112 param 0 item 1"), std::string::npos) << upload;
  EXPECT_NE(upload.find("event 4098 param 0 item 1"), std::string::npos) << upload;
  EXPECT_NE(upload.find("\ndone\n"), std::string::npos) << upload;
  ASSERT_EQ(list->RequestsWithId(8700).size(), 1u);
  EXPECT_EQ(list->RequestsWithId(8700)[0].values.at("Token"), "tok");
  EXPECT_EQ(transfer->Uploaded().size(), 1u);

  const std::string listed = Tool("list");
  EXPECT_NE(listed.find("size 30000 name minutes"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("tok"), std::string::npos) << listed;
}

}  // namespace filemanager_tool
