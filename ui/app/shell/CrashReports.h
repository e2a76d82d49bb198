#pragma once
// Crash reports of the launch: a crash of an earlier run, left as a pending report by
// the crash collector, becomes a text crash log in "CrashReporter/" at the next start;
// crash logs not yet uploaded are packed with Report.xml and the logs into a zip and
// sent to the report FTP server under "mac/crash/<date>/". A crash log is deleted once
// the FTP client reported its upload a success, and kept for the next start otherwise.
//
// Threads: the three calls on the main thread; the packing and the FTP steps run as one
// task on the global queue. The two paths are guarded by m_mutex. Termination and the
// destructor cancel a task under way (a wait for the FTP client ends at once, no FTP
// step starts after) and wait for it.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IFtpUpload;

namespace shell {

// Where crash zips go; build settings "CrashReportFtpHost" ("host[:port]"),
// "CrashReportFtpUser" and "CrashReportFtpPassword" unless given.
struct CrashUploadSettings {
  std::string ftpHost;
  std::string ftpUser;
  std::string ftpPassword;
};

class CrashReports {
 public:
  explicit CrashReports(std::string dataFolder);  // data folder, ending in "/"
  CrashReports(std::string dataFolder, CrashUploadSettings settings);
  ~CrashReports();
  CrashReports(const CrashReports&) = delete;
  CrashReports& operator=(const CrashReports&) = delete;

  void handlePendingAndEnable();  // pending report -> CrashReporter/, then enable capture
  void startUpload();             // returns at once, the work runs on a background queue
  void cleanUpOnTerminate();      // cancels an upload, removes crashPath and zipPath when set

  // Where the crash handler writes and the next start reads.
  std::string pendingPath() const { return m_dataFolder + ".pendingCrash"; }
  // The crash logs not yet uploaded (full paths, in name order).
  std::vector<std::string> crashDir() const;
  // Renders and stores the pending report when one exists, then purges it; the path of
  // the stored crash log, or "" (what the start does before enabling capture).
  std::string handlePendingReport();
  // The upload task itself, on the calling thread.
  void uploadNow();
  // Waits until no task started by startUpload is under way.
  void waitForUpload();
  std::string zipPath() const;
  std::string crashPath() const;

 private:
  struct FtpStep;
  void uploadPacked(const std::vector<std::string>& crashFiles, const std::string& date, const std::string& zipName);
  bool runFtpStep(IFtpUpload* ftp, const std::function<void()>& start);
  void cancelUpload();

  const std::string m_dataFolder;
  const CrashUploadSettings m_settings;
  mutable std::mutex m_mutex;
  std::condition_variable m_idle;
  int m_running = 0;        // guarded by m_mutex
  std::string m_zipPath;    // guarded by m_mutex
  std::string m_crashPath;  // guarded by m_mutex
  bool m_cancelled = false;         // guarded by m_mutex
  std::shared_ptr<FtpStep> m_step;  // guarded by m_mutex; the FTP step waited for
};

}  // namespace shell
