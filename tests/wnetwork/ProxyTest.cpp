// Handshakes against scripted proxies on loopback: the exact bytes sent, replies that
// arrive in pieces or carry more than the handshake needs, and proxies that answer
// garbage, too little, too much or nothing. Every failure must be clean and bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "base/CBase64.h"
#include "gantrel/wnetwork/proxyconnect.h"
#include "platform/clock.h"
#include "tests/wnetwork/ScriptedProxy.h"

using namespace WNET_NETWORK;
using proxytest::Bytes;
using proxytest::Peer;
using proxytest::ScriptedProxy;

namespace {

// Where a test waits for a silent proxy to be given up.
constexpr uint32_t kShortTimeoutMs = 300;
// Everywhere else: ample for a loaded machine, never waited for in full.
constexpr uint32_t kStepMs = 5000;
const std::string kTarget = "10.1.2.3";
constexpr uint16_t kTargetPort = 443;
const std::string kTargetBytes = Bytes({10, 1, 2, 3});
const std::string kPortBytes = Bytes({0x01, 0xBB});

std::string ReadBytes(int fd, size_t n) {
  std::string data;
  while (data.size() < n) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 3000) <= 0) break;
    char buffer[256];
    const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - data.size()), 0);
    if (got <= 0) break;
    data.append(buffer, size_t(got));
  }
  return data;
}

void SendText(int fd, const std::string& text) {
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// Runs the call and answers its result with how long it took.
template <typename F>
std::pair<int, std::chrono::milliseconds> Timed(F call) {
  const auto start = std::chrono::steady_clock::now();
  const int result = call();
  return {result, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

int Socks5(uint16_t port, const char* user = "alice", const char* password = "pw",
           uint32_t timeoutMs = kStepMs) {
  return Socks5Connect("127.0.0.1", port, user, password, kTarget.c_str(), kTargetPort, timeoutMs);
}

int Http(uint16_t port, const char* user = "alice", const char* password = "pw",
         uint32_t timeoutMs = kStepMs) {
  return HttpProxyConnect("127.0.0.1", port, user, password, kTarget.c_str(), kTargetPort, timeoutMs);
}

std::string Base64(const std::string& text) {
  std::string out(size_t(CBase64::GetEncodeLength(int(text.size()))), '\0');
  CBase64::Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), out.data(),
                  int(out.size()));
  return out;
}

}  // namespace

// ---- SOCKS4 ----

TEST(Socks4, SendsNineBytesAndTunnelsAfterGrant) {
  std::string request, after;
  ScriptedProxy proxy([&](Peer& peer, int) {
    request = peer.Read(9);
    peer.Write(Bytes({0x00, 0x5A, 0, 0, 0, 0, 0, 0}));
    after = peer.ReadToEnd();
  });
  const int fd = Socks4Connect("127.0.0.1", proxy.port(), kTarget.c_str(), kTargetPort, kStepMs);
  ASSERT_GE(fd, 0);
  SendText(fd, "hello");
  close(fd);
  proxy.Join();
  EXPECT_EQ(request, Bytes({4, 1}) + kPortBytes + kTargetBytes + Bytes({0}));
  EXPECT_EQ(after, "hello");  // no target text or second terminator ahead of the data
}

TEST(Socks4, FailsOnRefusalAndBrokenReplies) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"refused", Bytes({0x00, 0x5B, 0, 0, 0, 0, 0, 0})},
      {"short reply then close", Bytes({0x00, 0x5A, 0})},
      {"garbage", "HTTP/1.1 400 Bad Request\r\n\r\n"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int) {
      peer.Read(9);
      peer.Write(c.reply);
      if (c.reply.empty() || c.reply.size() == 8) peer.ReadToEnd(kShortTimeoutMs * 3);
    });
    const auto [fd, took] = Timed(
        [&] { return Socks4Connect("127.0.0.1", proxy.port(), kTarget.c_str(), kTargetPort, kShortTimeoutMs); });
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_LT(took.count(), 2000) << c.what;
  }
}

TEST(Socks4, RefusesTargetThatIsNotDottedIpv4) {
  ScriptedProxy proxy([](Peer& peer, int) { peer.ReadToEnd(500); });
  EXPECT_EQ(Socks4Connect("127.0.0.1", proxy.port(), "example.org", 80, kShortTimeoutMs), -1);
  EXPECT_EQ(Socks4Connect("127.0.0.1", proxy.port(), nullptr, 80, kShortTimeoutMs), -1);
  EXPECT_EQ(Socks4Connect(nullptr, proxy.port(), "10.0.0.1", 80, kShortTimeoutMs), -1);
}

// ---- SOCKS5 ----

TEST(Socks5, NoAuthenticationGoesStraightToConnect) {
  std::string greeting, request, after;
  ScriptedProxy proxy([&](Peer& peer, int) {
    greeting = peer.Read(4);
    peer.Write(Bytes({5, 0}));
    request = peer.Read(10);
    peer.Write(Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x12, 0x34}));
    after = peer.ReadToEnd();
  });
  const int fd = Socks5(proxy.port());
  ASSERT_GE(fd, 0);
  SendText(fd, "app");
  close(fd);
  proxy.Join();
  EXPECT_EQ(greeting, Bytes({5, 2, 0, 2}));
  EXPECT_EQ(request, Bytes({5, 1, 0, 1}) + kTargetBytes + kPortBytes);
  EXPECT_EQ(after, "app");
}

TEST(Socks5, UserNameAndPasswordWhenTheProxyPicksThem) {
  std::string auth, request;
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.Read(4);
    peer.Write(Bytes({5, 2}));
    auth = peer.Read(1 + 1 + 5 + 1 + 2);
    peer.Write(Bytes({1, 0}));
    request = peer.Read(10);
    peer.Write(Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    peer.ReadToEnd();
  });
  const int fd = Socks5(proxy.port());
  ASSERT_GE(fd, 0);
  close(fd);
  proxy.Join();
  EXPECT_EQ(auth, Bytes({1, 5}) + "alice" + Bytes({2}) + "pw");
  EXPECT_EQ(request.substr(0, 4), Bytes({5, 1, 0, 1}));
}

// Replies with a longer bound address must be consumed whole, even when they arrive
// byte by byte, so that the first byte the application reads is the target's.
TEST(Socks5, ConsumesWholeReplyWhateverItsAddressType) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"IPv4", Bytes({5, 0, 0, 1, 1, 2, 3, 4, 0, 80})},
      {"domain", Bytes({5, 0, 0, 3, 9}) + "localhost" + Bytes({0, 80})},
      {"IPv6", Bytes({5, 0, 0, 4}) + std::string(16, '\x01') + Bytes({0, 80})},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int) {
      peer.Read(4);
      peer.Write(Bytes({5, 0}));
      peer.Read(10);
      for (char byte : c.reply) {
        peer.Write(std::string(1, byte));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      peer.Write("FROM-TARGET");
      peer.ReadToEnd();
    });
    const int fd = Socks5(proxy.port());
    ASSERT_GE(fd, 0) << c.what;
    EXPECT_EQ(ReadBytes(fd, 11), "FROM-TARGET") << c.what;
    close(fd);
  }
}

TEST(Socks5, FailsCleanlyOnEveryBrokenExchange) {
  using Script = std::function<void(Peer&)>;
  const struct {
    const char* what;
    Script script;
  } cases[] = {
      {"no acceptable method", [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0xFF})); }},
      {"method never offered", [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0x01})); }},
      {"password refused",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 2})); p.Read(10); p.Write(Bytes({1, 1})); }},
      {"connect refused",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0})); p.Read(10); p.Write(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})); }},
      {"unknown address type",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0})); p.Read(10); p.Write(Bytes({5, 0, 0, 7, 0, 0, 0, 0, 0, 0})); }},
      {"short connect reply then close",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0})); p.Read(10); p.Write(Bytes({5, 0, 0, 1, 127})); }},
      {"domain reply cut short",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0})); p.Read(10); p.Write(Bytes({5, 0, 0, 3, 200}) + "abc"); }},
      {"garbage", [](Peer& p) { p.Read(4); p.Write("<html>nope</html>"); }},
      {"closes at once", [](Peer&) {}},
      {"silent after greeting", [](Peer& p) { p.Read(4); p.ReadToEnd(2000); }},
      {"silent after connect request",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 0})); p.Read(10); p.ReadToEnd(2000); }},
      {"silent after user name",
       [](Peer& p) { p.Read(4); p.Write(Bytes({5, 2})); p.Read(10); p.ReadToEnd(2000); }},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int) { c.script(peer); });
    const auto [fd, took] = Timed([&] { return Socks5(proxy.port(), "alice", "pw", kShortTimeoutMs); });
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_LT(took.count(), 2000) << c.what;
  }
}

TEST(Socks5, RefusesCredentialsLongerThanOneLengthByte) {
  std::string received;
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.Read(4);
    peer.Write(Bytes({5, 2}));
    received = peer.ReadToEnd(1000);
  });
  const std::string longName(256, 'u');
  EXPECT_EQ(Socks5(proxy.port(), longName.c_str()), -1);
  proxy.Join();
  EXPECT_EQ(received, "");  // nothing with a wrapped length went out
}

// A silent proxy is given up after the default 15 s step time-out, measured on the
// monotonic clock: moving the clock ends the wait without 15 real seconds passing.
TEST(Socks5, DefaultTimeOutFollowsTheMonotonicClock) {
  ScriptedProxy proxy([](Peer& peer, int) { peer.ReadToEnd(10000); });
  platform::AdvanceClockForTest(0);
  auto result = std::async(std::launch::async, [&] { return Socks5(proxy.port(), "a", "b", kProxyStepTimeoutMs); });
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  platform::AdvanceClockForTest(int64_t(kProxyStepTimeoutMs + 1000) * 1000);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(result.get(), -1);
  platform::ResetClockForTest();
}

// The overall deadline ends a handshake whose every step would still be within its
// own time-out; the cancel descriptor ends it at once.
TEST(ProxyLimits, DeadlineAndCancelEndTheHandshake) {
  ScriptedProxy proxy([](Peer& peer, int) { peer.ReadToEnd(10000); });
  platform::AdvanceClockForTest(0);
  ProxyLimits bounded(kProxyStepTimeoutMs);
  bounded.deadlineUs = platform::MonotonicUs() + 2'000'000;
  auto byDeadline = std::async(std::launch::async, [&] {
    return Socks5Connect("127.0.0.1", proxy.port(), "a", "b", kTarget.c_str(), kTargetPort, bounded);
  });
  EXPECT_EQ(byDeadline.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  platform::AdvanceClockForTest(3'000'000);  // past the deadline, well within a step
  ASSERT_EQ(byDeadline.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(byDeadline.get(), -1);
  platform::ResetClockForTest();

  const int cancel = eventfd(0, EFD_CLOEXEC);
  ProxyLimits cancellable(kProxyStepTimeoutMs);
  cancellable.cancelFd = cancel;
  auto byCancel = std::async(std::launch::async, [&] {
    return HttpProxyConnect("127.0.0.1", proxy.port(), "a", "b", kTarget.c_str(), kTargetPort, cancellable);
  });
  EXPECT_EQ(byCancel.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  const uint64_t one = 1;
  ASSERT_EQ(write(cancel, &one, sizeof one), ssize_t(sizeof one));
  ASSERT_EQ(byCancel.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(byCancel.get(), -1);
  close(cancel);
}

// ---- SOCKS5 UDP association ----

TEST(Socks5UdpAssociation, ReportsRelayAndKeepsControlConnection) {
  std::string request;
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.Read(4);
    peer.Write(Bytes({5, 0}));
    request = peer.Read(10);
    peer.Write(Bytes({5, 0, 0, 1, 127, 0, 0, 9, 0x30, 0x39}));
    peer.ReadToEnd();
  });
  char relay[16] = {};
  uint16_t relayPort = 0;
  const int fd = Socks5UdpAssociate(4000, "127.0.0.1", proxy.port(), "", "", relay, &relayPort, kStepMs);
  ASSERT_GE(fd, 0);
  EXPECT_STREQ(relay, "127.0.0.9");
  EXPECT_EQ(relayPort, 12345);
  close(fd);
  proxy.Join();
  EXPECT_EQ(request, Bytes({5, 3, 0, 1, 0, 0, 0, 0, 0x0F, 0xA0}));
}

TEST(Socks5UdpAssociation, UnspecifiedRelayAddressMeansTheProxy) {
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.Read(4);
    peer.Write(Bytes({5, 0}));
    peer.Read(10);
    peer.Write(Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0x30, 0x39}));
    peer.ReadToEnd();
  });
  char relay[16] = {};
  uint16_t relayPort = 0;
  const int fd = Socks5UdpAssociate(4000, "127.0.0.1", proxy.port(), "", "", relay, &relayPort, kStepMs);
  ASSERT_GE(fd, 0);
  EXPECT_STREQ(relay, "127.0.0.1");
  close(fd);
}

TEST(Socks5UdpAssociation, FailsOnDomainRelayRefusalOrSilence) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"domain relay", Bytes({5, 0, 0, 3, 4}) + "host" + Bytes({0, 1})},
      {"refused", Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})},
      {"short", Bytes({5, 0, 0})},
      {"silent", ""},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int) {
      peer.Read(4);
      peer.Write(Bytes({5, 0}));
      peer.Read(10);
      peer.Write(c.reply);
      if (c.reply.empty()) peer.ReadToEnd(2000);
    });
    char relay[16] = {};
    uint16_t relayPort = 0;
    const auto [fd, took] = Timed([&] {
      return Socks5UdpAssociate(4000, "127.0.0.1", proxy.port(), "", "", relay, &relayPort, kShortTimeoutMs);
    });
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_LT(took.count(), 2000) << c.what;
  }
  char relay[16];
  uint16_t port;
  EXPECT_EQ(Socks5UdpAssociate(4000, nullptr, 1, "", "", relay, &port), -1);
  EXPECT_EQ(Socks5UdpAssociate(4000, "127.0.0.1", 1, "", "", nullptr, &port), -1);
}

// ---- HTTP ----

TEST(HttpProxy, ConnectWithStatus200TunnelsAndLeavesFollowingBytes) {
  std::string request;
  ScriptedProxy proxy([&](Peer& peer, int) {
    request = peer.ReadHead();
    // The head and the target's first bytes in one segment.
    peer.Write("HTTP/1.1 200 Connection established\r\nProxy-Agent: test\r\n\r\nFROM-TARGET");
    peer.ReadToEnd();
  });
  const int fd = Http(proxy.port());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadBytes(fd, 11), "FROM-TARGET");
  close(fd);
  proxy.Join();
  EXPECT_EQ(request, "CONNECT 10.1.2.3:443 HTTP/1.1\r\n\r\n");
}

// The same reply to every request: only a 200 status line succeeds. A refusal that
// is a status line gets the GET probe on a second connection (refused alike); a reply
// that is no status line ends the handshake at once.
TEST(HttpProxy, SucceedsOnlyOnStatusLine200) {
  const struct {
    const char* reply;
    bool ok;
    int connections;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", true, 1},
      {"HTTP/1.0 200 Connection established\r\n\r\n", true, 1},
      {"HTTP/1.1 200\r\n\r\n", true, 1},
      {"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 200\r\n\r\n", false, 2},
      {"HTTP/1.1 403 Forbidden (code 200 expected)\r\n\r\n", false, 2},
      {"HTTP/1.1 201 Created\r\n\r\n", false, 2},
      {"HTTP/1.1 2000 OK\r\n\r\n", false, 1},
      {"XTTP/1.1 200 OK\r\n\r\n", false, 1},
      {"200 OK\r\n\r\n", false, 1},
      {"SSH-2.0-OpenSSH_9.2\r\n\r\n", false, 1},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int) {
      peer.ReadHead();
      peer.Write(c.reply);
      peer.ReadToEnd(1000);
    });
    const int fd = Http(proxy.port());
    EXPECT_EQ(fd >= 0, c.ok) << c.reply;
    if (fd >= 0) close(fd);
    EXPECT_EQ(proxy.Join(), c.connections) << c.reply;
  }
}

// ---- HTTP GET probe ----

const std::string kProbeTrailer =
    "\r\nAccept: */*\r\nContent-Type: text/html\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n";

std::string Probe(const std::string& path, const std::string& authorization = "") {
  std::string request = "GET http://10.1.2.3:443" + path + " HTTP/1.1\r\nHost: 10.1.2.3:443";
  if (!authorization.empty()) request += "\r\nProxy-Authorization: " + authorization;
  return request + kProbeTrailer;
}

// A proxy that refuses CONNECT without asking for credentials gets the GET probe on a
// new connection; its 200 reply is read whole, body included.
TEST(HttpProxy, RefusedConnectWithoutChallengeRunsTheGetProbe) {
  std::string connect, probe;
  ScriptedProxy proxy([&](Peer& peer, int index) {
    const std::string head = peer.ReadHead();
    if (index == 0) {
      connect = head;
      peer.Write("HTTP/1.1 403 Forbidden\r\nContent-Length: 6\r\n\r\ndenied");
      return;
    }
    probe = head;
    peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nackFROM-TARGET");
    peer.ReadToEnd(1000);
  });
  const int fd = Http(proxy.port());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadBytes(fd, 11), "FROM-TARGET");
  close(fd);
  EXPECT_EQ(proxy.Join(), 2);
  EXPECT_EQ(connect, "CONNECT 10.1.2.3:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(probe, Probe("/httpproxy.ack"));
}

TEST(HttpProxy, GetProbeAnswersABasicChallengeOnANewConnection) {
  for (bool granted : {true, false}) {
    std::vector<std::string> heads;
    ScriptedProxy proxy([&](Peer& peer, int index) {
      heads.push_back(peer.ReadHead());
      if (index == 0) {
        peer.Write("HTTP/1.1 405 Method Not Allowed\r\n\r\n");
      } else if (index == 1) {
        peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n");
      } else {
        peer.Write(granted ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"
                           : "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
        peer.ReadToEnd(1000);
      }
    });
    const int fd = Http(proxy.port());
    EXPECT_EQ(fd >= 0, granted);
    if (fd >= 0) close(fd);
    EXPECT_EQ(proxy.Join(), 3);
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[1], Probe("/httpproxy.ack"));
    EXPECT_EQ(heads[2], Probe("/httpproxy.ack", "Basic " + Base64("alice:pw")));
  }
}

TEST(HttpProxy, GetProbeAnswersAnNtlmChallengeOnOneConnection) {
  const std::string challenge = "TlRMTVNTUAACAAAAAgACADAAAAABgoIAASNFZ4mrze8AAAAAAAAAAAAAAAAAAAAAWAA=";
  std::string negotiate, authenticate;
  ScriptedProxy proxy([&](Peer& peer, int index) {
    const std::string head = peer.ReadHead();
    if (index == 0) {
      peer.Write("HTTP/1.1 403 Forbidden\r\n\r\n");
      return;
    }
    if (index == 1) {
      peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n");
      return;
    }
    negotiate = head;
    const std::string body = "<html>denied</html>";
    peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " + challenge +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    authenticate = peer.ReadHead();
    peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokFROM-TARGET");
    peer.ReadToEnd(1000);
  });
  const int fd = Http(proxy.port(), "bob", "secret");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadBytes(fd, 11), "FROM-TARGET");
  close(fd);
  EXPECT_EQ(proxy.Join(), 3);
  const std::string negotiatePrefix = "GET http://10.1.2.3:443/ HTTP/1.1\r\nHost: 10.1.2.3:443\r\nProxy-Authorization: NTLM ";
  const std::string authenticatePrefix =
      "GET http://10.1.2.3:443/httpproxy.ack HTTP/1.1\r\nHost: 10.1.2.3:443\r\nProxy-Authorization: NTLM ";
  EXPECT_EQ(negotiate.rfind(negotiatePrefix, 0), 0u) << negotiate;
  EXPECT_EQ(authenticate.rfind(authenticatePrefix, 0), 0u) << authenticate;
  const size_t trailer = authenticate.find("\r\nAccept: */*");
  ASSERT_NE(trailer, std::string::npos);
  EXPECT_EQ(authenticate.substr(trailer), kProbeTrailer);
  const std::string type3 = authenticate.substr(authenticatePrefix.size(), trailer - authenticatePrefix.size());
  std::vector<uint8_t> m(type3.size());
  m.resize(size_t(CBase64::Decode(type3.data(), int(type3.size()), m.data(), int(m.size()))));
  ASSERT_GE(m.size(), 64u);
  EXPECT_EQ(m[8], 3);
}

TEST(HttpProxy, GetProbeRefusedWithoutChallengeFails) {
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.ReadHead();
    peer.Write("HTTP/1.1 403 Forbidden\r\nProxy-Authenticate: Digest realm=\"x\"\r\n\r\n");
  });
  EXPECT_EQ(Http(proxy.port()), -1);
  EXPECT_EQ(proxy.Join(), 2);
}

// Basic credentials of every length up to the record's limit go out whole, also the
// lengths whose encoding exactly fills its buffer.
TEST(HttpProxy, BasicCredentialsEncodeWholeAtEveryLength) {
  for (size_t joined : {3u, 73u, 74u, 75u, 76u, 100u, 127u}) {
    const std::string user(joined / 2, 'u');
    const std::string password(joined - user.size() - 1, 'p');
    std::string authorization;
    ScriptedProxy proxy([&](Peer& peer, int index) {
      const std::string head = peer.ReadHead();
      if (index == 0) {
        peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                   "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n");
        return;
      }
      authorization = head;
      peer.Write("HTTP/1.1 200 Connection established\r\n\r\n");
      peer.ReadToEnd(1000);
    });
    const int fd = Http(proxy.port(), user.c_str(), password.c_str());
    EXPECT_GE(fd, 0) << joined;
    if (fd >= 0) close(fd);
    EXPECT_EQ(proxy.Join(), 2);
    EXPECT_EQ(authorization, "CONNECT 10.1.2.3:443 HTTP/1.1\r\nProxy-Authorization: Basic " +
                                 Base64(user + ":" + password) + "\r\n\r\n")
        << joined;
  }
}

TEST(HttpProxy, RefusedCredentialsFail) {
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.ReadHead();
    peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n");
  });
  EXPECT_EQ(Http(proxy.port()), -1);
  EXPECT_EQ(proxy.Join(), 2);
}

TEST(HttpProxy, FailsCleanlyOnBrokenReplies) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"head without end filling the buffer", "HTTP/1.1 200 OK\r\nX: " + std::string(10240, 'a')},
      {"head of exactly the buffer size", "HTTP/1.1 200 OK\r\nX: " + std::string(10240 - 17 - 4, 'a') + "\r\n\r\n"},
      {"endless header lines", std::string(20000, '\n')},
      {"binary garbage", std::string("\x00\xff\x05\x00\r\n\r\n", 8)},
      {"head cut short then close", "HTTP/1.1 200 OK\r\n"},
      {"closes at once", ""},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int) {
      peer.ReadHead();
      peer.Write(c.reply);
    });
    const auto [fd, took] = Timed([&] { return Http(proxy.port()); });
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_LT(took.count(), 2000) << c.what;
  }
}

TEST(HttpProxy, SilentProxyTimesOutAtEveryStep) {
  const struct {
    const char* what;
    std::function<void(Peer&, int)> script;
  } cases[] = {
      {"first reply", [](Peer& p, int) { p.ReadToEnd(2000); }},
      {"reply to credentials",
       [](Peer& p, int index) {
         p.ReadHead();
         if (index == 0) {
           p.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n");
           return;
         }
         p.ReadToEnd(2000);
       }},
      {"half a head", [](Peer& p, int) { p.ReadHead(); p.Write("HTTP/1.1 200 OK\r\n"); p.ReadToEnd(2000); }},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy(c.script);
    const auto [fd, took] = Timed([&] { return Http(proxy.port(), "alice", "pw", kShortTimeoutMs); });
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_GE(took.count(), kShortTimeoutMs - 10) << c.what;
    EXPECT_LT(took.count(), 2000) << c.what;
  }
}

TEST(HttpProxy, NtlmExchangeOnOneConnectionSkippingTheRefusalBody) {
  std::string negotiate, authenticate;
  // Challenge: target name "X", no target information.
  const std::string challenge = "TlRMTVNTUAACAAAAAgACADAAAAABgoIAASNFZ4mrze8AAAAAAAAAAAAAAAAAAAAAWAA=";
  ScriptedProxy proxy([&](Peer& peer, int index) {
    const std::string head = peer.ReadHead();
    if (index == 0) {
      peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
                 "Proxy-Authenticate: NTLM\r\nContent-Length: 5\r\n\r\nhello");
      return;
    }
    negotiate = head;
    const std::string body = "<html>denied</html>";
    peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " + challenge +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    authenticate = peer.ReadHead();
    peer.Write("HTTP/1.1 200 Connection established\r\n\r\n");
    peer.ReadToEnd(1000);
  });
  const int fd = Http(proxy.port(), "bob", "secret");
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(proxy.Join(), 2);
  const std::string prefix = "CONNECT 10.1.2.3:443 HTTP/1.1\r\nProxy-Authorization: NTLM ";
  ASSERT_EQ(negotiate.rfind(prefix, 0), 0u) << negotiate;
  ASSERT_EQ(authenticate.rfind(prefix, 0), 0u) << authenticate;
  const std::string type3 = authenticate.substr(prefix.size(), authenticate.size() - prefix.size() - 4);
  std::vector<uint8_t> m(type3.size());
  m.resize(size_t(CBase64::Decode(type3.data(), int(type3.size()), m.data(), int(m.size()))));
  ASSERT_GE(m.size(), 64u);
  EXPECT_EQ(m[8], 3);
  EXPECT_EQ(m[12] | m[13] << 8, 0);       // no LM response
  EXPECT_GT(m[20] | m[21] << 8, 24);      // an NTLMv2 response, longer than the NTLMv1 one
}

TEST(HttpProxy, NtlmFailsOnBadOrMissingChallenge) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"no challenge", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n"},
      {"garbage challenge", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM !!!!\r\n\r\n"},
      {"challenge too long",
       "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " + std::string(1024, 'A') +
           "\r\n\r\n"},
      {"closes after challenge", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM "
                                 "TlRMTVNTUAACAAAAAgACADAAAAABgoIAASNFZ4mrze8AAAAAAAAAAAAAAAAAAAAAWAA=\r\n\r\n"},
      {"body longer than the limit",
       "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM "
       "TlRMTVNTUAACAAAAAgACADAAAAABgoIAASNFZ4mrze8AAAAAAAAAAAAAAAAAAAAAWAA=\r\nContent-Length: 99999999999\r\n\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedProxy proxy([&](Peer& peer, int index) {
      peer.ReadHead();
      if (index == 0) {
        peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n");
        return;
      }
      peer.Write(c.reply);
    });
    const auto [fd, took] = Timed([&] { return Http(proxy.port(), "bob", "secret"); });
    EXPECT_EQ(fd, -1) << c.what;
    EXPECT_LT(took.count(), 2000) << c.what;
  }
}

TEST(HttpProxy, RefusesMissingArguments) {
  EXPECT_EQ(HttpProxyConnect("127.0.0.1", 1, nullptr, "", "10.0.0.1", 80, kShortTimeoutMs), -1);
  EXPECT_EQ(HttpProxyConnect(nullptr, 1, "", "", "10.0.0.1", 80, kShortTimeoutMs), -1);
  EXPECT_EQ(HttpProxyConnect("127.0.0.1", 1, "", "", "10.0.0.1\r\nX: y", 80, kShortTimeoutMs), -1);
}

// ---- proxy test of the configuration ----

TEST(TestProxy, RunsTheHandshakeOfTheKindAndClosesIt) {
  EXPECT_EQ(TestProxy(nullptr, "10.0.0.1", 80), 5u);
  WNET_CONFIG config;
  EXPECT_EQ(TestProxy(&config, "10.0.0.1", 80), 0u);  // no proxy: nothing to try
  config.nProxyType = 0x4004;
  EXPECT_EQ(TestProxy(&config, "10.0.0.1", 80), 1u);

  std::string after = "unset";
  ScriptedProxy proxy([&](Peer& peer, int) {
    peer.Read(9);
    peer.Write(Bytes({0x00, 0x5A, 0, 0, 0, 0, 0, 0}));
    after = peer.ReadToEnd();
  });
  config.nProxyType = WNET_PROXY_SOCKS4;
  std::strcpy(config.szProxyAddr, "127.0.0.1");
  config.wProxyPort = proxy.port();
  EXPECT_EQ(TestProxy(&config, "10.0.0.1", 80), 0u);
  proxy.Join();
  EXPECT_EQ(after, "");  // closed right after the handshake

  // A proxy that is not there.
  ScriptedProxy gone([](Peer&, int) {});
  config.wProxyPort = 1;
  for (uint32_t kind : {WNET_PROXY_HTTP, WNET_PROXY_SOCKS4, WNET_PROXY_SOCKS5}) {
    config.nProxyType = kind;
    EXPECT_EQ(TestProxy(&config, "10.0.0.1", 80), 1u) << kind;
  }
}
