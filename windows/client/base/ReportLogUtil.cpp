#include "windows/client/base/ReportLogUtil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/charset.h"
#include "platform/winport/KnownFolder.h"
#include "platform/winport/MessageWindow.h"
#include "platform/zip/FtpUpload.h"
#include "platform/zip/ZipArchive.h"
#include "windows/client/base/LogStatement.h"

namespace fs = std::filesystem;

namespace kqcommon {
namespace {

std::string Utf8(const wchar_t* text) { return text ? WBASELIB::WideToUtf8String(text) : std::string(); }

const char* KindFolder(uint32_t kind) {
  switch (kind) {
    case 2:
      return "crash/";
    case 3:
      return "deadlock/";
    case 4:
      return "";
    case 7:
      return "onlineservice/";
    default:
      return "manual/";
  }
}

bool IsHidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// A regular file with its time, or a folder filled without its hidden entries; links and
// special files are not copied, so nothing outside the collected folders is reached.
void CopyEntry(const fs::path& from, const fs::path& target, int depth) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return;
  if (fs::is_regular_file(status)) {
    if (!fs::copy_file(from, target, fs::copy_options::overwrite_existing, error)) {
      KQ_LOG("ReportLogUtil::CopyToFolder: %s not copied (%s).\n", from.c_str(), error.message().c_str());
      return;
    }
    fs::last_write_time(target, fs::last_write_time(from, error), error);
    return;
  }
  if (!fs::is_directory(status) || depth > 64) return;
  fs::create_directory(target, error);
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error))
    if (!IsHidden(entry.path())) CopyEntry(entry.path(), target / entry.path().filename(), depth + 1);
}

// A file name of the caller's, kept inside its folder.
std::string PlainName(const std::string& name, const char* fallback) {
  const std::string plain = fs::path(name).filename().string();
  return plain.empty() || plain == "." || plain == ".." ? fallback : plain;
}

}  // namespace

ReportLogUtil::ReportLogUtil() : WThread(16) {}

ReportLogUtil::~ReportLogUtil() {
  m_cancel = true;
  StopThread();
}

void ReportLogUtil::AddFile(const wchar_t* path) {
  if (path) m_paths.push_back(Utf8(path));
}

void ReportLogUtil::Setup(const wchar_t* server, uint32_t port, const wchar_t* user, const wchar_t* password,
                          const wchar_t* remoteFolder, const wchar_t* localFolder, const wchar_t* remoteSubPath,
                          const wchar_t* archiveName, ReportProgressTarget target) {
  m_server = Utf8(server);
  m_port = port;
  m_user = Utf8(user);
  m_password = Utf8(password);
  m_remoteFolder = Utf8(remoteFolder);
  m_localFolder = Utf8(localFolder);
  m_remoteSubPath = Utf8(remoteSubPath);
  m_archiveName = Utf8(archiveName);
  m_target = std::move(target);
  m_kind = 6;
  m_result = 0;
  m_uploadError.clear();
}

void ReportLogUtil::SetTempRoot(const std::string& folder) {
  m_tempRoot = folder;
  if (!m_tempRoot.empty() && m_tempRoot.back() != '/') m_tempRoot += '/';
}

std::string ReportLogUtil::RemoteFolder(uint32_t kind, const std::string& folder, const std::string& subPath) {
  std::string remote = folder;
  if (remote.empty() || remote.back() != '/') remote += '/';
  remote += KindFolder(kind);
  if (!subPath.empty()) remote += subPath + "/";
  return remote;
}

void ReportLogUtil::Progress(uintptr_t wParam, intptr_t lParam) {
  if (m_target.mode == 1 && m_target.event) m_target.event->Release(1);
  if (m_target.mode == 3 && m_target.window) m_target.window->Post(m_target.message, wParam, lParam);
  if (m_target.mode == 2 && m_target.post) m_target.post(m_target.message, wParam, lParam);
}

int ReportLogUtil::ThreadProcEx() {
  std::string archive, remote;
  uintptr_t result = kReportUploadFailed;
  if (Pack(&archive, &remote)) {
    Progress(0, 50);
    const bool sent = Upload(archive, remote);
    std::error_code error;
    fs::remove(archive, error);
    // A cancelled upload did not deliver the report: it is a failure, not a success.
    result = sent && !m_cancel ? kReportUploadDone : kReportUploadFailed;
  }
  // A worker its owner stopped tells nobody: the owner has moved on, and a late end
  // could be taken for the next upload's.
  m_result = result;
  if (!IsStopSignalled()) Progress(result, 0);
  return 0;
}

bool ReportLogUtil::Pack(std::string* archivePath, std::string* remoteFolder) {
  const std::string root =
      m_tempRoot.empty() ? winport::KnownFolderPath(winport::KnownFolder::kDataRoot) + "ReportTemp/" : m_tempRoot;
  // The work folder must not hold the archive, whatever name the caller gave.
  const fs::path work = fs::path(root) / PlainName(m_localFolder, "report");
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (error || !fs::is_directory(work)) {
    KQ_LOG("ReportLogUtil::Pack: no work folder %s (%s).\n", work.c_str(), error.message().c_str());
    return false;
  }
  fs::permissions(work, fs::perms::owner_all, error);
  for (const std::string& path : m_paths) {
    // A listed path is the program's own choice: a link there is followed, links inside
    // are not.
    fs::path listed = fs::path(path).lexically_normal();
    if (!listed.has_filename()) listed = listed.parent_path();
    const fs::path resolved = fs::canonical(listed, error);
    if (!error) CopyEntry(resolved, work / PlainName(listed.string(), "item"), 0);
  }
  Progress(0, 25);
  *remoteFolder = RemoteFolder(m_kind, m_remoteFolder, m_remoteSubPath);
  *archivePath = root + PlainName(m_archiveName, "report.zip");
  platform::ZipOptions options;
  options.level = 9;
  std::string why;
  const bool packed = platform::ZipFolder(work.string(), *archivePath, options, &why);
  fs::remove_all(work, error);
  if (!packed) KQ_LOG("ReportLogUtil::Pack: %s.\n", why.c_str());
  return packed;
}

bool ReportLogUtil::Upload(const std::string& archivePath, const std::string& remoteFolder) {
  if (m_cancel) return false;
  std::error_code error;
  const uint64_t size = fs::file_size(archivePath, error);
  if (error) return false;
  platform::FtpAccount account;
  account.user = m_user;
  account.password = m_password;
  account.timeoutMs = m_timeoutMs;
  account.plain = m_plain;
  account.caFile = m_caFile;
  std::string folder = remoteFolder;
  while (!folder.empty() && folder.front() == '/') folder.erase(0, 1);
  const std::string url = m_server + ":" + std::to_string(m_port) + "/" + folder;
  const auto start = std::chrono::steady_clock::now();
  intptr_t shown = 50;
  const platform::FtpResult result =
      platform::FtpSendFile(url, archivePath, account, [&](uint64_t sent, uint64_t) {
        if (m_cancel) return false;
        // Only a change of the shown value is posted: libcurl calls this far more often
        // than the user can see. Sent is not arrived: 100 waits for the server's answer.
        const intptr_t value = std::min<intptr_t>(99, 50 + intptr_t(size ? sent * 50 / size : 50));
        if (value != shown && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100)) {
          shown = value;
          Progress(0, value);
        }
        return true;
      });
  if (!result.ok) {
    m_uploadError = result.error;
    KQ_LOG("ReportLogUtil::Upload: %s to %s failed: %s.\n", archivePath.c_str(), url.c_str(), result.error.c_str());
    return false;
  }
  if (!m_cancel) Progress(0, 100);
  return true;
}

}  // namespace kqcommon
