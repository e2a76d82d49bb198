#include "platform/winport/LinkWatcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace winport {

bool LinkWatcher::Start(Callback callback) {
  Stop();
  m_socket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK;
  if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      (m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0) {
    std::fprintf(stderr, "LinkWatcher: cannot hear link messages: %s\n", std::strerror(errno));
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
    return false;
  }
  m_callback = std::move(callback);
  m_thread = std::thread([this] { Run(); });
  return true;
}

void LinkWatcher::Run() {
  // The interfaces there now: a change of an existing one is no arrival.
  std::set<int> known;
  if (struct if_nameindex* list = if_nameindex()) {
    for (struct if_nameindex* entry = list; entry->if_index != 0; ++entry) known.insert(int(entry->if_index));
    if_freenameindex(list);
  }
  alignas(nlmsghdr) char buffer[16384];
  for (;;) {
    pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) break;
    const ssize_t got = recv(m_socket, buffer, sizeof buffer, 0);
    if (got < 0) {
      // An overrun loses messages, not the watch.
      if (errno == EAGAIN || errno == EINTR || errno == ENOBUFS) continue;
      break;
    }
    int left = int(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type != RTM_NEWLINK && header->nlmsg_type != RTM_DELLINK) continue;
      if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) continue;
      const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
      std::string name;
      int attrLeft = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg)));
      for (auto* attr = IFLA_RTA(info); RTA_OK(attr, attrLeft); attr = RTA_NEXT(attr, attrLeft))
        if (attr->rta_type == IFLA_IFNAME)
          name.assign(static_cast<const char*>(RTA_DATA(attr)), strnlen(static_cast<const char*>(RTA_DATA(attr)),
                                                                        RTA_PAYLOAD(attr)));
      const bool added = header->nlmsg_type == RTM_NEWLINK;
      if (added ? !known.insert(info->ifi_index).second : known.erase(info->ifi_index) == 0) continue;
      if (m_callback) m_callback(name, added);
    }
  }
}

void LinkWatcher::Stop() {
  if (!m_thread.joinable()) return;
  const uint64_t one = 1;
  if (write(m_wake, &one, sizeof one) < 0) {
  }
  m_thread.join();
  close(m_wake);
  close(m_socket);
  m_wake = -1;
  m_socket = -1;
}

}  // namespace winport
