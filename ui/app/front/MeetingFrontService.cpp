/*
 * Keeps the login type in the user defaults and carries sign-in parameters between the UI, the
 * core's cache and its config. The stored type drives most decisions: it is read afresh on each
 * query, and setLoginType writes it before announcing the change. The link flag is the other
 * switch: while it is set, the pre-link type is left alone and several config writes are skipped.
 * install must run before other UI code can reach this object through UiServices, or the manager
 * can ask it about online presence.
 */
#include "ui/app/front/MeetingFrontService.h"

#include <mutex>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/net/BLNetManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"

namespace {

std::mutex g_removerMutex;
std::function<void(uint32_t)> g_joinHistoryRemover;  // guarded by g_removerMutex

// Null while the container or its config is missing, so callers test the result before use.
ConfConfigAdaptor* Config() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->config.get() : nullptr;
}

}  // namespace

std::shared_ptr<MeetingFrontService> MeetingFrontService::instance() {
  static std::once_flag once;
  static std::shared_ptr<MeetingFrontService> shared;
  std::call_once(once, [] { shared = std::make_shared<MeetingFrontService>(); });
  return shared;
}

MeetingFrontService::MeetingFrontService() {
  if (isCustomServer()) {
    loginType = static_cast<uint64_t>(NSUserDefaults::standardUserDefaults().integerForKey(kLoginTypeKey));
    loginInfo->customService = 1;
  }
}

// Withdraws only its own registration; a different service installed since then stays in place.
MeetingFrontService::~MeetingFrontService() {
  if (UiServices::frontServices() == this) UiServices::setFrontServices(nullptr);
}

// Needs an object already owned by a shared_ptr, since shared_from_this relies on it. The sources
// hold weak references so that they don't keep the service alive. Once it is gone, online support
// reads false, whereas with no source set the manager reports true.
void MeetingFrontService::install() {
  UiServices::setFrontServices(this);
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  MeetingFrontManager::setSupportOnlineSource([weak] {
    auto self = weak.lock();
    return self && self->isSupportOnline();
  });
  KQDataManager::setSignInUserNameSource([weak] {
    auto self = weak.lock();
    return self ? self->loginInfo->userName->utf8() : std::string();
  });
}

void MeetingFrontService::setJoinHistoryRemover(std::function<void(uint32_t)> remover) {
  std::lock_guard<std::mutex> lock(g_removerMutex);
  g_joinHistoryRemover = std::move(remover);
}

void MeetingFrontService::removeFromJoinHistory(uint32_t roomId) {
  std::function<void(uint32_t)> remover;
  {
    // Copied under the lock but called after it is released, so a remover may itself call
    // setJoinHistoryRemover without deadlocking.
    std::lock_guard<std::mutex> lock(g_removerMutex);
    remover = g_joinHistoryRemover;
  }
  if (remover) remover(roomId);
  else UiLogLine("join history: room %u no longer exists", roomId);
}

// A missing key reads as 0, which means not custom. This is not the inverse of isPublicLoginType:
// type 2 is both custom and public, type 1 is custom and private.
bool MeetingFrontService::isCustomServer() const {
  return NSUserDefaults::standardUserDefaults().integerForKey(kLoginTypeKey) != 0;
}

bool MeetingFrontService::isPublicLoginType() const {
  const long long type = NSUserDefaults::standardUserDefaults().integerForKey(kLoginTypeKey);
  return type == 0 || type == 2;
}

bool MeetingFrontService::isOpenByLink() const { return NSUserDefaults::standardUserDefaults().boolForKey(kOpenByLinkKey); }

void MeetingFrontService::setLoginType(uint64_t type) {
  loginType = type;
  UiLogLine("login type %llu: %s", static_cast<unsigned long long>(type),
            type == 0 || type == 2 ? "public cloud" : "private deployment");
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setInteger(static_cast<long long>(type), kLoginTypeKey);
  // A type set during a link session must not overwrite the one recoveryUrlLoginType will restore.
  if (!isOpenByLink()) defaults.setInteger(static_cast<long long>(type), kBeforeUrlLoginTypeKey);
  // Posted last, so observers that read the member or the defaults see the new type.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLoginTypeChange);
}

void MeetingFrontService::recoveryUrlLoginType() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // integerForKey gives 0 for a missing key, which would pass for a saved type 0; this test tells
  // them apart. With 0 saved and 1 current, type 0 is restored; equal values cause no
  // notification.
  if (!defaults.objectForKey(kBeforeUrlLoginTypeKey)) return;
  const long long before = defaults.integerForKey(kBeforeUrlLoginTypeKey);
  if (before != defaults.integerForKey(kLoginTypeKey)) setLoginType(static_cast<uint64_t>(before));
}

void MeetingFrontService::saveLoginParam2Cache(const Id& loginParam) {
  // Null or an object of another class gives a null cast and is ignored.
  if (auto param = std::dynamic_pointer_cast<LoginParamObj>(loginParam)) saveLoginParam2Cache(*param);
}

// Changes the caller's param even when there is no container and nothing gets cached. Type 0
// clears the address and port.
void MeetingFrontService::saveLoginParam2Cache(LoginParamObj& param) {
  const bool custom = isCustomServer();
  param.bSetServerAddr = custom ? 1 : 0;
  param.strLastServerAddr = NSMutableString::make(custom ? loginInfo->address->utf8() : std::string());
  param.strLoginAddrLink = NSMutableString::make();
  NetworkParamObj network;
  // Read first so that network settings other than the port fields keep their configured values.
  if (auto* config = Config()) config->ReadNetParam(&network);
  network.bSetServerPort = custom ? 1 : 0;
  // Text without leading digits gives port 0.
  network.dwServerPort = custom ? std::strtoull(loginInfo->port->utf8().c_str(), nullptr, 10) : 0;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (!container) return;
  container->setLoginNetworkParamToCache(&network);
  container->setLoginParamToCache(&param);
}

bool MeetingFrontService::loginParamFromCache(LoginParamObj& param) {
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->getLoginParamFromCache(&param);
  // Success means a server address is present. Parameters cached under type 0 have an empty one,
  // so they report false even if other fields were filled.
  return param.strLastServerAddr && param.strLastServerAddr->length() > 0;
}

void MeetingFrontService::saveLoginParam2Config(const LoginParamObj& param) {
  // During a link session, unregistered or MD5-password sign-ins are not written to the config.
  if (isOpenByLink() && (param.bLoginWithUnRegister || param.bMD5Pwd)) return;
  if (auto* config = Config()) config->WriteLoginParam(&param);
}

bool MeetingFrontService::loginParamFromConfig(LoginParamObj& param) {
  auto* config = Config();
  return config && config->ReadLoginParam(&param);
}

void MeetingFrontService::saveLoginInfoCache2ConfigOnLoginAction() {
  if (isOpenByLink()) return;
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->saveLoginInfoCacheToConfigOnLoginAction();
}

void MeetingFrontService::saveLoginInfoCache2ConfigOnStartupAction() {
  if (isOpenByLink()) return;
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->saveLoginInfoCacheToConfigOnStartupAction();
}

bool MeetingFrontService::isEnableNetwork() { return BLNetManager::isEnableNetwork(); }

void MeetingFrontService::releaseMeetingFrontManager() { MeetingFrontManager::instance()->releaseMeetingFrontManager(); }

int MeetingFrontService::applicationStep() const {
  auto* home = UiServices::homeWindow();
  // Without a home window the step is 1.
  return home ? home->applicationStep() : 1;
}

std::string MeetingFrontService::productId() const {
  ClientConfigObj client;
  auto* config = Config();
  // The order matters: the config is tested before it is read, and the string before it is used.
  // Each failure gives an empty id.
  if (!config || !config->ReadClientConfig(&client) || !client.strProductID) return {};
  return client.strProductID->utf8();
}
