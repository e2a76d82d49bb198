#include "ui/bridges/adaptors/EntranceConfigAdaptor.h"

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/bridges/notifies/EntranceConfigNotify.h"

EntranceConfig* EntranceConfigAdaptor::Fetch() {
  // The container that registered itself last, as the state adaptors find theirs.
  auto* container = dynamic_cast<CConfDataContainer*>(IConfDataContainer::GetInstance());
  return container ? container->GetEntranceConfig() : nullptr;
}

EntranceConfigAdaptor::~EntranceConfigAdaptor() {
  // Fetched afresh: a request that went with its container is never touched.
  if (EntranceConfig* entrance = Fetch()) entrance->ReleaseNotify(m_pNotify.get());
  m_pAction = nullptr;
}

void EntranceConfigAdaptor::setUICallback(const Id& delegate) {
  if (!m_pAction) m_pAction = Fetch();
  if (!m_pNotify) m_pNotify = std::make_shared<EntranceConfigNotify>();
  m_pNotify->delegate = std::dynamic_pointer_cast<EntranceConfigDelegate>(delegate);
}

bool EntranceConfigAdaptor::startRequestEntranceConfig() {
  return m_pAction && m_pAction->StartRequestEntranceConfig(m_pNotify.get());
}

void EntranceConfigAdaptor::cancelRequestEntranceConfig() {
  if (m_pAction) m_pAction->CancelRequestEntranceConfig();
}

void EntranceConfigAdaptor::requestEntranceConfigDone() {
  if (m_pAction) m_pAction->RequestEntranceConfigDone();
}
