#include "base/log/FileLogWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log/LogPlatform.h"
#include "base/log/LogScramble.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/private_file.h"

namespace Corvalink {
namespace {

int64_t NowSecond() { return int64_t(platform::WallUs() / 1000000u); }

tm LocalOf(int64_t second) {
  const time_t t = time_t(second);
  tm local{};
  logplatform::LocalTime(&t, &local);
  return local;
}

std::string HostName() {
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) != 0) return "localhost";
  return host;
}

// A name from the configuration must not climb out of the day folder.
std::string FileSafe(const char* name) {
  std::string safe(name, strnlen(name, sizeof(LoggerParam::szName)));
  for (char& c : safe) {
    if (c == '/') c = '_';
  }
  if (safe.empty() || safe == "." || safe == "..") safe = "log";
  return safe;
}

}  // namespace

std::string LogFolderOf(const LoggerParam& param) {
  if (param.szFolder.empty()) return platform::LogRoot();
  std::string folder = param.szFolder;
  if (folder.back() != '/') folder += '/';
  return folder + "log/";
}

CPFileLogWriter::CPFileLogWriter(const LoggerParam& param) : m_param(param) {}

void CPFileLogWriter::Write(const char* data, uint32_t length, LogLevel) {
  CheckDate();
  if (!IsFileOpen()) return;
  CheckFileSize();
  if (!IsFileOpen()) return;
  uint32_t written;
  if (m_param.bScramble) {
    char masked[kLogLineBytes];
    const uint32_t n = length < sizeof(masked) ? length : uint32_t(sizeof(masked));
    memcpy(masked, data, n);
    ScrambleLogBytes(masked, n);
    written = WriteFile(masked, n);
  } else {
    written = WriteFile(data, length);
  }
  m_bytesWritten += written;
}

void CPFileLogWriter::CheckDate() {
  const int64_t second = NowSecond();
  if (second == m_lastCheckSecond && IsFileOpen()) return;
  const tm local = LocalOf(second);
  const int64_t key = int64_t(local.tm_year) * 10000 + local.tm_mon * 100 + local.tm_mday;
  // A file lost to a failed reopen is opened again too, not only on a new day.
  if (key != m_lastDayKey || !IsFileOpen()) {
    CloseFile();
    OpenFile();
  }
  if (IsFileOpen()) {
    m_lastDayKey = key;
    m_lastCheckSecond = second;
  }
}

void CPFileLogWriter::CheckFileSize() {
  if (m_bytesWritten < m_rotateBytes) return;
  CloseFile();
  OpenFile();
}

std::string CPFileLogWriter::MakeFilePath() {
  const tm local = LocalOf(NowSecond());
  char day[32];
  snprintf(day, sizeof(day), "%04d-%02d-%02d/", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string folder = LogFolderOf(m_param) + day;
  platform::EnsureDir(folder);  // a failure shows as a failed open
  char stamp[32];
  snprintf(stamp, sizeof(stamp), "-%02d-%02d-%02d.log", local.tm_hour, local.tm_min, local.tm_sec);
  return folder + FileSafe(m_param.szName) + "-" + HostName() + stamp;
}

LinuxFileLogWriter::~LinuxFileLogWriter() { CloseFile(); }

void LinuxFileLogWriter::OpenFile() {
  if (m_file) return;
  // A file of this name is another writer's (a second instance started in the same
  // second): this one takes a name with its process id, then a count.
  const std::string first = MakeFilePath();
  const std::string stem = first.substr(0, first.size() - 4) + "-" + std::to_string(platform::CurrentProcessId());
  std::string path = first;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) path = stem + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".log";
    m_file = platform::CreatePrivateFile(path);
    if (m_file || errno != EEXIST) break;
  }
  if (!m_file) return;
  m_path = path;
  m_bytesWritten = 0;
}

void LinuxFileLogWriter::CloseFile() {
  if (!m_file) return;
  fflush(m_file);
  fclose(m_file);
  m_file = nullptr;
  m_path.clear();
  m_bytesWritten = 0;
}

uint32_t LinuxFileLogWriter::WriteFile(const char* data, uint32_t length) {
  if (!m_file) return 0;
  const size_t written = fwrite(data, 1, length, m_file);
  // Each line is on disk once handed over, so the file is current when the process
  // ends abnormally.
  fflush(m_file);
  return uint32_t(written);
}

void LinuxFileLogWriter::Flush() {
  if (m_file) fflush(m_file);
}

}  // namespace Corvalink
