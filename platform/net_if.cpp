#include "platform/net_if.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <mutex>

namespace platform {
namespace {
std::mutex g_rootLock;
std::string g_sysfsRoot = "/sys";

std::string SysfsRoot() {
  std::lock_guard<std::mutex> g(g_rootLock);
  return g_sysfsRoot;
}

bool Exists(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0;
}
}  // namespace

void SetSysfsRootForTest(const std::string& root) {
  std::lock_guard<std::mutex> g(g_rootLock);
  g_sysfsRoot = root.empty() ? "/sys" : root;
}

LinkKind InterfaceKind(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return LinkKind::Other;
  const std::string dir = SysfsRoot() + "/class/net/" + name;
  if (Exists(dir + "/wireless") || Exists(dir + "/phy80211")) return LinkKind::WiFi;
  std::ifstream type(dir + "/type");
  int arphrd = -1;
  if (type >> arphrd && arphrd == 1) return LinkKind::Ethernet;  // ARPHRD_ETHER
  return LinkKind::Other;
}

std::vector<NetInterface> ListIPv4Interfaces() {
  std::vector<NetInterface> out;
  ReadIPv4Interfaces(&out, nullptr);
  return out;
}

bool ReadIPv4Interfaces(std::vector<NetInterface>* out, int* error) {
  if (!out) return false;
  out->clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    if (error) *error = errno;
    return false;
  }
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    NetInterface ni;
    ni.name = a->ifa_name ? a->ifa_name : "";
    ni.ipv4 = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
    ni.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    ni.kind = InterfaceKind(ni.name);
    out->push_back(std::move(ni));
  }
  freeifaddrs(list);
  return true;
}

}  // namespace platform
