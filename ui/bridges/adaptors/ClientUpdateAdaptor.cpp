/*
 * Connects the interface to the container's update check. setUICallback has to come first, because
 * it fetches the check and makes the notify that startUpdate hands over; until then startUpdate
 * answers false, stop does nothing and the getters give empty results.
 */
#include "ui/bridges/adaptors/ClientUpdateAdaptor.h"

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/bridges/conversions/ConfigConversions.h"
#include "ui/bridges/notifies/ClientUpdateNotify.h"

ClientUpdate* ClientUpdateAdaptor::Fetch() {
  // The container that registered itself last, as the state adaptors find theirs.
  auto* container = dynamic_cast<CConfDataContainer*>(IConfDataContainer::GetInstance());
  return container ? container->GetClientUpdate() : nullptr;
}

ClientUpdateAdaptor::~ClientUpdateAdaptor() {
  // Stop first: it joins the worker and drops the notify, so no result reaches it.
  ClientUpdate* update = Fetch();
  // The check is fetched again because m_pAction may have gone with its container. Comparing
  // notifies leaves a check started by a newer adaptor running.
  if (update && m_pNotify && update->GetNotify() == m_pNotify.get()) update->Stop();
  m_pAction = nullptr;
}

void ClientUpdateAdaptor::setUICallback(const Id& delegate) {
  if (!m_pAction) m_pAction = Fetch();
  if (!m_pNotify) m_pNotify = std::make_shared<ClientUpdateNotify>();
  // A later call only swaps the delegate; the notify object stays the same, so a running check
  // reports to the new one.
  m_pNotify->delegate = delegate;
}

bool ClientUpdateAdaptor::startUpdate(const LoginParamObj* login, const NetworkParamObj* network) {
  LoginParam loginParam;
  NetworkParam networkParam;
  if (!LoginParamObjToLoginParam(login, loginParam)) return false;
  if (!NetworkParamObjToNetworkParam(network, networkParam)) return false;
  return m_pAction && m_pAction->StartUpdate(loginParam, networkParam, m_pNotify.get());
}

void ClientUpdateAdaptor::stop() {
  if (m_pAction) m_pAction->Stop();
}

void ClientUpdateAdaptor::getDownloadUrl(NSMutableArray* list) const {
  if (!list) return;
  list->removeAllObjects();
  if (m_pAction) StdStringListToNSArray(m_pAction->GetDownloadUrls(), list);
}

std::shared_ptr<NSMutableString> ClientUpdateAdaptor::getLastVersion() const {
  return NewText(m_pAction ? m_pAction->GetLastVersion().c_str() : "");
}

std::shared_ptr<NSMutableString> ClientUpdateAdaptor::getMinVersion() const {
  return NewText(m_pAction ? m_pAction->GetMinVersion().c_str() : "");
}
