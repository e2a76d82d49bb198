#include "platform/winport/HotspotBackend.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/spawn_with_output.h"

namespace winport {

namespace {

constexpr char kApAddress[] = "10.42.0.1/24";

// Runs argv to its end: 0, or an errno (EIO for a failed exit).
uint32_t RunTool(const std::vector<std::string>& argv) {
  int out = -1;
  int error = 0;
  const pid_t pid = platform::SpawnWithOutput(argv, &out, &error);
  if (pid <= 0) return uint32_t(error ? error : EIO);
  char sink[256];
  while (read(out, sink, sizeof sink) > 0) {
  }
  close(out);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EIO;
}

std::vector<std::string> IpIn(const std::string& ns, std::vector<std::string> args) {
  std::vector<std::string> argv{"ip"};
  if (!ns.empty()) argv.insert(argv.end(), {"-n", ns});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

struct VirtualHotspotBackend::State {
  mutable std::mutex lock;
  std::string interfaceName;  // lock
  std::string stationName;    // lock; empty: plain state
  bool linked = false;        // lock: the veth pair made
  pid_t dhcp = 0;             // lock: dnsmasq
  std::string dhcpFolder;     // lock: its lease and pid files
  mutable std::string stationNamespace;  // lock: where the station's end was seen last
  bool open = false;          // lock
  bool active = false;        // lock
  std::string ssid;           // lock
  std::string passphrase;     // lock
  uint32_t maxPeers = 100;    // lock
  uint32_t failStart = 0;     // lock
  Counts counts;              // lock
};

namespace {

void EndDhcp(pid_t* pid, std::string* folder) {
  if (*pid > 0) {
    kill(*pid, SIGTERM);
    int status = 0;
    while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  *pid = 0;
  if (!folder->empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    folder->clear();
  }
}

// dnsmasq on the access point's end: DHCP only (no DNS), leases of 10.42.0.10 to .254.
uint32_t StartDhcp(const std::string& interfaceName, pid_t* pid, std::string* folder) {
  if (*pid > 0) return 0;
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corva-ap-XXXXXX";
  if (!mkdtemp(pattern.data())) return uint32_t(errno);
  *folder = pattern;
  int out = -1;
  int error = 0;
  *pid = platform::SpawnWithOutput({"dnsmasq", "--no-daemon", "--port=0", "--conf-file=/dev/null",
                                    "--interface=" + interfaceName, "--bind-interfaces",
                                    "--dhcp-range=10.42.0.10,10.42.0.254,1h", "--dhcp-leasefile=" + pattern + "/leases",
                                    "--pid-file=" + pattern + "/pid"},
                                   &out, &error);
  if (*pid <= 0) {
    *pid = 0;
    EndDhcp(pid, folder);
    return uint32_t(error ? error : EIO);
  }
  close(out);
  return 0;
}

}  // namespace

VirtualHotspotBackend::VirtualHotspotBackend(std::string interfaceName, std::string stationName)
    : m_state(std::make_unique<State>()) {
  m_state->interfaceName = std::move(interfaceName);
  m_state->stationName = std::move(stationName);
}

VirtualHotspotBackend::~VirtualHotspotBackend() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  EndDhcp(&m_state->dhcp, &m_state->dhcpFolder);
  if (m_state->linked) RunTool({"ip", "link", "del", m_state->interfaceName});
}

uint32_t VirtualHotspotBackend::Open() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->stationName.empty() && !m_state->linked) {
    const std::string& ap = m_state->interfaceName;
    uint32_t error = RunTool({"ip", "link", "add", ap, "type", "veth", "peer", "name", m_state->stationName});
    if (error == 0) {
      m_state->linked = true;
      if ((error = RunTool({"ip", "addr", "add", kApAddress, "dev", ap})) == 0)
        error = RunTool({"ip", "link", "set", ap, "up"});
    }
    if (error != 0) {
      if (m_state->linked) RunTool({"ip", "link", "del", ap});
      m_state->linked = false;
      return error;
    }
    m_state->stationNamespace.clear();
  }
  m_state->open = true;
  return 0;
}

uint32_t VirtualHotspotBackend::Close() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  m_state->open = false;
  EndDhcp(&m_state->dhcp, &m_state->dhcpFolder);
  // Removing one end removes the pair, wherever the station's end is.
  if (m_state->linked) RunTool({"ip", "link", "del", m_state->interfaceName});
  m_state->linked = false;
  return 0;
}

uint32_t VirtualHotspotBackend::QueryEnabled(bool* enabled) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (enabled) *enabled = true;
  return 0;
}

uint32_t VirtualHotspotBackend::QueryConnectionSettings(std::string* ssid, uint32_t* maxPeers) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (ssid) *ssid = m_state->ssid;
  if (maxPeers) *maxPeers = m_state->maxPeers;
  return 0;
}

uint32_t VirtualHotspotBackend::QuerySecondaryKey(std::string* passphrase) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (passphrase) *passphrase = m_state->passphrase;
  return 0;
}

uint32_t VirtualHotspotBackend::QueryStatus(HotspotStatus* status) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (status) {
    status->state = m_state->active ? HotspotState::kActive : HotspotState::kIdle;
    status->channelFrequency = m_state->active ? 2437 : 0;
    status->interfaceName = m_state->interfaceName;
  }
  return 0;
}

uint32_t VirtualHotspotBackend::Start() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (m_state->failStart != 0) {
    const uint32_t code = m_state->failStart;
    m_state->failStart = 0;
    return code;
  }
  // A WPA network needs both.
  if (m_state->ssid.empty() || m_state->passphrase.empty()) return EINVAL;
  if (m_state->linked) {
    if (const uint32_t error = StartDhcp(m_state->interfaceName, &m_state->dhcp, &m_state->dhcpFolder)) return error;
  }
  if (!m_state->active) ++m_state->counts.starts;
  m_state->active = true;
  return 0;
}

uint32_t VirtualHotspotBackend::Stop() {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (m_state->active) ++m_state->counts.stops;
  m_state->active = false;
  if (m_state->linked) {
    EndDhcp(&m_state->dhcp, &m_state->dhcpFolder);
    RunTool(IpIn(m_state->stationNamespace, {"link", "set", m_state->stationName, "down"}));
  }
  return 0;
}

uint32_t VirtualHotspotBackend::SetConnectionSettings(const std::string& ssid, uint32_t maxPeers) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  if (ssid.empty() || ssid.size() > 32) return EINVAL;
  m_state->ssid = ssid;
  m_state->maxPeers = maxPeers;
  ++m_state->counts.nameSets;
  return 0;
}

uint32_t VirtualHotspotBackend::SetSecondaryKey(const std::string& passphrase) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  if (!m_state->open) return EBADF;
  // WPA-PSK: 8 to 63 characters.
  if (passphrase.size() < 8 || passphrase.size() > 63) return EINVAL;
  m_state->passphrase = passphrase;
  ++m_state->counts.keySets;
  return 0;
}

bool VirtualHotspotBackend::Associate(const std::string& ssid, const std::string& passphrase,
                                      const std::string& stationNamespace) const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  const bool matched = m_state->active && !m_state->ssid.empty() && ssid == m_state->ssid &&
                       passphrase == m_state->passphrase;
  if (m_state->linked) {
    m_state->stationNamespace = stationNamespace;
    if (RunTool(IpIn(stationNamespace, {"link", "set", m_state->stationName, matched ? "up" : "down"})) != 0)
      return false;
  }
  return matched;
}

VirtualHotspotBackend::Counts VirtualHotspotBackend::Changes() const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  return m_state->counts;
}

void VirtualHotspotBackend::SetActive(bool active) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  m_state->active = active;
}

void VirtualHotspotBackend::FailNextStart(uint32_t code) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  m_state->failStart = code;
}

namespace {

std::atomic<HotspotBackend*> g_hotspot{nullptr};

HotspotBackend& DefaultHotspotBackend() {
  // Never destroyed: a manager may use it until the process ends.
  static HotspotBackend* const backend = CreateNetworkManagerHotspotBackend().release();
  return *backend;
}

}  // namespace

HotspotBackend& CurrentHotspotBackend() {
  HotspotBackend* installed = g_hotspot.load();
  return installed ? *installed : DefaultHotspotBackend();
}

void InstallHotspotBackend(HotspotBackend* backend) { g_hotspot.store(backend); }

}  // namespace winport
