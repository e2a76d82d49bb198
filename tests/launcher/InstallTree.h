#pragma once
// The client's bundle with the launcher inside, laid out by `cmake --install` into a
// folder of the test whose path holds spaces and non-ASCII letters, with the fake client
// as the client's program. Helpers to run the launcher and read what the client wrote.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace launchertest {

inline const char kInstalledClientId[] = "com.corvalink.CorvalinkMac";

class InstallTree {
 public:
  // With ownId, the client's bundle identifier (its Info.plist and the launcher's
  // configuration) is one of this tree's own, so that clients other test programs run
  // at the same time never match; without, the files stay as installed.
  explicit InstallTree(bool ownId = true);
  bool ok() const { return m_ok; }
  const std::string& clientId() const { return m_clientId; }
  const std::string& client() const { return m_client; }    // ".../CorvalinkMac.app"
  std::string clientProgram() const { return m_client + "/Contents/MacOS/CorvalinkMac"; }
  const std::string& launcher() const { return m_launcher; }  // ".../Wakerly.app"
  std::string launcherProgram() const { return m_launcher + "/Contents/MacOS/Wakerly"; }
  std::string config() const { return m_launcher + "/Contents/Resources/WakerlyCfg.plist"; }
  // Where the fake clients write "<pid> <executable>" lines.
  std::string clientLog() const { return m_dir / "clients.log"; }
  const testsupport::TempDir& dir() const { return m_dir; }

 private:
  testsupport::TempDir m_dir;
  std::string m_client;
  std::string m_launcher;
  std::string m_clientId = kInstalledClientId;
  bool m_ok = false;
};

struct ClientLine {
  pid_t pid = 0;
  std::string executable;
};
std::vector<ClientLine> ReadClientLog(const std::string& path);
// Waits until the log holds `count` lines, up to timeoutMs.
bool WaitForClients(const std::string& path, size_t count, int timeoutMs);

// Runs the launcher with the environment given (NAME=value, added to this process's);
// its exit code, or -1 when it did not end within 10 s.
int RunLauncher(const InstallTree& tree, const std::vector<std::string>& environment, std::string* output);

// Writes a property list with Python's plistlib: `dict` is a Python dict literal, `fmt`
// "FMT_XML" or "FMT_BINARY".
bool WritePlist(const std::string& path, const std::string& dict, const std::string& fmt = "FMT_XML");

// The text as one word of a shell command.
std::string Quote(const std::string& text);

// Ends the fake clients of the log (SIGTERM, then waits for them to go).
void EndClients(const std::string& log);

}  // namespace launchertest
