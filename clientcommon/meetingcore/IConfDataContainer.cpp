#include "clientcommon/meetingcore/IConfDataContainer.h"

#include <atomic>

#include "clientcommon/meetingcore/ConfRecords.h"

namespace {
std::atomic<IConfDataContainer*> g_container{nullptr};
}  // namespace

IConfDataContainer* IConfDataContainer::GetInstance() { return g_container.load(); }

void IConfDataContainer::SetInstance(IConfDataContainer* container) { g_container.store(container); }

bool PrepareCachedLogin(IConfDataContainer* container, std::function<bool(LoginParam&)> then) {
  NetworkParam network;
  container->GetLoginNetworkParamFromCache(&network);
  // Whether `then` ran before SetNetworkProxyThen returned, and its result.
  struct Outcome {
    bool returned = false;
    bool ran = false;
    bool result = true;
  };
  auto outcome = std::make_shared<Outcome>();
  container->SetNetworkProxyThen(network, [container, network, outcome, then = std::move(then)](bool) {
    LoginParam login;
    container->GetLoginInfoFromCache(&login);
    if (login.strLoginAddrLink.empty()) {
      container->MakeLoginAddrLink(&login, network);
      container->SetLoginInfoToCache(login);
    }
    const bool result = then(login);
    if (!outcome->returned) {
      outcome->ran = true;
      outcome->result = result;
    }
  });
  outcome->returned = true;
  return outcome->ran ? outcome->result : true;
}
