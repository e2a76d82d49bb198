#include "media_processor/audio_device/AecDebugLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/paths.h"
#include "platform/private_file.h"

namespace {

constexpr const char kMarkerName[] = "audio.debug";
constexpr const char kLogName[] = "AEC.log";

// Never destroyed: the audio threads (the device-change notifier among them) may still
// log while the process runs its exit handlers.
AecLogFile& ProcessLog() {
  static AecLogFile* log = new AecLogFile();
  return *log;
}

}  // namespace

AecLogFile::AecLogFile(std::string folder) : m_folder(std::move(folder)) {}

AecLogFile::~AecLogFile() {
  if (m_file) fclose(m_file);
}

std::string AecLogFile::Folder() const { return m_folder.empty() ? platform::DataDir() : m_folder; }

bool AecLogFile::MarkerSeen() {
  if (m_markerSeen) return true;
  // The marker's path is built again only when the home it lies under changes, so a debug
  // line from the audio queue that is not written allocates nothing.
  const char* overridden = getenv("CORVALINK_HOME");
  const char* home = getenv("HOME");
  if (m_markerPath.empty() || m_markerHomes[0] != (overridden ? overridden : "") ||
      m_markerHomes[1] != (home ? home : "")) {
    m_markerHomes[0] = overridden ? overridden : "";
    m_markerHomes[1] = home ? home : "";
    m_markerPath = Folder() + kMarkerName;
  }
  struct stat info{};
  m_markerSeen = stat(m_markerPath.c_str(), &info) == 0;
  return m_markerSeen;
}

void AecLogFile::Open(const std::string& folder) {
  m_openTried = true;
  platform::EnsureDir(folder);
  const std::string path = folder + kLogName;
  m_file = platform::OpenPrivateFile(path, false);
  if (!m_file) fprintf(stderr, "AEC log: cannot open %s: %s\n", path.c_str(), strerror(errno));
}

void AecLogFile::Write(bool needsMarker, const char* format, va_list args) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (needsMarker && !MarkerSeen()) return;
  char text[kMaxLineChars + 1];
  vsnprintf(text, sizeof(text), format, args);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  snprintf(stamp, sizeof(stamp), "%02d-%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
           local.tm_min, local.tm_sec);
  if (!m_openTried) Open(Folder());
  if (m_file) {
    fprintf(m_file, "[%s] - %s", stamp, text);
    fflush(m_file);
  }
  printf("[%s] - %s", stamp, text);
}

void AecDebugLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ProcessLog().Write(true, format, args);
  va_end(args);
}

void AecLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ProcessLog().Write(false, format, args);
  va_end(args);
}
