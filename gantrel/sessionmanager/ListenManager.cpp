#include "gantrel/sessionmanager/ListenManager.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "base/ipaddr.h"
#include "gantrel/framework/iaddrconfig.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

constexpr uint16_t kTcp = 1;
constexpr uint16_t kUdp = 2;
constexpr uint32_t kMaxPhysical = 32;
constexpr uint32_t kAddrConfigText = 256;

void SetUdpBuffers(IWNetwork* network, uint32_t sock, bool persistent) {
  const uint32_t queue = persistent ? 0x800000 : 0x80000;
  const uint32_t system = persistent ? 0x400000 : 0x100000;
  uint32_t len = 4;
  network->SetUdpSockOpt(sock, WNET_OPT_SEND_QUEUE_LIMIT, &queue, &len);
  len = 4;
  network->SetUdpSockOpt(sock, WNET_OPT_SYS_SNDBUF, &system, &len);
  len = 4;
  network->SetUdpSockOpt(sock, WNET_OPT_SYS_RCVBUF, &system, &len);
}

bool ReadPhysicalAddresses(std::vector<std::string>* out) {
  char list[kMaxPhysical][WBASELIB::kIpTextSize] = {};
  uint32_t count = kMaxPhysical;
  if (!WBASELIB::GetLocalIpList(list, &count, false)) return false;
  out->clear();
  for (uint32_t i = 0; i < count && i < kMaxPhysical; ++i) out->push_back(list[i]);
  return true;
}

// Appends `entry` while it fits the room left; once one does not fit the list is full.
struct AddrListText {
  std::string text;
  size_t room;
  bool full = false;
  void Add(const std::string& entry) {
    if (full) return;
    if (entry.size() >= room) {
      full = true;
      return;
    }
    text += entry;
    room -= entry.size();
  }
};

}  // namespace

CListenManager::CListenManager() : m_physicalSource(ReadPhysicalAddresses) {}

bool CListenManager::Start(IWNetwork* network, IUnknown* framework) {
  if (!network || !framework) return false;
  m_pNetwork = network;
  m_pFramework = framework;
  return true;
}

void CListenManager::Stop() {
  WBASELIB::WAutoLock guard(&m_lock);
  for (ListenItem& item : m_active) CloseSockets(&item);
  m_active.clear();
}

uint32_t CListenManager::Open(ListenItem item) {
  if (!m_pNetwork) return 0;
  const std::string ipText = WNET_NETWORK::IPv4Text(item.ip);
  uint32_t sock = 0;
  if (item.type == kUdp) {
    sock = m_pNetwork->CreateUdpSock(item.ip, item.port, item.persistent != 0, &item.notify, 0);
    if (sock != 0) {
      SetUdpBuffers(m_pNetwork, sock, item.persistent != 0);
      SESS_LOG(SESS_LOG_TRACE, "Listen UDP IP %s,Port %d.\n", ipText.c_str(), int(item.port));
    }
  } else {
    sock = m_pNetwork->AddTcpListen(item.ip, item.port, &item.notify);
    if (sock != 0) SESS_LOG(SESS_LOG_TRACE, "Listen TCP IP %s,Port %d.\n", ipText.c_str(), int(item.port));
  }
  if (sock == 0) {
    if (item.persistent && item.ip == 0)
      SESS_LOG(SESS_LOG_TRACE, "Failed To Listen %s IP 127.0.0.1,Port %d.\n", item.type == kUdp ? "UDP" : "TCP",
               int(item.port));
    return 0;
  }
  item.sockets.assign(1, sock);
  WBASELIB::WAutoLock guard(&m_lock);
  item.listenId = ++m_lastId;
  m_active.push_back(item);
  return item.listenId;
}

uint32_t CListenManager::AddUdpListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* notify, uint8_t persistent) {
  if (!notify) return 0;
  ListenItem item;
  item.ip = ip;
  item.port = port;
  item.type = kUdp;
  item.persistent = persistent;
  item.notify = *notify;
  return Open(item);
}

uint32_t CListenManager::AddTcpListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* notify, uint8_t persistent) {
  if (!notify) return 0;
  ListenItem item;
  item.ip = ip;
  item.port = port;
  item.type = kTcp;
  item.persistent = persistent;
  item.notify = *notify;
  return Open(item);
}

void CListenManager::CloseSockets(ListenItem* item) {
  for (uint32_t sock : item->sockets) {
    if (item->type == kTcp)
      m_pNetwork->RemoveTcpListen(sock);
    else
      m_pNetwork->CloseUdpSock(sock);
  }
  item->sockets.clear();
}

HRESULT CListenManager::Remove(uint32_t listenId, uint16_t type) {
  WBASELIB::WAutoLock guard(&m_lock);
  bool found = false;
  for (auto it = m_active.begin(); it != m_active.end(); ++it) {
    if (it->type != type || it->listenId != listenId) continue;
    CloseSockets(&*it);
    m_active.erase(it);
    found = true;
    break;
  }
  for (auto it = m_closed.begin(); it != m_closed.end(); ++it) {
    if (it->type != type || it->listenId != listenId) continue;
    m_closed.erase(it);
    break;
  }
  return found || type == kTcp ? S_OK : E_INVALIDARG;
}

HRESULT CListenManager::RemoveUdpListen(uint32_t listenId) { return Remove(listenId, kUdp); }
HRESULT CListenManager::RemoveTcpListen(uint32_t listenId) { return Remove(listenId, kTcp); }

uint32_t CListenManager::GetUdpListenSock(uint32_t listenId, uint8_t* persistent) {
  WBASELIB::WAutoLock guard(&m_lock);
  for (const ListenItem& item : m_active) {
    if (item.type != kUdp || item.listenId != listenId) continue;
    if (persistent) *persistent = item.persistent;
    return item.sockets.size() == 1 ? item.sockets.front() : 0;
  }
  return 0;
}

bool CListenManager::OnSockClosed(uint32_t sock, uint16_t type, uint8_t* persistent) {
  bool found = false;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
      if (it->type != type) continue;
      auto s = std::find(it->sockets.begin(), it->sockets.end(), sock);
      if (s == it->sockets.end()) continue;
      it->sockets.erase(s);
      if (persistent) *persistent = it->persistent;
      found = true;
      if (it->sockets.empty()) {
        m_closed.push_back(*it);
        m_active.erase(it);
      }
      break;
    }
  }
  if (m_pNetwork) {
    if (type == kUdp)
      m_pNetwork->CloseUdpSock(sock);
    else
      m_pNetwork->RemoveTcpListen(sock);
  }
  return found;
}

bool CListenManager::OnUdpSockClosed(uint32_t sock, uint8_t* persistent) {
  if (persistent) *persistent = 1;
  return OnSockClosed(sock, kUdp, persistent);
}

void CListenManager::OnTcpSockClosed(uint32_t sock) { OnSockClosed(sock, kTcp, nullptr); }

void CListenManager::ReopenListens() {
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto it = m_closed.begin(); it != m_closed.end();) {
    if (!it->persistent || Open(*it) == 0) {
      ++it;
      continue;
    }
    it = m_closed.erase(it);
  }
}

std::vector<std::string> CListenManager::ConfiguredAddresses() {
  std::vector<std::string> out;
  IAddrConfig* config = nullptr;
  HRESULT hr = m_pFramework ? m_pFramework->QueryInterface(IID_IAddrConfig, reinterpret_cast<void**>(&config))
                            : E_POINTER;
  if (FAILED(hr) || !config) {
    SESS_LOG(SESS_LOG_TRACE, "Failed to query IIPConfig interface,hr = %08x.\n", unsigned(hr));
    return out;
  }
  char text[kAddrConfigText] = {};
  hr = config->GetIPList(text, sizeof(text));
  config->Release();
  if (FAILED(hr)) {
    SESS_LOG(SESS_LOG_TRACE, "Failed to GetIPList,hr = %08x.\n", unsigned(hr));
    return out;
  }
  text[sizeof(text) - 1] = '\0';
  std::string all(text);
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = std::min(all.find(';', start), all.size());
    const std::string piece = all.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::string host = piece.substr(0, piece.find(':'));
    if (inet_addr(host.c_str()) != INADDR_NONE || host.find('.') != std::string::npos) out.push_back(piece);
  }
  return out;
}

HRESULT CListenManager::GetListenAddrList(char* buffer, int32_t* length, bool tcp, bool udp) {
  if (!buffer || !length) return E_POINTER;
  std::vector<std::string> physical;
  if (!m_physicalSource || !m_physicalSource(&physical)) {
    SESS_LOG(SESS_LOG_TRACE, "Failed to GetPhysicalIPList.\n");
    physical.clear();
  }
  std::vector<std::string> candidates = ConfiguredAddresses();
  if (candidates.empty()) {
    SESS_LOG(SESS_LOG_TRACE, "Failed to GetAddrList,Add 127.0.0.1.\n");
    candidates.push_back("127.0.0.1");
  }

  WBASELIB::WAutoLock guard(&m_lock);
  m_physical = physical;
  for (const std::string& p : m_physical)
    if (std::find(candidates.begin(), candidates.end(), p) == candidates.end()) candidates.push_back(p);

  AddrListText out;
  out.room = *length > 0 ? size_t(*length) : 0;
  std::vector<const char*> slots;
  if (tcp) slots.push_back("TCP");
  if (udp) {
    slots.push_back("UDP");
    slots.push_back("KCP");
  }
  // Explicit ports of the address configuration first.
  for (auto it = candidates.begin(); it != candidates.end();) {
    if (it->find(':') == std::string::npos) {
      ++it;
      continue;
    }
    for (const char* slot : slots) out.Add(std::string(slot) + ":" + *it + ";");
    it = candidates.erase(it);
  }
  // Then every listener: a wildcard one on each candidate address.
  uint16_t lastPort = 0;
  bool wildcard = false;
  for (const ListenItem& item : m_active) {
    if ((item.type == kTcp && !tcp) || (item.type == kUdp && !udp)) continue;
    const char* name = item.type == kTcp ? "TCP" : "UDP";
    const std::string port = std::to_string(item.port);
    if (item.ip == 0) {
      wildcard = true;
      for (const std::string& a : candidates) {
        out.Add(std::string(name) + ":" + a + ":" + port + ";");
        if (item.type == kUdp) out.Add("KCP:" + a + ":" + port + ";");
      }
      continue;
    }
    const std::string ip = WNET_NETWORK::IPv4Text(item.ip);
    out.Add(std::string(name) + ":" + ip + ":" + port + ";");
    if (!out.full) lastPort = item.port;
    if (item.type == kUdp) out.Add("KCP:" + ip + ":" + port + ";");
  }
  // Without a wildcard listener, the configured addresses with the last listener's port.
  if (!wildcard) {
    for (const std::string& a : candidates) {
      if (std::find(m_physical.begin(), m_physical.end(), a) != m_physical.end()) continue;
      for (const char* slot : slots) out.Add(std::string(slot) + ":" + a + ":" + std::to_string(lastPort) + ";");
    }
  }
  if (*length > 0) std::memcpy(buffer, out.text.c_str(), out.text.size() + 1);
  *length = int32_t(out.text.size());
  return S_OK;
}
