#pragma once
// The proxy settings of the socket layer's configuration record, with the same field
// names and widths; the layer's configuration record takes these fields over.
#include <cstdint>

namespace WNET_NETWORK {

constexpr uint32_t kProxyTypeNone = 0x4000;
constexpr uint32_t kProxyTypeHttp = 0x4001;
constexpr uint32_t kProxyTypeSocks4 = 0x4002;
constexpr uint32_t kProxyTypeSocks5 = 0x4003;

struct ProxyConfig {
  uint32_t nProxyType = kProxyTypeNone;
  char szProxyAddr[32] = {};  // dotted IPv4 text
  uint16_t wProxyPort = 0;    // host order
  char szUserName[64] = {};
  char szPassword[64] = {};
};

}  // namespace WNET_NETWORK
