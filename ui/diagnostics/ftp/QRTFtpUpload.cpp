#include "ui/diagnostics/ftp/QRTFtpUpload.h"

#include <sys/stat.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/zip/FtpUpload.h"
#include "ui/diagnostics/ftp/NetworkManager.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// The address as it may be logged: an account written into it ("ftp://user:pass@host/")
// is left out.
std::string WithoutAccount(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t pathStart = url.find('/', hostStart);
  const size_t at = url.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithSlash(std::string url) {
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

void Deliver(std::function<void(bool)> finish, bool ok) {
  if (finish) NSRunLoop::post([finish = std::move(finish), ok] { finish(ok); });
}

}  // namespace

QRTFtpUpload::QRTFtpUpload(QRTFtpUploadSettings settings) : m_settings(std::move(settings)) {
  m_worker = std::thread([this] { run(); });
}

QRTFtpUpload::~QRTFtpUpload() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
    m_queue.clear();
  }
  m_stopping = true;
  m_wake.notify_all();
  m_worker.join();
}

void QRTFtpUpload::setUserName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accounts[std::this_thread::get_id()].user = name;
}

void QRTFtpUpload::setUserPwd(const std::string& password) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accounts[std::this_thread::get_id()].password = password;
}

void QRTFtpUpload::setFinishBlock(std::function<void(bool)> finish) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accounts[std::this_thread::get_id()].finish = std::move(finish);
}

void QRTFtpUpload::startCreateDir(const std::string& baseUrl, const std::string& folder) {
  Transfer transfer;
  transfer.isDir = true;
  if (auto url = NetworkManager::smartFtpURLForString(baseUrl)) transfer.url = WithSlash(*url) + WithSlash(folder);
  enqueue(std::move(transfer));
}

void QRTFtpUpload::startSendFile(const std::string& folderUrl, const std::string& localPath) {
  Transfer transfer;
  if (auto url = NetworkManager::smartFtpURLForString(folderUrl)) transfer.url = WithSlash(*url);
  transfer.localPath = localPath;
  enqueue(std::move(transfer));
}

void QRTFtpUpload::enqueue(Transfer transfer) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Account& account = m_accounts[std::this_thread::get_id()];
    transfer.user = account.user;
    transfer.password = account.password;
    transfer.finish = account.finish;
  }
  struct stat info {};
  const bool fileMissing =
      !transfer.isDir && (transfer.localPath.empty() || stat(transfer.localPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode));
  if (transfer.url.empty() || fileMissing) {
    UiLogLine("Stop:%s", transfer.url.empty() ? "no FTP URL" : "File read error");
    Deliver(std::move(transfer.finish), false);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(transfer));
  }
  m_wake.notify_all();
}

void QRTFtpUpload::run() {
  for (;;) {
    Transfer transfer;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
      if (m_quit) return;
      transfer = std::move(m_queue.front());
      m_queue.pop_front();
    }
    NetworkManager::sharedInstance().didStartNetworkOperation();
    perform(transfer);
  }
}

bool QRTFtpUpload::perform(const Transfer& transfer) {
  platform::FtpAccount account;
  account.user = transfer.user;
  account.password = transfer.password;
  account.tlsRequired = m_settings.tlsRequired;
  account.caFile = m_settings.caFile;
  account.timeoutMs = m_settings.timeoutMs;
  const platform::FtpResult result = transfer.isDir ? platform::FtpCreateFolder(transfer.url, account)
                                                    : platform::FtpSendFile(transfer.url, transfer.localPath, account,
                                                                            [this](uint64_t, uint64_t) { return !m_stopping; });
  if (result.ok) {
    UiLogLine("Opened connection");
    stopSendWithStatus(transfer, transfer.isDir ? "create success" : "upload success");
    return true;
  }
  UiLogLine("FTP %s %s: %s", transfer.isDir ? "folder" : "upload",
            WithoutAccount(transfer.url + (transfer.isDir ? "" : FileName(transfer.localPath))).c_str(),
            result.error.c_str());
  stopSendWithStatus(transfer, result.reply == 0 && result.error.rfind(transfer.localPath + ":", 0) == 0
                                   ? "File read error"
                                   : "Stream open error");
  return false;
}

void QRTFtpUpload::stopSendWithStatus(const Transfer& transfer, const std::string& status) {
  UiLogLine("Stop:%s", status.c_str());
  NetworkManager::sharedInstance().didStopNetworkOperation();
  Deliver(transfer.finish, status.find("success") != std::string::npos);
}
