#include "clientcommon/meetingcore/IConfDataContainer.h"

#include <atomic>

#include "clientcommon/meetingcore/ConfRecords.h"

namespace {
std::atomic<IConfDataContainer*> g_container{nullptr};
}  // namespace

IConfDataContainer* IConfDataContainer::GetInstance() { return g_container.load(); }

void IConfDataContainer::SetInstance(IConfDataContainer* container) { g_container.store(container); }

void PrepareCachedLogin(IConfDataContainer* container, LoginParam* login) {
  NetworkParam network;
  container->GetLoginNetworkParamFromCache(&network);
  container->SetNetworkProxy(network);
  container->GetLoginInfoFromCache(login);
  if (login->strLoginAddrLink.empty()) {
    container->MakeLoginAddrLink(login, network);
    container->SetLoginInfoToCache(*login);
  }
}
