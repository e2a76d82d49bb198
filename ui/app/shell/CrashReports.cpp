/*
 * Turns the crash an earlier run left pending into a text log under "CrashReporter", then packs
 * the stored logs with other diagnostics into a zip and sends it by FTP. A log stays on disk until
 * a send succeeds, so a failed or cancelled upload is tried again from the logs themselves at a
 * later start. Packing and sending run on a background queue; the cancel flag, current FTP step,
 * running count and the two paths are shared with other threads under m_mutex. Pending data must
 * be handled before capture is enabled, and the destructor cancels and then waits, because the
 * background block uses this object.
 */
#include "ui/app/shell/CrashReports.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/crash/CrashText.h"
#include "platform/crash/PendingCrash.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "platform/zip/ZipArchive.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/report/JwXmlCreate.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// An FTP step that never finishes counts as failed after this long.
constexpr auto kFtpStepLimit = std::chrono::minutes(10);

std::string NowText(const char* pattern) {
  return NSDateFormatter(pattern).stringFromSeconds(NSDate::now());
}

// The crash time of a rendered log moved to local time, written back over its 25
// characters as the date's default description.
void RewriteCrashDate(std::string* text) {
  // The label at a line's start: the program's path, shown above, may hold the same text.
  const size_t label = text->rfind("Date/Time:", 0) == 0 ? 0 : text->find("\nDate/Time:");
  // A match inside the text starts at the newline, so one is added to reach the label: with the
  // newline at 40 the date starts at 41 plus the offset. A label at 0 has no newline to skip.
  const size_t at = label == std::string::npos ? label : label + (label == 0 ? 0 : 1) + platform::kCrashDateOffset;
  if (at == std::string::npos || at + platform::kCrashDateLength > text->size()) return;
  // Reads text such as "2024-05-01 13:45:09 +0000", which is 25 characters. A date that does not
  // parse leaves the log as it was.
  const NSDateFormatter parser("yyyy-MM-dd HH:mm:ss xx", "UTC", "en_US_POSIX");
  const std::optional<double> seconds = parser.secondsFromString(text->substr(at, platform::kCrashDateLength));
  if (!seconds) return;
  const std::string shifted = GlobalMethods::getNowDateFromatGMTDate(NSDate(*seconds))->description();
  // Only a text of equal length is written back, so the rest of the log never moves.
  if (shifted.size() == platform::kCrashDateLength) text->replace(at, platform::kCrashDateLength, shifted);
}

// The signal a crash log names on its "Exception Type:" line; "" when none.
std::string SignalOfCrashLog(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Exception Type:", 0) != 0) continue;
    // The label is 15 characters long, and reading a word skips the blanks after it: "Exception
    // Type:  SIGSEGV" gives "SIGSEGV". The first such line decides, even when no name follows.
    std::istringstream words(line.substr(15));
    std::string name;
    words >> name;
    return name;
  }
  return {};
}

CrashUploadSettings SettingsOfBuild() {
  return {GlobalMethods::buildSetting("CrashReportFtpHost"), GlobalMethods::buildSetting("CrashReportFtpUser"),
          GlobalMethods::buildSetting("CrashReportFtpPassword")};
}

}  // namespace

CrashReports::CrashReports(std::string dataFolder) : CrashReports(std::move(dataFolder), SettingsOfBuild()) {}

// The folder must end with a slash, since names such as "CrashReporter" and "logDoc" are appended
// to it directly.
CrashReports::CrashReports(std::string dataFolder, CrashUploadSettings settings)
    : m_dataFolder(std::move(dataFolder)), m_settings(std::move(settings)) {}

CrashReports::~CrashReports() {
  // Cancelling first ends a running FTP wait at once; otherwise the wait below could last up to
  // the step limit for each step.
  cancelUpload();
  waitForUpload();
}

// One FTP operation's outcome, shared by the waiting thread, the client's finish call and a
// cancel. An empty result means still running, and the first to set it wins.
struct CrashReports::FtpStep {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<bool> result;
};

// Runs one FTP operation and waits (bounded) for the client's finish call, which may
// come before the start call returns or later from another thread; a cancel ends the
// wait as a failure.
bool CrashReports::runFtpStep(IFtpUpload* ftp, const std::function<void()>& start) {
  // Shared ownership lets a finish call that comes after the time limit write to a step that still
  // exists.
  auto finish = std::make_shared<FtpStep>();
  {
    // Testing the flag and publishing the step under one lock leaves no gap: a cancel either finds
    // this step or is seen here before anything starts.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled) return false;
    m_step = finish;
  }
  ftp->setFinishBlock([finish](bool ok) {
    std::lock_guard<std::mutex> lock(finish->mutex);
    if (!finish->result) finish->result = ok;
    finish->done.notify_all();
  });
  // Called with no lock held, because the client may finish inside this call and the finish block
  // takes the step's mutex.
  start();
  std::unique_lock<std::mutex> lock(finish->mutex);
  finish->done.wait_for(lock, kFtpStepLimit, [&] { return finish->result.has_value(); });
  // Running out of time leaves the result empty, which counts as failure.
  const bool ok = finish->result.value_or(false);
  lock.unlock();
  ftp->setFinishBlock(nullptr);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_step.reset();
  return ok;
}

void CrashReports::cancelUpload() {
  std::shared_ptr<FtpStep> step;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    // The step is copied out so that m_mutex is released before the step's own mutex is taken; the
    // two are never held together. The flag stays set, so later steps fail without starting.
    step = m_step;
  }
  if (!step) return;
  std::lock_guard<std::mutex> lock(step->mutex);
  if (!step->result) step->result = false;
  step->done.notify_all();
}

// Returns the path of the stored log, or "" when nothing was pending or the data could not be
// read, parsed or stored. Unreadable or unparsable data is purged too, so it does not come back at
// each start.
std::string CrashReports::handlePendingReport() {
  const std::string pending = pendingPath();
  std::string error;
  const std::optional<std::string> data = platform::ReadPendingCrashFile(pending, &error);
  if (!data) {
    if (!error.empty()) {
      UiLogLine("Could not load crash report: %s", error.c_str());
      platform::PurgePendingCrash(pending);
    }
    return {};
  }
  const std::string folder = m_dataFolder + "CrashReporter";
  platform::EnsureDir(folder);
  const std::optional<platform::PendingCrash> crash = platform::ParsePendingCrash(*data);
  if (!crash) {
    UiLogLine("Could not parse crash report");
    platform::PurgePendingCrash(pending);
    return {};
  }
  UiLogLine("Crashed on %s", platform::CrashDateText(crash->time).c_str());
  UiLogLine("Crashed with signal %s (code %s, address=0x%llx)", platform::SignalName(crash->signal).c_str(),
            platform::SignalCodeName(crash->signal, crash->code).c_str(),
            static_cast<unsigned long long>(crash->address));
  std::string text = platform::RenderCrashText(*crash, platform::SymboliseCrashFrames(crash->maps, crash->frames));
  RewriteCrashDate(&text);

  // Named by the handling time; a second log of the same second gets a number.
  const std::string stem = folder + "/" + NowText("yyyy-MM-dd HH:mm:ssZ");
  std::string path = stem + ".crash";
  // Names run "X.crash", "X-2.crash", "X-3.crash". Looking at the link itself makes a dangling
  // symbolic link count as taken.
  for (int n = 2; fs::exists(fs::symlink_status(path)); ++n) path = stem + "-" + std::to_string(n) + ".crash";
  std::string reason;
  if (!platform::WriteFileAtomic(
          path, [&](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); }, &reason)) {
    UiLogLine("Could not store crash report %s: %s", path.c_str(), reason.c_str());
    path.clear();
  }
  // Purged only after the write attempt, so a run that dies while rendering still finds the data
  // next time.
  platform::PurgePendingCrash(pending);
  return path;
}

void CrashReports::handlePendingAndEnable() {
  // Must come first: capture is enabled on the same path the old crash is read from.
  handlePendingReport();
  std::string reason;
  if (!platform::EnablePendingCrashCapture(pendingPath(), &reason))
    UiLogLine("Warning: Could not enable crash reporter: %s", reason.c_str());
}

std::vector<std::string> CrashReports::crashDir() const {
  std::vector<std::string> files;
  std::error_code ec;
  // A missing folder sets the error code and gives an empty list. Symbolic links are left out.
  for (fs::directory_iterator it(m_dataFolder + "CrashReporter/", ec), end; !ec && it != end; it.increment(ec))
    if (fs::is_regular_file(it->symlink_status(ec))) files.push_back(it->path().string());
  // Names begin with the handling time, so sorting follows that time; uploadNow takes the last
  // entry's signal.
  std::sort(files.begin(), files.end());
  return files;
}

void CrashReports::startUpload() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the block is queued, so a wait that begins right after this call already sees
    // the upload.
    ++m_running;
  }
  dispatchGlobalAsync([this] {
    uploadNow();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    // Notified under the lock: a waiting destructor cannot go on and destroy m_idle before this
    // call has returned.
    m_idle.notify_all();
  });
}

void CrashReports::waitForUpload() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] { return m_running == 0; });
}

void CrashReports::uploadNow() {
  // Only crash logs still here were never uploaded: an upload deletes what it sent.
  const std::vector<std::string> files = crashDir();
  if (files.empty()) return;

  IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent();
  std::string lastCrash;
  if (agent) {
    const std::string signal = SignalOfCrashLog(files.back());
    agent->setCustomCrashInfo("Get Exception With CrashReporter", signal, signal);
    // The last crash log is fetched here but saved after packing. The download link is cleared and
    // set again only once a send succeeds.
    lastCrash = agent->lastCrashLog().value_or("");
    agent->setLastCrashDownLink(std::nullopt);
  }
  const std::string date = NowText("yyyy-MM-dd");
  const std::string zipName = NowText("yyyy-MM-dd-HH-mm-ss") + "-{" +
                              GlobalMethods::randomNumberStringWithLength(8)->utf8() + "}.zip";
  const std::string zip = m_dataFolder + zipName;
  const std::string folder = m_dataFolder + "logDoc";
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before anything is created, so that termination can remove a half-finished archive
    // or folder.
    m_zipPath = zip;
    m_crashPath = folder;
  }
  std::string error;
  bool packed = false;
  {
    // The zip lies outside "logDoc", and what was put there goes once packed: a user's
    // upload of the same time keeps its own archive there.
    std::lock_guard<std::mutex> logDoc(JwXmlCreate::logDocMutex());
    JwXmlCreate::createXml(m_dataFolder, std::nullopt, std::nullopt, false);
    JwXmlCreate::createLogDoc(m_dataFolder);
    std::error_code ec;
    std::vector<fs::path> copies;
    for (const std::string& file : files) {
      const fs::path to = fs::path(folder) / fs::path(file).filename();
      fs::copy_file(file, to, fs::copy_options::overwrite_existing, ec);
      copies.push_back(to);
    }
    packed = platform::ZipFolder(folder, zip, platform::ZipOptions{}, &error);
    for (const fs::path& copy : copies) fs::remove(copy, ec);
    fs::remove_all(fs::path(folder) / "log", ec);
    fs::remove(fs::path(folder) / "Report.xml", ec);
    fs::remove(folder, ec);  // only when nothing else lies there
  }
  // Saved before the packing result is looked at, so a failed packing does not lose it.
  if (!lastCrash.empty()) {
    NSUserDefaults::standardUserDefaults().setObject(NSString::from(lastCrash), "saveLastCrash");
    NSUserDefaults::standardUserDefaults().synchronize();
  }
  if (!packed) {
    UiLogLine("Crash upload: packing failed: %s", error.c_str());
    return;
  }
  uploadPacked(files, date, zipName);
}

void CrashReports::uploadPacked(const std::vector<std::string>& crashFiles, const std::string& date,
                                const std::string& zipName) {
  IFtpUpload* ftp = DiagnosticsServices::ftpUpload();
  if (!ftp) {
    UiLogLine("Crash upload: no FTP client; %zu crash reports packed and kept", crashFiles.size());
    return;
  }
  if (m_settings.ftpHost.empty()) {
    UiLogLine("Crash upload: no report server set; %zu crash reports packed and kept", crashFiles.size());
    return;
  }
  const std::string zip = zipPath();
  ftp->setUserName(m_settings.ftpUser);
  ftp->setUserPwd(m_settings.ftpPassword);
  // With the date "2024-05-01" the archive goes to the host's "/mac/crash/2024-05-01/" folder. The
  // link given to the analytics agent later is the same path without host and leading slash.
  const std::string base = m_settings.ftpHost + "/mac/crash/";
  // A failed folder creation shows again in the send, which alone decides.
  runFtpStep(ftp, [&] { ftp->startCreateDir(base, date); });
  const bool sent = runFtpStep(ftp, [&] { ftp->startSendFile(base + date + "/", zip); });

  UiLogLine("finishCrash");
  std::error_code ec;
  // The archive goes whether or not the send worked, as the next upload packs a new one from the
  // kept logs.
  fs::remove(zip, ec);
  if (!sent) {
    UiLogLine("Crash upload failed; %zu crash reports kept for the next start", crashFiles.size());
    return;
  }
  for (const std::string& file : crashFiles) fs::remove(file, ec);
  if (IAnalyticsAgent* agent = DiagnosticsServices::analyticsAgent()) {
    agent->setLastCrashDownLink("mac/crash/" + date + "/" + zipName);
    agent->postCrashInfoToAnalyze();
  }
}

// Cancels but does not wait for the background block. The paths are empty until an upload has
// found logs, and then nothing is removed. The logs in "CrashReporter" are not touched.
void CrashReports::cleanUpOnTerminate() {
  cancelUpload();
  const std::string crash = crashPath(), zip = zipPath();
  std::error_code ec;
  if (!crash.empty()) fs::remove_all(crash, ec);
  if (!zip.empty()) fs::remove(zip, ec);
}

// Returns a copy taken under the lock, since the upload thread may be setting the path meanwhile.
std::string CrashReports::zipPath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_zipPath;
}

std::string CrashReports::crashPath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_crashPath;
}

}  // namespace shell
