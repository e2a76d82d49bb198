#include "ui/bridges/adaptors/LoginExStateAdaptor.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "ui/bridges/adaptors/CLoginServerExNotify.h"

namespace {
LoginFrontServerConfState* Front(ConfState* state) { return static_cast<LoginFrontServerConfState*>(state); }
}  // namespace

LoginExStateAdaptor::~LoginExStateAdaptor() {
  if (m_pAction) TakeBack<LoginFrontServerConfState>(CONF_STATE_LOGIN_FRONT_SERVER, HeldNotify<CLoginServerExNotify>());
  m_pAction = nullptr;
}

void LoginExStateAdaptor::setUICallback(const Id& delegate) {
  if (!m_pAction) m_pAction = dynamic_cast<LoginFrontServerConfState*>(FetchState(CONF_STATE_LOGIN_FRONT_SERVER));
  if (!m_pNotify) m_pNotify = std::make_shared<CLoginServerExNotify>();
  auto* notify = HeldNotify<CLoginServerExNotify>();
  notify->delegate = std::dynamic_pointer_cast<LoginExStateDelegate>(delegate);
  if (m_pAction) Front(m_pAction)->SetUICallback(notify);
}

void LoginExStateAdaptor::loginServer() {
  if (m_pAction) Front(m_pAction)->LoginServer();
}

void LoginExStateAdaptor::queryRoomList() {
  if (m_pAction) Front(m_pAction)->QueryRoomList();
}

void LoginExStateAdaptor::cancelLogin() {
  if (m_pAction) Front(m_pAction)->CancelLogin();
}

void LoginExStateAdaptor::startupRoom() {
  if (m_pAction) Front(m_pAction)->StartupRoom();
}
