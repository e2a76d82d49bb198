#pragma once
// One request to the kernel's rtnetlink and its answer. Only messages the kernel sent
// (port 0) that answer this request's sequence number are read: another process with
// the right to send netlink messages could otherwise answer for the kernel.
#include <linux/netlink.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace platform::netlink {

// A NETLINK_ROUTE socket bound to the given multicast groups (0: none), or -1.
int OpenRouteSocket(uint32_t groups);

// A sequence number no earlier request of this process used.
uint32_t NextSequence();

template <class Body>
std::vector<char> Request(uint16_t type, uint16_t flags, const Body& body) {
  std::vector<char> message(NLMSG_SPACE(sizeof(Body)), 0);
  auto* header = reinterpret_cast<nlmsghdr*>(message.data());
  header->nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(sizeof(Body)));
  header->nlmsg_type = type;
  header->nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
  header->nlmsg_seq = NextSequence();
  std::memcpy(NLMSG_DATA(header), &body, sizeof(Body));
  return message;
}

// Sends the request and hands each answer message to each(header) until the answer
// ends (one message, or NLMSG_DONE of a dump). The netlink error code (0 for none), or
// nothing when the socket failed or the kernel did not answer within 2 s.
std::optional<int> Exchange(int fd, const std::vector<char>& request, const std::function<void(const nlmsghdr&)>& each);

// Whether a datagram came from the kernel.
inline bool FromKernel(const sockaddr_nl& sender) { return sender.nl_family == AF_NETLINK && sender.nl_pid == 0; }

}  // namespace platform::netlink
