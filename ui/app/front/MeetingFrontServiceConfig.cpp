// The front service's entrance request, address list, service URL table, feature
// switches and update check.
#include <map>

#include "base/LogSafeText.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/ServiceUrlTable.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/EntranceConfigAdaptor.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// The service URL table is kept in the user defaults under this key, as service type to URL.
// UrlTableEntry in the login roads spells the same literal, so the two must change together.
constexpr const char* kServiceUrlsKey = "MeetingFrontURL";

// Null becomes an empty string, so results that may be missing can be passed on without a check at
// each call.
std::string Utf8(const std::shared_ptr<NSString>& text) { return text ? text->utf8() : std::string(); }

// Pairs whose key or value is not a string are skipped, and a missing dictionary gives an empty
// table, so callers need only handle a missing entry.
std::map<std::string, std::string> StoredUrlTable() {
  std::map<std::string, std::string> table;
  auto stored = NSUserDefaults::standardUserDefaults().dictionaryForKey(kServiceUrlsKey);
  if (!stored) return table;
  for (const auto& [key, value] : stored->entries()) {
    auto name = std::dynamic_pointer_cast<NSString>(key);
    auto text = std::dynamic_pointer_cast<NSString>(value);
    if (name && text) table[name->utf8()] = text->utf8();
  }
  return table;
}

// Writes the changed entries over the stored table, keeping what else it holds.
void StoreUrlTable(const std::map<std::string, std::string>& changes) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  auto dictionary = NSMutableDictionary::make();
  if (auto stored = defaults.dictionaryForKey(kServiceUrlsKey))
    for (const auto& [key, value] : stored->entries()) dictionary->setObject(value, key);
  // This runs after the stored entries are copied so that a changed key wins: stored A=1, B=2 with
  // the change B=3 ends as A=1, B=3. A service that a later reply no longer names therefore keeps
  // its last URL.
  for (const auto& [key, value] : changes) dictionary->setObject(NSString::from(value), NSString::from(key));
  defaults.setObject(dictionary, kServiceUrlsKey);
}

// A missing key and an empty value look the same to the caller; both mean that there is no
// address.
std::string Lookup(const std::map<std::string, std::string>& table, const std::string& key) {
  const auto found = table.find(key);
  return found == table.end() ? std::string() : found->second;
}

// An unset switch reads as empty, which the callers below take as off, as the default type or as
// 0.
std::string NetworkFeature(const char* key) {
  auto value = FeatureManager::networkFeatureWithKey(key);
  return value ? value->utf8() : std::string();
}

// An address without attributes, or with one that is not a string, gives an empty string. A
// non-empty result therefore also proves that attrs is not null.
std::string AttributeOf(const ServerAddresses& address, const char* name) {
  auto value = address.attrs ? std::dynamic_pointer_cast<NSString>(address.attrs->objectForKey(name)) : nullptr;
  return value ? value->utf8() : std::string();
}

}  // namespace

// Entrance configuration.

void MeetingFrontService::kq_initEntranceConfigAction() {
  reuseAdaptor(m_entranceConfigAction, &EntranceConfigAdaptor::cancelRequestEntranceConfig);
}

void MeetingFrontService::kq_requestEntranceConfig(EntranceCompletion completion) {
  kq_initEntranceConfigAction();
  // Set between the cancelling of the earlier request and the start of the new one, so that the
  // reply finds its own completion. One still held from an earlier request is overwritten here
  // without being called.
  m_requestEntranceConfigCallBack = std::move(completion);
  configUrl.clear();
  m_entranceConfigAction->startRequestEntranceConfig();
}

void MeetingFrontService::OnEntranceConfigRep(const std::shared_ptr<NSMutableString>& platformType,
                                              const std::shared_ptr<NSMutableString>& version,
                                              const std::shared_ptr<NSMutableString>& downloadUrl) {
  // 0 holds only until the addresses are known: kq_updateLocalURL raises it to 2 or 3, and a reply
  // without addresses sets 1 below.
  supportType = 0;
  const bool publicCloud = platformType && platformType->isEqualToString("public");
  // The login type is 0 for the public cloud, 2 for the public cloud with a custom service and 1
  // for anything else, a missing platform type included. It is set even when no request is
  // waiting, and the address walk later picks its path by it.
  setLoginType(publicCloud ? (loginInfo->isCustomService() ? 2 : 0) : 1);
  // Taken out of the field before it is called, so the completion may start a new request without
  // having it wiped afterwards, and a second reply finds nothing to call.
  EntranceCompletion completion = std::exchange(m_requestEntranceConfigCallBack, nullptr);
  if (!completion) {
    UiLogLine("entrance reply with no request waiting");
    return;
  }
  configAddresses.clear();
  // The result stays -1 unless the reply carries a download text. That text is the centre list:
  // "a;b;c" becomes three entries in configAddresses and the result 1.
  NSInteger result = -1;
  if (downloadUrl) {
    for (const auto& address : downloadUrl->componentsSeparatedByString(";")) configAddresses.push_back(address->utf8());
    result = 1;
  }
  isSuccessEntranceConfigRep = result == 1;
  if (result != 1) supportType = 1;
  completion(result, 0, version ? NSString::from(version->utf8()) : nullptr);
}

void MeetingFrontService::OnEntranceConfigFailed(NSInteger code) {
  const bool home = applicationStep() == 2;
  // On the home window (step 2) the support type in use is kept, so a failed request there does
  // not change what the running session relies on. At other steps it falls to 1, as for a reply
  // without addresses.
  if (!home) supportType = 1;
  EntranceCompletion completion = std::exchange(m_requestEntranceConfigCallBack, nullptr);
  if (!completion) {
    UiLogLine("entrance failure %lld with no request waiting", code);
    return;
  }
  // On the home window too: its join pane waits with its loading view shown.
  configUrl.clear();
  isSuccessEntranceConfigRep = false;
  // The failure code is passed in the place where a reply gives 1 or -1, so callers should test
  // for 1 and not merely for a value other than -1.
  completion(code, 0, nullptr);
}

// Server addresses.

std::vector<ServerResult> MeetingFrontService::kq_obtainServerAddressesWithUrl(const std::string& address,
                                                                               bool publicLogin,
                                                                               const std::string& productId) {
  // The function is static and reads none of the service's fields, which is what lets it run on
  // the background pool. An empty list covers both a missing agent and a centre that returned
  // nothing.
  IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent();
  if (!agent) {
    UiLogLine("no analytics agent for the address list");
    return {};
  }
  // Public and private centres answer on different paths. The path is appended as it stands, so
  // the slash between the two comes from the path and not from the address.
  const std::string url = address + (publicLogin ? "/conf/v2/servers/addresses" : "/kqapi/servers/addresses");
  return agent->obtainServerAddress(url, Utf8(GlobalMethods::appKey(false)), Utf8(GlobalMethods::productVersion()),
                                    productId, "");
}

void MeetingFrontService::kq_fetchServerAddresses(AddressCompletion completion) {
  m_queryServerAddressesInfoCallBack = std::move(completion);
  serverAddresses.clear();
  // A newer call makes the number of an older walk stale. If walk 4 starts while 3 is waiting, the
  // answer of 3 finds 4 in the field and is dropped, so it can neither store its addresses nor use
  // up the completion, which by then belongs to walk 4.
  const uint64_t request = ++m_addressRequest;
  std::weak_ptr<MeetingFrontService> weak = std::static_pointer_cast<MeetingFrontService>(shared_from_this());
  // The address list, login type and product id are copied here on the main thread, since the pool
  // must not read the fields. The weak pointer lets the service go away while a walk is still
  // waiting.
  dispatchGlobalAsync([weak, request, addresses = configAddresses, publicLogin = isPublicLoginType(),
                       product = productId()] {
    std::vector<ServerResult> found;
    std::string answered;
    // The walk asks every second entry, beginning with the first: for "a;b;c;d" it asks a and then
    // c. The first centre to return a non-empty list ends it.
    for (size_t i = 0; i < addresses.size(); i += 2) {
      found = kq_obtainServerAddressesWithUrl(addresses[i], publicLogin, product);
      if (!found.empty()) {
        answered = addresses[i];
        break;
      }
    }
    dispatchMainAsync([weak, request, found = std::move(found), answered] {
      auto self = weak.lock();
      if (!self || request != self->m_addressRequest) return;
      self->serverAddresses = found;
      if (found.empty()) {
        self->serverAddressesInfoCallBack(1, false);
        return;
      }
      // Must be set before kq_updateLocalURL, which for a private login rebuilds URLs on this
      // centre and stores it as INTERFACE_HOMEPAGE.
      self->configUrl = answered;
      if (self->kq_updateLocalURL()) {
        self->serverAddressesInfoCallBack(1, true);
        return;
      }
      // The log says that the addresses arrived but could not be saved, so a normal login is not
      // allowed. Type 2 lets the caller tell this from type 1, where no centre answered.
      UiLogLine("地址获取成功，但保存地址失败，故不允许正常登陆");
      self->serverAddressesInfoCallBack(2, false);
    });
  });
}

void MeetingFrontService::serverAddressesInfoCallBack(NSInteger type, bool access) {
  // Emptied before the call, so a completion that starts another fetch keeps the new one it has
  // just installed.
  AddressCompletion completion = std::exchange(m_queryServerAddressesInfoCallBack, nullptr);
  if (completion) completion(type, access);
  else UiLogLine("server addresses (%lld, %d) with no request waiting", type, access);
}

// Turns serverAddresses into the configuration file, the stored URL table, the support type, the
// H5 pages and the uploader's list. It needs configUrl to name the centre that answered, and
// returns false for an empty list or when the file could not be rewritten.
bool MeetingFrontService::kq_updateLocalURL() {
  if (serverAddresses.empty()) return false;
  const bool publicLogin = isPublicLoginType();
  // For a private login the interface and token URLs are put on the answering centre. They are
  // changed inside serverAddresses itself, so the checks, the file and the table below all see the
  // same result.
  if (!publicLogin) {
    for (auto& entry : serverAddresses) {
      if (entry.addresses.empty()) continue;
      if (entry.type.find("INTERFACE") != std::string::npos || entry.type == "OAUTH_GET_TOKEN")
        entry.addresses.front().url = OnCentre(configUrl, entry.addresses.front().url);
    }
  }
  const std::map<std::string, std::string> table = StoredUrlTable();
  const std::string path = platform::DocumentsDir() + "meetingMgrCfg.xml";
  MeetingMgrCfgValues values;
  values.appKey = Utf8(GlobalMethods::appKey(false));
  values.oauthKey = Utf8(GlobalMethods::oauthKey());
  values.oauthSecret = Utf8(GlobalMethods::oauthSecret());
  // These three homes come from the table as it stood before this update; the URLs of the new
  // reply reach the file through newUrls.
  values.collectHome = Lookup(table, "ANALYSIS_HOMEPAGE");
  values.configHome = Lookup(table, "CONFIG_HOMEPAGE");
  values.opsHome = Lookup(table, "OPS_HOMEPAGE");

  // Worked out before anything is stored, so a file that cannot be written leaves the
  // table, the support type and the web pages as they were.
  std::vector<std::pair<std::string, std::string>> newUrls;
  bool gateway = false;
  // Points into serverAddresses, which is not changed after the loop above, so it is still valid
  // when the uploader gets it.
  const std::vector<ServerAddresses>* errorPages = nullptr;
  // Stays null unless an accepted MEETING_H5_PAGE entry turns up, in which case the old page
  // dictionary is kept at the end.
  std::shared_ptr<NSMutableDictionary> pages;
  for (const auto& entry : serverAddresses) {
    if (entry.addresses.empty()) continue;
    // Only the first address of a type is used for the table and the file; the further ones matter
    // for the report servers and the H5 pages.
    const std::string& url = entry.addresses.front().url;
    // The report servers are FTP addresses, which the web table refuses; the uploader
    // checks each itself.
    if (entry.type == "ERR_HOMEPAGE" && !url.empty()) errorPages = &entry.addresses;
    // A refused URL drops the whole entry: a refused JWP_ACCESS does not count as a gateway, and a
    // MEETING_H5_PAGE whose first address is refused brings no pages.
    if (!AcceptServiceUrl(entry.type, url, publicLogin, configUrl)) continue;
    UiLogLine("Set_URLdic_key:%s value:%s", WBASELIB::LogSafeText(entry.type).c_str(), WBASELIB::LogSafeText(url).c_str());
    newUrls.emplace_back(entry.type, url);
    if (entry.type == "JWP_ACCESS") gateway = true;
    if (entry.type != "MEETING_H5_PAGE") continue;
    pages = NSMutableDictionary::make();
    for (const auto& address : entry.addresses) {
      if (AttributeOf(address, "terminal") != "PC") continue;
      const std::string page = AttributeOf(address, "page");
      // Each page's URL is rebuilt and checked on its own, because the check above covered only
      // the first address of the entry.
      const std::string pageUrl = publicLogin ? address.url : OnCentre(configUrl, address.url);
      if (!AcceptServiceUrl(entry.type, pageUrl, publicLogin, configUrl)) continue;
      UiLogLine("page = %s, url = %s", WBASELIB::LogSafeText(page).c_str(), WBASELIB::LogSafeText(pageUrl).c_str());
      auto record = NSMutableDictionary::make();
      // attrs cannot be null here, since "PC" was just read from it. The attributes are copied
      // first and "url" is set afterwards, so the checked URL replaces an attribute of that name.
      for (const auto& [key, value] : address.attrs->entries()) record->setObject(value, key);
      record->setObject(NSString::from(pageUrl), NSString::from("url"));
      pages->setObject(record, NSString::from(page));
    }
  }
  if (!RewriteMeetingMgrCfg(path, values, newUrls)) return false;

  // Type 3 is what isSupportOnline tests, so an accepted JWP_ACCESS address is what opens the
  // online roads; without one the type is 2.
  supportType = gateway ? 3 : 2;
  if (IUploadLogTool* uploader = DiagnosticsServices::uploadLogTool()) {
    // The uploader is given an empty value on each update, even when the reply names no report
    // servers; the new list follows only if there is one.
    uploader->setAddresses(std::nullopt);
    if (errorPages) uploader->setAddresses(*errorPages);
  }
  if (pages) H5AddressDict = pages;
  std::map<std::string, std::string> changes(newUrls.begin(), newUrls.end());
  // Set after the reply's entries, so for a private login the centre that answered replaces an
  // INTERFACE_HOMEPAGE the reply may have carried.
  if (!publicLogin) changes["INTERFACE_HOMEPAGE"] = configUrl;
  StoreUrlTable(changes);
  // Called last, when the file and the table already hold the new addresses.
  MeetingFrontManager::instance()->initMeetingManager();
  return true;
}

// Features.

std::string MeetingFrontService::urlOf(const char* publicKey, const char* privateKey) const {
  // The login type chooses both the key and the treatment: a public URL is returned as stored, a
  // private one is put on configUrl first. A missing entry returns empty before that step, so
  // callers can test for emptiness.
  const bool publicLogin = isPublicLoginType();
  const std::string text = Lookup(StoredUrlTable(), publicLogin ? publicKey : privateKey);
  if (text.empty()) return {};
  return publicLogin ? text : OnCentre(configUrl, text);
}

// True means that an address was found and the request handed on, not that the switches have
// arrived. The login roads ignore the result and go on to the network features.
bool MeetingFrontService::kq_fetchLocalFeature() {
  const std::string url = urlOf("CONFIG_QUERY_LOCALFEATURES", "PRIVATE_CONFIG_LOCALFEATURES");
  if (url.empty()) {
    UiLogLine("no local-feature address in the URL table");
    return false;
  }
  LocalFeatureJSONModel model;
  model.appKey = Utf8(GlobalMethods::appKey(false));
  model.url = url;
  model.version = Utf8(GlobalMethods::productVersion());
  FeatureManager::localConfigFeature(model);
  return true;
}

void MeetingFrontService::kq_fetchNetworkFeature(std::function<void(bool fetched)> done) {
  LocalFeatureJSONModel model;
  model.appKey = Utf8(GlobalMethods::appKey(false));
  model.version = Utf8(GlobalMethods::productVersion());
  // Read from loginInfo at the time of the call, which is why the login roads store the company id
  // from the server's reply before they fetch the features.
  model.bpartnerId = std::to_string(static_cast<int32_t>(loginInfo->companyID));
  model.url = urlOf("CONFIG_QUERY_NETFEATURES", "PRIVATE_CONFIG_NETFEATURES");
  model.configVersion = "2.0";
  model.productId = isPublicLoginType() ? std::string() : productId();
  FeatureManager::networkConfigureFeature(model, [done = std::move(done)](bool applied) {
    // Where a feature model exists, its own record of the fetch decides; the applied flag counts
    // only without one.
    IFeatureModel* features = DiagnosticsServices::featureModel();
    if (done) done(features ? features->isFetchNetwork() : applied);
  });
}

// 2 means that the gateway login is on, 0 that only "jwp.ss.enable" is, 1 neither. The login
// switch is tested first, so it wins when both are "True", and the value must match in case.
int MeetingFrontService::kq_JWPNetworkFeatureType() {
  if (NetworkFeature("jwp.login.enable") == "True") return 2;
  if (NetworkFeature("jwp.ss.enable") == "True") return 0;
  return 1;
}

bool MeetingFrontService::isCascadeServer() {
  // Unlike the switches above, any value except an exact "False" counts as on; a missing one is
  // off.
  const std::string value = NetworkFeature("cascade.enable");
  return !value.empty() && value != "False";
}

bool MeetingFrontService::isSupportSVCServer() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  return container && container->checkNewFeatureSupported(2);
}

namespace {
// The width (0) or height (1) of "W*H"; 0 unless there are exactly two parts.
uint32_t SizePart(int index) {
  const std::string value = NetworkFeature("sonvix.video.svc2.maxwh");
  const size_t star = value.find('*');
  if (star == std::string::npos || value.find('*', star + 1) != std::string::npos) return 0;
  // "1280*720" has its star at position 4, so the parts are "1280" and "720". "1280" and "1*2*3"
  // were already turned away above, and a part that does not begin with a number reads as 0.
  return static_cast<uint32_t>(std::atoi((index == 0 ? value.substr(0, star) : value.substr(star + 1)).c_str()));
}
}  // namespace

uint32_t MeetingFrontService::svc2MaxWidth() { return SizePart(0); }
uint32_t MeetingFrontService::svc2MaxHeight() { return SizePart(1); }
uint32_t MeetingFrontService::svc2Maxfr() {
  return static_cast<uint32_t>(std::atoi(NetworkFeature("sonvix.video.svc2.maxfr").c_str()));
}

// Update check.

void MeetingFrontService::kq_checkUpdate(UpdateCompletion completion) {
  // Only the model is passed on, so this caller gets nil alike for no newer version, no address
  // and a lost network. The login roads call checkUpdate directly because they must tell these
  // apart.
  checkUpdate([completion = std::move(completion)](const UpdateAnswer& answer) {
    if (completion) completion(answer.model);
  });
}

void MeetingFrontService::checkUpdate(std::function<void(const UpdateAnswer&)> done) {
  const std::string url = urlOf("ANALYSIS_CHECK_UPDATE", "PRIVATE_CONFIG_CHECKUPDATE");
  IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent();
  if (url.empty() || !agent) {
    UiLogLine("no update-check address in the URL table");
    // Posted to the main queue rather than called here, so done never runs before checkUpdate has
    // returned, as with a real request.
    dispatchMainAsync([done] { done({}); });
    return;
  }
  const bool publicLogin = isPublicLoginType();
  // The request values are all read here on the main thread and copied, because the pool must not
  // touch loginInfo or the other fields.
  dispatchGlobalAsync([agent, url, publicLogin, done, appKey = Utf8(GlobalMethods::appKey(false)),
                       version = Utf8(GlobalMethods::productVersion()),
                       partner = std::to_string(loginInfo->companyID), language = Utf8(GlobalMethods::currentLanguage()),
                       product = productId()] {
    auto reply = agent->updateInformation(url, appKey, version, partner, language, product, !publicLogin);
    dispatchMainAsync([reply, done] {
      UpdateAnswer answer;
      auto* home = UiServices::homeWindow();
      // An empty reply counts as a lost network only on the home window. At any other step no
      // alert is shown and networkLost stays false, so a login is not stopped by it.
      if ((!reply || reply->count() == 0) && home && home->applicationStep() == 2) {
        KQTools::disconnectNetAlert(false);
        answer.networkLost = true;
        done(answer);
        return;
      }
      auto model = UpdateVersionModel::initWithDic(reply.get());
      // The model is handed over only with flag 0 and a newer version; otherwise the answer stays
      // empty and the callers go on.
      if (model && model->flag == 0 && model->hasNewVersion) answer.model = model;
      done(answer);
    });
  });
}
