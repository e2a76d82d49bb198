#pragma once
// The process's front service: the current login's parameters, the login type and the
// servers' support type; the entrance request, the configuration centre's address list
// (the service URL table and meetingMgrCfg.xml), the feature switches and the update
// check; the account, phone, platform-online and room-number logins; and the room
// start-up with its password prompts. It is the start-up room and entrance adaptors'
// delegate, and the front services of UiServices once installed.
//
// Threads: main thread only. The address walk, the update check and the network-feature
// fetch wait for their replies on the background pool; every field, the URL table, the
// file and the REST client change on the main thread when the answer comes back, and
// every completion runs on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/app/front/LoginRecords.h"
#include "ui/bridges/notifies/EntranceConfigNotify.h"
#include "ui/bridges/notifies/StartupRoomDelegates.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiServices.h"

class EntranceConfigAdaptor;
class StartUpRoomStateAdaptor;
class LoginParamObj;
class UpdateVersionModel;

class MeetingFrontService final : public NSObject,
                                  public StartupRoomStateDelegate,
                                  public EntranceConfigDelegate,
                                  public IFrontServices {
 public:
  // (code, object, text): 0 failure (the text to show), 1 newer client (the update
  // model), 2 success.
  using LoginCompletion = std::function<void(NSInteger code, const Id& object, const std::string& text)>;
  // (code, text): 0 progress, 1 session closed, 2 session not created, 3 password
  // needed, 4 wrong password, 5 room entered, 6 failure.
  using JoinCompletion = std::function<void(NSInteger code, const std::string& text)>;
  // (result, 0, version or nil).
  using EntranceCompletion = std::function<void(NSInteger result, NSInteger zero, const std::shared_ptr<NSString>& version)>;
  // (1, YES) stored; (1, NO) no centre answered; (2, NO) the table or file not updated.
  using AddressCompletion = std::function<void(NSInteger type, bool access)>;
  using UpdateCompletion = std::function<void(const std::shared_ptr<UpdateVersionModel>& model)>;

  static constexpr const char* kLoginTypeKey = "privateNetworkLogin";
  static constexpr const char* kBeforeUrlLoginTypeKey = "beforeUrlLoginType";
  static constexpr const char* kOpenByLinkKey = "openByLink";
  static constexpr const char* kLastUserIdKey = "configLastUserID";
  static constexpr const char* kLastUserNameKey = "configLastUserName";

  static std::shared_ptr<MeetingFrontService> instance();
  MeetingFrontService();
  ~MeetingFrontService() override;

  // Makes this the front services of UiServices, the presence-support source of the front
  // manager and the sign-in name source of KQDataManager.
  void install();
  // Removes the join-history entry of a room that no longer exists; until the join
  // views install theirs, the removal is only logged.
  static void setJoinHistoryRemover(std::function<void(uint32_t roomId)> remover);

  // Fields.
  bool isSuccessEntranceConfigRep = false;
  bool useCodeJoinMeeting = false;
  int32_t meetingType = 0;
  std::shared_ptr<NSMutableDictionary> H5AddressDict = NSMutableDictionary::make();
  std::shared_ptr<LoginServiceInfo> loginInfo = std::make_shared<LoginServiceInfo>();
  std::string configUrl;
  std::vector<std::string> configAddresses;
  std::vector<ServerResult> serverAddresses;
  int64_t accountLoginType = 0;
  uint64_t loginType = 0;
  int64_t supportType = 0;
  bool isFirstEnterPassword = false;
  bool isUserVerifySuccess = false;
  const JoinCompletion& joinMeetingCallBack() const { return m_joinMeetingCallBack; }
  const std::shared_ptr<StartUpRoomStateAdaptor>& startupRoomAdaptor() const { return m_startupRoomAdaptor; }

  void setServerSupportType(int64_t type) { supportType = type; }
  int64_t getServerSupportType() const { return supportType; }
  bool isSupportOnline() override { return supportType == 3; }
  bool isCustomServer() const;
  bool isPublicLoginType() const;
  bool isOpenByLink() const;
  bool isRequestConfig() const { return loginInfo->isRequestConfig(); }
  void setLoginType(uint64_t type);
  void recoveryUrlLoginType();

  // Login parameters in the core's cache and configuration.
  void saveLoginParam2Cache(const Id& loginParam) override;
  void saveLoginParam2Cache(LoginParamObj& param);
  bool loginParamFromCache(LoginParamObj& param);
  void saveLoginParam2Config(const LoginParamObj& param);
  bool loginParamFromConfig(LoginParamObj& param);
  void saveLoginInfoCache2ConfigOnLoginAction();
  void saveLoginInfoCache2ConfigOnStartupAction();

  // Login.
  void kq_loginWithAccount(LoginCompletion completion);
  void kq_passLogin(LoginCompletion completion);
  void kq_loginWithRoomID(LoginCompletion completion);
  void kq_continueLoginMeetingRoom();
  void kq_initStartMeetingRoomAction();
  void kq_startupMeetingRoom(JoinCompletion completion);
  void kq_cancelStartup();
  void kq_exitStartup();
  void kq_inputMeetingPassword(const std::string& password);
  void kq_loginFailed(NSInteger code);
  void kq_logout();

  // StartupRoomStateDelegate
  static constexpr NSInteger kJoinSessionClosed = 1, kJoinSessionCreateFailed = 2;
  void OnSessionClosed() override { kq_loginFailed(kJoinSessionClosed); }
  void OnSessionCreateFailed() override { kq_loginFailed(kJoinSessionCreateFailed); }
  void OnState(NSInteger state) override;
  bool InputRoomPassword() override;
  void OnActionResult(NSInteger result) override;

  // EntranceConfig.
  void kq_initEntranceConfigAction();
  void kq_requestEntranceConfig(EntranceCompletion completion);
  void OnEntranceConfigRep(const std::shared_ptr<NSMutableString>& platformType,
                           const std::shared_ptr<NSMutableString>& version,
                           const std::shared_ptr<NSMutableString>& downloadUrl) override;
  void OnEntranceConfigFailed(NSInteger code) override;

  // FetchServerAddress: the walk waits on the background pool; the completion runs on
  // the main thread after the table and the file were updated.
  void kq_fetchServerAddresses(AddressCompletion completion);
  // Blocking; for the background pool.
  static std::vector<ServerResult> kq_obtainServerAddressesWithUrl(const std::string& address, bool publicLogin,
                                                                   const std::string& productId);
  bool kq_updateLocalURL();

  // FetchFeature.
  bool kq_fetchLocalFeature();
  // Fetches on the background pool; done(fetched) on the main thread.
  void kq_fetchNetworkFeature(std::function<void(bool fetched)> done);
  int kq_JWPNetworkFeatureType() override;
  bool isCascadeServer();
  bool isSupportSVCServer() override;
  uint32_t svc2MaxWidth() override;
  uint32_t svc2MaxHeight() override;
  uint32_t svc2Maxfr() override;

  // CheckUpdate: the request waits on the background pool; the completion runs on the
  // main thread (nil also for an empty reply).
  void kq_checkUpdate(UpdateCompletion completion);

  // IFrontServices
  bool isEnableNetwork() override;
  void releaseMeetingFrontManager() override;

 private:
  struct UpdateAnswer {
    std::shared_ptr<UpdateVersionModel> model;
    bool networkLost = false;  // empty reply on the home window; the alert was shown
  };
  void checkUpdate(std::function<void(const UpdateAnswer&)> done);
  bool onlineGatewayLogin();
  // The text key that stops a road after the network-feature fetch; null to go on.
  const char* featureRefusal(bool fetched);
  int applicationStep() const;
  std::string productId() const;
  std::string urlOf(const char* publicKey, const char* privateKey) const;
  void serverAddressesInfoCallBack(NSInteger type, bool access);
  void finishAccountLogin(const LoginCompletion& completion, bool phoneLogin);
  void continueRoomLogin(const LoginCompletion& completion);
  // A new road: its own task ids, and a time-out handler answering only for them.
  void startRoad(std::function<void()> onTimeOut);
  void keepRoadTask(NSInteger taskId);
  void answerLogin(const LoginCompletion& completion, NSInteger code, const Id& object, const std::string& text);
  void answerJoin(NSInteger code, const std::string& text);
  // Cancels what the adaptor has under way and makes this service its delegate again;
  // makes it on first use.
  template <class Adaptor>
  void reuseAdaptor(std::shared_ptr<Adaptor>& adaptor, void (Adaptor::*cancel)()) {
    if (adaptor) ((*adaptor).*cancel)();
    else adaptor = std::make_shared<Adaptor>();
    adaptor->setUICallback(shared_from_this());
  }
  static void removeFromJoinHistory(uint32_t roomId);

  std::shared_ptr<EntranceConfigAdaptor> m_entranceConfigAction;
  std::shared_ptr<StartUpRoomStateAdaptor> m_startupRoomAdaptor;
  EntranceCompletion m_requestEntranceConfigCallBack;
  AddressCompletion m_queryServerAddressesInfoCallBack;
  JoinCompletion m_joinMeetingCallBack;
  LoginCompletion m_roomIDLoginCallback;
  std::shared_ptr<std::set<NSInteger>> m_roadTasks = std::make_shared<std::set<NSInteger>>();
  uint64_t m_addressRequest = 0;  // the walk whose answer is awaited
  uint64_t m_startup = 0;         // the start-up whose feature fetch is awaited
};
