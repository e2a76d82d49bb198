/*
 * Turns printf-style calls into lines in per-logger text files and deletes day folders that have
 * grown too old. A print call that passes its level check ends in WriteMessage or WriteMessageW,
 * which format the text; WriteLine then adds time line and prefix under the logger's lock, and
 * WritePiece sends the result to stdout and the file. WLogAllocator creates the loggers, finds
 * them again by name and owns them, while its thread runs the clean-up passes. Where both locks
 * are held, the allocator's is taken before the logger's.
 */
#include "gantrel/framework/wlogallocator.h"

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <new>
#include <vector>

#include "base/charset.h"
#include "base/folders.h"
#include "gantrel/framework/framelog.h"
#include "platform/clock.h"

namespace {

// Characters kept of one formatted message, before "\r\n".
constexpr size_t kMessageChars = 4093;
// Time between two clean-up passes.
constexpr uint32_t kCleanupPeriodMs = 3600000;
constexpr int kAllocatorServerSaveDays = 30;
constexpr int kAllocatorClientSaveDays = 7;

time_t WallNow() { return static_cast<time_t>(platform::WallUs() / 1000000); }

// localtime_r fills the caller's own struct, so threads do not share the static buffer that
// localtime uses.
tm LocalTime(time_t t) {
  tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

std::string WideToUtf8Text(const std::wstring& text) {
  if (text.empty()) return {};
  // A code point takes at most 4 bytes in UTF-8; the extra byte is for the terminating zero.
  std::vector<char> out(text.size() * 4 + 1);
  WBASELIB::WideToUtf8(text.c_str(), out.data(), static_cast<uint32_t>(out.size()));
  return out.data();
}

// Written for a character that has no ASCII form.
constexpr char kNotAscii = '?';

// The ASCII form of a wide text, character for character: one without an ASCII form
// becomes kNotAscii, so nothing after it is lost.
std::string WideToAsciiText(const wchar_t* text) {
  std::string ascii;
  if (!text) return ascii;
  // wchar_t is signed on some platforms, so without the test against 0 a negative value would pass
  // as ASCII. "Zürich" becomes "Z?rich".
  for (; *text; ++text) ascii += (*text >= 0 && *text < 0x80) ? static_cast<char>(*text) : kNotAscii;
  return ascii;
}

// The 24 characters of ctime() (English names whatever the locale) and "\r\n".
std::string TimeLine(time_t t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const tm parts = LocalTime(t);
  char line[64];
  // "%3d" pads the day of the month with spaces, which keeps the line at a fixed width: day 5 is
  // written as two spaces and "5".
  std::snprintf(line, sizeof line, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\r\n", kDays[parts.tm_wday % 7],
                kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                parts.tm_year + 1900);
  return line;
}

// "\n" at the end becomes "\r\n".
void EndWithCrLf(std::string* text) {
  // "done\n" becomes "done\r\n", and text without a final newline stays as it is. The empty check
  // comes first because back() on an empty string is undefined.
  if (!text->empty() && text->back() == '\n') text->insert(text->size() - 1, 1, '\r');
}

// A day folder's name: "%4d-%2d-%2d" and nothing after it.
bool IsDayFolderName(const char* name) {
  int year = 0, month = 0, day = 0, end = 0;
  // %n stores how many characters were consumed and is not counted in the result, hence 3. A tail
  // such as "-old" leaves name[end] nonzero and the name is refused.
  return std::sscanf(name, "%4d-%2d-%2d%n", &year, &month, &day, &end) == 3 && name[end] == '\0';
}

}  // namespace

// ---------------------------------------------------------------------------- WLogger

WLogger::WLogger(WLogAllocator* owner, const wchar_t* name, int level, uint32_t mask, bool flag,
                 const std::wstring& workFolder)
    : CFrameUnknown("WLogger", nullptr, nullptr),
      m_flag(flag),
      m_creationMask(mask),
      m_name(name ? name : L""),
      m_pAllocator(owner),
      m_prefix(WideToAsciiText(name) + "  :  "),
      m_workFolder(workFolder) {
  SetLevel(level);
  // May open the log file at once, so it needs m_name and m_workFolder, which the initialiser list
  // has already set.
  SetOutput(mask);
}

WLogger::~WLogger() {
  WBASELIB::WAutoLock guard(&m_lock);
  CloseFile();
}

uint32_t WLogger::NonDelegatingRelease() {
  WBASELIB::WAutoLock guard(&m_lock);
  // A release beyond the last one leaves the count at 0 instead of taking it negative.
  if (m_lRef > 0) --m_lRef;
  if (m_lRef == 0) return 0;
  return static_cast<uint32_t>(m_lRef);
}

HRESULT WLogger::SetLevel(int level) {
  m_level.store(level);
  return S_OK;
}

HRESULT WLogger::SetOutput(uint32_t mask) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_debugOutput = (mask & WLOG_OUTPUT_DEBUG) != 0;
  if (mask & WLOG_OUTPUT_FILE) {
    // Set before OpenFile, which clears it again when the file cannot be opened; the other order
    // would hide that failure. A file that is already open is kept.
    m_fileOutput = true;
    if (!m_file) OpenFile();
  } else {
    CloseFile();
    m_fileOutput = false;
  }
  m_stdOutput = (mask & WLOG_OUTPUT_STDOUT) != 0;
  return S_OK;
}

int WLogger::GetLevel() { return m_level.load(); }

uint32_t WLogger::GetOutput() { return m_creationMask; }

// The pointer stays valid as long as the logger, since m_name is const.
const wchar_t* WLogger::GetName() { return m_name.c_str(); }

HRESULT WLogger::LevelPrintfW(int level, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = LevelVPrintfW(level, format, args);
  va_end(args);
  return hr;
}

HRESULT WLogger::LevelPrintf(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = LevelVPrintf(level, format, args);
  va_end(args);
  return hr;
}

HRESULT WLogger::LevelVPrintfW(int level, const wchar_t* format, va_list args) {
  // Lower numbers are more important: at level 2, messages of level 0 to 2 are written and level 3
  // gets E_FAIL. The Printf and VPrintf families skip this test.
  if (level > m_level.load()) return E_FAIL;
  return WriteMessageW(format, args);
}

HRESULT WLogger::LevelVPrintf(int level, const char* format, va_list args) {
  if (level > m_level.load()) return E_FAIL;
  return WriteMessage(format, args);
}

HRESULT WLogger::PrintfW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = WriteMessageW(format, args);
  va_end(args);
  return hr;
}

HRESULT WLogger::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = WriteMessage(format, args);
  va_end(args);
  return hr;
}

HRESULT WLogger::VPrintfW(const wchar_t* format, va_list args) { return WriteMessageW(format, args); }

HRESULT WLogger::VPrintf(const char* format, va_list args) { return WriteMessage(format, args); }

HRESULT WLogger::WriteMessage(const char* format, va_list args) {
  if (!format) return E_POINTER;
  char buffer[kMessageChars + 1];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  // After a formatting error the buffer's content cannot be relied on, so it is emptied. The line
  // is still written, with its prefix alone, and the call returns S_OK.
  if (n < 0) buffer[0] = '\0';
  std::string text(buffer);
  EndWithCrLf(&text);
  WriteLine(std::move(text));
  return S_OK;
}

HRESULT WLogger::WriteMessageW(const wchar_t* format, va_list args) {
  if (!format) return E_POINTER;
  wchar_t buffer[kMessageChars + 1];
  // Cut or not convertible, vswprintf answers -1; what it wrote up to then is kept.
  std::vswprintf(buffer, kMessageChars + 1, format, args);
  buffer[kMessageChars] = L'\0';
  std::string text = WideToAsciiText(buffer);
  EndWithCrLf(&text);
  WriteLine(std::move(text));
  return S_OK;
}

void WLogger::WriteLine(std::string text) {
  WBASELIB::WAutoLock guard(&m_lock);
  const time_t now = WallNow();
  // The clock counts whole seconds, so three lines within one second share a single time line. The
  // day cannot change within a second either, so the test for a new day can sit in here.
  if (now != m_lastLineTime) {
    // A last time of 0 means nothing has been written yet; the file opened by SetOutput is then
    // used as it is.
    if (m_fileOutput && m_lastLineTime != 0 && LocalTime(now).tm_mday != LocalTime(m_lastLineTime).tm_mday) {
      OpenFile();
    }
    m_lastLineTime = now;
    // One write per line: every piece written is a system call made under the lock.
    WritePiece(TimeLine(now) + m_prefix + text);
    return;
  }
  WritePiece(m_prefix + text);
}

void WLogger::WritePiece(const std::string& text) {
  if (m_stdOutput) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  if (!m_fileOutput || !m_file) return;
  // Checked before the write, so a line is never split between files, and a file may pass the
  // limit by up to one line. With 10485759 bytes written the next line still goes into the same
  // file.
  if (m_written >= kFileSizeLimit) {
    OpenFile();
    if (!m_file) return;
  }
  const size_t n = std::fwrite(text.data(), 1, text.size(), m_file);
  // Flushed for each line, so a line does not linger in the stdio buffer if the process dies.
  std::fflush(m_file);
  m_written += static_cast<uint32_t>(n);
}

void WLogger::OpenFile() {
  const std::string root = WLogAllocator::LogRoot(m_workFolder);
  WBASELIB::CreateDirectoryRecursive(root.c_str());
  // Read once, so that the day folder and the time in the file name belong to the same moment. A
  // logger "net" opened at 07:08:09 gets "net-07-08-09.log".
  const tm parts = LocalTime(WallNow());
  char day[32];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d/", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  const std::string folder = root + day;
  WBASELIB::CreateDirectoryRecursive(folder.c_str());
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%02d-%02d-%02d.log", parts.tm_hour, parts.tm_min, parts.tm_sec);
  const std::string path = folder + WideToAsciiText(m_name.c_str()) + stamp;

  CloseFile();
  m_fileOutput = true;
  // Append mode matters when the same name is opened twice within one second: the path is then the
  // same, and the earlier lines are kept.
  m_file = std::fopen(path.c_str(), "a+");
  if (!m_file) {
    FRAME_LOG("Failed to fopen %s.\n", path.c_str());
    // No file until SetOutput asks for one again.
    m_debugOutput = true;
    m_fileOutput = false;
  }
}

void WLogger::CloseFile() {
  if (m_file) {
    std::fflush(m_file);
    std::fclose(m_file);
    m_file = nullptr;
  }
  // The limit counts bytes written since the last open, so every close starts the count again.
  m_written = 0;
}

// ---------------------------------------------------------------------- WLogAllocator

WLogAllocator::WLogAllocator(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("LogAllocator", outer, factory) {}

WLogAllocator::~WLogAllocator() {
  // The thread goes first: it reads the work folder.
  StopCleanupThread();
  // Taken after the stop and not around it, because a clean-up pass needs this lock too. Clearing
  // the table destroys the loggers whatever their reference counts, so IWLog pointers still held
  // by callers dangle from here on.
  WBASELIB::WAutoLock guard(&m_lock);
  m_loggers.clear();
}

HRESULT WLogAllocator::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IWLogAllocator))
    return FrameGetInterface(static_cast<IWLogAllocator*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT WLogAllocator::CreateLog(const wchar_t* name, int level, uint32_t mask, IWLog** out) {
  // Copied in a scope of its own, so the lock is free again before CreateLogEx takes it.
  bool serverMode;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    serverMode = m_serverMode;
  }
  return CreateLogEx(name, level, mask, !serverMode, out);
}

HRESULT WLogAllocator::CreateLogEx(const wchar_t* name, int level, uint32_t mask, bool flag, IWLog** out) {
  if (!name) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_lock);
  // A known name gives back the existing logger, and level, mask and flag are then ignored: asking
  // for "net" at level 2 and later at level 5 yields one logger, still at level 2 unless SetLevel
  // changed it.
  auto it = m_loggers.find(name);
  if (it == m_loggers.end()) {
    std::unique_ptr<WLogger> logger(new (std::nothrow) WLogger(this, name, level, mask, flag, m_workFolder));
    if (!logger) return E_OUTOFMEMORY;
    it = m_loggers.emplace(name, std::move(logger)).first;
  }
  return FrameGetInterface(static_cast<IWLog*>(it->second.get()), reinterpret_cast<void**>(out));
}

HRESULT WLogAllocator::SetLogSaveDays(int days) {
  // A value outside 1 to 90 leaves the old one in place and still answers S_OK. A new value counts
  // from the next clean-up pass.
  if (days >= 1 && days <= 90) m_logSaveDays.store(days);
  return S_OK;
}

void WLogAllocator::Init(bool runServer) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_serverMode = runServer;
  }
  // Overwrites an earlier SetLogSaveDays, so a custom value has to be set after Init. It is stored
  // before the thread starts because the first pass runs at once.
  m_logSaveDays.store(runServer ? kAllocatorServerSaveDays : kAllocatorClientSaveDays);
  // Without this reset a thread started after an earlier stop would leave its loop immediately.
  m_stopCleanup.store(false);
  StartThread();
}

void WLogAllocator::SetLogFolder(const wchar_t* folder) {
  if (!folder) return;
  WBASELIB::WAutoLock guard(&m_lock);
  m_workFolder = folder;
}

void WLogAllocator::StopCleanupThread() {
  if (!IsRunning()) return;
  // Raised before StopThread, so that the loop ends when the thread next tests it.
  m_stopCleanup.store(true);
  StopThread();
}

std::string WLogAllocator::LogRoot(const std::wstring& workFolder) {
  // The Documents path gets no separator here, so it has to end in one itself. A work folder
  // "/srv/app" gives "/srv/app/log/".
  std::string root = workFolder.empty() ? std::string(WBASELIB::GetDocumentsPath()) : WideToUtf8Text(workFolder) + "/";
  return root + "log/";
}

void WLogAllocator::CheckLogSaveDays() {
  const int saveDays = m_logSaveDays.load();
  FRAME_LOG("CheckLogSaveDays,LogSaveDays = %d.\n", saveDays);
  std::wstring workFolder;
  {
    // Only the copy is made under the lock; the slow directory work below does not hold up
    // CreateLog.
    WBASELIB::WAutoLock guard(&m_lock);
    workFolder = m_workFolder;
  }
  const std::string root = LogRoot(workFolder);
  const time_t now = WallNow();

  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  // Without a log root there is nothing to clean.
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    const std::string path = root + name;
    std::error_code statEc;
    // Links are never followed, even to a day folder.
    if (fs::symlink_status(path, statEc).type() != fs::file_type::directory) continue;
    if (!IsDayFolderName(name.c_str())) continue;
    const fs::file_time_type written = fs::last_write_time(path, statEc);
    if (statEc) continue;
    const time_t mtime = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    // The cast drops the fraction: a folder 6 days and 23 hours old counts as 6 and survives a
    // limit of 7, and at exactly 7 days it is removed.
    const int days = static_cast<int>(std::difftime(now, mtime) / 86400);
    FRAME_LOG("Directory %s diffdays = %d.\n", path.c_str(), days);
    if (days >= saveDays) {
      WBASELIB::RemoveDirectoryRecursive(path.c_str());
      FRAME_LOG("Remove log directory: %s.\n", path.c_str());
    }
  }
}

int WLogAllocator::ThreadProcEx() {
  while (!m_stopCleanup.load()) {
    CheckLogSaveDays();
    WBASE_MSG msg{};
    // Serves as the wait between passes. An answer of 0 ends the thread, and any other leads back
    // to the stop flag and another pass.
    if (GetMessage(kCleanupPeriodMs, &msg) == 0) break;
  }
  return 0;
}
