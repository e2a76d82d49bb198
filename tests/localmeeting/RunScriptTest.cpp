// scripts/run.sh from this build without a display: the meeting it shows, with the
// other participant's camera received and drawn beside the own; Ctrl+C (SIGINT to the script) ends it
// with 130 and stops everything it started, the local meeting's servers among them.
// Two runs at once each hold their own meeting.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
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

  // Ctrl+C reaches the script (the two clients and the servers run in process groups of their own).
  ::kill(script.pid(), SIGINT);
  EXPECT_EQ(script.Wait(20000), 130) << testsupport::ReadFile(dir / "run.txt");
  for (uint16_t port : ports) EXPECT_FALSE(Listens(port)) << port << " outlived the script";
  const auto left = ProcessesNaming(out + "/client.conf");
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_NE(testsupport::ReadFile(dir / "run.txt").find("run.sh: stopping"), std::string::npos);
}

// Two runs without a display at once, each with its own folder: each client holds its own
// meeting (none hands its start over to the other's program and ends).
TEST(RunScript, TwoRunsAtOnceEachShowTheirMeeting) {
  testsupport::TempDir dir;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> runs;
  for (const char* name : {"one", "two"})
    runs.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "-u", "DISPLAY", "RUN_BUILD_DIR=" + std::string(CORVA_BUILD_DIR),
                                 "RUN_DIR=" + (dir / name), "RUN_SECONDS=8", "bash",
                                 std::string(CORVA_SOURCE_DIR) + "/scripts/run.sh"},
        dir / (std::string(name) + ".txt")));
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string said = dir / (i == 0 ? "one.txt" : "two.txt");
    EXPECT_EQ(runs[i]->Wait(60000), 0) << testsupport::ReadFile(said);
    EXPECT_NE(testsupport::ReadFile(said).find("joined room 801 with 2 participants\n"), std::string::npos)
        << testsupport::ReadFile(said);
  }
}

// The run as a person starts it without a display: within 60 s it ends with 0, having
// received the second participant's camera (the statistics count its frames) and drawn
// it beside the own preview in the window's pictures.
TEST(RunScript, WithoutADisplayItShowsBothCamerasAndEndsInTime) {
  testsupport::TempDir dir;
  const std::string out = dir / "run";
  testsupport::ChildProcess script({"/usr/bin/env", "-u", "DISPLAY", "RUN_BUILD_DIR=" + std::string(CORVA_BUILD_DIR),
                                    "RUN_DIR=" + out, "bash", std::string(CORVA_SOURCE_DIR) + "/scripts/run.sh"},
                                   dir / "run.txt");
  ASSERT_EQ(script.Wait(60000), 0) << testsupport::ReadFile(dir / "run.txt");
  const std::string said = testsupport::ReadFile(dir / "run.txt");
  EXPECT_NE(said.find("joined room 801 with 2 participants\n"), std::string::npos) << said;
  EXPECT_NE(said.find("left\n"), std::string::npos) << said;
  int receiving = 0;
  for (size_t at = said.find("stats: video "); at != std::string::npos; at = said.find("stats: video ", at + 1))
    receiving += std::atoi(said.c_str() + at + 13) > 0;
  EXPECT_GE(receiving, 10) << "seconds with the other's frames arriving\n" << said;
  const std::string last = out + "/pngs/meeting-005.png";
  ASSERT_TRUE(fs::exists(last)) << said;
  // The moving test picture's yellow box, once in each of the two tiles. The tiles fill
  // with the 16:9 picture, cutting its sides, where the box now and then passes: the
  // most of it in the last pictures.
  int yellow = 0;
  std::string most;
  for (const char* name : {"meeting-003.png", "meeting-004.png", "meeting-005.png"}) {
    testsupport::PngPicture picture(out + "/pngs/" + name);
    ASSERT_TRUE(picture.ok()) << name;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const uint32_t p = picture.at(x, y);
        count += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 190 && (p & 0xFF) < 90;
      }
    if (count > yellow) yellow = count, most = name;
  }
  EXPECT_GT(yellow, 2000) << "most in " << most;
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(last, keep, fs::copy_options::overwrite_existing);
}

// A build folder whose servers and program leave a member in their process group that
// outlives SIGTERM (as a client still leaving does): the stop gives all of them one 10 s
// deadline together, not one each, and then ends what is left.
TEST(RunScript, ItsStopGivesEveryGroupOneSharedDeadline) {
  testsupport::TempDir dir;
  const std::string build = dir / "build", out = dir / "run";
  const std::string linger = "(trap '' TERM; exec -a \"$0-lingering\" sleep 120) &\ntrap 'exit 0' TERM\n";
  const std::pair<std::string, std::string> tools[] = {
      {"tools/localmeeting/localmeeting",
       linger + "echo \"localmeeting ready entrance=127.0.0.1:1 room=801 config=$2\"\nsleep 120 & wait\n"},
      {"mac/CorvalinkMac/CorvalinkMac", linger + "echo 'joined room 801 with 2 participants'\nsleep 120 & wait\n"},
  };
  for (const auto& [path, body] : tools) {
    fs::create_directories(fs::path(build + "/" + path).parent_path());
    std::ofstream(build + "/" + path) << "#!/bin/bash\n" << body;
    fs::permissions(build + "/" + path, fs::perms::owner_all);
  }
  testsupport::ChildProcess script({"/usr/bin/env", "-u", "DISPLAY", "RUN_BUILD_DIR=" + build, "RUN_DIR=" + out,
                                    "bash", std::string(CORVA_SOURCE_DIR) + "/scripts/run.sh"},
                                   dir / "run.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "run.txt", "runs under Xvfb", 60000)) << testsupport::ReadFile(dir / "run.txt");
  // The lingering members of the three groups: localmeeting's and both participants'.
  const auto lingering = [&build] {
    size_t count = 0;
    for (const std::string& process : ProcessesNaming(build)) count += process.find("-lingering") != std::string::npos;
    return count;
  };
  for (int waited = 0; waited < 10000 && lingering() < 3; waited += 100)
    testsupport::WaitForFileText("/dev/null", "never", 100);
  ASSERT_EQ(lingering(), 3u) << testsupport::ReadFile(dir / "run.txt");

  const auto stopped = std::chrono::steady_clock::now();
  ::kill(script.pid(), SIGINT);
  EXPECT_EQ(script.Wait(40000), 130) << testsupport::ReadFile(dir / "run.txt");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
  EXPECT_GE(took.count(), 9000) << "each group had its time to leave";
  EXPECT_LT(took.count(), 14000) << "one deadline for all three groups";
  const auto left = ProcessesNaming(build);
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
