// The transfer server run alone by filetool, in a process of its own: a compressed
// download travels and decompresses to its source, and an upload lands in its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "filetransfer/CFileDecryptThread.h"
#include "filetransfer/CFileRecvChannel.h"
#include "filetransfer/CFileSendChannel.h"
#include "gantrel/framework/imemoryallocator.h"
#include "tests/filetransfer/ChannelDriver.h"
#include "tests/filetransfer/SessionManagerShim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace {

using filetest::ChannelDriver;
using filetest::Grant;
using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::TempDir;

TEST(TransferServerTool, ACompressedDownloadAndAnUploadTravelThroughTheToolInAnotherProcess) {
  TempDir dir;
  std::filesystem::create_directories(dir / "srv");
  std::filesystem::create_directories(dir / "recv");
  ASSERT_EQ(Shell("seq 1 30000 > '" + dir / "report.txt" + "'; gzip -1 -c '" + dir / "report.txt" + "' > '" +
                  dir / "srv/report.txt.gz" + "'"),
            0);
  testsupport::ChildProcess tool({FILETOOL_PATH, "transfer-server", "--port", "0", "--app", "62", "--dir", dir / "srv"},
                                 dir / "tool.log");
  ASSERT_TRUE(tool.Started());
  const uint16_t port = testsupport::WaitForListeningPort(dir / "tool.log", 10000);
  ASSERT_NE(port, 0) << ReadFile(dir / "tool.log");

  ISessionManager* real = nullptr;
  IMemoryAllocator* allocator = nullptr;
  ASSERT_EQ(testsupport::ClientManager()->QueryInterface(IID_ISessionManager, reinterpret_cast<void**>(&real)), S_OK);
  ASSERT_EQ(testsupport::Framework()->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&allocator)),
            S_OK);
  {
    filetest::SessionManagerShim shim(real);
    ChannelDriver download(&shim, allocator);
    ASSERT_TRUE(download.Connect("TCP:127.0.0.1:" + std::to_string(port) + ";", 62));
    uint16_t result = 1;
    uint32_t total = 0;
    uint16_t count = 0;
    ASSERT_TRUE(download.LoginRecv(&result, &total, &count));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 1);
    const Grant grant = download.RequestRecv(0);
    ASSERT_EQ(grant.result, 0);
    EXPECT_EQ(grant.item.name, "report.txt");
    EXPECT_EQ(grant.item.bCompressed, 1);
    const std::string received = dir / "recv/report.txt";
    ASSERT_TRUE(download.StartChannel(std::make_unique<CFileRecvChannel>(), grant, grant.item.dwSize, received, false));
    ASSERT_EQ(download.WaitChannelEvent(10000), CFileChannel::kEventFinished);
    EXPECT_GT(CFileDecryptThread::DecryptFileEx((dir / "scratch/report.txt").c_str(), received.c_str()), 0u);
    EXPECT_TRUE(ReadFile(received) == ReadFile(dir / "report.txt"));

    ChannelDriver upload(&shim, allocator);
    ASSERT_TRUE(upload.Connect("TCP:127.0.0.1:" + std::to_string(port) + ";", 62));
    ASSERT_TRUE(upload.LoginSend(uint32_t(std::filesystem::file_size(dir / "report.txt")), 1, &result));
    EXPECT_EQ(result, 0);
    SubFileItem item;
    item.dwSize = uint32_t(std::filesystem::file_size(dir / "report.txt"));
    item.name = "up/report.txt";
    const Grant sendGrant = upload.RequestSend(item);
    ASSERT_EQ(sendGrant.result, 0);
    ASSERT_TRUE(upload.StartChannel(std::make_unique<CFileSendChannel>(), sendGrant, item.dwSize, dir / "report.txt",
                                    true));
    ASSERT_EQ(upload.WaitChannelEvent(10000), CFileChannel::kEventFinished);
    EXPECT_TRUE(ReadFile(dir / "srv/up/report.txt") == ReadFile(dir / "report.txt"));
  }
  allocator->Release();
  real->Release();
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "tool.log", "send request up/report.txt index 0 result 0", 5000));
}

}  // namespace
