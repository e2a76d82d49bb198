#include "ui/meeting/StartupRoomPeers.h"

#include <mutex>
#include <utility>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/objects/TranslateObjects.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/services/DeviceReport.h"

namespace {

// The web request component as the device-report posts share it with the peers: a post
// on the background queue may still run when the peers end with the program.
struct SharedWebRequest {
  std::mutex mutex;
  webrequest::IWebRequest* web = nullptr;  // guarded by mutex; null once the peers ended
};

class StandardStartupRoomPeers final : public StartupRoomPeers {
 public:
  explicit StandardStartupRoomPeers(webrequest::IWebRequest* web = nullptr) { m_shared->web = web; }
  ~StandardStartupRoomPeers() override {
    webrequest::IWebRequest* web = nullptr;
    {
      // Waits for a post under way; later ones find no component.
      std::lock_guard<std::mutex> guard(m_shared->mutex);
      web = std::exchange(m_shared->web, nullptr);
    }
    if (!web) return;
    web->Uninit();
    web->Release();
  }

  void startupMeetingRoom(JoinCompletion completion) override {
    MeetingFrontService::instance()->kq_startupMeetingRoom(std::move(completion));
  }
  void cancelStartup() override { MeetingFrontService::instance()->kq_cancelStartup(); }
  void inputMeetingPassword(const std::string& password) override {
    MeetingFrontService::instance()->kq_inputMeetingPassword(password);
  }
  bool isPublicLoginType() override { return MeetingFrontService::instance()->isPublicLoginType(); }

  bool loginWithUnRegister() override {
    auto param = KQWndLoginCtrl::instance()->loginParam;
    return param && param->bLoginWithUnRegister;
  }
  void showLoginWindowAfterUrlLogin() override {
    auto login = KQWndLoginCtrl::instance();
    login->showKQWindow();
    login->resetLoginInfoAfterUrlLogin();
  }
  void reloginAccount() override { KQWndLoginCtrl::instance()->reloginAccount(); }

  bool currentRoom(RoomInfoObj& room) override { return ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&room); }
  uint64_t localUserId() override {
    auto users = ConfDataContainerAdaptor::getInstance()->userMgr;
    return users ? users->getLocalUserID() : 0;
  }
  bool isTranslateUser(uint64_t userId) override {
    auto engine = TranslateEngineAdaptor::shared();
    return engine && engine->isTranslateUser(userId);
  }
  std::string sourceLanguageOf(uint64_t userId) override {
    auto engine = TranslateEngineAdaptor::shared();
    auto info = engine ? engine->getTranslateInfoWithUserID(userId) : nullptr;
    return info && info->src_lan ? info->src_lan->lan_code->utf8() : std::string();
  }
  void writeReceiveLanguage(uint64_t userId, const std::string& language) override {
    if (auto engine = TranslateEngineAdaptor::shared()) engine->writeSetReceiveLanguageWithUserID(userId, language);
  }

  void requestCameraAccess(std::function<void(bool)> handler) override {
    KQMediaAuthorizationManager::requestAccessForMediaType(KQMediaAuthorizationManager::MediaType::kVideo,
                                                          std::move(handler));
  }

  DeviceReportPoster deviceReportPoster() override {
    if (!webRequest()) {
      UiLogLine("device report: no web request component");
      return nullptr;
    }
    return [shared = m_shared](const LocalFeatureJSONModel& model) {
      std::lock_guard<std::mutex> guard(shared->mutex);
      if (shared->web) DeviceReport(shared->web).uploadDeviceInfosWithModel(model);
      else UiLogLine("device report: not sent, the client is ending");
    };
  }

 private:
  // Made on first use from the core's factory and kept for the process (its Uninit at
  // the end drops requests still in flight).
  webrequest::IWebRequest* webRequest() {
    if (m_shared->web) return m_shared->web;
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    IComponentFactory* factory = container ? container->GetComponentFactory() : nullptr;
    webrequest::IWebRequest* web = nullptr;
    if (!factory || FAILED(factory->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr,
                                                    reinterpret_cast<void**>(&web))))
      return nullptr;
    web->Init(nullptr);
    m_shared->web = web;
    return web;
  }

  std::shared_ptr<SharedWebRequest> m_shared = std::make_shared<SharedWebRequest>();
};

}  // namespace

std::unique_ptr<StartupRoomPeers> StartupRoomPeers::standard() { return std::make_unique<StandardStartupRoomPeers>(); }

std::unique_ptr<StartupRoomPeers> StartupRoomPeers::standard(webrequest::IWebRequest* web) {
  return std::make_unique<StandardStartupRoomPeers>(web);
}
