// The login cache, the network cache and the address links built from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "tests/confcontainer/ContainerFixture.h"

namespace containertest {
namespace {

class AddressLink : public ContainerFixture {
 protected:
  void SetDefaultServers(const std::vector<std::string>& servers) {
    ClientConfig client;
    m_container->GetConfConfig()->GetClientConfig(&client);
    client.lsDefServer = servers;
    m_container->GetConfConfig()->SetClientConfig(client);
  }
};

struct LinkCase {
  const char* name;
  uint8_t typed;
  std::string server;
  std::vector<std::string> defaults;
  uint8_t setPort;
  uint32_t port;
  std::string link;  // "" also means false
};

TEST_F(AddressLink, LinksOfTypedAndDefaultServers) {
  const std::string longName(CConfDataContainer::kMaxTypedServer + 1, 'a');
  const std::string longDefault(CConfDataContainer::kMaxDefaultServer + 1, 'b');
  const std::vector<LinkCase> cases = {
      {"typed, no port", 1, "10.1.2.3", {}, 0, 2000, "TCP:10.1.2.3:1089;"},
      {"typed, port", 1, "meet.example", {}, 1, 2000, "TCP:meet.example:2000;"},
      {"defaults with an empty entry", 0, "", {"10.0.0.1", "", "10.0.0.2"}, 1, 2000,
       "TCP:10.0.0.1:2000;TCP:10.0.0.2:2000;"},
      {"duplicate defaults stay", 0, "", {"10.0.0.1", "10.0.0.1"}, 0, 0, "TCP:10.0.0.1:1089;TCP:10.0.0.1:1089;"},
      {"typed but empty", 1, "", {"10.0.0.1"}, 0, 0, ""},
      {"no defaults", 0, "", {}, 0, 0, ""},
      {"typed ';' adds no entry", 1, "10.0.0.9;TCP:6.6.6.6", {}, 0, 0, ""},
      {"typed ':' is refused", 1, "10.0.0.9:80", {}, 0, 0, ""},
      {"typed space is refused", 1, "10.0.0.9 x", {}, 0, 0, ""},
      {"typed line feed is refused", 1, "10.0.0.9\nx", {}, 0, 0, ""},
      {"typed control character is refused", 1, std::string("10.0.0.9\x01"), {}, 0, 0, ""},
      {"typed too long is refused, not cut", 1, longName, {}, 0, 0, ""},
      {"typed at the limit", 1, std::string(CConfDataContainer::kMaxTypedServer, 'a'), {}, 0, 0,
       "TCP:" + std::string(CConfDataContainer::kMaxTypedServer, 'a') + ":1089;"},
      {"refused default is skipped", 0, "", {"10.0.0.1;TCP:6.6.6.6", longDefault, "10.0.0.2"}, 0, 0,
       "TCP:10.0.0.2:1089;"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultServers(c.defaults);
    LoginParam login;
    login.bSetServerAddr = c.typed;
    login.strLastServerAddr = c.server;
    login.strLoginAddrLink = "TCP:stale:1;";
    NetworkParam network;
    network.bSetServerPort = c.setPort;
    network.dwServerPort = c.port;
    EXPECT_EQ(m_container->MakeLoginAddrLink(&login, network), !c.link.empty());
    EXPECT_EQ(login.strLoginAddrLink, c.link);
  }
}

TEST_F(AddressLink, APortChangeEmptiesTheCachedLinkAndTheSamePortKeepsIt) {
  NetworkParam network;
  network.bSetServerPort = 1;
  network.dwServerPort = 2000;
  m_container->SetLoginNetworkParamToCache(network);
  LoginParam login;
  login.strLoginAddrLink = "TCP:10.0.0.1:2000;";
  m_container->SetLoginInfoToCache(login);

  m_container->SetLoginNetworkParamToCache(network);
  m_container->GetLoginInfoFromCache(&login);
  EXPECT_EQ(login.strLoginAddrLink, "TCP:10.0.0.1:2000;");

  network.dwServerPort = 2001;
  m_container->SetLoginNetworkParamToCache(network);
  m_container->GetLoginInfoFromCache(&login);
  EXPECT_EQ(login.strLoginAddrLink, "");

  login.strLoginAddrLink = "TCP:10.0.0.1:2001;";
  m_container->SetLoginInfoToCache(login);
  network.bSetServerPort = 0;
  m_container->SetLoginNetworkParamToCache(network);
  m_container->GetLoginInfoFromCache(&login);
  EXPECT_EQ(login.strLoginAddrLink, "");
}

TEST_F(AddressLink, AProxyKindWithTheProxyOffIsCachedAsNone) {
  NetworkParam network;
  network.bUserProxy = 0;
  network.nProxyType = 0x4003;
  m_container->SetLoginNetworkParamToCache(network);
  NetworkParam cached;
  m_container->GetLoginNetworkParamFromCache(&cached);
  EXPECT_EQ(cached.nProxyType, 0x4000);

  network.bUserProxy = 1;
  m_container->SetLoginNetworkParamToCache(network);
  m_container->GetLoginNetworkParamFromCache(&cached);
  EXPECT_EQ(cached.nProxyType, 0x4003);
}

}  // namespace
}  // namespace containertest
