#include "tests/launcher/InstallTree.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace launchertest {

using testsupport::ReadFile;
using testsupport::Shell;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

InstallTree::InstallTree(bool ownId) {
  const std::string prefix = m_dir / "install dir \xc3\xbc";
  m_client = prefix + "/CorvalinkMac.app";
  m_launcher = m_client + "/Contents/Library/LoginItems/Wakerly.app";
  m_ok = Shell("cmake --install " + Quote(CORVA_BUILD_DIR) + " --prefix " + Quote(prefix) + " >/dev/null") == 0 &&
         Shell("mkdir -p " + Quote(m_client + "/Contents/MacOS") + " && cp " + Quote(FAKE_CLIENT_PATH) + " " +
               Quote(clientProgram())) == 0;
  if (!m_ok || !ownId) return;
  static int trees = 0;
  m_clientId = std::string(kInstalledClientId) + ".test" + std::to_string(getpid()) + "x" + std::to_string(++trees);
  m_ok = WritePlist(m_client + "/Contents/Info.plist",
                    "{'CFBundleIdentifier': '" + m_clientId + "', 'CFBundleExecutable': 'CorvalinkMac'}") &&
         WritePlist(config(), "{'appID': '" + m_clientId + "', 'appName': 'CorvalinkMac'}");
}

std::vector<ClientLine> ReadClientLog(const std::string& path) {
  std::vector<ClientLine> lines;
  std::istringstream text(ReadFile(path));
  for (std::string line; std::getline(text, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    lines.push_back({static_cast<pid_t>(std::stol(line.substr(0, space))), line.substr(space + 1)});
  }
  return lines;
}

bool WaitForClients(const std::string& path, size_t count, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (ReadClientLog(path).size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int RunLauncher(const InstallTree& tree, const std::vector<std::string>& environment, std::string* output) {
  // No display unless the test gives one.
  std::vector<std::string> argv = {"env", "-u", "DISPLAY", "FAKE_CLIENT_LOG=" + tree.clientLog()};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(tree.launcherProgram());
  const std::string outputPath = tree.dir() / "launcher.out";
  unlink(outputPath.c_str());
  testsupport::ChildProcess launcher(argv, outputPath);
  const int code = launcher.Wait(10000);
  if (output) *output = ReadFile(outputPath);
  return code;
}

bool WritePlist(const std::string& path, const std::string& dict, const std::string& fmt) {
  const std::string script = "import plistlib,sys; plistlib.dump(" + dict + ", open(sys.argv[1], 'wb'), fmt=plistlib." +
                             fmt + ")";
  return Shell("/usr/bin/python3 -c " + Quote(script) + " " + Quote(path)) == 0;
}

namespace {

// Running, not merely a zombie that its parent has yet to collect.
bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

}  // namespace

void EndClients(const std::string& log) {
  for (const auto& client : ReadClientLog(log)) kill(client.pid, SIGTERM);
  for (const auto& client : ReadClientLog(log))
    for (int i = 0; i < 100 && Alive(client.pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace launchertest
