// The front service's login roads and the room start-up.
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/FrontTextKeys.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PaasLoginConversion.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/StartUpRoomStateAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// An unknown key is returned as the text itself, so a missing entry shows up as its key and not as
// an empty message.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Here an unknown code gives an empty text, in contrast to Text, so a caller may pass on a failure
// without any words.
std::string ErrorText(long long code) {
  auto text = KQCommonString::getErrorMsgStringByErrorCode(false, code);
  return text ? text->utf8() : std::string();
}

// Read from the defaults at each call, so it sees the table that the last successful
// kq_updateLocalURL stored.
std::string UrlTableEntry(const char* key) {
  auto table = NSUserDefaults::standardUserDefaults().dictionaryForKey("MeetingFrontURL");
  auto value = table ? std::dynamic_pointer_cast<NSString>(table->objectForKey(key)) : nullptr;
  return value ? value->utf8() : std::string();
}

// Null when there is no container or it has no user manager; callers must check.
UserMgrAdaptor* Users() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->userMgr.get() : nullptr;
}

}  // namespace

// The fetch is tested first because the switches mean something only after it. The second refusal
// is a mismatch: the gateway login is switched on ("jwp.login.enable" is "True") while the support
// type is not 3, for instance 2 because the servers named no JWP_ACCESS address.
const char* MeetingFrontService::featureRefusal(bool fetched) {
  if (!fetched) return front_text::kNetworkFeatureFailed;
  if (!isSupportOnline() && kq_JWPNetworkFeatureType() == 2) return front_text::kGatewayFeatureError;
  return nullptr;
}

// Both halves are needed: support type 3 says that a gateway address was accepted, feature type 2
// that logging in through it is switched on.
bool MeetingFrontService::onlineGatewayLogin() { return isSupportOnline() && kq_JWPNetworkFeatureType() == 2; }

void MeetingFrontService::answerLogin(const LoginCompletion& completion, NSInteger code, const Id& object,
                                      const std::string& text) {
  if (completion) completion(code, object, text);
  else UiLogLine("login result %lld with no completion waiting: %s", code, text.c_str());
}

void MeetingFrontService::answerJoin(NSInteger code, const std::string& text) {
  // The completion stays installed after the call, because one start-up reports many times:
  // progress, password prompts and then the end.
  if (m_joinMeetingCallBack) m_joinMeetingCallBack(code, text);
  else UiLogLine("room entry result %lld with no completion waiting", code);
}

void MeetingFrontService::startRoad(std::function<void()> onTimeOut) {
  // A fresh set replaces the earlier road's ids, and keepRoadTask fills it as requests go out. The
  // handler below shares this set, so it also knows ids added after it was installed.
  m_roadTasks = std::make_shared<std::set<NSInteger>>();
  auto manager = MeetingFrontManager::instance();
  if (!onTimeOut) {
    // Without a handler of its own the new road still clears the old one, so the earlier road's
    // completion can no longer be called on a time-out.
    manager->setTimeOutBlock(nullptr);
    return;
  }
  std::weak_ptr<std::set<NSInteger>> tasks = m_roadTasks;
  manager->setTimeOutBlock([tasks, onTimeOut = std::move(onTimeOut)](NSInteger taskId) {
    auto own = tasks.lock();
    // With road A's task 7 still open when road B starts task 9, the set holds only 9, so a
    // time-out of 7 is logged and B goes on. The lock fails once the set was replaced or the
    // service is gone.
    if (!own || !own->count(taskId)) {
      UiLogLine("time-out of task %lld of an earlier road", taskId);
      return;
    }
    onTimeOut();
  });
}

void MeetingFrontService::keepRoadTask(NSInteger taskId) {
  // 0 means that no request was sent, so there is no task to wait for.
  if (taskId != 0) m_roadTasks->insert(taskId);
}

// Account and phone login.

void MeetingFrontService::kq_loginWithAccount(LoginCompletion completion) {
  // Any accountLoginType but 0 is the phone login. It sends its code in the password field, and
  // the grant tells the server how to read that field.
  const bool phoneLogin = accountLoginType != 0;
  const char* grant = phoneLogin ? "sms_code" : loginInfo->isMD5Pwd ? "password_encrypt" : "password";
  auto manager = MeetingFrontManager::instance();
  // Stays empty unless the servers support online login; startRoad then removes the time-out
  // handler, and only the reply can end this step.
  std::function<void()> onTimeOut;
  if (isSupportOnline()) onTimeOut = [this, completion] { answerLogin(completion, 0, nullptr, Text(front_text::kLoginFailed)); };
  startRoad(onTimeOut);
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  const NSInteger id = manager->accessUser(
      loginInfo->userName->utf8(), loginInfo->password->utf8(), grant,
      [weak, completion, phoneLogin](NSInteger taskId, bool success) {
        auto self = weak.lock();
        if (!self) return;
        if (success) {
          self->finishAccountLogin(completion, phoneLogin);
          return;
        }
        TagRespondErrorInfoObj error;
        MeetingFrontManager::instance()->getErrorInfo(static_cast<int32_t>(taskId), &error);
        // The reason is looked for among all values of the error, whatever their keys. One
        // "invalid_user_status" is enough, and it takes precedence over the wrong-code and
        // wrong-password texts, which would send the user to retype correct data.
        bool blocked = false;
        for (const auto& [key, value] : error.errInfo->entries()) {
          auto text = std::dynamic_pointer_cast<NSString>(value);
          blocked |= text && text->isEqualToString("invalid_user_status");
        }
        const char* key = blocked      ? front_text::kUserNoLogin
                          : phoneLogin ? front_text::kVerificationCodeIncorrect
                                       : front_text::kWrongPassword;
        self->answerLogin(completion, 0, nullptr, Text(key));
      });
  keepRoadTask(id);
}

// Second half of the account login: user information, then the features, then the update check
// and, where the gateway is on, the platform login. Each step starts from the reply of the one
// before, and completion travels along so that whichever step ends the road answers it.
void MeetingFrontService::finishAccountLogin(const LoginCompletion& completion, bool phoneLogin) {
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  const NSInteger id = MeetingFrontManager::instance()->queryUserInfo(
      [weak, completion, phoneLogin](NSInteger, const std::shared_ptr<TagUserInfoObj>& info) {
        auto self = weak.lock();
        if (!self) return;
        self->kq_fetchLocalFeature();
        if (info) KQDataManager::shared().setMyUserInfo(info);
        // A public login needs a company, so missing information or company id 0 ends it here. A
        // private login goes on even without information.
        if (self->isPublicLoginType() && (!info || info->companyId == 0)) {
          // -1 stands for no reply at all and is shown as a connection error; other codes get
          // their own error text.
          const long long code = info ? info->rep->nCode : -1;
          self->answerLogin(completion, 0, nullptr, code == -1 ? Text(front_text::kServiceConnectError) : ErrorText(code));
          return;
        }
        // Stored before the feature fetch and the update check, which both send the company id,
        // and before kq_passLogin, which sends the user id as well.
        if (info) {
          self->loginInfo->userID = static_cast<uint64_t>(info->userId);
          self->loginInfo->companyID = info->companyId;
        }
        LoginParamObj param;
        // The cached parameters are loaded first so that saving changes only the token. The phone
        // login stores its authentication there; the password login writes an empty token over any
        // earlier one.
        self->loginParamFromCache(param);
        param.token = NSMutableString::make(phoneLogin ? MeetingFrontManager::instance()->getAccountAuthentication()
                                                       : std::string());
        self->saveLoginParam2Cache(param);
        self->kq_fetchNetworkFeature([weak, completion](bool fetched) {
          auto service = weak.lock();
          if (!service) return;
          if (const char* refusal = service->featureRefusal(fetched))
            return service->answerLogin(completion, 0, nullptr, Text(refusal));
          service->checkUpdate([weak, completion](const UpdateAnswer& answer) {
            auto front = weak.lock();
            if (!front) return;
            // The order matters: a lost network ends the login, then a newer client is offered
            // with code 1, and only then does the login go on. With the gateway on, completion is
            // handed to kq_passLogin, so code 2 is not given here.
            if (answer.networkLost) return front->answerLogin(completion, 0, nullptr, Text(front_text::kNetworkDisconnect));
            if (answer.model) return front->answerLogin(completion, 1, answer.model, "");
            if (front->onlineGatewayLogin()) return front->kq_passLogin(completion);
            front->answerLogin(completion, 2, nullptr, "");
          });
        });
      });
  // Added to the same road as the access request, so a time-out of either task reaches the handler
  // set in kq_loginWithAccount.
  keepRoadTask(id);
}

// Platform online login.

void MeetingFrontService::kq_passLogin(LoginCompletion completion) {
  // Works in two stages: the front server is asked for an authorisation, and its reply is turned
  // into the parameters of the platform's online login. Completion is called here only for
  // failures; a good authorisation ends in loginPaasOnline.
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  auto manager = MeetingFrontManager::instance();
  auto answer = [weak, completion](NSInteger, const std::shared_ptr<TagPaasAuthInfoObj>& reply) {
    auto self = weak.lock();
    if (!self) return;
    const std::string gateway = UrlTableEntry("JWP_ACCESS");
    // Code 1 is success. A missing gateway address fails in the same way, since the online login
    // would have no server to go to; only the log tells the two apart.
    if (!reply || reply->rep->nCode != 1 || gateway.empty()) {
      if (reply && reply->rep->nCode == 1) UiLogLine("no access-gateway address for the online login");
      return self->answerLogin(completion, 0, nullptr, Text(front_text::kPaasLoginFailed));
    }
    PaasLoginParamObj param;
    param.userId = static_cast<int64_t>(self->loginInfo->userID);
    param.companyId = self->loginInfo->companyID;
    param.isRegisterUser = self->loginInfo->userLoginType == 1 ? 1 : 0;
    Id terminal = reply->terminalInfo->objectForKey("MAC");
    // A reply without a MAC sends the text "(null)", not an empty string.
    param.mutexTerminal = NSMutableString::make(terminal ? terminal->description() : std::string("(null)"));
    IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent();
    param.deviceId = NSMutableString::make(agent ? agent->getUMSUUID() : std::string());
    param.appId = NSMutableString::make(reply->appId->utf8());
    param.token = NSMutableString::make(reply->token->utf8());
    param.serverAddrLink = NSMutableString::make(gateway);
    onlinemanager::PaasLoginParam login;
    PaasLoginParamObjToPaasLoginParam(&param, login);
    PaasOnlineManager::instance().loginPaasOnline(login);
  };
  // This begins a new road, so late time-outs of the account or room requests before it are
  // ignored. Its own time-out is reported only at application step 1.
  startRoad([weak, completion] {
    auto self = weak.lock();
    if (self && self->applicationStep() == 1) self->answerLogin(completion, 0, nullptr, Text(front_text::kPaasLoginFailed));
  });
  // Login type 1 asks as a registered user. Others ask by user id, so loginInfo->userID must be
  // set beforehand; OnState does this for the room-number login.
  const NSInteger id = loginInfo->userLoginType == 1
                           ? manager->queryRegisterPaasAuthInfo(answer)
                           : manager->queryAnonymousPaasAuthInfoWithUserID(static_cast<int32_t>(loginInfo->userID), answer);
  if (id == 0) {
    // Not asked (no presence support or no front server): nothing would answer.
    UiLogLine("the platform authorisation could not be requested");
    answerLogin(completion, 0, nullptr, Text(front_text::kPaasLoginFailed));
    return;
  }
  keepRoadTask(id);
}

// Room-number login.

void MeetingFrontService::kq_loginWithRoomID(LoginCompletion completion) {
  // Kept in a field as well as in the lambdas, because the user verification answers through
  // OnState and OnActionResult, which receive no completion.
  m_roomIDLoginCallback = completion;
  isUserVerifySuccess = false;
  // Cleared so that a failure during this login reaches the login completion: OnActionResult
  // prefers the join completion whenever one is set.
  m_joinMeetingCallBack = nullptr;
  std::function<void()> onTimeOut;
  if (isSupportOnline()) onTimeOut = [this, completion] { answerLogin(completion, 0, nullptr, Text(front_text::kLoginFailed)); };
  startRoad(onTimeOut);
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  const NSInteger id = MeetingFrontManager::instance()->queryMeetingRoomSampleInfo(
      loginInfo->roomID, [weak, completion](NSInteger, const std::shared_ptr<TagRoomSampleInfoObj>& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Only servers with online support must confirm the room. On others a missing or failed
        // reply is let through, and the road goes on to the features.
        if (self->isSupportOnline() && (!reply || reply->rep->nCode != 1)) {
          const long long code = reply ? reply->rep->nCode : -1;
          // For this code the room's join-history entry is removed and the not-found notification
          // posted before the error text goes to the completion.
          if (code == 20401) {
            removeFromJoinHistory(self->loginInfo->roomID);
            NSNotificationCenter::defaultCenter().postNotification(kNotificationMeetingNotFind);
          }
          return self->answerLogin(completion, 0, nullptr, ErrorText(code));
        }
        if (reply) {
          self->meetingType = static_cast<int32_t>(reply->meetingType);
          self->loginInfo->companyID = reply->companyId;
        }
        self->kq_fetchLocalFeature();
        self->kq_fetchNetworkFeature([weak, completion](bool fetched) {
          auto service = weak.lock();
          if (!service) return;
          if (const char* refusal = service->featureRefusal(fetched))
            return service->answerLogin(completion, 0, nullptr, Text(refusal));
          // Can be tested only now, because the cascade switch comes with the features just
          // fetched. A room-number login is refused on such a server.
          if (service->isCascadeServer())
            return service->answerLogin(completion, 0, nullptr, Text(front_text::kCascadeJoinFailed));
          service->continueRoomLogin(completion);
        });
      });
  keepRoadTask(id);
}

void MeetingFrontService::continueRoomLogin(const LoginCompletion& completion) {
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  checkUpdate([weak, completion](const UpdateAnswer& answer) {
    auto self = weak.lock();
    if (!self) return;
    if (answer.networkLost) return self->answerLogin(completion, 0, nullptr, Text(front_text::kNetworkDisconnect));
    if (answer.model) return self->answerLogin(completion, 1, answer.model, "");
    // Must come before the verification, which runs on this adaptor. It also provides the adaptor
    // that kq_startupMeetingRoom later requires of a room-number login.
    self->kq_initStartMeetingRoomAction();
    // With the gateway on at step 1 the user is verified first and completion is not answered yet:
    // state 11 in OnState leads on to kq_passLogin, and a failure comes through OnActionResult.
    // Otherwise the login is complete at once with code 2.
    if (self->onlineGatewayLogin() && self->applicationStep() == 1) {
      self->m_startupRoomAdaptor->VeriyfyUser();
      return;
    }
    self->answerLogin(completion, 2, nullptr, "");
  });
}

// Goes straight to the user verification, without the update check or the gateway conditions of
// continueRoomLogin. The outcome arrives through OnState and OnActionResult.
void MeetingFrontService::kq_continueLoginMeetingRoom() {
  kq_initStartMeetingRoomAction();
  m_startupRoomAdaptor->VeriyfyUser();
}

void MeetingFrontService::kq_initStartMeetingRoomAction() {
  reuseAdaptor(m_startupRoomAdaptor, &StartUpRoomStateAdaptor::CancelStartup);
}

// Room start-up.

void MeetingFrontService::kq_startupMeetingRoom(JoinCompletion completion) {
  m_joinMeetingCallBack = std::move(completion);
  // Reset for each start-up, so that its first password prompt is reported as "needed" and not as
  // "wrong".
  isFirstEnterPassword = true;
  if (loginInfo->userLoginType == 1) {
    kq_initStartMeetingRoomAction();
    // A start by link enters at once, without fetching the features again and thus without the
    // refusals that depend on them.
    if (isOpenByLink()) {
      m_startupRoomAdaptor->StartupMeetingRoom();
      return;
    }
    kq_fetchLocalFeature();
    std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
    // The number identifies this start-up. If it is 5 and kq_cancelStartup then raises the field
    // to 6, the late feature reply still holds 5 and the room is not entered.
    kq_fetchNetworkFeature([weak, startup = ++m_startup](bool fetched) {
      auto self = weak.lock();
      if (!self) return;
      // Cancelled or replaced while the features were fetched: the room is not entered.
      if (startup != self->m_startup) {
        UiLogLine("features of a room start-up that is no longer under way");
        return;
      }
      if (const char* refusal = self->featureRefusal(fetched)) return self->answerJoin(6, Text(refusal));
      self->m_startupRoomAdaptor->StartupMeetingRoom();
    });
    return;
  }
  // Login types other than 1 rely on the adaptor prepared by the room-number login. Without it the
  // start-up is answered as a failure, since no room login came before it.
  if (!m_startupRoomAdaptor) {
    UiLogLine("room start-up without a room login");
    answerJoin(6, ErrorText(6));
    return;
  }
  // The separate call for a selected room is used only when nobody is logged in and the gateway
  // login is on; the other cases start the room directly.
  if (KQDataManager::shared().isLogin()) m_startupRoomAdaptor->StartupMeetingRoom();
  else if (kq_JWPNetworkFeatureType() == 2 && isSupportOnline()) m_startupRoomAdaptor->StartupMeetingRoomWhenUserSelectedRoom();
  else m_startupRoomAdaptor->StartupMeetingRoom();
}

void MeetingFrontService::kq_cancelStartup() {
  // Raising the number also stops a start-up that is still waiting for its features and has not
  // reached the adaptor yet.
  ++m_startup;
  if (m_startupRoomAdaptor) m_startupRoomAdaptor->CancelStartup();
}

void MeetingFrontService::kq_exitStartup() {
  // As in kq_cancelStartup, a feature reply that comes after leaving must not enter the room.
  ++m_startup;
  if (m_startupRoomAdaptor) m_startupRoomAdaptor->ExitStartupMeetingRoom();
}

void MeetingFrontService::kq_inputMeetingPassword(const std::string& password) {
  LoginParamObj param;
  // Loaded first so that only the room password changes in the cached parameters; they are saved
  // before the adaptor is told to go on.
  loginParamFromCache(param);
  param.strRoomPassword->setString(password);
  saveLoginParam2Cache(param);
  // False in one case only: nobody is logged in, the login type is 2 and the gateway login is not
  // available. Login type 1, for example, gives true whatever the switches say.
  bool verified = KQDataManager::shared().isLogin() || loginInfo->userLoginType != 2 ||
                  (kq_JWPNetworkFeatureType() == 2 && isSupportOnline());
  if (m_startupRoomAdaptor) m_startupRoomAdaptor->StartupMeetingRoomWhenInputRoomPassWord(verified);
}

void MeetingFrontService::kq_loginFailed(NSInteger code) {
  if (!m_joinMeetingCallBack) {
    UiLogLine("start-up failure %lld with no completion waiting", code);
    return;
  }
  // Cancelled before the answer, so a completion that starts the room again at once does not have
  // its new start-up cancelled. Without a completion the function has already returned and nothing
  // is cancelled.
  kq_cancelStartup();
  // The room server's session: its loss is told as such, not as the error text that the
  // same number has elsewhere.
  if (code == kJoinSessionClosed) return answerJoin(code, Text(front_text::kRoomServerLost));
  if (code == kJoinSessionCreateFailed) return answerJoin(code, Text(front_text::kRoomServerUnreachable));
  answerJoin(code, ErrorText(code));
}

void MeetingFrontService::kq_logout() {
  MeetingFrontManager::instance()->logout();
  PaasOnlineManager::instance().logout();
}

void MeetingFrontService::OnState(NSInteger state) {
  // For a room-number login through the gateway at step 1, state 11 means that the user was
  // verified. It is not shown as progress but leads on to the platform login, with the completion
  // kept by kq_loginWithRoomID.
  if (state == 11 && loginInfo->userLoginType == 2 && onlineGatewayLogin() && applicationStep() == 1) {
    isUserVerifySuccess = true;
    // Must come before kq_passLogin, which asks for the authorisation of a login of this type by
    // this id.
    if (auto* users = Users()) loginInfo->userID = users->getLocalUserID();
    kq_passLogin(m_roomIDLoginCallback);
    return;
  }
  // Until the user is verified, the states of a room-number login are held back from the join
  // completion.
  if (loginInfo->userLoginType == 2 && !isUserVerifySuccess) return;
  if (!m_joinMeetingCallBack) return;
  // State 3 gives the key "startupMeetingRoomWnd_StartupState_3". A state without a text of its
  // own is shown as this key, as Text does for unknown keys.
  const std::string key = "startupMeetingRoomWnd_StartupState_" + std::to_string(state);
  m_joinMeetingCallBack(0, Text(key));
}

bool MeetingFrontService::InputRoomPassword() {
  // The flag is read and cleared in one go: the first prompt of a start-up answers 3, password
  // needed, and each later one 4, because the password entered before was not accepted.
  const bool first = isFirstEnterPassword;
  isFirstEnterPassword = false;
  answerJoin(first ? 3 : 4, "");
  return true;
}

void MeetingFrontService::OnActionResult(NSInteger result) {
  if (result != 0) {
    // Stopped before anyone is told, so the completion finds the old start-up ended and may begin
    // a new one.
    kq_cancelStartup();
    const std::string text = ErrorText(result);
    // The join completion comes first. Without one, as during the verification of a room-number
    // login, the failure goes to the login completion; a login of type 1 is excluded because that
    // field may still hold an earlier room login's completion.
    if (m_joinMeetingCallBack) m_joinMeetingCallBack(6, text);
    else if (m_roomIDLoginCallback && loginInfo->userLoginType != 1) m_roomIDLoginCallback(0, nullptr, text);
    else UiLogLine("room entry failure %lld with no completion waiting", result);
    return;
  }
  // The cached parameters are written to the configuration only now that the room has been
  // entered, so a failed attempt does not replace the saved ones. The login type decides which
  // form of saving is used.
  if (loginInfo->userLoginType == 1) saveLoginInfoCache2ConfigOnLoginAction();
  else saveLoginInfoCache2ConfigOnStartupAction();
  if (m_startupRoomAdaptor) m_startupRoomAdaptor->StartupSuccess();
  RoomUserInfoObj local;
  // The last user id and name are replaced only when the local user can be read; otherwise the
  // earlier ones stay. A user without a name is stored with an empty one.
  if (auto* users = Users(); users && users->getLocalUser(&local)) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setInteger(static_cast<long long>(local.dwUserID), kLastUserIdKey);
    defaults.setObject(NSString::from(local.strUserName ? local.strUserName->utf8() : std::string()), kLastUserNameKey);
  }
  // Reported last, so the completion finds the login information saved and the last user recorded.
  answerJoin(5, "");
}
