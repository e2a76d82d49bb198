#pragma once
// kqcommon::ReportLogUtil: the worker of one problem-report upload. The starter adds the
// paths to collect, sets the upload up and starts the thread; the thread copies the
// paths into a work folder, zips it (deflate 9, each entry with its file's time), sends
// the archive by FTP and reports progress to its target: (0, 25) collected, (0, 50)
// packed, (0, 50..99) while sending, (0, 100) once the server confirmed the archive,
// then (2, 0), or (1, 0) on any failure, a cancel included (a cancelled archive is
// removed from the server). The upload uses explicit TLS unless SetPlainFtp names the
// server as plain. A worker stopped through StopThread (its
// owner gave it up) posts no end.
//
// Threads: AddFile, Setup, ClearFiles and SetTempRoot on the starter's thread while the
// worker does not run; SetCancel from any thread (the worker reads it as it sends).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/WSemaphore.h"
#include "base/WThread.h"

namespace winport {
class MessageWindow;
}

namespace kqcommon {

// Where progress goes: mode 1 sets `event` (an auto-reset event: one count at most,
// carrying nothing; the end is then read from Result()), mode 2 to a thread's queue (`post`), mode 3 to a window; any other
// mode sends nothing.
struct ReportProgressTarget {
  uint32_t mode = 0;
  WBASELIB::WSemaphore* event = nullptr;
  winport::MessageWindow* window = nullptr;
  std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)> post;
  uint32_t message = 0;
};

inline constexpr uintptr_t kReportUploadDone = 2;
inline constexpr uintptr_t kReportUploadFailed = 1;

class ReportLogUtil : public WBASELIB::WThread {
 public:
  ReportLogUtil();
  ~ReportLogUtil() override;

  // Null is ignored.
  void AddFile(const wchar_t* path);
  bool HasFiles() const { return !m_paths.empty(); }
  void ClearFiles() { m_paths.clear(); }
  // A null sub path counts as empty. Sets the kind to 6 (a manual report).
  void Setup(const wchar_t* server, uint32_t port, const wchar_t* user, const wchar_t* password,
             const wchar_t* remoteFolder, const wchar_t* localFolder, const wchar_t* remoteSubPath,
             const wchar_t* archiveName, ReportProgressTarget target);
  void SetCancel(bool cancel) { m_cancel = cancel; }
  uint32_t Kind() const { return m_kind; }
  // The end of the run, kept before it is signalled (a mode 1 target learns it here):
  // kReportUploadDone or kReportUploadFailed; 0 from Setup until the run ends.
  uintptr_t Result() const { return m_result.load(); }
  // Why the last upload failed ("" when it did not); read once Result() is not 0.
  std::string UploadError() const { return Result() != 0 ? m_uploadError : std::string(); }

  // Where the work folder and the archive go; the data root's "ReportTemp/" unless set.
  void SetTempRoot(const std::string& folder);
  // Plain FTP (the account in clear) for a server a setting names so; TLS otherwise.
  void SetPlainFtp(bool plain) { m_plain = plain; }
  // Certificates to trust for the server instead of the system's ("" for those).
  void SetCaFile(const std::string& path) { m_caFile = path; }
  // Limit for a stalled connection or transfer (tests shorten it).
  void SetTimeoutMs(long milliseconds) { m_timeoutMs = milliseconds; }

  int ThreadProcEx() override;

  // The remote folder for a kind: folder, "/", the kind's sub-folder, the sub path, "/".
  static std::string RemoteFolder(uint32_t kind, const std::string& folder, const std::string& subPath);

 private:
  // Copies the paths and zips them; the archive's local path and the remote folder.
  bool Pack(std::string* archivePath, std::string* remoteFolder);
  bool Upload(const std::string& archivePath, const std::string& remoteFolder);
  void Progress(uintptr_t wParam, intptr_t lParam);

  std::vector<std::string> m_paths;
  uint32_t m_kind = 1;
  uint32_t m_port = 0;
  std::string m_server, m_user, m_password, m_remoteFolder, m_remoteSubPath, m_archiveName, m_localFolder;
  ReportProgressTarget m_target;
  std::atomic<bool> m_cancel{false};
  std::atomic<uintptr_t> m_result{0};
  std::string m_uploadError;  // written by the worker before m_result
  std::string m_tempRoot;
  long m_timeoutMs = 60000;
  bool m_plain = false;
  std::string m_caFile;
};

}  // namespace kqcommon
