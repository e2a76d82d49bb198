#include "ui/meeting/StartupRoomPeers.h"

#include <mutex>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/objects/TranslateObjects.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// Whether the peers still live, as the device-report posts share it with them: a post on
// the background queue may still run when the peers end with the program.
struct SharedPeersLife {
  std::mutex mutex;
  bool alive = true;  // guarded by mutex
};

class StandardStartupRoomPeers final : public StartupRoomPeers {
 public:
  ~StandardStartupRoomPeers() override {
    // Waits for a post being handed over; later ones send nothing.
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    m_shared->alive = false;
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
    if (!DiagnosticsServices::featureModel()) {
      UiLogLine("device report: no feature model");
      return nullptr;
    }
    return [shared = m_shared](const LocalFeatureJSONModel& model) {
      std::lock_guard<std::mutex> guard(shared->mutex);
      IFeatureModel* features = shared->alive ? DiagnosticsServices::featureModel() : nullptr;
      if (features) features->uploadDeviceInfosWithModel(model);
      else UiLogLine("device report: not sent, the client is ending");
    };
  }

 private:
  std::shared_ptr<SharedPeersLife> m_shared = std::make_shared<SharedPeersLife>();
};

}  // namespace

std::unique_ptr<StartupRoomPeers> StartupRoomPeers::standard() { return std::make_unique<StandardStartupRoomPeers>(); }
