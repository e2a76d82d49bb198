// scripts/run.sh from this build without a display: Ctrl+C (SIGINT to the script) ends it
// with 130 and stops everything it started, the local meeting's servers among them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

bool Listens(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Processes whose command line names the text.
std::vector<std::string> ProcessesNaming(const std::string& text) {
  std::vector<std::string> found;
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator("/proc", failed)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = testsupport::ReadFile(entry.path().string() + "/cmdline");
    for (char& c : line)
      if (c == '\0') c = ' ';
    if (line.find(text) != std::string::npos) found.push_back(pid + ": " + line);
  }
  return found;
}

// The ports of "name=127.0.0.1:P" fields of localmeeting's line.
std::vector<uint16_t> ServerPorts(const std::string& output) {
  std::vector<uint16_t> ports;
  std::istringstream words(output.substr(output.find("localmeeting ready")));
  for (std::string word; words >> word;) {
    for (const char* name : {"entrance=127.0.0.1:", "access-point=127.0.0.1:", "stream-server=127.0.0.1:"})
      if (word.rfind(name, 0) == 0) ports.push_back(uint16_t(std::stoi(word.substr(std::string(name).size()))));
    if (word == "localmeeting" && !ports.empty()) break;
  }
  return ports;
}

TEST(RunScript, CtrlCWithoutADisplayEndsItAndStopsEverythingItStarted) {
  testsupport::TempDir dir;
  const std::string out = dir / "run";
  testsupport::ChildProcess script({"/usr/bin/env", "-u", "DISPLAY", "RUN_BUILD_DIR=" + std::string(CORVA_BUILD_DIR),
                                    "RUN_DIR=" + out, "bash", std::string(CORVA_SOURCE_DIR) + "/scripts/run.sh"},
                                   dir / "run.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "run.txt", "runs under Xvfb", 60000)) << testsupport::ReadFile(dir / "run.txt");
  const std::vector<uint16_t> ports = ServerPorts(testsupport::ReadFile(out + "/localmeeting.txt"));
  ASSERT_EQ(ports.size(), 3u) << testsupport::ReadFile(out + "/localmeeting.txt");
  for (uint16_t port : ports) EXPECT_TRUE(Listens(port)) << port;
  EXPECT_GE(ProcessesNaming(out + "/client.conf").size(), 3u) << "the servers and both participants";

  // Ctrl+C reaches the script (the participants run in groups of their own).
  ::kill(script.pid(), SIGINT);
  EXPECT_EQ(script.Wait(20000), 130) << testsupport::ReadFile(dir / "run.txt");
  for (uint16_t port : ports) EXPECT_FALSE(Listens(port)) << port << " outlived the script";
  const auto left = ProcessesNaming(out + "/client.conf");
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_NE(testsupport::ReadFile(dir / "run.txt").find("run.sh: stopping"), std::string::npos);
}

}  // namespace
