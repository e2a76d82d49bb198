#include "clientcommon/WebRequest/HttpTransport.h"

#include <curl/curl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "clientcommon/WebRequest/WebRequestLog.h"

namespace webrequest {

namespace {

// A body larger than this is not taken in: the exchange fails as one without reply.
constexpr size_t kMaxReplyBody = 64u << 20;
// How often a running exchange looks at its stop condition.
constexpr int kPollMs = 50;
constexpr int kMaxRedirects = 10;

std::mutex g_tlsMutex;
std::string g_extraCaFile;  // guarded by g_tlsMutex
bool g_verify = true;       // guarded by g_tlsMutex

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  ReplyHeaderFields headers;
  std::string body;
  bool tooLarge = false;
  const std::function<bool()>* stopping = nullptr;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->headers.AddLine(data, size * count);
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (transfer->body.size() + n > kMaxReplyBody) {
    transfer->tooLarge = true;
    return 0;  // ends the exchange
  }
  transfer->body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(user);
  return (*transfer->stopping)() ? 1 : 0;
}

HttpFailure Classify(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpFailure::kNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::kNotSent;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return HttpFailure::kCertificate;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::kAborted;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::kBadRequest;
    default:
      return HttpFailure::kNoReply;
  }
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;  // the scheme's default when the URL names none
  std::string shown;  // the URL without user name and password, for the log
};

bool OriginOf(const std::string& url, Origin* origin) {
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  ok = ok && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
       curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
       curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  char* shown = nullptr;
  if (ok && curl_url_set(parsed, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
      curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK)
    curl_url_get(parsed, CURLUPART_URL, &shown, 0);
  if (ok) {
    origin->scheme = scheme;
    origin->host = host;
    origin->port = port;
    origin->shown = shown ? shown : "";
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_free(shown);
  curl_url_cleanup(parsed);
  return ok;
}

// Handles that outlive their exchange, so the next exchange to the same server finds its
// connection open. Each pair is used by one exchange at a time: libcurl's connection cache
// lives in the multi handle and is not shared between threads. TLS sessions and resolved
// names are shared by all pairs through one share object, under its locks, so a new
// connection to a known server resumes its TLS session instead of a full handshake.
// libcurl reuses a connection or a session only for the same host, port and TLS settings
// (verification, CA file), so one made without verification never serves a verified request.
class HandlePool {
 public:
  struct Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::string origin;  // scheme://host:port of the last exchange
    std::chrono::steady_clock::time_point idleSince;
    ~Handles() {
      if (multi) curl_multi_cleanup(multi);
      if (easy) curl_easy_cleanup(easy);
    }
  };

  static HandlePool& Instance() {
    // Never destroyed: exchanges may still end while the process exits.
    static HandlePool* pool = new HandlePool;
    return *pool;
  }

  // A pair that last served `origin` if one is idle, else any idle pair, else a new one;
  // null when libcurl cannot make one.
  std::unique_ptr<Handles> Take(const std::string& origin) {
    std::vector<std::unique_ptr<Handles>> expired;
    std::unique_ptr<Handles> taken;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      DropExpiredLocked(&expired);
      auto same = std::find_if(m_idle.rbegin(), m_idle.rend(), [&](const auto& h) { return h->origin == origin; });
      auto chosen = same != m_idle.rend() ? same : m_idle.rbegin();
      if (chosen != m_idle.rend()) {
        taken = std::move(*chosen);
        m_idle.erase(std::next(chosen).base());
      }
    }
    if (!taken) {
      taken = std::make_unique<Handles>();
      taken->easy = curl_easy_init();
      taken->multi = curl_multi_init();
      if (!taken->easy || !taken->multi) return nullptr;
    }
    if (m_share) curl_easy_setopt(taken->easy, CURLOPT_SHARE, m_share);
    taken->origin = origin;
    return taken;
  }

  // Keeps the pair for the next exchange; one whose exchange was stopped half-way is
  // closed instead, with every connection it holds.
  void Give(std::unique_ptr<Handles> handles, bool keep) {
    // The exchange's options point into its stack frame: none outlives it.
    curl_easy_reset(handles->easy);
    if (!keep) return;
    std::vector<std::unique_ptr<Handles>> expired;
    std::lock_guard<std::mutex> guard(m_mutex);
    DropExpiredLocked(&expired);
    handles->idleSince = std::chrono::steady_clock::now();
    m_idle.push_back(std::move(handles));
    if (m_idle.size() > kMaxIdle) {
      expired.push_back(std::move(m_idle.front()));
      m_idle.erase(m_idle.begin());
    }
    // `expired` closes its handles after the lock is released (declared before the guard).
  }

  // Closes every idle pair and its connections; pairs in use go back as usual.
  void CloseIdle() {
    std::vector<std::unique_ptr<Handles>> idle;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      idle.swap(m_idle);
    }
  }

 private:
  // Idle pairs kept, and how long; servers close idle connections after a minute or so.
  static constexpr size_t kMaxIdle = 16;
  static constexpr std::chrono::seconds kMaxIdleTime{60};

  HandlePool() {
    m_share = curl_share_init();
    if (!m_share) return;
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &HandlePool::Lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &HandlePool::Unlock);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<HandlePool*>(user)->ShareMutex(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) { static_cast<HandlePool*>(user)->ShareMutex(data).unlock(); }
  std::mutex& ShareMutex(curl_lock_data data) {
    return m_shareMutexes[size_t(data) < kShareLocks ? size_t(data) : 0];
  }

  void DropExpiredLocked(std::vector<std::unique_ptr<Handles>>* expired) {
    const auto oldest = std::chrono::steady_clock::now() - kMaxIdleTime;
    for (auto it = m_idle.begin(); it != m_idle.end();) {
      if ((*it)->idleSince >= oldest) {
        ++it;
        continue;
      }
      expired->push_back(std::move(*it));
      it = m_idle.erase(it);
    }
  }

  static constexpr size_t kShareLocks = CURL_LOCK_DATA_LAST;
  CURLSH* m_share = nullptr;
  std::mutex m_shareMutexes[kShareLocks];
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Handles>> m_idle;  // guarded by m_mutex; the last given at the back
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string Trim(const char* data, size_t length) {
  size_t begin = 0;
  size_t end = length;
  while (begin < end && (data[begin] == ' ' || data[begin] == '\t')) ++begin;
  while (end > begin && (data[end - 1] == ' ' || data[end - 1] == '\t' || data[end - 1] == '\r' ||
                         data[end - 1] == '\n'))
    --end;
  return std::string(data + begin, end - begin);
}

}  // namespace

void SetExtraCaFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_tlsMutex);
  g_extraCaFile = path;
}

void SetTlsVerification(bool on) {
  std::lock_guard<std::mutex> guard(g_tlsMutex);
  g_verify = on;
}

void ReplyHeaderFields::AddLine(const char* data, size_t length) {
  if (length >= 5 && std::string_view(data, 5) == "HTTP/") {
    m_fields.clear();
    return;
  }
  const void* colon = memchr(data, ':', length);
  if (!colon) return;
  const size_t nameLength = size_t(static_cast<const char*>(colon) - data);
  std::string name = Trim(data, nameLength);
  if (name.empty()) return;
  std::string value = Trim(data + nameLength + 1, length - nameLength - 1);
  for (auto& field : m_fields) {
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) {
      field.second += ", " + value;
      return;
    }
  }
  m_fields.emplace_back(std::move(name), std::move(value));
}

std::string ReplyHeaderFields::ToJson() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const auto& [name, value] : m_fields) {
    writer.String(name.data(), rapidjson::SizeType(name.size()));
    writer.String(value.data(), rapidjson::SizeType(value.size()));
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {

// One request and its reply, without following a redirect; *location is the absolute
// target of a redirect reply (empty otherwise).
HttpReply SendOnce(const HttpExchange& exchange, const std::function<bool()>& stopping, std::string* location) {
  HttpReply reply;
  Origin origin;
  std::unique_ptr<HandlePool::Handles> handles =
      HandlePool::Instance().Take(OriginOf(exchange.url, &origin) ? origin.scheme + "://" + origin.host + ":" + origin.port
                                                                  : std::string());
  if (!handles) {
    reply.failure = HttpFailure::kBadRequest;
    reply.error = "libcurl could not start an exchange";
    return reply;
  }
  // The pair goes back to the pool for the next exchange unless this one was stopped.
  bool keep = false;
  struct GiveBack {
    std::unique_ptr<HandlePool::Handles>& handles;
    bool& keep;
    ~GiveBack() { HandlePool::Instance().Give(std::move(handles), keep); }
  } giveBack{handles, keep};
  CURLM* multi = handles->multi;

  Transfer transfer;
  transfer.stopping = &stopping;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* e = handles->easy;
  curl_easy_setopt(e, CURLOPT_URL, exchange.url.c_str());
  // HTTP/2 where the server offers it over TLS; HTTP/1.1 otherwise.
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are judged and followed by HttpSend.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // An aborted exchange must not wait for the threaded resolver: a silent name server
  // would hold a stop (and so Uninit and the program's exit) for its whole time-out.
  curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(exchange.timeoutMs));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(exchange.timeoutMs));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  {
    std::lock_guard<std::mutex> guard(g_tlsMutex);
    const std::string& caFile = exchange.extraCaFile.empty() ? g_extraCaFile : exchange.extraCaFile;
    if (!caFile.empty()) {
      // The system's CAs stay trusted through the CA folder.
      curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
      curl_easy_setopt(e, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, g_verify ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, g_verify ? 2L : 0L);
  }

  curl_slist* raw = nullptr;
  for (const auto& [name, value] : exchange.headers) {
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    const std::string line = value.empty() ? name + ";" : name + ":" + value;
    if (curl_slist* next = curl_slist_append(raw, line.c_str())) raw = next;
  }
  // No "Expect: 100-continue" wait before a large body, and no content type that libcurl
  // would add on its own to an empty body.
  if (curl_slist* next = curl_slist_append(raw, "Expect:")) raw = next;
  bool typed = false;
  for (const auto& header : exchange.headers) typed = typed || strcasecmp(header.first.c_str(), "Content-Type") == 0;
  if (exchange.body.empty() && !typed) {
    if (curl_slist* next = curl_slist_append(raw, "Content-Type:")) raw = next;
  }
  std::unique_ptr<curl_slist, SlistDeleter> headerList(raw);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

  if (exchange.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    if (exchange.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
    if (exchange.method != "DELETE" || !exchange.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(exchange.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, exchange.body.data());
    }
  }

  curl_multi_add_handle(multi, e);
  int running = 1;
  bool aborted = false;
  while (running) {
    if (stopping()) {
      aborted = true;
      break;
    }
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running) curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }
  CURLcode code = aborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) code = message->data.result;
  }
  curl_multi_remove_handle(multi, e);
  // A failed exchange keeps the pair: libcurl keeps only connections whose last reply
  // was read to its end, and closes the one an error or a time-out left, while the
  // pair's connections to other servers stay open. A stopped exchange never finished.
  keep = !aborted;

  if (transfer.tooLarge) {
    reply.failure = HttpFailure::kNoReply;
    reply.error = "reply body too large";
    return reply;
  }
  reply.failure = Classify(code);
  if (reply.failure != HttpFailure::kNone) {
    reply.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return reply;
  }
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &reply.status);
  char* target = nullptr;
  if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) *location = target;
  reply.headerJson = transfer.headers.ToJson();
  reply.body = std::move(transfer.body);
  return reply;
}

bool SameOrigin(const Origin& a, const Origin& b) {
  return strcasecmp(a.scheme.c_str(), b.scheme.c_str()) == 0 && strcasecmp(a.host.c_str(), b.host.c_str()) == 0;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpReply Refused(const std::string& why) {
  HttpReply reply;
  reply.failure = HttpFailure::kRedirectRefused;
  reply.error = why;
  return reply;
}

}  // namespace

void HttpCloseIdleConnections() { HandlePool::Instance().CloseIdle(); }

HttpReply HttpSend(const HttpExchange& exchange, const std::function<bool()>& stopping) {
  GlobalInit();
  HttpExchange hop = exchange;
  for (int redirects = 0;; ++redirects) {
    std::string location;
    HttpReply reply = SendOnce(hop, stopping, &location);
    // A connection that failed after a redirect: the request had reached the server.
    if (reply.failure == HttpFailure::kNotSent && redirects > 0) reply.failure = HttpFailure::kNoReply;
    if (reply.failure != HttpFailure::kNone || !IsRedirect(reply.status) || location.empty()) return reply;
    if (redirects == kMaxRedirects) return Refused("more than " + std::to_string(kMaxRedirects) + " redirects");

    Origin from, to;
    if (!OriginOf(hop.url, &from) || !OriginOf(location, &to))
      return Refused("redirect to an unreadable location");
    if (strcasecmp(to.scheme.c_str(), "http") != 0 && strcasecmp(to.scheme.c_str(), "https") != 0)
      return Refused("redirect to another protocol");
    // What was sent over TLS (a password form, a token) never goes on in clear.
    if (strcasecmp(from.scheme.c_str(), "https") == 0 && strcasecmp(to.scheme.c_str(), "https") != 0)
      return Refused("redirect from https to http");
    const bool same = SameOrigin(from, to);
    // 303, and 301 or 302 after a POST, go on as a GET without the body.
    const bool toGet = hop.method != "GET" && (reply.status == 303 || ((reply.status == 301 || reply.status == 302) &&
                                                                       hop.method == "POST"));
    if (toGet) {
      hop.method = "GET";
      hop.body.clear();
      std::erase_if(hop.headers, [](const auto& h) { return strcasecmp(h.first.c_str(), "Content-Type") == 0; });
    } else if (hop.method != "GET" && !same) {
      // The body (and the method) go only where they were meant to go.
      return Refused("redirect of a " + hop.method + " to another host");
    }
    if (!same || from.port != to.port) {
      // Credentials are for the server they were given to: another port on the same
      // host may be another service.
      std::erase_if(hop.headers, [](const auto& h) {
        return strcasecmp(h.first.c_str(), "Authorization") == 0 || strcasecmp(h.first.c_str(), "Cookie") == 0;
      });
    }
    WebRequestLog(2, "redirect %ld to %s\n", reply.status, MaskSecrets(to.shown).c_str());
    hop.url = std::move(location);
  }
}

}  // namespace webrequest
