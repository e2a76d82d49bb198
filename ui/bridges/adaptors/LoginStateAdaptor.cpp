#include "ui/bridges/adaptors/LoginStateAdaptor.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/adaptors/CLoginServerNotify.h"

LoginStateAdaptor::~LoginStateAdaptor() {
  if (m_pAction) TakeBack<LoginConfState>(CONF_STATE_LOGIN, HeldNotify<CLoginServerNotify>());
  m_pAction = nullptr;
}

void LoginStateAdaptor::setUICallback(const Id& delegate) {
  if (!m_pAction) m_pAction = dynamic_cast<LoginConfState*>(FetchState(CONF_STATE_LOGIN));
  if (!m_pNotify) m_pNotify = std::make_shared<CLoginServerNotify>();
  auto* notify = HeldNotify<CLoginServerNotify>();
  notify->delegate = std::dynamic_pointer_cast<LoginStateDelegate>(delegate);
  if (m_pAction) static_cast<LoginConfState*>(m_pAction)->SetUICallback(notify);
}

void LoginStateAdaptor::checkNeedUpdate() { loginServer(); }

void LoginStateAdaptor::loginServer() {
  if (m_pAction) static_cast<LoginConfState*>(m_pAction)->LoginServer();
}

void LoginStateAdaptor::cancelLogin() {
  if (m_pAction) static_cast<LoginConfState*>(m_pAction)->CancelLogin();
}
