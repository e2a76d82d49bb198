// The transfer server run alone by filetool, in a process of its own: a compressed
// download travels and decompresses to its source, and an upload lands in its folder.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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
using testsupport::ShellOutput;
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
    std::filesystem::create_directories(dir / "scratch");
    ASSERT_TRUE(download.StartChannel(std::make_unique<CFileRecvChannel>(), grant, grant.item.dwSize,
                                      dir / "scratch/report.txt", false));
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

// True once a file whose name holds `part` is in the folder.
bool HasFileContaining(const std::string& folder, const std::string& part) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().find(part) != std::string::npos) return true;
  return false;
}

TEST(TransferServerTool, ADownloadKilledBetweenWritingAndExpansionIsExpandedByTheNextAppendingRun) {
  TempDir dir;
  std::filesystem::create_directories(dir / "srv");
  // 512 MiB that gzip makes small: the stream arrives at once and its expansion takes
  // long enough to be caught in the middle.
  ASSERT_EQ(Shell("(head -c 1048576 /dev/urandom; head -c 535822336 /dev/zero) > '" + dir / "big.bin" +
                  "' && gzip -1 -c '" + dir / "big.bin" + "' > '" + dir / "srv/big.bin.gz" + "'"),
            0);
  const std::string expected = ShellOutput("sha256sum < '" + dir / "big.bin" + "'");
  testsupport::ChildProcess server(
      {FILETOOL_PATH, "transfer-server", "--port", "0", "--app", "62", "--dir", dir / "srv"}, dir / "server.log");
  ASSERT_TRUE(server.Started());
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.log", 10000);
  ASSERT_NE(port, 0) << ReadFile(dir / "server.log");
  const std::vector<std::string> recv = {FILETOOL_PATH, "recv", "--server", "127.0.0.1:" + std::to_string(port),
                                         "--app", "62", "--guid", "{0a1b2c3d-0000-4000-8000-00000000000a}",
                                         "--to", dir / "down", "--append"};
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    std::filesystem::remove_all(dir / "down");
    testsupport::ChildProcess first(recv, dir / "first.log");
    ASSERT_TRUE(first.Started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!caught && first.Wait(0) < 0 && std::chrono::steady_clock::now() < until) {
      // The expansion writes beside the sub file's path: the stream is all here.
      if (HasFileContaining(dir / "down", ".gzpart.")) {
        first.Signal(SIGKILL);
        caught = true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    first.Signal(SIGKILL);
    first.Wait(5000);
  }
  ASSERT_TRUE(caught) << "no run was caught between writing and expansion";
  // The path never held the gzip stream.
  EXPECT_NE(ShellOutput("head -c 2 '" + dir / "down/big.bin" + "' 2>/dev/null | od -An -tx1"), " 1f 8b\n");

  testsupport::ChildProcess second(recv, dir / "second.log");
  ASSERT_TRUE(second.Started());
  ASSERT_EQ(second.Wait(60000), 0) << ReadFile(dir / "second.log");
  EXPECT_EQ(ShellOutput("sha256sum < '" + dir / "down/big.bin" + "'"), expected);
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "second.log", "done", 1000));
}

}  // namespace
