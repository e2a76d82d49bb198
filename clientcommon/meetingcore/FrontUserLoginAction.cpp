#include "clientcommon/meetingcore/FrontUserLoginAction.h"

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using meetingcore::CoreLog;

template <class A, class N>
FrontUserLoginAction<A, N>::~FrontUserLoginAction() {
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
}

template <class A, class N>
bool FrontUserLoginAction<A, N>::Cancel() {
  if (IConfDataContainer* container = IConfDataContainer::GetInstance()) container->CloseLoginSession();
  return Done();
}

template <class A, class N>
bool FrontUserLoginAction<A, N>::Done() {
  m_componentHandler.reset();
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
  return true;
}

template <class A, class N>
bool FrontUserLoginAction<A, N>::Excute() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  ISessionManager2* manager = container ? container->GetSessionManager() : nullptr;
  if (!manager || !m_processor) {
    CoreLog("%s::Excute: no session manager or processor.\n", m_name);
    return false;
  }
  m_processor->SetCallback(this);
  WBASE_NOTIFY notify;
  container->GetSessionMsgHandler()->GetSessionNotify(&notify);
  container->CloseLoginSession();

  m_lookup = std::make_shared<int>(0);
  std::weak_ptr<int> pending = m_lookup;
  return PrepareCachedLogin(container, [this, pending, container, manager, notify](LoginParam& login) {
    if (!pending.lock()) return false;
    ClientConfig config;
    container->GetClientConfig(&config);
    if (JoinStageStat* stages = container->GetJoinStageStat()) stages->BeginStage(JoinStageStat::kFrontConnect);
    WBASE_NOTIFY sessionNotify = notify;
    const uint16_t id = manager->CreateSession(login.strLoginAddrLink.c_str(), SESSION_TYPE_RELIABLE,
                                               config.wFrontSrvAppID, &sessionNotify);
    m_processor->SetSessionID(id);
    if (id == 0) {
      SessionCreateFailed();
      return false;
    }
    container->SetLoginSessionID(id);
    return true;
  });
}

template <class A, class N>
bool FrontUserLoginAction<A, N>::IsOwnSession(uint16_t sessionId, const char* event) const {
  if (m_processor && sessionId == m_processor->GetSessionID()) return true;
  CoreLog("%s::%s: session %d is not the login session, ignored.\n", m_name, event, int(sessionId));
  return false;
}

template <class A, class N>
void FrontUserLoginAction<A, N>::OnSessionCreated(uint16_t sessionId) {
  if (!IsOwnSession(sessionId, "OnSessionCreated")) return;
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!container) return;
  if (JoinStageStat* stages = container->GetJoinStageStat()) stages->EndStage(JoinStageStat::kFrontConnect, 0);
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  writer->SetSessionID(sessionId);
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  ClientConfig config;
  container->GetClientConfig(&config);
  writer->WriteFrontUserLoginReq(config, login);
}

template <class A, class N>
void FrontUserLoginAction<A, N>::SessionCreateFailed() {
  if (IConfDataContainer* container = IConfDataContainer::GetInstance()) {
    if (JoinStageStat* stages = container->GetJoinStageStat()) stages->EndStage(JoinStageStat::kFrontConnect, -1);
    container->CloseLoginSession();
  }
  if (m_notify) m_notify->OnSessionCreateFailed();
}

template <class A, class N>
void FrontUserLoginAction<A, N>::OnSessionCreateFailed(uint16_t sessionId) {
  if (IsOwnSession(sessionId, "OnSessionCreateFailed")) SessionCreateFailed();
}

template <class A, class N>
void FrontUserLoginAction<A, N>::OnSessionClosed(uint16_t sessionId) {
  if (!IsOwnSession(sessionId, "OnSessionClosed")) return;
  if (IConfDataContainer* container = IConfDataContainer::GetInstance()) container->CloseLoginSession();
  if (m_notify) m_notify->OnSessionClosed();
}

template <class A, class N>
void FrontUserLoginAction<A, N>::OnFrontUserLoginRep(int32_t result, const FrontUserLoginInfo& info) {
  CoreLog("%s::OnFrontUserLoginRep,result = %d,userid = %d,strLocalNodeID = %s.\n", m_name, result,
          int(info.dwLocalUserID), XmlMsgPacker::Escape(info.strLocalNodeID).c_str());
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (container && result != 0) {
    container->GetConfMsgProcessor()->WriteFrontUserLogoutReq();
    container->CloseLoginSession();
  } else if (container) {
    container->SetLocalUserID(info.dwLocalUserID);
    container->SetLocalNodeID(info.strLocalNodeID.c_str());
    // The login session stays open for the next stage; its events no longer come here.
    Done();
  }
  if (m_notify) m_notify->OnActionResult(uint32_t(result));
}

template class FrontUserLoginAction<ILoginServerAction, ILoginActionNotify>;
template class FrontUserLoginAction<ILoginFrontServerAction, ILoginFrontServerActionNotify>;
