/*
 * Keeps the addresses the framework hands out as one text joined by semicolons: those found on the
 * machine's interfaces, then those configured by callers. The setters filter their input through
 * one lenient check and edit the configured list by exact text match. Both text getters share one
 * renderer, which re-reads the interfaces first, so a change of network shows up in the next
 * request. One recursive lock is held across each of these operations, since the renderer calls
 * the interface reader, which locks again.
 */
#include "gantrel/framework/addrconfig.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "base/ipaddr.h"
#include "gantrel/framework/framelog.h"
#include "platform/net_if.h"

namespace {

// An IPv4 address by the C library's lenient parser, or anything with a dot (host names,
// "address:port").
bool IsAcceptableAddress(const std::string& text) {
  if (text.empty()) return false;
  in_addr parsed{};
  // The parser takes short forms such as "10" without a dot, while "localhost" and "::1" fail both
  // tests.
  return inet_aton(text.c_str(), &parsed) != 0 || text.find('.') != std::string::npos;
}

std::vector<std::string> AcceptablePieces(const char* text) {
  std::vector<std::string> pieces;
  const std::string all(text);
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = std::min(all.find(';', start), all.size());
    std::string piece = all.substr(start, end - start);
    if (IsAcceptableAddress(piece)) pieces.push_back(std::move(piece));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

CAddrConfig::CAddrConfig(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("IPConfig", outer, factory) {}

HRESULT CAddrConfig::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IIPConfig)) return FrameGetInterface(static_cast<IIPConfig*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// The iterator holds only while m_lock is held and the list is unchanged.
std::vector<CAddrConfig::ConfiguredAddr>::iterator CAddrConfig::FindConfigured(const std::string& address) {
  return std::find_if(m_configured.begin(), m_configured.end(),
                      [&](const ConfiguredAddr& entry) { return entry.address == address; });
}

HRESULT CAddrConfig::SetIPList(const char* text, uint32_t mode) {
  if (!text) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_lock);
  const std::vector<std::string> pieces = AcceptablePieces(text);
  // Unacceptable pieces are dropped silently; the call fails only when none is left. As this comes
  // before the switch, a useless text cannot empty the list in replace mode.
  if (pieces.empty()) return E_INVALIDARG;
  switch (mode) {
    case ADDRCONFIG_ADD:
      for (const std::string& piece : pieces) {
        // An address already present keeps its port, and a repeat within the text is added once.
        if (FindConfigured(piece) == m_configured.end()) m_configured.push_back({piece, 0});
      }
      return S_OK;
    case ADDRCONFIG_REMOVE:
      for (const std::string& piece : pieces) {
        if (auto it = FindConfigured(piece); it != m_configured.end()) m_configured.erase(it);
      }
      return S_OK;
    case ADDRCONFIG_REPLACE:
      m_configured.clear();
      for (const std::string& piece : pieces) m_configured.push_back({piece, 0});
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT CAddrConfig::SetAddr(const char* address, uint32_t port, uint32_t mode) {
  if (!address) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_lock);
  const std::string text(address);
  // The text is taken whole here, without splitting at ';'.
  if (!IsAcceptableAddress(text)) return E_INVALIDARG;
  switch (mode) {
    case ADDRCONFIG_ADD:
      if (auto it = FindConfigured(text); it != m_configured.end()) {
        it->port = port;
      } else {
        m_configured.push_back({text, port});
      }
      return S_OK;
    case ADDRCONFIG_REMOVE:
      if (auto it = FindConfigured(text); it != m_configured.end()) m_configured.erase(it);
      return S_OK;
    case ADDRCONFIG_REPLACE:
      m_configured.clear();
      m_configured.push_back({text, port});
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT CAddrConfig::GetIPListWithoutPort(char* buffer, uint32_t capacity) {
  return RenderList(buffer, capacity, false);
}

HRESULT CAddrConfig::GetIPList(char* buffer, uint32_t capacity) { return RenderList(buffer, capacity, true); }

HRESULT CAddrConfig::RenderList(char* buffer, uint32_t capacity, bool withPorts) {
  if (!buffer) return E_POINTER;
  // Not even the empty text would fit.
  if (capacity == 0) return E_INVALIDARG;
  WBASELIB::WAutoLock guard(&m_lock);
  // A failed read is not reported: the local part is then empty and the configured addresses are
  // still written.
  InitIPList();

  buffer[0] = '\0';
  size_t used = 0;
  uint64_t remaining = capacity;
  // An entry that does not fit is skipped; a later, shorter one may still fit.
  auto append = [&](const std::string& entry) {
    if (entry.size() + 1 >= remaining) return;
    std::memcpy(buffer + used, entry.data(), entry.size());
    used += entry.size();
    buffer[used++] = ';';
    buffer[used] = '\0';
    remaining -= entry.size() + 1;
  };
  for (const std::string& address : m_local) append(address);
  for (const ConfiguredAddr& entry : m_configured) {
    // Port 0 means no port, so the entry is written bare even when ports are wanted.
    if (withPorts && entry.port != 0) {
      append(entry.address + ":" + std::to_string(entry.port));
    } else {
      append(entry.address);
    }
  }
  return S_OK;
}

bool CAddrConfig::InitIPList() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_local.clear();
  std::vector<platform::NetInterface> interfaces;
  int error = 0;
  if (!platform::ReadIPv4Interfaces(&interfaces, &error)) {
    FRAME_LOG("CAddrConfig::InitIPList,getifaddrs failed,error = %d.\n", error);
    return false;
  }
  FRAME_LOG("CAddrConfig::InitIPList,intrface count = %d.\n", static_cast<int>(interfaces.size()));
  // The kernel's last interface first.
  for (auto it = interfaces.rbegin(); it != interfaces.rend(); ++it) {
    char text[WBASELIB::kIpTextSize];
    WBASELIB::IPv4ToString(it->ipv4, text);
    FRAME_LOG("CAddrConfig::InitIPList,get ip : %s.\n", text);
    if (std::strcmp(text, "127.0.0.1") == 0 || std::strcmp(text, "255.255.255.255") == 0) continue;
    m_local.push_back(text);
  }
  return true;
}
