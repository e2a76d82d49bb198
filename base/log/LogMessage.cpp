#include "base/log/LogMessage.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "base/log/LogPlatform.h"
#include "platform/clock.h"

namespace Corvalink {
namespace {

constexpr const char* kLevelNames[5] = {"INFO", "TRACE", "WARNING", "ERROR", "FATAL"};

// One finished record kept per thread for the next statement of that thread. The two
// plain thread-locals stay readable for the whole life of the thread; a destructor of
// another thread-local may still log after the release below ran (at thread or process
// exit), and its record is then allocated and freed on its own. (Writes to the releasing
// object itself would be dead stores the compiler may drop.)
thread_local void* t_cachedRecord = nullptr;
thread_local bool t_cacheReleased = false;
struct RecordCacheRelease {
  ~RecordCacheRelease() {
    ::operator delete(t_cachedRecord);
    t_cachedRecord = nullptr;
    t_cacheReleased = true;
  }
};
thread_local RecordCacheRelease t_recordCacheRelease;

// The local "HH:MM:SS" of the last whole second this thread stamped, and its thread id
// as text: both are the same for every line of a second, and localtime_r takes a
// process-wide lock.
struct HeaderCache {
  int64_t second = -1;
  char hms[8] = {};
  int tidLength = 0;
  char tid[24] = {};
};
thread_local HeaderCache t_headerCache;

char* PutDigits(char* out, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = char('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

int PutDecimal(char* out, uint64_t value) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// Appends the UTF-8 form of one code point when it fits in `room`; its length or 0.
int PutUtf8(char* out, int room, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  const int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  if (n > room) return 0;
  if (n == 1) {
    out[0] = char(cp);
  } else {
    static constexpr uint8_t kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = n - 1; i > 0; --i) {
      out[i] = char(0x80 | (cp & 0x3F));
      cp >>= 6;
    }
    out[0] = char(kLead[n] | cp);
  }
  return n;
}

}  // namespace

char LogLevelLetter(int level) { return level >= 1 && level <= 5 ? kLevelNames[level - 1][0] : '?'; }
const char* LogLevelName(int level) { return level >= 1 && level <= 5 ? kLevelNames[level - 1] : ""; }

void* LogMessage::operator new(size_t size) {
  if (void* p = t_cachedRecord; p && size == sizeof(LogMessage)) {
    t_cachedRecord = nullptr;
    return p;
  }
  return ::operator new(size);
}

void LogMessage::operator delete(void* p) {
  if (p && !t_cachedRecord && !t_cacheReleased) {
    (void)&t_recordCacheRelease;  // constructed now, so it releases the record at thread exit
    t_cachedRecord = p;
    return;
  }
  ::operator delete(p);
}

LogMessage::LogMessage(ILogMgr* mgr, const char* prefix, uint64_t handle, LogLevel level, const char* file,
                       int line)
    : m_handle(handle), m_level(level), m_mgr(mgr) {
  Init(prefix, file, line);
}

LogMessage::~LogMessage() { Commit(); }

void LogMessage::Init(const char* prefix, const char* file, int line) {
  if (prefix) Append(prefix, int(strnlen(prefix, kLogLineCapacity)));

  const uint64_t us = platform::WallUs();
  const int64_t second = int64_t(us / 1000000u);
  HeaderCache& cache = t_headerCache;
  if (cache.second != second) {
    const time_t t = time_t(second);
    tm local{};
    logplatform::LocalTime(&t, &local);
    char* p = PutDigits(cache.hms, uint64_t(local.tm_hour), 2);
    *p++ = ':';
    p = PutDigits(p, uint64_t(local.tm_min), 2);
    *p++ = ':';
    PutDigits(p, uint64_t(local.tm_sec), 2);
    cache.second = second;
  }
  if (cache.tidLength == 0) cache.tidLength = PutDecimal(cache.tid, logplatform::GetThreadId());

  char head[64];
  char* p = head;
  *p++ = ' ';
  memcpy(p, cache.hms, 8);
  p += 8;
  *p++ = '.';
  p = PutDigits(p, us % 1000000u, 6);
  *p++ = ' ';
  *p++ = LogLevelLetter(m_level);
  *p++ = ' ';
  memcpy(p, cache.tid, size_t(cache.tidLength));
  p += cache.tidLength;
  *p++ = ' ';
  Append(head, int(p - head));

  const char* base = logplatform::GetBaseName(file);
  Append(base, int(strnlen(base, kLogLineCapacity)));

  p = head;
  *p++ = ' ';
  if (line < 0) {
    *p++ = '-';
    p += PutDecimal(p, uint64_t(-int64_t(line)));
  } else {
    p += PutDecimal(p, uint64_t(line));
  }
  *p++ = ']';
  *p++ = ' ';
  Append(head, int(p - head));
  m_headerLength = Length();
}

void LogMessage::Append(const char* text, int n) {
  const int at = Length();
  if (n > kLogLineCapacity - at) n = kLogLineCapacity - at;
  if (n <= 0) return;
  memcpy(m_buffer + at, text, size_t(n));
  if (m_stream)
    m_stream->GetBuf()->Advance(n);
  else
    m_length += n;
}

void LogMessage::Printf(const char* format, va_list args) {
  if (!format) return;
  const int at = Length();
  // The text alone is bounded by what the header leaves, the line by its capacity.
  int size = kLogLineCapacity - m_headerLength;
  if (size > kLogLineCapacity - at + 1) size = kLogLineCapacity - at + 1;
  if (size <= 1) return;
  const int n = logplatform::FormatString(m_buffer + at, size_t(size), format, args);
  if (n <= 0) return;
  const int stored = n < size - 1 ? n : size - 1;
  if (m_stream)
    m_stream->GetBuf()->Advance(stored);
  else
    m_length += stored;
}

void LogMessage::PrintfW(const wchar_t* format, va_list args) {
  if (!format) return;
  const int limit = kLogLineCapacity - m_headerLength;
  if (limit <= 1) return;
  wchar_t wide[kLogLineBytes];
  wide[0] = L'\0';
  logplatform::FormatWideString(wide, size_t(limit), format, args);
  wide[limit - 1] = L'\0';  // vswprintf leaves no promise about a cut text

  char utf8[kLogLineBytes];
  int n = 0;
  for (const wchar_t* w = wide; *w; ++w) {
    const int put = PutUtf8(utf8 + n, int(sizeof(utf8)) - 1 - n, uint32_t(*w));
    if (put == 0) break;
    n += put;
  }
  Append(utf8, n);
}

void LogMessage::Print(IPrintableObject* object) {
  if (!object) return;
  const char* text = object->ToString();
  if (text) Append(text, int(strnlen(text, kLogLineCapacity)));
}

std::ostream& LogMessage::GetStream() {
  if (!m_stream) {
    m_stream = std::make_unique<LogStream>(m_buffer, kLogLineCapacity);
    m_stream->GetBuf()->Advance(m_length);
  }
  return *m_stream;
}

void LogMessage::Commit() {
  int n = Length();
  m_buffer[n] = '\0';
  if (n >= 1 && n <= kLogLineCapacity) {
    if (m_buffer[n - 1] == '\n') {
      m_buffer[n - 1] = '\r';
      m_buffer[n] = '\n';
      n += 1;
    } else {
      m_buffer[n] = '\r';
      m_buffer[n + 1] = '\n';
      n += 2;
    }
    m_buffer[n] = '\0';
  }
  if (m_mgr) m_mgr->WriteLog(m_handle, m_buffer, uint32_t(n), m_level);
}

LogMessageGuard::LogMessageGuard(ILogMgr* mgr, uint64_t handle, LogLevel level, const char* file, int line) {
  if (mgr) m_message = mgr->CreateMessage(handle, level, file, line);
}

LogMessageGuard::~LogMessageGuard() { delete m_message; }

void LogMessageGuard::Printf(const char* format, ...) {
  if (!m_message) return;
  va_list args;
  va_start(args, format);
  m_message->Printf(format, args);
  va_end(args);
}

}  // namespace Corvalink
