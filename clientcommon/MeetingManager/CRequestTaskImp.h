#pragma once
// CRequestTaskImp<T>: the request task of one reply type T. It holds the request (send
// function, method, interface key, suffix, body), the parser of its reply, the parsed
// T with its error record and the caller's completion callback. AllocRequestTask makes
// one; the operation then queues it in the registry.
//
// Threads: Send on the request thread; OnRespondHeader, OnRespond, IsForbidden and
// IsFailed on the web request thread; Complete on the main thread. The hand-overs go
// through the registry's lock and the main-loop post.
#include <functional>
#include <new>
#include <string>

#include "base/WLock.h"
#include "clientcommon/MeetingManager/IRequestTask.h"

namespace meetingmanager {

using RequestFunc = std::function<uint32_t(uint32_t requestType, const std::string& key, const std::string& suffix,
                                           const std::string& body)>;
template <class T>
using ParseFunc = std::function<bool(const std::string& body, T* result, RespondErrorInfo* error)>;
template <class T>
using TaskCallback = std::function<void(uint32_t taskId, T result)>;

constexpr char kForbiddenText[] = "HTTP/1.1 403 Forbidden";
constexpr char kUnauthorizedText[] = "HTTP/1.1 401 Unauthorized";

template <class T>
class CRequestTaskImp final : public IRequestTask {
 public:
  CRequestTaskImp(const RequestFunc& request, uint32_t type, const std::string& key, const char* body,
                  const ParseFunc<T>& parse, const TaskCallback<T>& callback, bool needToken)
      : CRequestTaskImp(request, type, key, "", body, parse, callback, needToken) {}
  CRequestTaskImp(const RequestFunc& request, uint32_t type, const std::string& key, const char* suffix,
                  const char* body, const ParseFunc<T>& parse, const TaskCallback<T>& callback, bool needToken)
      : IRequestTask(needToken),
        m_eRequestType(type),
        m_strKey(key),
        m_strSuffix(suffix ? suffix : ""),
        m_strBody(body ? body : ""),
        m_requestFunc(request),
        m_parseFunc(parse),
        m_result(),
        m_callback(callback) {}

  uint32_t Send() override {
    if (!m_requestFunc) return 0;
    m_bForbidden = false;
    return m_requestFunc(m_eRequestType, m_strKey, m_strSuffix, m_strBody);
  }
  void OnRespondHeader(const std::string& header) override {
    // Both refusals of the credentials: the token-bound path refreshes for either.
    if (header.compare(0, sizeof(kForbiddenText) - 1, kForbiddenText) == 0 ||
        header.compare(0, sizeof(kUnauthorizedText) - 1, kUnauthorizedText) == 0)
      m_bForbidden = true;
  }
  void OnRespond(int32_t resultCode, const std::string& body) override {
    MarkReplied();
    m_errorInfo.curlCode = resultCode;
    m_errorInfo.timeout = resultCode == 28;
    const bool understood = m_parseFunc ? m_parseFunc(body, &m_result, &m_errorInfo) : false;
    m_bFailed = !understood;
  }
  bool IsForbidden() override { return m_bForbidden; }
  bool IsFailed() override { return m_bFailed; }
  void Complete() override {
    if (!m_callback) return;
    T copy = m_result;
    m_callback(GetTaskId(), std::move(copy));
  }
  RespondErrorInfo* GetErrorInfo() override { return &m_errorInfo; }

  const T& Result() const { return m_result; }

 private:
  bool m_bForbidden = false;
  bool m_bFailed = false;
  uint32_t m_eRequestType;
  std::string m_strKey;
  std::string m_strSuffix;
  std::string m_strBody;
  RequestFunc m_requestFunc;
  ParseFunc<T> m_parseFunc;
  T m_result;
  RespondErrorInfo m_errorInfo;
  TaskCallback<T> m_callback;
};

template <class T>
WBASELIB::WLock& AllocLock() {
  static WBASELIB::WLock s_lock;
  return s_lock;
}

template <class T>
IRequestTask* AllocRequestTask(const RequestFunc& request, uint32_t type, const std::string& key, const char* body,
                               const ParseFunc<T>& parse, const TaskCallback<T>& callback, bool needToken) {
  WBASELIB::WAutoLock guard(&AllocLock<T>());
  return new (std::nothrow) CRequestTaskImp<T>(request, type, key, body, parse, callback, needToken);
}

template <class T>
IRequestTask* AllocRequestTask(const RequestFunc& request, uint32_t type, const std::string& key, const char* suffix,
                               const char* body, const ParseFunc<T>& parse, const TaskCallback<T>& callback,
                               bool needToken) {
  WBASELIB::WAutoLock guard(&AllocLock<T>());
  return new (std::nothrow) CRequestTaskImp<T>(request, type, key, suffix, body, parse, callback, needToken);
}

}  // namespace meetingmanager
