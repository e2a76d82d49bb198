#include "base/log/Logger.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include "base/log/LogWriter.h"

namespace Corvalink {
namespace {

constexpr uint32_t kWriterBits[3] = {LOG_WRITER_FILE, LOG_WRITER_CONSOLE, LOG_WRITER_DEBUG};
// A record with no text only wakes the writer thread.
constexpr uint32_t kWakeLevel = 0;

}  // namespace

Logger::Logger() { m_queue.SetAllocator(&m_pool); }

Logger::~Logger() { Uninit(); }

void Logger::Init(ILogMgr* owner, uint64_t handle, const LoggerParam* param) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    for (auto& w : m_builtin) w.reset();
    m_owner = owner;
  }
  SetHandle(handle);
  SetParam(param);
  m_running = true;
  StartThread();
}

void Logger::Uninit() {
  m_running = false;
  // No write takes hold of the logger from here on.
  m_handle = 0;
  if (IsRunning()) {
    // Wakes the writer at once instead of at the end of its 100 ms wait.
    if (LogMessageInfo* wake = m_pool.Alloc()) {
      wake->length = 0;
      wake->level = kWakeLevel;
      wake->done = nullptr;
      if (!m_queue.PushMsg(wake, nullptr)) m_pool.Free(wake);
    }
  }
  StopThread();
  // A write that took hold before ends now; a line it queued after the writer thread
  // drained the queue is dropped, here or by the write itself.
  while (m_holds.load() > 0) {
    DropMessages();
    std::this_thread::yield();
  }
  WBASELIB::WAutoLock guard(&m_lock);
  DropMessages();
  for (auto& w : m_builtin) w.reset();
  // A pooled logger must not hand lines of its next owner to writers of this one.
  m_writers.clear();
  m_handle = 0;
  m_owner = nullptr;
  m_param = LoggerParam{};
  m_param.dwWriterTypes = 0;
}

bool Logger::AddLogWriter(ILogWriter* writer) {
  if (!writer) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  if (std::find(m_writers.begin(), m_writers.end(), writer) != m_writers.end()) return false;
  m_writers.push_back(writer);
  return true;
}

bool Logger::RemoveLogWriter(ILogWriter* writer) {
  if (!writer) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = std::find(m_writers.begin(), m_writers.end(), writer);
  if (it == m_writers.end()) return false;
  m_writers.erase(it);
  return true;
}

void Logger::WriteLog(const char* data, uint32_t length, LogLevel level) {
  if (!m_running.load(std::memory_order_relaxed) || !data) return;
  LogMessageInfo* info = m_pool.Alloc();
  if (!info) return;
  // A direct caller's longer text is cut to what a record holds.
  const uint32_t n = std::min<uint32_t>(length, kLogLineBytes - 1);
  memcpy(info->text, data, n);
  info->text[n] = '\0';
  info->length = n;
  info->level = uint32_t(level);
  info->done = nullptr;
  std::optional<WBASELIB::WSemaphore> done;
  if (level == LOG_LEVEL_ERROR || level == LOG_LEVEL_FATAL) info->done = &done.emplace(0, 1);

  if (!m_queue.PushMsg(info, nullptr)) {
    FreeMessage(info);  // queue full: the line is lost
    return;
  }
  if (!m_running.load() && !IsRunning()) DropMessages();
  if (done) done->Wait(-1);
}

void Logger::SetHandle(uint64_t handle) { m_handle = handle; }

bool Logger::HoldForWrite(uint64_t handle) {
  // Taken before the handle is read, so Uninit, which clears the handle before it
  // looks at the holds, either sees this hold or is seen by it.
  m_holds.fetch_add(1);
  if (handle != 0 && m_handle.load() == handle) return true;
  LetGo();
  return false;
}

void Logger::LetGo() { m_holds.fetch_sub(1); }

void Logger::SetParam(const LoggerParam* param) {
  if (!param) return;
  WBASELIB::WAutoLock guard(&m_lock);
  m_param = *param;
  for (int i = 0; i < 3; ++i) {
    const bool wanted = (m_param.dwWriterTypes & kWriterBits[i]) != 0;
    if (wanted && !m_builtin[i]) {
      if (LogWriterFactory* factory = LogWriterFactory::GetInstance()) {
        m_builtin[i].reset(factory->CreateWriter(kWriterBits[i], &m_param));
      }
    } else if (!wanted) {
      m_builtin[i].reset();
    }
  }
}

uint64_t Logger::GetHandle() { return m_handle.load(); }

std::string Logger::GetName() {
  WBASELIB::WAutoLock guard(&m_lock);
  return std::string(m_param.szName, strnlen(m_param.szName, sizeof(m_param.szName)));
}

int Logger::ThreadProcEx() {
  while (m_running.load()) {
    int left = 0;
    LogMessageInfo* info = m_queue.PopMsg(100, &left);
    if (!info) continue;
    ProcessMessage(info);
    // A writer that buffers pushes its output out once the queue is empty.
    if (left == 0) FlushWriters();
  }
  while (LogMessageInfo* info = m_queue.PopMsg(0, nullptr)) ProcessMessage(info);
  FlushWriters();
  return 0;
}

void Logger::FreeMessage(LogMessageInfo* info) {
  WBASELIB::WSemaphore* done = info->done;
  info->done = nullptr;
  m_pool.Free(info);
  if (done) done->Release(1);
}

void Logger::ProcessMessage(LogMessageInfo* info) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (info->length > 0) {
      const auto level = LogLevel(info->level);
      for (auto& w : m_builtin) {
        if (w) w->Write(info->text, info->length, level);
      }
      for (ILogWriter* w : m_writers) w->Write(info->text, info->length, level);
    }
    // An ERROR or FATAL statement is released only once its line is out.
    if (info->done) FlushWriters();
  }
  FreeMessage(info);
}

void Logger::DropMessages() {
  while (LogMessageInfo* info = m_queue.PopMsg(0, nullptr)) FreeMessage(info);
}

void Logger::FlushWriters() {
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto& w : m_builtin) {
    if (w) w->Flush();
  }
  for (ILogWriter* w : m_writers) w->Flush();
}

}  // namespace Corvalink
