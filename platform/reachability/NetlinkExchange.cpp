#include "platform/reachability/NetlinkExchange.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace platform::netlink {

uint32_t NextSequence() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

int OpenRouteSocket(uint32_t groups) {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = groups;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<int> Exchange(int fd, const std::vector<char>& request, const std::function<void(const nlmsghdr&)>& each) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;
  const auto* sent = reinterpret_cast<const nlmsghdr*>(request.data());
  const bool dump = (sent->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
  // Datagrams from elsewhere are skipped, so the wait has one deadline, not one per read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::vector<char> buffer(32768);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    sockaddr_nl sender{};
    socklen_t senderSize = sizeof sender;
    const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (!FromKernel(sender)) continue;
    int length = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
      if (header->nlmsg_seq != sent->nlmsg_seq) continue;  // a late answer to an earlier request
      if (header->nlmsg_type == NLMSG_DONE) return 0;
      if (header->nlmsg_type == NLMSG_ERROR) {
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return std::nullopt;
        return -static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
      }
      each(*header);
      if (!dump) return 0;
    }
  }
}

}  // namespace platform::netlink
