/*
 * Runs the client's end of a file transfer on one worker thread. Session and channel notifications
 * enter through Post as queue messages; Run takes them off and passes session data to the
 * processor, whose reader callbacks (OnSendRep, OnFileData and the others) then run on that same
 * thread. The callbacks record replies, grants and log lines under m_mutex and signal m_changed,
 * on which the test thread's blocking calls wait. Opening, driving and closing the channel goes
 * through Call, which keeps that work on the worker thread. Connect comes first, since the log-ins
 * and grant requests use m_control, and StartChannel needs the grant they lead to.
 */
#include "tests/filetransfer/ChannelDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "gantrel/sessionmanager/isessionmanager.h"

namespace filetest {

namespace {
// These values travel as nMessage into Post and come back as dwMsgType, where Run picks the branch
// by them, so the four must stay distinct. The first two come from notifications, the other two
// are queued by the driver itself.
constexpr uint32_t kSessionEvent = 200;
constexpr uint32_t kChannelEvent = 201;
constexpr uint32_t kCall = 300;
constexpr uint32_t kStop = 301;
constexpr uint32_t kWaitMs = 5000;
constexpr GUID kGuid = {0x6B8B4567, 0x327B, 0x23C6, {0x64, 0x3C, 0x98, 0x69, 0x66, 0x33, 0x48, 0x73}};
}  // namespace

ChannelDriver::ChannelDriver(ISessionManager* sessions, IMemoryAllocator* allocator)
    : m_sessions(sessions), m_allocator(allocator) {
  m_queue.SetAllocator(&m_pool);
  // The driver is passed twice because it is both the control reader and the data reader.
  m_processor.Init(sessions, this, this);
  // Started last, in the body rather than the initializer list: Run pops from the queue at once
  // and locks m_mutex, which is declared after m_thread and would not be constructed yet.
  m_thread = std::thread([this] { Run(); });
}

ChannelDriver::~ChannelDriver() {
  // The closing runs as a task on the worker thread, so it cannot overlap with an event being
  // delivered to the channel. The channel is closed while its session still exists, then the data
  // session, then the control session.
  Call([this](CFileChannel* channel, uint16_t) {
    if (channel) channel->Close();
    if (m_dataSession) m_sessions->CloseSession(m_dataSession);
    if (m_control) m_sessions->CloseSession(m_control);
  });
  m_stop = true;
  FILEMP_MSG* msg = m_pool.Alloc();
  *msg = FILEMP_MSG{};
  msg->dwMsgType = kStop;
  if (!m_queue.PushMsg(msg, nullptr)) m_pool.Free(msg);
  // Run returns when it reaches the stop message, so messages queued ahead of it are still
  // handled. The join has to precede the destruction of the members the thread uses.
  m_thread.join();
}

// Static because it serves as a plain callback pointer; the driver comes back out of the user
// value that NotifyFor put in. It does no more than queue a copy of the arguments, so the
// notifying thread never runs test logic. Returns 1 when queued, and 0 when the pool has no
// element or the queue refuses it.
int ChannelDriver::Post(uint32_t message, uint64_t value1, uint64_t value2, uint32_t, uint64_t user,
                        const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<ChannelDriver*>(user);
  FILEMP_MSG* msg = self->m_pool.Alloc();
  if (!msg) return 0;
  *msg = FILEMP_MSG{};
  msg->dwMsgType = message;
  msg->wParam = value1;
  msg->lParam = uint32_t(value2);
  msg->dwUserData = user;
  if (self->m_queue.PushMsg(msg, nullptr)) return 1;
  // A refused element still belongs to this function and goes back to the pool.
  self->m_pool.Free(msg);
  return 0;
}

WBASE_NOTIFY ChannelDriver::NotifyFor(uint32_t message) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &ChannelDriver::Post;
  notify.nMessage = message;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  return notify;
}

void ChannelDriver::Run() {
  while (true) {
    FILEMP_MSG* msg = m_queue.PopMsg(100, nullptr);
    if (!msg) continue;
    // Copied out and freed before dispatch, so the pool element is not held while a handler or a
    // Call task runs.
    const FILEMP_MSG copy = *msg;
    m_pool.Free(msg);
    if (copy.dwMsgType == kStop) return;
    if (copy.dwMsgType == kSessionEvent) {
      HandleSession(uint16_t(copy.lParam));
    } else if (copy.dwMsgType == kChannelEvent) {
      {
        // The inner scope releases m_mutex before Note, which locks the same non-recursive mutex.
        // Note's notify_all is also what wakes WaitChannelEvent for the number just pushed.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_channelEvents.push_back(uint32_t(copy.wParam));
      }
      Note("channel event " + std::to_string(copy.wParam) + " error " +
           std::to_string(m_channel ? m_channel->GetError() : 0));
    } else if (copy.dwMsgType == kCall) {
      // wParam holds the address of a function object on the stack of the thread blocked in Call.
      auto* fn = reinterpret_cast<std::function<void()>*>(copy.wParam);
      (*fn)();
    }
  }
}

// Drains the session until no event is left, so one notification may consume several events and a
// later one may find none. m_control, m_channel and m_dataSession are read without the lock here
// because they are written on this thread alone.
void ChannelDriver::HandleSession(uint16_t session) {
  while (SESSION_EVENT2* event = m_sessions->GetSessionEvent(session)) {
    const uint32_t type = event->type;
    if (type == SESSION_EVENT_DATA) {
      // Data of both sessions takes this path; the processor decodes it and calls the matching
      // reader method before returning.
      m_processor.ProcessMsg(event->userValue, uint64_t(reinterpret_cast<uintptr_t>(event->userPointer)), event->data,
                             event->length, session);
    } else if (session == m_control) {
      std::lock_guard<std::mutex> hold(m_mutex);
      // A create failure wakes the waiters too but leaves the flag false, so Connect then runs
      // into its time-out.
      if (type == SESSION_EVENT_CREATED) m_controlUp = true;
      m_changed.notify_all();
    } else if (m_channel && session == m_dataSession) {
      char line[32];
      std::snprintf(line, sizeof(line), "event 0x%x", unsigned(type));
      // Logged before the channel sees the event, so a test waiting for the line may continue
      // slightly before the channel has reacted.
      Note(line);
      switch (type) {
        case SESSION_EVENT_CREATED:
          m_channel->OnSessionCreated(session);
          break;
        case SESSION_EVENT_CREATEFAIL:
          m_channel->OnSessionCreateFailed(session);
          break;
        case SESSION_EVENT_CLOSED:
          m_channel->OnSessionClosed(session);
          break;
        case SESSION_EVENT_RECONNECTING:
          m_channel->OnSessionReconnecting(session);
          break;
        case SESSION_EVENT_RECONNECTED:
          m_channel->OnSessionReconnected(session);
          break;
        case SESSION_EVENT_SENDREADY:
          m_channel->OnSend(session);
          break;
        default:
          break;
      }
    }
    // Freed after the handlers, since ProcessMsg reads event->data in place.
    m_sessions->FreeSessionEvent(session, event);
  }
}

void ChannelDriver::Note(std::string line) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_log.push_back(std::move(line));
  }
  m_changed.notify_all();
}

// The predicate runs with m_mutex held. It reads the fields directly and must not call Log,
// DataSession or Note, which would lock the mutex a second time.
bool ChannelDriver::WaitFor(const std::function<bool()>& pred, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), pred);
}

// Searches the log from its beginning, so a line recorded before the call satisfies it
// immediately, and a repeated line is not told apart from its first occurrence.
bool ChannelDriver::WaitForLine(const std::string& line, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                            [&] { return std::find(m_log.begin(), m_log.end(), line) != m_log.end(); });
}

std::vector<std::string> ChannelDriver::Log() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log;
}

uint16_t ChannelDriver::DataSession() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_dataSession;
}

// Must not be called from the worker thread, which would then wait for a task that only it can
// run. m_mutex is not held while fn runs, so fn may lock it. When the queue refuses the message,
// fn does not run and the call simply returns; callers see this because their own ok flag stays
// false.
void ChannelDriver::Call(const std::function<void(CFileChannel*, uint16_t)>& fn) {
  std::mutex done;
  std::condition_variable cv;
  bool finished = false;
  std::function<void()> task = [&] {
    fn(m_channel.get(), m_dataSession);
    std::lock_guard<std::mutex> hold(done);
    finished = true;
    // Signalled with the mutex held: the caller cannot wake, return and destroy cv until this
    // notification is done.
    cv.notify_all();
  };
  FILEMP_MSG* msg = m_pool.Alloc();
  *msg = FILEMP_MSG{};
  msg->dwMsgType = kCall;
  msg->wParam = reinterpret_cast<uint64_t>(&task);
  if (!m_queue.PushMsg(msg, nullptr)) {
    m_pool.Free(msg);
    return;
  }
  std::unique_lock<std::mutex> hold(done);
  // The wait also keeps task, and what it captures by reference, alive until the worker is
  // finished with it.
  cv.wait(hold, [&] { return finished; });
}

bool ChannelDriver::Connect(const std::string& addrLink, uint16_t appId) {
  bool ok = false;
  // Creating the session inside a task means its events queue up behind the task, so m_control is
  // already recorded when HandleSession meets the first one.
  Call([&](CFileChannel*, uint16_t) {
    const WBASE_NOTIFY notify = NotifyFor(kSessionEvent);
    const uint16_t id = m_sessions->CreateSession(addrLink.c_str(), 0, appId, &notify);
    if (id == 0) return;
    // (file id, user id) on a control session.
    m_sessions->SetSessionUserData(id, 41, reinterpret_cast<void*>(uintptr_t(7)));
    std::lock_guard<std::mutex> hold(m_mutex);
    m_control = id;
    m_link = addrLink;
    m_appId = appId;
    ok = true;
  });
  return ok && WaitFor([this] { return m_controlUp; }, kWaitMs);
}

bool ChannelDriver::LoginSend(uint32_t totalSize, uint16_t count, uint16_t* result) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Cleared before the request goes out. The answer arrives on another thread and may come
    // before WaitFor starts; clearing it later would wipe that answer out. Both kinds of log-in
    // share this flag, so one may be outstanding at a time.
    m_loginAnswered = false;
  }
  if (FAILED(m_processor.WriteSendLoginReq(7, 1234, kGuid, totalSize, count, nullptr, m_control))) return false;
  if (!WaitFor([this] { return m_loginAnswered; }, kWaitMs)) return false;
  std::lock_guard<std::mutex> hold(m_mutex);
  *result = m_loginResult;
  // True means answered, not accepted: a refusal is reported through *result, which is left
  // untouched on a false return.
  return true;
}

bool ChannelDriver::LoginRecv(uint16_t* result, uint32_t* totalSize, uint16_t* count) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_loginAnswered = false;
  }
  if (FAILED(m_processor.WriteRecvLoginReq(7, 1234, kGuid, m_control))) return false;
  if (!WaitFor([this] { return m_loginAnswered; }, kWaitMs)) return false;
  std::lock_guard<std::mutex> hold(m_mutex);
  *result = m_loginResult;
  *totalSize = m_loginTotal;
  *count = m_loginCount;
  return true;
}

// Check answered before result. After a failed write or a time-out the grant comes back with its
// defaults, where result is 0, the same value as a successful grant.
Grant ChannelDriver::RequestSend(const SubFileItem& item) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_grant = Grant{};
  }
  if (FAILED(m_processor.WriteSendReq(item, m_control))) return {};
  WaitFor([this] { return m_grant.answered; }, kWaitMs);
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_grant;
}

Grant ChannelDriver::RequestRecv(uint16_t index) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_grant = Grant{};
  }
  if (FAILED(m_processor.WriteRecvReq(index, m_control))) return {};
  WaitFor([this] { return m_grant.answered; }, kWaitMs);
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_grant;
}

// True means that Open accepted the channel, not that the file could be opened; that failure comes
// later as a channel event. As in Connect, the task records the session and channel before their
// queued events can be handled.
bool ChannelDriver::StartChannel(std::unique_ptr<CFileChannel> channel, const Grant& grant, uint32_t size,
                                 const std::string& path, bool read) {
  bool ok = false;
  Call([&](CFileChannel*, uint16_t) {
    // The data session goes to the server of the control session.
    const WBASE_NOTIFY notify = NotifyFor(kSessionEvent);
    const uint16_t id = m_sessions->CreateSession(m_link.c_str(), 0, m_appId, &notify);
    if (id == 0) return;
    m_sessions->SetSessionUserData(id, grant.channelId, nullptr);
    channel->SetOwner(m_allocator, m_sessions, &m_processor);
    if (!channel->Open(grant.channelId, grant.channelKey, size, path, read ? 1 : 0, 1, id,
                       NotifyFor(kChannelEvent))) {
      // On refusal the new session is closed and the members stay as they were; the channel is
      // still owned by the parameter and dies with it.
      m_sessions->CloseSession(id);
      return;
    }
    std::lock_guard<std::mutex> hold(m_mutex);
    m_dataSession = id;
    m_channel = std::move(channel);
    ok = true;
  });
  return ok;
}

uint32_t ChannelDriver::WaitChannelEvent(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  if (!m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                          [this] { return m_channelEvents.size() > m_eventsTaken; }))
    return 0;
  // Events stay in the vector and m_eventsTaken marks the next unread one, so successive calls
  // return them in order and an event that came before the call is not lost.
  return m_channelEvents[m_eventsTaken++];
}

bool ChannelDriver::OnBye(uint32_t, uint32_t, uint16_t) {
  Note("bye");
  return true;
}

bool ChannelDriver::OnSendLoginRep(uint32_t userId, uint32_t fileId, uint16_t result, const char* url, uint16_t) {
  // Note locks m_mutex itself, so it has to come before the lock taken below.
  Note("send login reply " + std::to_string(result) + " " + url + " user " + std::to_string(userId) + " file " +
       std::to_string(fileId));
  std::lock_guard<std::mutex> hold(m_mutex);
  m_loginAnswered = true;
  m_loginResult = result;
  m_changed.notify_all();
  return true;
}

bool ChannelDriver::OnRecvLoginRep(uint32_t, uint32_t, uint32_t totalSize, uint16_t result, uint16_t count,
                                   const char* url, uint16_t) {
  Note("recv login reply " + std::to_string(result) + " " + url);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_loginAnswered = true;
  m_loginResult = result;
  m_loginTotal = totalSize;
  m_loginCount = count;
  m_changed.notify_all();
  return true;
}

bool ChannelDriver::OnSendRep(uint32_t, uint32_t, uint32_t channelId, uint32_t channelKey, uint16_t index,
                              uint16_t result, uint16_t) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_grant = Grant{true, result, channelId, channelKey, {}};
  // This reply carries an index but no item, so the rest of item keeps its defaults.
  m_grant.item.dwIndex = index;
  m_changed.notify_all();
  return true;
}

bool ChannelDriver::OnRecvRep(uint32_t, uint32_t, uint32_t channelId, uint32_t channelKey, const SubFileItem& item,
                              uint16_t result, uint16_t) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_grant = Grant{true, result, channelId, channelKey, item};
  m_changed.notify_all();
  return true;
}

// The line is logged even when the message is not for the current channel; a missing channel or a
// different id then gives false.
bool ChannelDriver::OnSendOK(uint32_t channelId, uint16_t session) {
  Note("send-ok");
  return m_channel && m_channel->GetChannelID() == channelId && m_channel->OnSendOK(session);
}

bool ChannelDriver::OnRecvOK(uint32_t channelId, uint16_t session) {
  Note("recv-ok");
  return m_channel && m_channel->GetChannelID() == channelId && m_channel->OnRecvOK(session);
}

bool ChannelDriver::OnSeek(uint32_t channelId, uint32_t offset, uint16_t session) {
  Note("seek " + std::to_string(offset));
  return m_channel && m_channel->GetChannelID() == channelId && m_channel->OnSeek(offset, session);
}

bool ChannelDriver::OnFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length,
                               uint16_t session) {
  if (!m_channel || m_channel->GetChannelID() != channelId) return false;
  const bool taken = m_channel->OnFileData(offset, data, length, session);
  // Logged after the channel has processed the data, so the last number is its new offset. "data 0
  // 49152 -> 49152" was taken, while "data 98304 1696 -> 49152" left the offset where it was.
  Note("data " + std::to_string(offset) + " " + std::to_string(length) + " -> " +
       std::to_string(m_channel->GetOffset()));
  return taken;
}

}  // namespace filetest
