#pragma once
// The SDK's own log: "[MM-DD hh:mm:ss] - <line>" to "AEC.log" in the client's data
// folder (mode 0600, emptied when first opened in the process, flushed per line) and to
// standard output. AecDebugLog writes only once the marker "audio.debug" has been seen
// in the same folder; AecLog always writes. Safe from any thread.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

// One log file with its marker. The process has one behind AecDebugLog and AecLog;
// tests make their own over a folder of their choosing.
class AecLogFile {
 public:
  // folder ends with '/'; empty means the client's data folder, looked up at each use.
  explicit AecLogFile(std::string folder = {});
  ~AecLogFile();
  AecLogFile(const AecLogFile&) = delete;
  AecLogFile& operator=(const AecLogFile&) = delete;

  void Write(bool needsMarker, const char* format, va_list args);

  // A line's text is cut to this many characters.
  static constexpr int kMaxLineChars = 10239;

 private:
  std::string Folder() const;
  bool MarkerSeen();
  void Open(const std::string& folder);

  const std::string m_folder;
  std::mutex m_mutex;  // guards everything below
  bool m_markerSeen = false;
  std::string m_markerHomes[2];  // the homes m_markerPath was built under
  std::string m_markerPath;
  bool m_openTried = false;
  FILE* m_file = nullptr;
};

void AecDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AecLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
