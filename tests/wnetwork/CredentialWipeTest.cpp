// Proxy passwords leave no copy behind: every block freed on the test's thread while a
// handshake runs is searched for the password (as text and as UTF-16LE) and for the
// Basic credentials made from it. To see those blocks, this program's global operator
// new and delete are replaced by plain malloc and free, with the search in delete
// (active only on a thread that asked for it).
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/CBase64.h"
#include "gantrel/wnetwork/proxyconnect.h"
#include "tests/wnetwork/NetTestSupport.h"
#include "tests/wnetwork/ScriptedProxy.h"
#include "tests/wnetwork/UdpTestSupport.h"

namespace {

struct Marker {
  const void* bytes;
  size_t length;
};
// Set by FreedMemoryScan on its thread; read by operator delete, which must not allocate.
thread_local const std::vector<Marker>* t_markers = nullptr;
thread_local int t_found = 0;

void Scan(const void* block, size_t size) {
  if (!t_markers || !block) return;
  for (const Marker& m : *t_markers) {
    if (memmem(block, size, m.bytes, m.length)) ++t_found;
  }
}

}  // namespace

namespace {

void* Allocate(std::size_t size) { return std::malloc(size ? size : 1); }

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

void Release(void* p) {
  if (p && t_markers) Scan(p, malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using namespace WNET_NETWORK;
using proxytest::Bytes;
using proxytest::Peer;
using proxytest::ScriptedProxy;

const char kUser[] = "wiper";
// Long enough that every string holding it lives on the heap.
const char kPassword[] = "Wipe-me-after-use-7f3a9c2e51d04b68";

// Searches every block the calling thread frees while it lives.
class FreedMemoryScan {
 public:
  FreedMemoryScan() {
    {
      const std::string joined = std::string(kUser) + ":" + kPassword;
      m_basic.assign(size_t(CBase64::GetEncodeLength(int(joined.size()))), '\0');
      CBase64::Encode(reinterpret_cast<const unsigned char*>(joined.data()), int(joined.size()), m_basic.data(),
                      int(m_basic.size()));
    }
    for (const char* c = kPassword; *c; ++c) m_utf16 += std::string(1, *c) + '\0';
    m_markers = {{kPassword, std::strlen(kPassword)}, {m_basic.data(), m_basic.size()},
                 {m_utf16.data(), m_utf16.size()}};
    t_found = 0;
    t_markers = &m_markers;
  }
  ~FreedMemoryScan() { t_markers = nullptr; }
  int Found() const { return t_found; }

 private:
  std::string m_basic;
  std::string m_utf16;
  std::vector<Marker> m_markers;
};

WNET_CONFIG Config(uint32_t kind, uint16_t port) {
  WNET_CONFIG config;
  config.nProxyType = kind;
  std::strcpy(config.szProxyAddr, "127.0.0.1");
  config.wProxyPort = port;
  std::strcpy(config.szUserName, kUser);
  std::strcpy(config.szPassword, kPassword);
  return config;
}

// A SOCKS5 proxy that asks for user name and password and grants whatever comes next.
void Socks5Script(Peer& peer, bool associate) {
  peer.Read(4);
  peer.Write(Bytes({5, 2}));
  peer.Read(3 + std::strlen(kUser) + std::strlen(kPassword));
  peer.Write(Bytes({1, 0}));
  peer.Read(10);
  peer.Write(associate ? Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x30, 0x39}) : Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  peer.ReadToEnd(associate ? 2000 : 500);
}

TEST(CredentialWipe, HandshakesLeaveNoCopyOfThePasswordInFreedMemory) {
  ScriptedProxy basic([](Peer& peer, int index) {
    peer.ReadHead();
    peer.Write(index == 0 ? "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n"
                          : "HTTP/1.1 200 Connection established\r\n\r\n");
    peer.ReadToEnd(500);
  });
  ScriptedProxy ntlm([](Peer& peer, int index) {
    peer.ReadHead();
    if (index == 0) {
      peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n\r\n");
      return;
    }
    peer.Write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM "
               "TlRMTVNTUAACAAAAAgACADAAAAABgoIAASNFZ4mrze8AAAAAAAAAAAAAAAAAAAAAWAA=\r\n\r\n");
    peer.ReadHead();
    peer.Write("HTTP/1.1 200 Connection established\r\n\r\n");
    peer.ReadToEnd(500);
  });
  ScriptedProxy socks5([](Peer& peer, int) { Socks5Script(peer, false); });
  const struct {
    const char* what;
    WNET_CONFIG config;
  } cases[] = {
      {"HTTP Basic", Config(WNET_PROXY_HTTP, basic.port())},
      {"HTTP NTLM", Config(WNET_PROXY_HTTP, ntlm.port())},
      {"SOCKS5", Config(WNET_PROXY_SOCKS5, socks5.port())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreedMemoryScan scan;
    EXPECT_EQ(TestProxy(&c.config, "10.1.2.3", 443), 0u);
    EXPECT_EQ(scan.Found(), 0);
  }
}

// The sockets' own copies of the record: a timed TCP connect through the proxy (the
// handshake runs on the caller's thread) and a UDP socket's association.
TEST(CredentialWipe, SocketsLeaveNoCopyOfThePasswordInFreedMemory) {
  {
    ScriptedProxy socks5([](Peer& peer, int) { Socks5Script(peer, false); });
    nettest::Owner owner;
    nettest::NetLayer net;
    const WNET_CONFIG config = Config(WNET_PROXY_SOCKS5, socks5.port());
    WNET_SetConfig(&config);
    FreedMemoryScan scan;
    EXPECT_NE(net.tcp().CreateSock(nettest::Loopback(9), 4321, 2000, owner.notify(), 0), 0u);
    EXPECT_EQ(scan.Found(), 0);
  }
  {
    ScriptedProxy socks5([](Peer& peer, int) { Socks5Script(peer, true); });
    nettest::Owner owner;
    udptest::UdpLayer layer(8);
    const WNET_CONFIG config = Config(WNET_PROXY_SOCKS5, socks5.port());
    CGlobalConfig::SetConfig(config);
    FreedMemoryScan scan;
    const uint32_t id = layer.udp().CreateSock(nettest::kLoopback, udptest::FreeUdpPort(), false, owner.notify(), 0);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(layer.udp().PeekSock(id)->IsRelayed());
    EXPECT_EQ(scan.Found(), 0);
  }
}

}  // namespace
