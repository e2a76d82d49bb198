// A route lookup reads only the kernel's answer to the request it sent.
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/reachability/NetlinkExchange.h"

namespace {

using platform::netlink::Exchange;
using platform::netlink::OpenRouteSocket;
using platform::netlink::Request;

struct Socket {
  explicit Socket(int value) : fd(value) {}
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

ifinfomsg LinkQuery(int index) {
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  body.ifi_index = index;
  return body;
}

// Looks up a link that does not exist: the kernel answers ENODEV and nothing else.
std::pair<std::optional<int>, int> AskForAMissingLink(int fd) {
  int messages = 0;
  const auto status = Exchange(fd, Request(RTM_GETLINK, 0, LinkQuery(0x7ffffff0)), [&](const nlmsghdr&) { ++messages; });
  return {status, messages};
}

TEST(NetlinkExchange, AnAnswerFromAnotherProcessIsNotTakenForTheKernels) {
  Socket probe(OpenRouteSocket(0));
  ASSERT_GE(probe.fd, 0);
  sockaddr_nl address{};
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(probe.fd, reinterpret_cast<sockaddr*>(&address), &size), 0);

  // A process that may send netlink messages answers first, for the next request's number.
  Socket forger(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  ASSERT_GE(forger.fd, 0);
  std::vector<char> forged(NLMSG_SPACE(sizeof(nlmsgerr)), 0);
  auto* header = reinterpret_cast<nlmsghdr*>(forged.data());
  header->nlmsg_len = NLMSG_LENGTH(sizeof(nlmsgerr));
  header->nlmsg_type = NLMSG_ERROR;
  header->nlmsg_seq = platform::netlink::NextSequence() + 1;
  static_cast<nlmsgerr*>(NLMSG_DATA(header))->error = -ENETUNREACH;
  if (::sendto(forger.fd, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
    GTEST_SKIP() << "this process may not send to another netlink socket";

  const auto [status, messages] = AskForAMissingLink(probe.fd);
  EXPECT_EQ(status, std::optional<int>(ENODEV));
  EXPECT_EQ(messages, 0);
}

TEST(NetlinkExchange, ALateAnswerToAnEarlierRequestIsSkipped) {
  Socket probe(OpenRouteSocket(0));
  ASSERT_GE(probe.fd, 0);
  // An earlier request whose answer was never read (its wait gave up): the loopback link.
  const std::vector<char> earlier = Request(RTM_GETLINK, 0, LinkQuery(1));
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  ASSERT_GT(::sendto(probe.fd, earlier.data(), earlier.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel), 0);

  const auto [status, messages] = AskForAMissingLink(probe.fd);
  EXPECT_EQ(status, std::optional<int>(ENODEV));
  EXPECT_EQ(messages, 0);
}

}  // namespace
