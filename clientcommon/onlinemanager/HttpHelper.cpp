#include "clientcommon/onlinemanager/HttpHelper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "platform/clock.h"

namespace onlinemanager {

namespace {

// Message kinds, as the wait's log line names them.
constexpr uint32_t kReplyWithBody = 1;
constexpr uint32_t kReplyWithoutBody = 2;
constexpr uint32_t kCancelled = 3;
constexpr uint32_t kTimedOut = 4;

}  // namespace

struct HttpReply {
  bool hasBody = false;
  std::string body;
};

// The waits of one helper and the replies to them, keyed by request id. Shared between
// the helper and the web request component's threads: the last of them frees it.
class HttpExchanges final : public webrequest::IRespondNotify,
                            public std::enable_shared_from_this<HttpExchanges> {
 public:
  struct Wait {
    std::string url;
    uint32_t id = 0;   // 0 until the request was queued
    uint32_t kind = 0;  // 0 while waiting
    std::string body;
  };

  // Registers a wait before its request is queued, so that a Cancel finds it at once.
  // False once the helper is going.
  bool Begin(Wait* wait) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closed) return false;
    m_waits.push_back(wait);
    ++m_inFlight;
    return true;
  }

  // The request was refused: no reply will come.
  void Refused(Wait* wait) {
    std::lock_guard<std::mutex> hold(m_lock);
    --m_inFlight;
    m_waits.remove(wait);
    m_left.notify_all();
  }

  // Waits for the reply to request `id`, a cancel or the deadline; the kind it ended with.
  uint32_t Await(Wait* wait, uint32_t id, uint64_t deadlineUs) {
    std::unique_lock<std::mutex> hold(m_lock);
    wait->id = id;
    if (auto early = m_early.find(id); early != m_early.end()) {
      Fill(wait, early->second);
      m_early.erase(early);
    }
    while (wait->kind == 0) {
      const uint64_t now = platform::MonotonicUs();
      if (now >= deadlineUs) {
        wait->kind = kTimedOut;
        break;
      }
      int64_t sliceMs = int64_t((deadlineUs - now + 999) / 1000);
      if (const int slice = platform::ClockWaitSliceMs(); slice > 0) sliceMs = std::min<int64_t>(sliceMs, slice);
      m_changed.wait_for(hold, std::chrono::milliseconds(sliceMs));
    }
    if (wait->kind == kCancelled || wait->kind == kTimedOut) m_abandoned.insert(id);
    m_waits.remove(wait);
    m_left.notify_all();
    return wait->kind;
  }

  void CancelUrl(const std::string& url) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (Wait* wait : m_waits)
      if (wait->kind == 0 && wait->url == url) wait->kind = kCancelled;
    m_changed.notify_all();
  }

  // Ends every wait and returns once no thread waits any more.
  void Close() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_closed = true;
    for (Wait* wait : m_waits)
      if (wait->kind == 0) wait->kind = kCancelled;
    m_changed.notify_all();
    m_left.wait(hold, [this] { return m_waits.empty(); });
  }

  // True when replies are still due, so that this object must outlive the helper.
  bool RepliesDue() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_inFlight > 0;
  }

  bool OnHeaderRespond(uint32_t, const char*, uint32_t) override { return true; }
  bool OnDataRespond(uint32_t, const char*, uint32_t) override { return true; }
  bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char* data, uint32_t length) override;
  void OnRequestDropped(uint32_t id) override;

 private:
  // The end of request `id`, by its reply or by Uninit.
  void Finish(uint32_t id, HttpReply reply);
  static void Fill(Wait* wait, const HttpReply& reply) {
    wait->kind = reply.hasBody ? kReplyWithBody : kReplyWithoutBody;
    wait->body = reply.body;
  }

  std::mutex m_lock;
  std::condition_variable m_changed;  // a wait got its end
  std::condition_variable m_left;     // a wait left
  std::list<Wait*> m_waits;            // guarded by m_lock
  std::map<uint32_t, HttpReply> m_early;   // replies that came before their wait knew its id
  std::set<uint32_t> m_abandoned;      // ids whose wait ended without the reply
  int m_inFlight = 0;                  // requests queued whose reply has not come
  bool m_closed = false;
};

namespace {

// Exchanges of helpers that are gone, kept until their last reply came.
std::mutex g_orphansLock;
std::vector<std::shared_ptr<HttpExchanges>> g_orphans;  // guarded by g_orphansLock

}  // namespace

bool HttpExchanges::OnCompleteRespond(uint32_t id, uint32_t /*retCode*/, const char* data, uint32_t length) {
  OnlineLog("%s()\n", "OnCompleteRespond");
  HttpReply reply;
  reply.hasBody = data && length > 0;
  if (reply.hasBody) reply.body.assign(data, strnlen(data, length));
  Finish(id, std::move(reply));
  return true;
}

void HttpExchanges::OnRequestDropped(uint32_t id) {
  OnlineLog("%s(), id=%u\n", "OnRequestDropped", id);
  Finish(id, HttpReply{});
}

void HttpExchanges::Finish(uint32_t id, HttpReply reply) {
  bool lastOfOrphan = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    --m_inFlight;
    auto waiting = std::find_if(m_waits.begin(), m_waits.end(), [id](Wait* w) { return w->id == id; });
    if (waiting != m_waits.end()) {
      if ((*waiting)->kind == 0) Fill(*waiting, reply);
    } else if (!m_abandoned.erase(id)) {
      m_early[id] = std::move(reply);
    }
    m_changed.notify_all();
    lastOfOrphan = m_closed && m_inFlight == 0;
  }
  if (lastOfOrphan) {
    std::shared_ptr<HttpExchanges> self;  // freed after the lock below is left
    std::lock_guard<std::mutex> hold(g_orphansLock);
    auto found = std::find_if(g_orphans.begin(), g_orphans.end(), [this](auto& o) { return o.get() == this; });
    if (found != g_orphans.end()) {
      self = std::move(*found);
      g_orphans.erase(found);
    }
  }
}

size_t HttpHelperOrphanCount() {
  std::lock_guard<std::mutex> hold(g_orphansLock);
  return g_orphans.size();
}

HttpHelper::HttpHelper() : m_exchanges(std::make_shared<HttpExchanges>()) {}

HttpHelper::~HttpHelper() {
  m_exchanges->Close();
  if (m_exchanges->RepliesDue()) {
    std::lock_guard<std::mutex> hold(g_orphansLock);
    g_orphans.push_back(m_exchanges);
  }
  // A reply that came between the check and the push is the last one only if it
  // found no orphan entry; look again so that nothing stays behind.
  if (!m_exchanges->RepliesDue()) {
    std::lock_guard<std::mutex> hold(g_orphansLock);
    std::erase(g_orphans, m_exchanges);
  }
  m_exchanges.reset();
  if (m_webRequest) reinterpret_cast<IUnknown*>(m_webRequest)->Release();
}

bool HttpHelper::Bind(IUnknown* webRequest) {
  if (!webRequest) return false;
  void* out = nullptr;
  if (FAILED(webRequest->QueryInterface(webrequest::IID_IWebRequest, &out)) || !out) {
    m_webRequest = nullptr;
    return false;
  }
  m_webRequest = static_cast<webrequest::IWebRequest*>(out);
  return true;
}

WBASELIB::TStringBase<char> HttpHelper::Post(const char* url, const char* body) {
  return WaitResponse(webrequest::REQUEST_TYPE_POST, url, body);
}

WBASELIB::TStringBase<char> HttpHelper::Get(const char* url) {
  return WaitResponse(webrequest::REQUEST_TYPE_GET, url, nullptr);
}

void HttpHelper::Cancel(const char* url) { m_exchanges->CancelUrl(url ? url : ""); }

WBASELIB::TStringBase<char> HttpHelper::WaitResponse(uint32_t type, const char* url, const char* body) {
  if (!m_webRequest || !url) return {};
  HttpExchanges::Wait wait;
  wait.url = url;
  const std::string bodyText = body ? body : "";
  webrequest::Request request;
  request.type = type;
  request.protocol = 2;
  request.dataType = 1;
  request.timeout = kRequestTimeoutSeconds;
  request.url = wait.url.c_str();
  request.param = body ? bodyText.c_str() : nullptr;
  const std::shared_ptr<HttpExchanges> exchanges = m_exchanges;
  if (!exchanges->Begin(&wait)) return {};
  const uint32_t id = m_webRequest->AsynRequestEx(&request, exchanges.get());
  if (id == 0) {
    exchanges->Refused(&wait);
    OnlineLog("%s, request refused.\n", "WaitResponse");
    return {};
  }
  const uint64_t deadline =
      platform::MonotonicUs() + uint64_t(kRequestTimeoutSeconds + kWaitMarginSeconds) * 1000000u;
  const uint32_t kind = exchanges->Await(&wait, id, deadline);
  if (kind == kReplyWithBody) return WBASELIB::TStringBase<char>(wait.body.c_str());
  OnlineLog("%s, msg_id=%u.\n", "WaitResponse", kind);
  return {};
}

}  // namespace onlinemanager
