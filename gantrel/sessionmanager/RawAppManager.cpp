#include "gantrel/sessionmanager/RawAppManager.h"

#include <cstdint>

#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

CRawAppManager::~CRawAppManager() { Stop(); }

bool CRawAppManager::Start(IWNetwork* network) {
  if (!network) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  m_pNetwork = network;
  return true;
}

void CRawAppManager::Stop() {
  std::map<uint32_t, std::unique_ptr<RawApplication>> gone;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    gone.swap(m_apps);
    m_udpCount = 0;
    m_tcpCount = 0;
  }
}

uint32_t CRawAppManager::RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) {
  if (!info || !notify || info->prefixLength > kMaxPrefixLength) return 0;
  IWNetwork* network;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    network = m_pNetwork;
  }
  if (!network) return 0;
  auto app = std::make_unique<RawApplication>(network, *info, *notify);
  WBASELIB::WAutoLock guard(&m_lock);
  // Ids are never reused within one manager; past the last one registration fails.
  if (m_nextId == 0) return 0;
  const uint32_t id = m_nextId++;
  app->SetId(id);
  if (!app->Start()) return 0;
  if (app->TakesUdp()) ++m_udpCount;
  if (app->TakesTcp()) ++m_tcpCount;
  m_apps.emplace(id, std::move(app));
  return id;
}

HRESULT CRawAppManager::UnregisterRawApplication(uint32_t id) {
  std::unique_ptr<RawApplication> gone;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto it = m_apps.find(id);
    if (it == m_apps.end()) return 0;
    if (it->second->TakesUdp()) --m_udpCount;
    if (it->second->TakesTcp()) --m_tcpCount;
    gone = std::move(it->second);
    m_apps.erase(it);
  }
  return 0;
}

RawApplication* CRawAppManager::Find(uint32_t id) {
  auto it = m_apps.find(id);
  return it == m_apps.end() ? nullptr : it->second.get();
}

WNET_EVENT* CRawAppManager::GetRawEvent(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  RawApplication* app = Find(id);
  return app ? app->PopEvent() : nullptr;
}

void CRawAppManager::FreeRawEvent(WNET_EVENT* event) {
  if (!event) return;
  IWNetwork* network;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    network = m_pNetwork;
  }
  if (network) network->FreeTcpMsg(event->dwSockID, event);
}

bool CRawAppManager::OnUdpData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  *freeFlag = 1;
  if (event->nEventType != WNET_EVENT_UDP_RECV) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_udpCount <= 0) return false;
  for (auto& [id, app] : m_apps) {
    if (!app->TakesUdp() || !app->Matches(event)) continue;
    app->OnUdpRecvComplete(int32_t(sock), event, freeFlag);
    return true;
  }
  return false;
}

bool CRawAppManager::OnTcpData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  *freeFlag = 1;
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_tcpCount <= 0) return false;
  if (event->dwUserData >= kFirstRawId && event->dwUserData <= UINT32_MAX) {
    if (RawApplication* owner = Find(uint32_t(event->dwUserData))) {
      owner->OnTcpRecvComplete(int32_t(sock), event, freeFlag);
      return true;
    }
  }
  // Only data can start a raw connection; an application gone is treated as no owner.
  if (event->nEventType != WNET_EVENT_TCP_RECV) return false;
  for (auto& [id, app] : m_apps) {
    if (!app->TakesTcp() || !app->Matches(event)) continue;
    app->TakeConnection(sock, event, freeFlag);
    return true;
  }
  return false;
}

int32_t CRawAppManager::GetUdpCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_udpCount;
}

int32_t CRawAppManager::GetTcpCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_tcpCount;
}

uint32_t CRawAppManager::GetQueuedCount(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  RawApplication* app = Find(id);
  return app ? app->QueuedCount() : 0;
}

bool CRawAppManager::IsPaused(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  RawApplication* app = Find(id);
  return app && app->IsPaused();
}
