#pragma once
// The web request component's interface: HTTP and HTTPS requests run on threads of their
// own, each reply reported back to the caller that queued it. The caller owns every
// record it passes; the component copies what it needs while the queuing call runs.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

namespace webrequest {

// {2CBDB34D-C74A-4C0F-8D31-17B7A20D4570}
inline constexpr CLSID CLSID_WebRequest = {
    0x2CBDB34D, 0xC74A, 0x4C0F, {0x8D, 0x31, 0x17, 0xB7, 0xA2, 0x0D, 0x45, 0x70}};
// {2CBDB34D-C74A-4C0F-8D31-17B7A20D4569}
inline constexpr IID IID_IWebRequest = {
    0x2CBDB34D, 0xC74A, 0x4C0F, {0x8D, 0x31, 0x17, 0xB7, 0xA2, 0x0D, 0x45, 0x69}};

enum RequestType : uint32_t {
  REQUEST_TYPE_GET = 1,
  REQUEST_TYPE_POST = 2,
  REQUEST_TYPE_DELETE = 3,
  REQUEST_TYPE_PUT = 4,
};

// Result codes: an HTTP reply came back, or it was refused with 403 or none came.
constexpr uint32_t kWebRequestOk = 0;
constexpr uint32_t kWebRequestFailed = 9999;

// The message value of every notify record a manager gives its request tasks.
constexpr uint32_t WEBREQUEST_NOTIFY_MSG = 10241;

// Kinds of a request's notifications.
enum RespondKind : uint32_t { RESPOND_HEADER = 1, RESPOND_DATA = 2, RESPOND_COMPLETE = 3 };

// The value a request task reports with: the request id shifted left by 16 plus the
// kind. Its low 32 bits are the 16-bit layout; the bits above keep the rest of the id,
// so that replies are routed by the whole id.
constexpr uint64_t RequestNotifyValue(uint32_t requestId, uint32_t kind) {
  return (uint64_t(requestId) << 16) | (kind & 0xFFFFu);
}
constexpr uint32_t NotifyValueRequestId(uint64_t value) { return uint32_t(value >> 16); }
constexpr uint32_t NotifyValueKind(uint64_t value) { return uint32_t(value & 0xFFFFu); }

struct ProxyInfo {
  uint32_t kind = 1;
  uint32_t option = 5;
  char* address = nullptr;
  char* user = nullptr;
  char* password = nullptr;
};

// "Name:value"; an item of length 0 or without text is skipped. The length is wider
// than a byte so that a header of any size (a long bearer token) goes whole.
struct HeaderItem {
  uint32_t length = 0;
  char* text = nullptr;
};

struct HeaderList {
  uint8_t count = 0;
  HeaderItem* items = nullptr;
};

struct Request {
  uint32_t type = REQUEST_TYPE_GET;  // a RequestType
  uint32_t protocol = 2;             // ignored: the URL's scheme decides
  uint32_t dataType = 1;             // ignored: every reply is taken as text
  ProxyInfo* proxy = nullptr;
  HeaderList* headers = nullptr;
  uint32_t timeout = 30;             // seconds per exchange; 0 or over 600: 10
  const char* url = nullptr;         // must begin with "http" or "https" (lower case)
  const char* param = nullptr;       // the body text, or null
};

// SynRequest's reply: data stays readable until the calling thread's next SynRequest.
struct Respond {
  uint32_t retCode = 0;
  uint32_t length = 0;
  const char* data = nullptr;
};

// The caller's notify interface. id is the full request id that AsynRequestEx returned.
// Calls come on the request's own thread; the results are not read.
class IRespondNotify {
 public:
  virtual bool OnHeaderRespond(uint32_t id, const char* data, uint32_t length) = 0;
  virtual bool OnDataRespond(uint32_t id, const char* data, uint32_t length) = 0;
  virtual bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char* data, uint32_t length) = 0;
  // The request was stopped by Uninit before it completed: nothing more comes for it.
  // Called on the thread that runs Uninit.
  virtual void OnRequestDropped(uint32_t /*id*/) {}

 protected:
  ~IRespondNotify() = default;
};

// A WBASE_NOTIFY given to AsynRequest is called in mode 5 as (message, value, data
// pointer, length in the reserved argument, user value). value is the kind (1 header,
// 2 body) or, for the completion, the result code shifted left by 16 plus 3.
class IWebRequest : public IUnknown {
 public:
  // 0. The first Init's default notify is kept.
  virtual uint32_t Init(IRespondNotify* defaultNotify) = 0;
  // 0 stored, 1 refused. The transport does not apply proxy settings.
  virtual uint32_t SetProxy(ProxyInfo* proxy) = 0;
  // 0; only logged, requests are not redirected.
  virtual uint32_t SetHostResolve(const char* host, uint32_t port, const char* address) = 0;
  // 0, or E_FAIL for a null list.
  virtual uint32_t SetDefaultHeaders(HeaderList* headers) = 0;
  // Waits for the reply; its result code, 0 when refused.
  virtual uint32_t SynRequest(Request* request, Respond* respond) = 0;
  // The request id, 0 when refused.
  virtual uint32_t AsynRequestEx(Request* request) = 0;
  virtual uint32_t AsynRequestEx(Request* request, IRespondNotify* notify) = 0;
  virtual uint32_t AsynRequest(Request* request, WBASE_NOTIFY* notify) = 0;
  // Aborts the exchanges in flight and stops the managers. 0.
  virtual uint32_t Uninit() = 0;

 protected:
  ~IWebRequest() = default;
};

}  // namespace webrequest
