#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/CBase64.h"
#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/CRequestTaskImp.h"
#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "platform/clock.h"

namespace meetingmanager {

namespace {

constexpr const char* kRequestSource = "CMeetingMgrRequestProcess";

thread_local bool t_inReply = false;
thread_local uint64_t t_replyGeneration = 0;

uint64_t NowMs() { return platform::MonotonicUs() / 1000; }

bool IsJsonBody(const std::string& body) {
  rapidjson::Document document;
  if (!document.Parse(body.c_str(), body.size()).HasParseError() && document.IsObject()) return true;
  return body.size() >= 3 && body.front() == '[' && body.back() == ']';
}

const char* ContentType(const std::string& body) {
  return IsJsonBody(body) ? "Content-Type: application/json" : "Content-Type: application/x-www-form-urlencoded";
}

// Sends with the given header texts; the component copies them before it returns.
uint32_t SendWith(webrequest::IWebRequest* web, webrequest::IRespondNotify* notify, uint32_t type,
                  const std::string& url, const std::vector<std::string>& headers, const char* param) {
  if (!web) return 0;
  std::vector<webrequest::HeaderItem> items;
  for (const std::string& text : headers) items.push_back({uint32_t(text.size()), const_cast<char*>(text.data())});
  webrequest::HeaderList list{uint8_t(items.size()), items.data()};
  webrequest::Request request;
  request.type = type;
  request.protocol = 2;
  request.dataType = 1;
  request.headers = &list;
  request.timeout = CMeetingMgrDataContainer::GetInstance().GetRequestTimeout();
  request.url = url.c_str();
  request.param = param;
  return web->AsynRequestEx(&request, notify);
}

class ReplyGenerationScope {
 public:
  explicit ReplyGenerationScope(uint64_t generation) {
    t_inReply = true;
    t_replyGeneration = generation;
  }
  ~ReplyGenerationScope() { t_inReply = false; }
};

}  // namespace

uint64_t CurrentReplyGeneration() {
  return t_inReply ? t_replyGeneration : CMeetingMgrDataContainer::GetInstance().GetAccountGeneration();
}

// ---- token manager ----

CMeetingMgrTokenManager& CMeetingMgrTokenManager::GetInstance() {
  static CMeetingMgrTokenManager* instance = new CMeetingMgrTokenManager;  // kept to exit
  return *instance;
}

void CMeetingMgrTokenManager::SetTokenState(int32_t state) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_state = state;
  if (state == None || state == Valid) m_refreshTaskId = 0;
  if (state == Valid) ++m_tokenSerial;
}

uint64_t CMeetingMgrTokenManager::GetTokenSerial() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_tokenSerial;
}

int32_t CMeetingMgrTokenManager::GetTokenState() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_state;
}

void CMeetingMgrTokenManager::SetRefreshTaskId(uint32_t taskId) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_refreshTaskId = taskId;
}

uint32_t CMeetingMgrTokenManager::GetRefreshTaskId() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_refreshTaskId;
}

// ---- registry ----

RequestTaskRegistry& RequestTaskRegistry::GetInstance() {
  static RequestTaskRegistry* instance = new RequestTaskRegistry;  // kept to exit
  return *instance;
}

bool RequestTaskRegistry::CanSendAtOnce(IRequestTask* task) {
  return !task->IsNeedToken() || CMeetingMgrTokenManager::GetInstance().GetTokenState() == Valid;
}

void RequestTaskRegistry::Push(IRequestTask* task, bool front, bool wake) {
  if (!task) return;
  WBASELIB::WAutoLock guard(&m_lock);
  const bool anySendable = std::any_of(m_queue.begin(), m_queue.end(), [this](IRequestTask* t) { return CanSendAtOnce(t); });
  if (front)
    m_queue.push_front(task);
  else
    m_queue.push_back(task);
  m_requestIds.emplace(task->GetTaskId(), 0);
  if (wake && !anySendable) CMeetingMgrRequestProcess::GetInstance().PostProcess();
}

void RequestTaskRegistry::PushBack(IRequestTask* task) { Push(task, false, true); }

void RequestTaskRegistry::PushFront(IRequestTask* task) { Push(task, true, true); }

IRequestTask* RequestTaskRegistry::TakeFront() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_queue.empty()) return nullptr;
  IRequestTask* task = m_queue.front();
  task->MarkTaken();  // a cancel made at this moment wins
  return task;
}

void RequestTaskRegistry::MarkSent(uint32_t requestId, uint32_t taskId) {
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if ((*it)->GetTaskId() != taskId) continue;
    m_inFlight[requestId] = *it;
    m_requestIds[taskId] = requestId;
    m_queue.erase(it);
    return;
  }
}

IRequestTask* RequestTaskRegistry::FindByRequestId(uint32_t requestId) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_inFlight.find(requestId);
  return found == m_inFlight.end() ? nullptr : found->second;
}

IRequestTask* RequestTaskRegistry::FindByTaskId(uint32_t taskId) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto id = m_requestIds.find(taskId);
  if (id != m_requestIds.end() && id->second != 0) {
    const auto found = m_inFlight.find(id->second);
    if (found != m_inFlight.end()) return found->second;
  }
  const auto unsent = m_unsent.find(taskId);
  if (unsent != m_unsent.end()) return unsent->second;
  for (IRequestTask* task : m_queue)
    if (task->GetTaskId() == taskId) return task;
  return nullptr;
}

void RequestTaskRegistry::MarkUnsent(uint32_t taskId) {
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    if ((*it)->GetTaskId() != taskId) continue;
    m_unsent[taskId] = *it;
    m_queue.erase(it);
    return;
  }
}

std::vector<IRequestTask*> RequestTaskRegistry::TakeTokenWaiters() {
  std::vector<IRequestTask*> taken;
  WBASELIB::WAutoLock guard(&m_lock);
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    IRequestTask* task = *it;
    if (!task->IsNeedToken()) {
      ++it;
      continue;
    }
    it = m_queue.erase(it);
    if (task->GetState() == Cancelled) {
      m_requestIds.erase(task->GetTaskId());
      IRequestTask::Destroy(task);
      continue;
    }
    m_unsent[task->GetTaskId()] = task;
    taken.push_back(task);
  }
  return taken;
}

void RequestTaskRegistry::Remove(IRequestTask* task) {
  if (!task) return;
  WBASELIB::WAutoLock guard(&m_lock);
  const auto id = m_requestIds.find(task->GetTaskId());
  if (id != m_requestIds.end() && id->second != 0) {
    m_inFlight.erase(id->second);
  } else if (!m_unsent.erase(task->GetTaskId())) {
    m_queue.remove(task);
  }
  if (id != m_requestIds.end()) m_requestIds.erase(id);
}

void RequestTaskRegistry::Requeue(IRequestTask* task, bool wake) {
  WBASELIB::WAutoLock guard(&m_lock);
  Remove(task);
  if (task->GetState() == Cancelled) {
    IRequestTask::Destroy(task);
    return;
  }
  task->SetState(Ready);
  Push(task, false, wake);
}

void RequestTaskRegistry::CancelTokenTasks() {
  WBASELIB::WAutoLock guard(&m_lock);
  for (IRequestTask* task : m_queue)
    if (task->IsNeedToken()) task->Cancel();
  for (auto& entry : m_inFlight)
    if (entry.second->IsNeedToken()) entry.second->Cancel();
  for (auto& entry : m_unsent)
    if (entry.second->IsNeedToken()) entry.second->Cancel();
}

bool RequestTaskRegistry::CancelTask(uint32_t taskId) {
  WBASELIB::WAutoLock guard(&m_lock);
  IRequestTask* task = FindByTaskId(taskId);
  if (!task) return false;
  task->Cancel();
  return true;
}

size_t RequestTaskRegistry::QueuedCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_queue.size();
}

size_t RequestTaskRegistry::InFlightCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inFlight.size();
}

bool RequestTaskRegistry::IsQueued(uint32_t taskId) {
  WBASELIB::WAutoLock guard(&m_lock);
  return std::any_of(m_queue.begin(), m_queue.end(), [&](IRequestTask* t) { return t->GetTaskId() == taskId; });
}

// ---- request process ----

CMeetingMgrRequestProcess& CMeetingMgrRequestProcess::GetInstance() {
  static CMeetingMgrRequestProcess* instance = new CMeetingMgrRequestProcess;  // kept to exit
  return *instance;
}

CMeetingMgrRequestProcess::CMeetingMgrRequestProcess() { StartThread(); }

CMeetingMgrRequestProcess::~CMeetingMgrRequestProcess() { StopThread(); }

void CMeetingMgrRequestProcess::SetWebRequest(webrequest::IWebRequest* web) { m_web.store(web); }

void CMeetingMgrRequestProcess::PostProcess() { PostMessage(kWakeUp, nullptr, 0); }

void CMeetingMgrRequestProcess::Stop() {
  m_state.store(3);
  StopThread();
}

uint32_t CMeetingMgrRequestProcess::SendBasicRequest(uint32_t type, const std::string& key, const std::string& suffix,
                                                     const std::string& body) {
  CMeetingMgrDataContainer& container = CMeetingMgrDataContainer::GetInstance();
  const auto [id, secret] = container.GetOauthKeyAndSecret();
  if (id.empty() || secret.empty()) return 0;
  const std::string credentials = id + ":" + secret;
  std::string encoded(size_t(CBase64::GetEncodeLength(int(credentials.size()))) + 1, '\0');
  const int n = CBase64::Encode(reinterpret_cast<const unsigned char*>(credentials.data()), int(credentials.size()),
                                encoded.data(), int(encoded.size()));
  if (n <= 0) return 0;
  encoded.resize(size_t(n));
  const std::string url = container.GetUrl(key) + suffix;
  if (url.empty()) return 0;
  const std::vector<std::string> headers = {"Authorization:Basic " + encoded, ContentType(body),
                                            "Accept-Language:" + container.GetLanguage()};
  return SendWith(m_web.load(), this, type, url, headers, body.c_str());
}

uint32_t CMeetingMgrRequestProcess::SendTokenRequest(uint32_t type, const std::string& key, const std::string& suffix,
                                                     const std::string& body) {
  const uint32_t requestId = SendBasicRequest(type, key, suffix, body);
  if (requestId) CMeetingMgrTokenManager::GetInstance().SetTokenState(Requested);
  return requestId;
}

uint32_t CMeetingMgrRequestProcess::SendBearerRequest(uint32_t type, const std::string& key,
                                                      const std::string& suffix, const std::string& body) {
  CMeetingMgrDataContainer& container = CMeetingMgrDataContainer::GetInstance();
  const RespondTokenInfo account = container.GetAccount();
  const std::vector<std::string> headers = {"Client-Id:" + container.GetOauthKeyAndSecret().first,
                                            "Authorization:bearer " + account.access_token, ContentType(body),
                                            "Accept-Language:" + container.GetLanguage()};
  const std::string url = container.GetUrl(key) + suffix;
  return SendWith(m_web.load(), this, type, url, headers, body.empty() ? nullptr : body.c_str());
}

bool CMeetingMgrRequestProcess::OnHeaderRespond(uint32_t id, const char* data, uint32_t length) {
  if (!data || !length) return true;
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  // Under the lock: only this reply's thread ends an in-flight task, but a cancel may
  // touch it at the same time.
  WBASELIB::WAutoLock guard(&registry.Lock());
  if (IRequestTask* task = registry.FindByRequestId(id)) task->OnRespondHeader(std::string(data, strnlen(data, length)));
  return true;
}

bool CMeetingMgrRequestProcess::OnDataRespond(uint32_t, const char*, uint32_t) { return true; }

bool CMeetingMgrRequestProcess::OnCompleteRespond(uint32_t id, uint32_t retCode, const char* data, uint32_t length) {
  MgrTrace("CMeetingMgrRequestProcess::OnCompleteRespond:ID:%d,size:%d,%.*s.\n", int(id), int(length),
           data ? int(length) : 4, data ? data : "NULL");
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  CMeetingMgrTokenManager& tokens = CMeetingMgrTokenManager::GetInstance();
  IRequestTask* task = registry.FindByRequestId(id);
  if (!task || task->GetState() == Cancelled) {
    registry.Remove(task);
    IRequestTask::Destroy(task);
    return true;
  }
  // Any other reply is delivered as it came, whatever the token state: sending the
  // request again could repeat what the server already did.
  if (task->IsNeedToken() && task->IsForbidden() && task->GetRetryStatus() != 403) {
    if (tokens.GetTokenState() == Valid && task->GetSentTokenSerial() != tokens.GetTokenSerial()) {
      // Refused for a token that has been replaced since: sent again with the new one.
      registry.Requeue(task);
      return true;
    }
    if (JoinRefresh(task)) return true;
  }
  const std::string body = data ? std::string(data, length) : std::string();
  {
    ReplyGenerationScope scope(task->GetSentGeneration());
    task->OnRespond(int32_t(retCode), body);
  }
  if (task->GetTaskId() == tokens.GetRefreshTaskId() && (task->IsFailed() || task->IsForbidden())) {
    OnRefreshFailed(task, int32_t(retCode), body);
    return true;
  }
  CMainThreadWndProcess::GetInstance().PostTask(task);
  return true;
}

void CMeetingMgrRequestProcess::OnRefreshFailed(IRequestTask* task, int32_t code, const std::string& body) {
  MgrTrace("refresh token fail!\n");
  const RespondErrorInfo* error = task->GetErrorInfo();
  if (error->errInfo.count("error")) {
    // The server refused the refresh token: asking again with it cannot succeed. The
    // user must sign in again; whatever waited for the token fails now.
    MgrLog(kRequestSource, "refresh refused by the server (%s): the account's tokens are dropped\n",
           error->errInfo.at("error").c_str());
    std::lock_guard<std::mutex> guard(m_refreshMutex);
    CMeetingMgrDataContainer::GetInstance().SetAccount(RespondTokenInfo{});
    CMeetingMgrTokenManager::GetInstance().SetTokenState(None);
    m_refusalPending = true;
    m_refusalCode = code;
    m_refusalBody = body;
    m_refusalItems = error->errInfo;
  } else {
    // The refresh stays the one under way (its id kept): 403s meanwhile join its repeat.
    std::lock_guard<std::mutex> guard(m_refreshMutex);
    m_repeatDueMs = NowMs() + m_repeatDelayMs;
    MgrLog(kRequestSource, "refresh unanswered: repeated in %u ms\n", m_repeatDelayMs);
    m_repeatDelayMs = std::min(m_repeatDelayMs * 2, kMaxRefreshDelayMs);
  }
  RequestTaskRegistry::GetInstance().Remove(task);
  IRequestTask::Destroy(task);
  PostProcess();
}

uint32_t CMeetingMgrRequestProcess::NextRefreshDelayMs() {
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  return m_repeatDelayMs;
}

bool CMeetingMgrRequestProcess::RefreshRepeatPending() {
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  return m_repeatDueMs != 0;
}

void CMeetingMgrRequestProcess::OnTokenStored() {
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  m_repeatDueMs = 0;
  m_repeatDelayMs = kFirstRefreshDelayMs;
}

void CMeetingMgrRequestProcess::HoldRefreshForTest(std::function<bool()> released, uint32_t maxMs) {
  std::lock_guard<std::mutex> guard(m_holdMutex);
  m_holdReleased = std::move(released);
  m_holdMaxMs = maxMs;
}

void CMeetingMgrRequestProcess::WaitForHoldRelease() {
  std::function<bool()> released;
  uint32_t maxMs = 0;
  {
    std::lock_guard<std::mutex> guard(m_holdMutex);
    released.swap(m_holdReleased);
    maxMs = m_holdMaxMs;
  }
  if (!released) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (!released() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint32_t CMeetingMgrRequestProcess::RefreshToken() {
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  // One refresh at a time: a second one would spend the same refresh token, which the
  // server no longer takes once the first has rotated it.
  if (const uint32_t running = CMeetingMgrTokenManager::GetInstance().GetRefreshTaskId()) return running;
  return QueueRefresh();
}

bool CMeetingMgrRequestProcess::JoinRefresh(IRequestTask* task) {
  // Held across the re-queue, so that a refusal recorded meanwhile cannot miss the task.
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  CMeetingMgrTokenManager& tokens = CMeetingMgrTokenManager::GetInstance();
  uint32_t refresh = tokens.GetRefreshTaskId();
  if (!refresh) refresh = QueueRefresh();
  if (!refresh && tokens.GetTokenState() != Requested) return false;
  task->SetRetryStatus(403);
  RequestTaskRegistry::GetInstance().Requeue(task);
  return true;
}

uint32_t CMeetingMgrRequestProcess::QueueRefresh() {
  const RespondTokenInfo account = CMeetingMgrDataContainer::GetInstance().GetAccount();
  if (account.refresh_token.empty()) return 0;
  RequestParam param;
  MakeRefreshTokenParam(account.refresh_token, &param);
  IRequestTask* task = AllocRequestTask<RespondTokenInfo>(
      [this](uint32_t type, const std::string& key, const std::string& suffix, const std::string& body) {
        return SendTokenRequest(type, key, suffix, body);
      },
      webrequest::REQUEST_TYPE_POST, OAUTH_GET_TOKEN, param.strFormParam.c_str(),
      [](const std::string& body, RespondTokenInfo* result, RespondErrorInfo* error) {
        return CMeetingMgrRespondProcess::Instance().ParseRefreshToken(body, result, error);
      },
      TaskCallback<RespondTokenInfo>(), false);
  if (!task) return 0;
  const uint32_t taskId = task->GetTaskId();
  CMeetingMgrTokenManager& tokens = CMeetingMgrTokenManager::GetInstance();
  tokens.SetRefreshTaskId(taskId);
  // Token-bound tasks hold back from now on: the token they would carry is refused.
  tokens.SetTokenState(Requested);
  RequestTaskRegistry::GetInstance().PushFront(task);
  return taskId;
}

uint32_t CMeetingMgrRequestProcess::WaitMsForRepeat() {
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  if (!m_repeatDueMs) return 0xFFFFFFFFu;
  const uint64_t now = NowMs();
  // In short slices, so that a clock moved by a test is seen.
  return now >= m_repeatDueMs ? 0 : uint32_t(std::min<uint64_t>(m_repeatDueMs - now, 50));
}

bool CMeetingMgrRequestProcess::RunDueRepeat() {
  std::lock_guard<std::mutex> guard(m_refreshMutex);
  if (!m_repeatDueMs || NowMs() < m_repeatDueMs) return false;
  m_repeatDueMs = 0;
  QueueRefresh();
  return true;
}

void CMeetingMgrRequestProcess::FailTokenWaiters() {
  int32_t code = 0;
  std::string body;
  std::map<std::string, std::string> items;
  {
    std::lock_guard<std::mutex> guard(m_refreshMutex);
    if (!m_refusalPending) return;
    m_refusalPending = false;
    code = m_refusalCode;
    body.swap(m_refusalBody);
    items.swap(m_refusalItems);
  }
  for (IRequestTask* task : RequestTaskRegistry::GetInstance().TakeTokenWaiters()) {
    MgrLog(kRequestSource, "Request Task : task ID:%u failed with the refused refresh.\n", task->GetTaskId());
    task->OnRespond(code, body);
    RespondErrorInfo* error = task->GetErrorInfo();
    for (const auto& [key, value] : items) error->errInfo.emplace(key, value);
    CMainThreadWndProcess::GetInstance().PostTask(task);
  }
}

void CMeetingMgrRequestProcess::DeliverNotSent(IRequestTask* task) {
  // Nothing went out (no URL, no credentials, a refused request): the caller learns it
  // at once instead of the task being tried again and again.
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  MgrLog(kRequestSource, "Request Task : task ID:%u not sent.\n", task->GetTaskId());
  if (task->GetState() == Cancelled) {
    registry.Remove(task);
    IRequestTask::Destroy(task);
    return;
  }
  task->OnRespond(kNotSentCode, std::string());
  task->GetErrorInfo()->errInfo["error"] = "not_sent";
  registry.MarkUnsent(task->GetTaskId());
  if (task->GetTaskId() == CMeetingMgrTokenManager::GetInstance().GetRefreshTaskId()) {
    // Without the means to refresh, the user must sign in again, as after a refusal.
    std::lock_guard<std::mutex> guard(m_refreshMutex);
    CMeetingMgrDataContainer::GetInstance().SetAccount(RespondTokenInfo{});
    CMeetingMgrTokenManager::GetInstance().SetTokenState(None);
    m_refusalPending = true;
    m_refusalCode = kNotSentCode;
    m_refusalBody.clear();
    m_refusalItems = {{"error", "not_sent"}};
    registry.Remove(task);
    IRequestTask::Destroy(task);
    PostProcess();  // the next pass fails the waiting tasks
    return;
  }
  CMainThreadWndProcess::GetInstance().PostTask(task);
}

bool CMeetingMgrRequestProcess::SendOne(IRequestTask* task) {
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  CMeetingMgrTokenManager& tokens = CMeetingMgrTokenManager::GetInstance();
  uint32_t requestId = 0;
  // Read now: once sent and the lock let go, the reply's thread may destroy the task.
  const uint32_t taskId = task->GetTaskId();
  {
    // Held across the send and MarkSent, so a reply that comes back at once finds
    // its task in flight.
    WBASELIB::WAutoLock guard(&registry.Lock());
    task->SetSentTokenSerial(tokens.GetTokenSerial());
    task->SetSentGeneration(CMeetingMgrDataContainer::GetInstance().GetAccountGeneration());
    requestId = task->Send();
    if (requestId) {
      MgrLog(kRequestSource, "Request Task : task ID:%d,request ID:%d.\n", int(task->GetTaskId()), int(requestId));
      registry.MarkSent(requestId, task->GetTaskId());
    }
  }
  if (!requestId) {
    DeliverNotSent(task);
    return true;
  }
  return taskId != tokens.GetRefreshTaskId();
}

void CMeetingMgrRequestProcess::SendPass() {
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  CMeetingMgrTokenManager& tokens = CMeetingMgrTokenManager::GetInstance();
  FailTokenWaiters();
  size_t waitingInARow = 0;
  while (IRequestTask* task = registry.TakeFront()) {
    if (task->IsNeedToken() && tokens.GetTokenState() != Valid) {
      if (task->GetState() == Cancelled) {
        registry.Remove(task);
        IRequestTask::Destroy(task);
        waitingInARow = 0;
      } else {
        // Without a wake-up of its own: the pass that put it back would run again at
        // once, and again, for as long as no token comes. The token's arrival wakes it.
        registry.Requeue(task, false);
        // Every queued task waits for the token: the pass ends.
        if (++waitingInARow >= registry.QueuedCount()) break;
      }
      continue;
    }
    waitingInARow = 0;
    if (task->GetTaskId() == tokens.GetRefreshTaskId()) WaitForHoldRelease();
    if (!SendOne(task)) break;
    if (tokens.GetTokenState() == None) RefreshToken();
  }
}

int CMeetingMgrRequestProcess::ThreadProcEx() {
  WBASE_MSG message;
  for (;;) {
    const int got = GetMessage(WaitMsForRepeat(), &message);
    if (got == 0) return 0;  // stop
    if (m_state.load() == 3) continue;
    const bool repeated = RunDueRepeat();
    if (got != 1 && !repeated) continue;
    m_state.store(1);
    SendPass();
  }
}

}  // namespace meetingmanager
