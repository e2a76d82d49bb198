#include "clientcommon/WebRequest/RequestTask.h"

#include <cstring>
#include <new>

#include "base/WLock.h"
#include "clientcommon/WebRequest/RequestBody.h"
#include "clientcommon/WebRequest/WebRequestLog.h"

namespace webrequest {

namespace {

constexpr uint32_t kMaxTimeoutSeconds = 600;
constexpr uint32_t kDefaultTimeoutSeconds = 10;
constexpr int kMaxAttempts = 4;
constexpr char kForbiddenHeader[] = "HTTP/1.1 403 Forbidden";
constexpr char kUnauthorizedHeader[] = "HTTP/1.1 401 Unauthorized";
// A task's thread hears only its stop message.
constexpr uint32_t kTaskQueueCapacity = 4;

WBASELIB::WLock& CreationLock() {
  static WBASELIB::WLock lock;
  return lock;
}
uint32_t g_nextRequestId = 1;  // guarded by CreationLock()

std::atomic<uint32_t> g_exchangeTimeoutMs{0};
std::atomic<uint32_t> g_pauseBaseMs{500};

const char* MethodName(uint32_t type) {
  switch (type) {
    case REQUEST_TYPE_GET:
      return "GET";
    case REQUEST_TYPE_POST:
      return "POST";
    case REQUEST_TYPE_DELETE:
      return "DELETE";
    case REQUEST_TYPE_PUT:
      return "PUT";
    default:
      return nullptr;
  }
}

bool HasHeader(const std::vector<std::pair<std::string, std::string>>& headers, const char* name) {
  for (const auto& header : headers)
    if (strcasecmp(header.first.c_str(), name) == 0) return true;
  return false;
}

}  // namespace

bool CRequestOperate::MayRepeat(uint32_t type) const {
  // Only a request that cannot have reached the server, or a GET, is sent again: a
  // POST, PUT or DELETE that timed out may already have taken effect.
  if (m_failure == HttpFailure::kNotSent) return true;
  return m_failure == HttpFailure::kNoReply && type == REQUEST_TYPE_GET;
}

uint32_t CRequestOperateImp::DoRequest() {
  m_length = 0;
  m_forbidden = false;
  m_unauthorized = false;
  m_failure = HttpFailure::kNone;
  m_error.clear();

  const char* method = MethodName(m_pTask->Type());
  if (!method) {
    m_failure = HttpFailure::kBadRequest;
    m_error = "request type " + std::to_string(m_pTask->Type()) + " is none of GET, POST, DELETE, PUT";
    return kWebRequestFailed;
  }

  const EncodedRequest encoded = EncodeRequest(m_pTask->Type(), m_pTask->Url(), m_pTask->Param().value_or(""));
  HttpExchange exchange;
  exchange.method = method;
  exchange.url = encoded.url;
  exchange.body = encoded.body;
  for (const std::string& item : m_pTask->Headers()) {
    std::string name, value;
    if (SplitHeaderItem(item, &name, &value)) exchange.headers.emplace_back(std::move(name), std::move(value));
  }
  if (!encoded.contentType.empty() && !HasHeader(exchange.headers, "Content-Type"))
    exchange.headers.emplace_back("Content-Type", encoded.contentType);
  const uint32_t shortened = g_exchangeTimeoutMs.load();
  exchange.timeoutMs = shortened ? shortened : m_pTask->Timeout() * 1000;

  HttpReply reply = HttpSend(exchange, [task = m_pTask] { return task->Stopping(); });
  if (reply.failure != HttpFailure::kNone) {
    m_failure = reply.failure;
    m_error = std::move(reply.error);
    return kWebRequestFailed;
  }

  m_pTask->NotifyHeader(reply.headerJson.c_str(), uint32_t(reply.headerJson.size() + 1));
  m_unauthorized = reply.status == 401;
  if (reply.status == 403) {
    m_forbidden = true;
    m_pTask->NotifyData("", 1);
    return kWebRequestFailed;
  }
  // The body as text: up to its first zero byte.
  const size_t n = strnlen(reply.body.data(), reply.body.size());
  if (n == 0) {
    m_pTask->NotifyData("", 1);
    return kWebRequestOk;
  }
  m_buffer.reserve(2 * n + 2);
  m_buffer.assign(reply.body.data(), reply.body.data() + n);
  m_buffer.push_back('\0');
  m_length = uint32_t(n + 1);
  m_pTask->NotifyData(m_buffer.data(), m_length);
  return kWebRequestOk;
}

CRequestTask::CRequestTask(const Request& request, uint32_t protocol)
    : WThread(kTaskQueueCapacity), m_type(request.type), m_protocol(protocol), m_url(request.url) {
  SetStackSize(kTaskStackBytes);
  m_requestId = g_nextRequestId++;
  if (g_nextRequestId == 0) g_nextRequestId = 1;  // 0 means refused
  if (request.headers && request.headers->items) {
    for (uint32_t i = 0; i < request.headers->count; ++i) {
      const HeaderItem& item = request.headers->items[i];
      if (item.length && item.text) m_headers.emplace_back(item.text, strnlen(item.text, item.length));
    }
  }
  // 0 would be no limit at all in the transport.
  m_timeout = request.timeout && request.timeout <= kMaxTimeoutSeconds ? request.timeout : kDefaultTimeoutSeconds;
  if (request.param) m_param = request.param;
  m_operate = std::make_unique<CRequestOperateImp>(this, m_requestId);
}

CRequestTask::~CRequestTask() { StopThread(); }

void CRequestTask::Report(uint32_t kind, const char* text, uint32_t length) {
  // After a stop the manager may be gone (an Uninit from this task's own callback).
  if (IsStopSignalled()) return;
  if (m_notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !m_notify.pCallback) return;
  m_notify.pCallback(m_notify.nMessage, RequestNotifyValue(m_requestId, kind),
                     uint64_t(reinterpret_cast<uintptr_t>(text)), length, m_notify.nUserData, &m_notify);
}

void CRequestTask::NotifyHeader(const char* text, uint32_t length) { Report(RESPOND_HEADER, text, length); }

void CRequestTask::NotifyData(const char* text, uint32_t length) { Report(RESPOND_DATA, text, length); }

int CRequestTask::ThreadProcEx() {
  const int id = int(m_requestId);
  const ScopedModuleLog log;
  WebRequestLog(2, "Request[%d] Begin ------>\n", id);
  for (int attempt = 1; !IsStopSignalled(); ++attempt) {
    if (!m_operate || !m_operate->IsReady()) break;
    m_operate->PrepareSession();
    m_operate->PrepareSerializer();
    m_operate->PrepareSecurity();
    m_operate->PrepareHeaders();
    const uint32_t retCode = m_operate->DoRequest();
    m_retCode.store(retCode);
    if (IsStopSignalled()) return 0;

    if (attempt < kMaxAttempts && retCode != kWebRequestOk && m_operate->MayRepeat(m_type)) {
      WebRequestLog(2, "Rquest[%d] Failed! Failed Count:%d! ErrorInfo:%s.\n", id, attempt,
                    m_operate->ErrorText().c_str());
      WebRequestTrace("Rquest[%d] Failed! Failed Count:%d! ErrorInfo:%s.\n", id, attempt, "2");
      m_operate->Reset();
      // Spaced 1, 2 and 4 pause units; a stop ends the pause at once.
      if (WaitForStop(g_pauseBaseMs.load() << (attempt - 1)) == 0) return 0;
      continue;
    }

    WebRequestLog(2, "Request[%d] retCode:%d.\n", id, int(retCode));
    if (retCode != kWebRequestOk && !m_operate->ErrorText().empty())
      WebRequestLog(2, "Request[%d] %s.\n", id, m_operate->ErrorText().c_str());
    WebRequestTrace("Request[%d] host:%s. param:%s. retCode:%d.\n", id, MaskSecrets(m_url).c_str(),
                    m_param ? MaskSecrets(*m_param).c_str() : "(null)", int(retCode));
    if (retCode == kWebRequestFailed && m_operate->Forbidden()) NotifyHeader(kForbiddenHeader, sizeof(kForbiddenHeader));
    if (retCode == kWebRequestOk && m_operate->Unauthorized())
      NotifyHeader(kUnauthorizedHeader, sizeof(kUnauthorizedHeader));
    if (IsStopSignalled()) return 0;
    Report(RESPOND_COMPLETE, m_operate->Body(), m_operate->Body() ? m_operate->Length() : 0);
    m_operate->Reset();
    break;
  }
  if (IsStopSignalled()) return 0;
  WebRequestLog(2, "Request[%d] Over!\n", id);
  // Last: the hook may have this object deleted once the body returns.
  if (m_endedHook) m_endedHook(m_endedOwner, this);
  return 0;
}

CRequestTask* CreateTask(const Request& request) {
  if (!request.url) return nullptr;
  WBASELIB::WAutoLock guard(&CreationLock());
  if (std::strncmp(request.url, "https", 5) == 0) return new (std::nothrow) CUrlHttpsRequestTask(request);
  if (std::strncmp(request.url, "http", 4) == 0) return new (std::nothrow) CUrlHttpRequestTask(request);
  return nullptr;
}

void SetNextRequestIdForTest(uint32_t id) {
  WBASELIB::WAutoLock guard(&CreationLock());
  g_nextRequestId = id;
}

void SetRequestTimingForTest(uint32_t exchangeTimeoutMs, uint32_t pauseBaseMs) {
  g_exchangeTimeoutMs.store(exchangeTimeoutMs);
  g_pauseBaseMs.store(pauseBaseMs ? pauseBaseMs : 500);
}

}  // namespace webrequest
