#include "clientcommon/WebRequest/WebRequestLog.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"

namespace webrequest {

namespace {

std::atomic<IWLog*> g_testLog{nullptr};
// The module logger a ScopedModuleLog of this thread holds, if any.
thread_local IWLog* t_heldLog = nullptr;

// Lower-case parts of the names whose values are secret.
// An invite code lets its holder into the meeting room.
// Application keys and signatures too: with them anyone can call the services as this client.
// (An OAuth client's key is its public id; its secret is masked.)
constexpr const char* kSecretWords[] = {"password", "pwd",    "token",  "secret",  "authorization", "invitecode",
                                       "appkey",   "app_key", "apikey", "api_key", "signature"};
// Names secret only as a whole key: a request signature's "sign", but not "signIn" or
// "design".
constexpr const char* kSecretKeys[] = {"sign"};

bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// The first place from `at` where `key` stands as a whole key, or npos.
size_t FindWholeKey(const std::string& lower, const char* key, size_t at) {
  const size_t length = std::char_traits<char>::length(key);
  for (size_t hit = lower.find(key, at); hit != std::string::npos; hit = lower.find(key, hit + 1)) {
    const bool startsKey = hit == 0 || !IsKeyChar(lower[hit - 1]);
    const bool endsKey = hit + length == lower.size() || !IsKeyChar(lower[hit + length]);
    if (startsKey && endsKey) return hit;
  }
  return std::string::npos;
}

std::string Lower(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Where the secret value that follows a key ending at `at` begins, and whether it is
// quoted; npos when no separator follows.
size_t ValueStart(const std::string& text, size_t at, bool* quoted) {
  if (at < text.size() && text[at] == '"') ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size() || (text[at] != '=' && text[at] != ':')) return std::string::npos;
  ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  *quoted = at < text.size() && text[at] == '"';
  if (*quoted) ++at;
  return at;
}

size_t ValueEnd(const std::string& text, size_t at, bool quoted) {
  while (at < text.size()) {
    const char c = text[at];
    if (quoted ? c == '"' : (c == '&' || c == ',' || c == '}' || c == '\r' || c == '\n')) break;
    if (quoted && c == '\\' && at + 1 < text.size()) ++at;
    ++at;
  }
  return at;
}

}  // namespace

void SetWebRequestLogForTest(IWLog* log) { g_testLog.store(log); }

ScopedModuleLog::ScopedModuleLog() : m_log(FrameGetModuleLogger()), m_outer(t_heldLog) {
  if (m_log) t_heldLog = m_log;
}

ScopedModuleLog::~ScopedModuleLog() {
  t_heldLog = m_outer;
  if (m_log) m_log->Release();
}

void WebRequestLog(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (IWLog* log = g_testLog.load()) {
    log->LevelVPrintf(level, format, args);
  } else if (IWLog* held = t_heldLog) {
    held->LevelVPrintf(level, format, args);
  } else if (IWLog* module = FrameGetModuleLogger()) {
    module->LevelVPrintf(level, format, args);
    module->Release();
  }
  va_end(args);
}

void WebRequestTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

std::string MaskSecrets(const std::string& text) {
  const std::string lower = Lower(text);
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t found = std::string::npos;
    size_t wordLength = 0;
    for (const char* word : kSecretWords) {
      const size_t hit = lower.find(word, at);
      if (hit < found) {
        found = hit;
        wordLength = std::char_traits<char>::length(word);
      }
    }
    for (const char* key : kSecretKeys) {
      const size_t hit = FindWholeKey(lower, key, at);
      if (hit < found) {
        found = hit;
        wordLength = std::char_traits<char>::length(key);
      }
    }
    if (found == std::string::npos) break;
    size_t keyEnd = found + wordLength;
    while (keyEnd < text.size() && IsKeyChar(text[keyEnd])) ++keyEnd;
    bool quoted = false;
    const size_t valueStart = ValueStart(text, keyEnd, &quoted);
    if (valueStart == std::string::npos) {
      at = keyEnd;
      continue;
    }
    if (text.compare(valueStart, 3, "***") == 0) {  // masked already
      at = valueStart + 3;
      continue;
    }
    const size_t valueEnd = ValueEnd(text, valueStart, quoted);
    out.append(text, copied, valueStart - copied);
    if (valueEnd > valueStart) out.append("***");
    copied = valueEnd;
    at = valueEnd;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace webrequest
