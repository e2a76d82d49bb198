/*
 * Enters the cached room through one StartUpRoomStateAdaptor and turns its delegate calls into
 * numbered answers for a single stored completion. The room and login are read from the process's
 * container, so cacheRoomLogin or an equivalent has to fill them before kq_startupMeetingRoom.
 * Stages and password requests go through answer, which keeps the completion for more; failures go
 * through fail, which hears it one last time and ends the attempt.
 */
#include "tests/support/StartupFrontService.h"

#include <string>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "ui/bridges/adaptors/StartUpRoomStateAdaptor.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace testsupport {

namespace {

std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  // A missing string shows up as its own key, whereas ErrorText gives an empty text.
  return text ? text->utf8() : key;
}

std::string ErrorText(NSInteger code) {
  auto text = KQCommonString::getErrorMsgStringByErrorCode(false, code);
  return text ? text->utf8() : std::string();
}

}  // namespace

std::shared_ptr<StartupFrontService> StartupFrontService::make() {
  return std::shared_ptr<StartupFrontService>(new StartupFrontService());
}

StartupFrontService::~StartupFrontService() {
  if (m_adaptor) m_adaptor->CancelStartup();
}

bool StartupFrontService::cacheRoomLogin(const std::string& link, uint32_t room, const std::string& user,
                                         const std::string& roomPassword) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!container) return false;
  LoginParam login;
  // The cached record is read first and then changed, so login fields not set here keep their
  // values.
  container->GetLoginInfoFromCache(&login);
  login.strLoginAddrLink = link;
  login.strLastUserName = login.strLastNickName = user;
  login.strRoomPassword = roomPassword;
  container->SetLoginInfoToCache(login);
  ClientConfig config;
  container->GetClientConfig(&config);
  // A fresh record: only the room id and the application id from the client configuration are set,
  // nothing of the previous room is carried over.
  RoomInfo current;
  current.dwRoomID = room;
  current.wRoomAppID = config.wRoomAppID;
  container->SetRoomInfo(current);
  return true;
}

void StartupFrontService::kq_startupMeetingRoom(JoinCompletion completion) {
  m_joinMeetingCallBack = std::move(completion);
  // Each start-up counts its password requests afresh, so its first one answers 3 again.
  m_firstPassword = true;
  // One adaptor for the service's life: a later start-up cancels what is under way.
  if (m_adaptor) m_adaptor->CancelStartup();
  else m_adaptor = std::make_shared<StartUpRoomStateAdaptor>();
  // shared_from_this needs a shared owner, which is why the constructor is private and make is the
  // way in.
  m_adaptor->setUICallback(shared_from_this());
  m_adaptor->StartupMeetingRoom();
}

void StartupFrontService::kq_cancelStartup() {
  // Cleared before the cancel, so whatever the adaptor reports while cancelling finds no
  // completion.
  m_joinMeetingCallBack = nullptr;
  if (m_adaptor) m_adaptor->CancelStartup();
}

void StartupFrontService::kq_inputMeetingPassword(const std::string& password) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!container || !m_adaptor) return fail(6, ErrorText(6));
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  login.strRoomPassword = password;
  container->SetLoginInfoToCache(login);
  // The user was verified by the first attempt: only the room logins are repeated.
  m_adaptor->StartupMeetingRoomWhenInputRoomPassWord(true);
}

void StartupFrontService::OnSessionClosed() { fail(1, ErrorText(1)); }

void StartupFrontService::OnSessionCreateFailed() { fail(2, ErrorText(2)); }

void StartupFrontService::OnState(NSInteger step) {
  answer(0, Text("startupMeetingRoomWnd_StartupState_" + std::to_string(step)));
}

bool StartupFrontService::InputRoomPassword() {
  // The flag is read before it is lowered: the first request answers 3, the second and later ones
  // 4.
  const bool first = m_firstPassword;
  m_firstPassword = false;
  answer(first ? 3 : 4, "");
  return true;
}

void StartupFrontService::OnActionResult(NSInteger result) {
  // The completion hears 6 for every non-zero result; the result itself only picks the text. A
  // result of 20 arrives as code 6 with the error text for 20.
  if (result != 0) return fail(6, ErrorText(result));
  if (m_adaptor) m_adaptor->StartupSuccess();
  answer(5, "");
}

void StartupFrontService::answer(NSInteger code, const std::string& text) {
  // A copy: the completion may start the next attempt or cancel, which replaces it.
  if (JoinCompletion completion = m_joinMeetingCallBack) completion(code, text);
}

void StartupFrontService::fail(NSInteger code, const std::string& text) {
  // The completion is taken out before the cancel and called last. It therefore hears one failure
  // only, and a new start-up it begins is not cancelled by this one.
  JoinCompletion completion = std::move(m_joinMeetingCallBack);
  m_joinMeetingCallBack = nullptr;
  if (m_adaptor) m_adaptor->CancelStartup();
  if (completion) completion(code, text);
}

}  // namespace testsupport
