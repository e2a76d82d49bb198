// The rtnetlink backend: one request socket per lookup (made on the caller's thread, so
// in its network namespace) and one subscribed socket for the watcher.
#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/reachability/NetlinkExchange.h"
#include "platform/reachability/Reachability.h"

namespace platform {
namespace {

using netlink::Exchange;
using netlink::OpenRouteSocket;
using netlink::Request;

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  void Reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

void AddAttribute(std::vector<char>& message, uint16_t type, const void* data, size_t size) {
  const size_t at = NLMSG_ALIGN(message.size());
  message.resize(at + RTA_SPACE(size), 0);
  auto* attribute = reinterpret_cast<rtattr*>(message.data() + at);
  attribute->rta_type = type;
  attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(size));
  std::memcpy(RTA_DATA(attribute), data, size);
  reinterpret_cast<nlmsghdr*>(message.data())->nlmsg_len = static_cast<uint32_t>(message.size());
}

struct RouteAnswer {
  unsigned char type = RTN_UNSPEC;
  int oif = 0;
  bool isDefault = false;
  bool mainTable = false;
};

RouteAnswer ReadRoute(const nlmsghdr& header) {
  RouteAnswer answer;
  if (header.nlmsg_type != RTM_NEWROUTE || header.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return answer;
  const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(&header));
  answer.type = route->rtm_type;
  answer.isDefault = route->rtm_dst_len == 0;
  answer.mainTable = route->rtm_table == RT_TABLE_MAIN;
  int length = static_cast<int>(RTM_PAYLOAD(&header));
  for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
    if (attribute->rta_type == RTA_TABLE && RTA_PAYLOAD(attribute) >= sizeof(uint32_t)) {
      answer.mainTable = *static_cast<const uint32_t*>(RTA_DATA(attribute)) == RT_TABLE_MAIN;
    } else if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
      std::memcpy(&answer.oif, RTA_DATA(attribute), sizeof(int));
    } else if (attribute->rta_type == RTA_MULTIPATH && answer.oif == 0 && RTA_PAYLOAD(attribute) >= sizeof(rtnexthop)) {
      answer.oif = static_cast<const rtnexthop*>(RTA_DATA(attribute))->rtnh_ifindex;
    }
  }
  return answer;
}

// Whether the link is up with a carrier, and its name; nothing when it cannot be read.
std::optional<std::pair<bool, std::string>> ReadLink(int fd, int index) {
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  body.ifi_index = index;
  std::optional<std::pair<bool, std::string>> link;
  const auto status = Exchange(fd, Request(RTM_GETLINK, 0, body), [&link](const nlmsghdr& header) {
    if (header.nlmsg_type != RTM_NEWLINK || header.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(&header));
    std::string name;
    int length = static_cast<int>(IFLA_PAYLOAD(&header));
    for (auto* attribute = IFLA_RTA(info); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
      if (attribute->rta_type == IFLA_IFNAME)
        name.assign(static_cast<const char*>(RTA_DATA(attribute)), strnlen(static_cast<const char*>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute)));
    }
    link = std::make_pair((info->ifi_flags & IFF_UP) != 0 && (info->ifi_flags & IFF_RUNNING) != 0, name);
  });
  if (!status || *status != 0) return std::nullopt;
  return link;
}

class NetlinkBackend final : public IReachabilityBackend {
 public:
  ~NetlinkBackend() override { Unwatch(); }

  std::optional<RouteFacts> Lookup(const std::string& address) override {
    unsigned char bytes[16] = {};
    int family = AF_INET;
    size_t size = 4;
    if (::inet_pton(AF_INET, address.c_str(), bytes) != 1) {
      family = AF_INET6;
      size = 16;
      if (::inet_pton(AF_INET6, address.c_str(), bytes) != 1) return std::nullopt;
    }
    Fd fd(OpenRouteSocket(0));
    if (fd.get() < 0) return std::nullopt;
    const bool anyAddress = std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
    RouteAnswer route;
    if (anyAddress) {
      if (!DefaultRoute(fd.get(), family, route)) return std::nullopt;
    } else {
      rtmsg body{};
      body.rtm_family = static_cast<unsigned char>(family);
      body.rtm_dst_len = static_cast<unsigned char>(size * 8);
      auto request = Request(RTM_GETROUTE, 0, body);
      AddAttribute(request, RTA_DST, bytes, size);
      const auto status = Exchange(fd.get(), request, [&route](const nlmsghdr& header) { route = ReadRoute(header); });
      if (!status) return std::nullopt;
      // No route is a fact, not a failure to read one.
      if (*status != 0 && *status != ENETUNREACH && *status != EHOSTUNREACH && *status != EACCES &&
          *status != EPERM && *status != EINVAL)
        return std::nullopt;
    }
    RouteFacts facts;
    facts.localAddress = route.type == RTN_LOCAL;
    facts.route = route.type == RTN_UNICAST || route.type == RTN_LOCAL;
    if (facts.route && route.oif > 0) {
      const auto link = ReadLink(fd.get(), route.oif);
      if (!link) return std::nullopt;
      facts.interfaceUp = link->first;
      facts.interfaceName = link->second;
    }
    return facts;
  }

  bool Watch(std::function<void()> changed) override {
    Unwatch();
    const uint32_t groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
    m_watchFd.Reset(OpenRouteSocket(groups));
    m_stopFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (m_watchFd.get() < 0 || m_stopFd.get() < 0) {
      m_watchFd.Reset();
      m_stopFd.Reset();
      return false;
    }
    m_watcher = std::thread([this, changed = std::move(changed)] { WatchLoop(changed); });
    return true;
  }

  void Unwatch() override {
    if (!m_watcher.joinable()) return;
    const uint64_t one = 1;
    (void)!::write(m_stopFd.get(), &one, sizeof one);
    m_watcher.join();
    m_watchFd.Reset();
    m_stopFd.Reset();
  }

 private:
  static bool DefaultRoute(int fd, int family, RouteAnswer& chosen) {
    rtmsg body{};
    body.rtm_family = static_cast<unsigned char>(family);
    const auto status = Exchange(fd, Request(RTM_GETROUTE, NLM_F_DUMP, body), [&chosen, fd](const nlmsghdr& header) {
      const RouteAnswer route = ReadRoute(header);
      if (!route.isDefault || !route.mainTable || route.type != RTN_UNICAST || route.oif <= 0) return;
      if (chosen.type == RTN_UNSPEC) chosen = route;
      (void)fd;
    });
    return status && *status == 0;
  }

  void WatchLoop(const std::function<void()>& changed) {
    std::vector<char> buffer(32768);
    for (;;) {
      pollfd fds[2] = {{m_watchFd.get(), POLLIN, 0}, {m_stopFd.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      bool any = false;
      // Drain what came together and report it once; an overrun (ENOBUFS) lost some
      // messages, which is a change too.
      for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t got = ::recvfrom(m_watchFd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if ((got > 0 && netlink::FromKernel(sender)) || (got < 0 && errno == ENOBUFS)) {
          any = true;
          continue;
        }
        if (got > 0) continue;  // not the kernel's
        if (got < 0 && errno == EINTR) continue;
        break;
      }
      if (any) changed();
    }
  }

  Fd m_watchFd, m_stopFd;
  std::thread m_watcher;
};

}  // namespace

std::shared_ptr<IReachabilityBackend> MakeNetlinkReachabilityBackend() { return std::make_shared<NetlinkBackend>(); }

}  // namespace platform
