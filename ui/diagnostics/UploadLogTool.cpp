#include "ui/diagnostics/UploadLogTool.h"

#include <filesystem>
#include <utility>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "platform/zip/ZipArchive.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/report/JwXmlCreate.h"
#include "ui/foundation/support/UiLog.h"

namespace fs = std::filesystem;

struct UploadLogTool::Upload {
  uint64_t number = 0;
  bool isPublic = false;
  std::string subFolder;
  double date = 0;
  std::string zipPath;
  std::vector<ServerAddresses> servers;
  size_t next = 0;  // the server to try next
  bool done = false;  // its handler was called
};

namespace {

std::string AccountText(const NSDictionary* account, const char* key) {
  if (!account) return {};
  auto value = std::dynamic_pointer_cast<NSString>(account->objectForKey(key));
  return value ? value->utf8() : std::string();
}

std::string RemoveAll(std::string text, const std::string& part) {
  for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
  return text;
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

UploadLogToolSettings UploadLogToolSettings::FromBuildSettings() {
  UploadLogToolSettings settings;
  settings.publicHost = GlobalMethods::buildSetting("CrashReportFtpHost");
  settings.publicUser = GlobalMethods::buildSetting("CrashReportFtpUser");
  const std::string password = GlobalMethods::buildSetting("CrashReportFtpPassword");
  if (!password.empty()) settings.publicPassword = password;
  return settings;
}

UploadLogTool::UploadLogTool(UploadLogToolSettings settings) : m_settings(std::move(settings)) {}

std::string UploadLogTool::documents() const {
  return WithTrailingSlash(m_settings.documents.empty() ? platform::DocumentsDir() : m_settings.documents);
}

void UploadLogTool::removeLocalReportZipFile() {
  std::lock_guard<std::mutex> lock(JwXmlCreate::logDocMutex());
  std::error_code ec;
  const fs::path logDoc = documents() + "logDoc";
  if (fs::exists(fs::symlink_status(logDoc, ec))) fs::remove_all(logDoc, ec);
}

void UploadLogTool::setAddresses(const std::optional<std::vector<ServerAddresses>>& addresses) {
  m_addresses = addresses;
}

void UploadLogTool::setCallback(std::function<void(bool)> callback) { m_callback = std::move(callback); }

void UploadLogTool::setStop(bool stop) { m_stop = stop; }

std::optional<ServerAddresses> UploadLogTool::makePublicServerAddresses() const {
  if (m_settings.publicHost.empty() || m_settings.publicUser.empty()) return std::nullopt;
  ServerAddresses server;
  server.url = "ftp://" + m_settings.publicHost + "/mac/manual";
  auto account = NSMutableDictionary::make();
  account->setObject(NSString::from(m_settings.publicUser), NSString::from("user_name"));
  account->setObject(NSString::from(m_settings.publicPassword), NSString::from("user_password"));
  auto accounts = NSMutableArray::make();
  accounts->addObject(account);
  auto attrs = NSMutableDictionary::make();
  attrs->setObject(accounts, NSString::from("accounts"));
  server.attrs = attrs;
  return server;
}

std::vector<std::string> UploadLogTool::crashDir() const {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(documents() + "CrashReporter", ec), end; !ec && it != end; it.increment(ec))
    if (fs::is_regular_file(fs::symlink_status(it->path(), ec))) files.push_back(it->path().string());
  return files;
}

std::optional<std::string> UploadLogTool::createReportZipWithDate(double date) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  const auto login = MeetingFrontService::instance()->loginInfo;
  defaults.setObject(NSString::from("0"), "configRoomID");
  defaults.setObject(NSString::from(";"), "configRoomName");
  defaults.setObject(NSString::from("0"), "configUserRight");
  defaults.setObject(login->address ? login->address : NSString::from(""), "configLastloginSrvAddr");
  defaults.setObject(NSNumber::numberWithInteger(static_cast<long long>(login->userID)), "configLastUserID");
  defaults.setObject(login->userName ? login->userName : NSString::from(""), "configLastUserName");

  const std::string folder = documents();
  // The launch's crash upload may fill "logDoc" on its task at the same time.
  std::lock_guard<std::mutex> lock(JwXmlCreate::logDocMutex());
  JwXmlCreate::createXml(folder, std::nullopt, std::nullopt, false);
  JwXmlCreate::createLogDoc(folder);
  if (IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent()) agent->setLastCrashDownLink(std::nullopt);
  const fs::path logDoc = folder + "logDoc";
  std::error_code ec;
  for (const std::string& file : crashDir()) {
    fs::copy_file(file, logDoc / fs::path(file).filename(), fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(logDoc / fs::path(file).filename(), fs::perms::owner_read | fs::perms::owner_write, ec);
  }
  const std::string name = NSDateFormatter("yyyy-MM-dd-HH-mm-ss").stringFromSeconds(date) + "-" +
                           GlobalMethods::randomNumberStringWithLength(13)->utf8() + ".zip";
  const std::string packed = folder + name;
  std::string why;
  if (!platform::ZipFolder(logDoc.string(), packed, platform::ZipOptions{}, &why)) {
    UiLogLine("Log upload: packing %s failed: %s", logDoc.c_str(), why.c_str());
    return std::nullopt;
  }
  const fs::path moved = logDoc / name;
  fs::rename(packed, moved, ec);
  if (ec) {
    UiLogLine("Log upload: moving the archive into logDoc failed: %s", ec.message().c_str());
    fs::remove(packed, ec);
    return std::nullopt;
  }
  return moved.string();
}

void UploadLogTool::uploadLogWithCallback(std::function<void(bool)> callback) {
  auto upload = std::make_shared<Upload>();
  upload->number = ++m_uploads;
  upload->isPublic = GlobalMethods::isPublicLogin();
  m_stop = false;
  m_callback = std::move(callback);
  if (upload->isPublic) {
    auto server = makePublicServerAddresses();
    if (!server) {
      UiLogLine("Log upload: no public report server set");
      finish(upload, false);
      return;
    }
    m_addresses = std::vector<ServerAddresses>{*server};
  }
  if (!m_addresses) {
    UiLogLine("Log upload: the server published no report server");
    finish(upload, false);
    return;
  }
  upload->servers = *m_addresses;
  removeLocalReportZipFile();
  upload->date = NSDate::now();
  auto zip = createReportZipWithDate(upload->date);
  if (!zip) {
    finish(upload, false);
    return;
  }
  upload->zipPath = *zip;
  upload->subFolder = upload->isPublic ? "" : "client/report";
  tryServer(upload);
}

// The servers one at a time, in list order, the next only after the previous failed.
void UploadLogTool::tryServer(const std::shared_ptr<Upload>& upload) {
  while (upload->next < upload->servers.size()) {
    const ServerAddresses& server = upload->servers[upload->next++];
    auto accounts = server.attrs ? std::dynamic_pointer_cast<NSArray>(server.attrs->objectForKey("accounts")) : nullptr;
    auto account = accounts && accounts->count() > 0 ? std::dynamic_pointer_cast<NSDictionary>(accounts->objectAtIndex(0))
                                                     : nullptr;
    const std::string user = AccountText(account.get(), "user_name");
    const std::string password = AccountText(account.get(), "user_password");
    if (user.empty() || password.empty()) continue;  // no usable account
    ftpUpload(upload, server.url + "/" + upload->subFolder, user, password);
    return;
  }
  UiLogLine("Log upload: no report server took the archive");
  finish(upload, false);
}

void UploadLogTool::ftpUpload(const std::shared_ptr<Upload>& upload, const std::string& url, const std::string& user,
                              const std::string& password) {
  IFtpUpload* ftp = DiagnosticsServices::ftpUpload();
  if (!ftp) {
    UiLogLine("Log upload: no FTP client");
    finish(upload, false);
    return;
  }
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  const std::string serverPath = RemoveAll(url, "ftp://");
  ftp->setUserName(user);
  ftp->setUserPwd(password);
  // The outcomes arrive on the main loop later: a tool gone by then is not touched.
  std::weak_ptr<char> alive = m_alive;
  ftp->setFinishBlock([this, alive, upload, ftp, serverPath, day](bool made) {
    if (!alive.lock()) return;
    if (!made) {
      tryServer(upload);
      return;
    }
    ftp->setFinishBlock([this, alive, upload](bool sent) {
      if (!alive.lock()) return;
      UiLogLine("finishCrash");
      if (!sent)
        tryServer(upload);
      else if (upload->isPublic)
        finish(upload, true);
      else
        notifyServer(upload);
    });
    ftp->startSendFile(WithTrailingSlash(serverPath) + day + "/", upload->zipPath);
  });
  ftp->startCreateDir(serverPath, day);
}

void UploadLogTool::notifyServer(const std::shared_ptr<Upload>& upload) {
  TagProductLogParamObj log;
  const auto& me = KQDataManager::shared().myUserInfo();
  log.logName->setString(fs::path(upload->zipPath).filename().string());
  log.userId = me ? me->userId : 0;
  log.productName->setString("Mac");
  log.createTime->setString(NSDateFormatter("yyyy/MM/dd HH:mm:ss").stringFromSeconds(upload->date));
  log.downloadUrl->setString(upload->subFolder);
  log.logType = 1;
  log.roomId = 0;
  if (me) {
    log.userName->setString(*me->userName);
    log.displayName->setString(*me->displayName);
  }
  log.productVersion->setString(*GlobalMethods::productVersion());
  IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent();
  log.devId->setString(agent ? agent->getUMSUUID() : std::string());
  std::weak_ptr<char> alive = m_alive;
  const NSInteger task = MeetingFrontManager::instance()->reportProductLog(
      log, [this, alive, upload](NSInteger, const std::shared_ptr<TagRespondInfoObj>& reply) {
        if (alive.lock()) finish(upload, reply && reply->nCode == 1);
      });
  // Not sent (no front server): no reply will come. The archive stays on the server.
  if (task == 0) {
    UiLogLine("Log upload: the product-log notice could not be sent");
    finish(upload, false);
    return;
  }
  // A front server that never answers must not leave the upload waiting: as a refusal.
  NSRunLoop::postAfter(m_settings.noticeTimeoutMs, [this, alive, upload, task] {
    if (!alive.lock() || upload->done) return;
    MeetingFrontManager::instance()->cancelTask(task);
    UiLogLine("Log upload: the product-log notice got no answer");
    finish(upload, false);
  });
}

void UploadLogTool::finish(const std::shared_ptr<Upload>& upload, bool ok) {
  if (upload->done) return;
  upload->done = true;
  if (upload->number != m_uploads) return;  // a later upload took over the handler and logDoc
  if (!ok) removeLocalReportZipFile();
  auto callback = std::exchange(m_callback, nullptr);
  if (callback) callback(ok);
}
