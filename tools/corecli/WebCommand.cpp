/*
 * Turns command-line words into one asynchronous web request and holds the calling thread until
 * the answer is complete. Parse fills a WebArguments, whose strings back the pointers placed in
 * the request. PrintingNotify prints what arrives on the component's side and passes the
 * completion code to the waiting thread under a mutex. The certificate settings are applied before
 * the component is created, and the component is uninitialised and released before the notifier
 * and the argument strings go out of scope.
 */
#include "tools/corecli/WebCommand.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/IWebRequest.h"

namespace {

struct WebArguments {
  uint32_t type = 0;
  std::string url;
  std::string body;
  // Tells an empty body from none: --body "" sends an empty string, while leaving the option out
  // sends a null parameter.
  bool hasBody = false;
  std::vector<std::string> headers;
  uint32_t timeout = 30;
  std::string caFile;
  bool insecure = false;
};

// Expects the method in argv[0], the URL in argv[1] and options after them. On false the output
// may be partly filled and must not be used.
bool Parse(int argc, char** argv, WebArguments* out) {
  if (argc < 2) return false;
  const struct {
    const char* name;
    uint32_t type;
  } kMethods[] = {{"get", webrequest::REQUEST_TYPE_GET},
                  {"post", webrequest::REQUEST_TYPE_POST},
                  {"put", webrequest::REQUEST_TYPE_PUT},
                  {"delete", webrequest::REQUEST_TYPE_DELETE}};
  for (const auto& method : kMethods)
    if (std::strcmp(argv[0], method.name) == 0) out->type = method.type;
  // Zero means that no method name matched, so a method's type value must not be 0.
  if (!out->type) return false;
  out->url = argv[1];
  for (int i = 2; i < argc; ++i) {
    // An option that lacks its value fails its own branch and ends in the final else, which
    // refuses the line. The next word is taken as it stands: "--body --insecure" sends
    // "--insecure" as the body.
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--insecure") == 0) {
      out->insecure = true;
    } else if (std::strcmp(argv[i], "--body") == 0 && hasValue) {
      out->body = argv[++i];
      out->hasBody = true;
    } else if (std::strcmp(argv[i], "--header") == 0 && hasValue) {
      out->headers.push_back(argv[++i]);
      // The header count is later narrowed to uint8_t, where 256 would become 0. Both limits are
      // tested after the push, so 255 passes and 256 is refused.
      if (out->headers.back().size() > 255 || out->headers.size() > 255) return false;
    } else if (std::strcmp(argv[i], "--timeout") == 0 && hasValue) {
      out->timeout = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--cafile") == 0 && hasValue) {
      out->caFile = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// Prints every notification as it arrives and wakes main at the completion.
class PrintingNotify final : public webrequest::IRespondNotify {
 public:
  bool OnHeaderRespond(uint32_t id, const char* data, uint32_t length) override {
    Print("header", id, data, length);
    return true;
  }
  bool OnDataRespond(uint32_t id, const char* data, uint32_t length) override {
    Print("body", id, data, length);
    return true;
  }
  bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char* data, uint32_t length) override {
    // Printing comes before m_done is set, so the completion lines are out before Wait can return.
    std::printf("complete %u retCode=%u ", id, retCode);
    Print("data", id, data, length);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_retCode = retCode;
    m_done = true;
    // Notifying with the mutex held keeps the waiter inside Wait until this call is over; the
    // notifier lives on that waiter's stack.
    m_finished.notify_all();
    return true;
  }
  uint32_t Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a completion that came before the wait began, as well as spurious
    // wake-ups. There is no time limit here: only OnCompleteRespond ends the wait.
    m_finished.wait(lock, [&] { return m_done; });
    return m_retCode;
  }

 private:
  // strnlen stops at the delivered length, so data without a terminator is not read past its end.
  // Five bytes "ab\0cd" print as "length=5 ab".
  static void Print(const char* what, uint32_t id, const char* data, uint32_t length) {
    // The text up to its terminator; the length as delivered.
    std::printf("%s %u length=%u %s\n", what, id, length, data ? std::string(data, strnlen(data, length)).c_str() : "(null)");
    std::fflush(stdout);
  }

  std::mutex m_mutex;
  std::condition_variable m_finished;
  bool m_done = false;       // guarded by m_mutex
  uint32_t m_retCode = 0;    // guarded by m_mutex
};

}  // namespace

// Parses into a throwaway record, which lets main refuse a bad line before it starts the
// framework.
bool WebCommandArgumentsValid(int argc, char** argv) {
  WebArguments arguments;
  return Parse(argc, argv, &arguments);
}

// Returns 2 for a null factory or bad arguments, 1 when the component, the request or its
// completion fails, and 0 on success.
int RunWebCommand(IComponentFactory* factory, int argc, char** argv) {
  WebArguments arguments;
  if (!factory || !Parse(argc, argv, &arguments)) return 2;
  if (!arguments.caFile.empty()) webrequest::SetExtraCaFile(arguments.caFile);
  if (arguments.insecure) webrequest::SetTlsVerification(false);

  webrequest::IWebRequest* web = nullptr;
  if (FAILED(factory->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr,
                                      reinterpret_cast<void**>(&web)))) {
    std::printf("FAIL no web request component\n");
    return 1;
  }
  PrintingNotify notify;
  web->Init(nullptr);
  std::vector<webrequest::HeaderItem> items;
  // The items point into the strings of arguments.headers, so that vector must stay unchanged
  // until the request is over.
  for (std::string& header : arguments.headers) items.push_back({uint32_t(header.size()), header.data()});
  webrequest::HeaderList list{uint8_t(items.size()), items.empty() ? nullptr : items.data()};
  webrequest::Request request;
  request.type = arguments.type;
  request.url = arguments.url.c_str();
  request.param = arguments.hasBody ? arguments.body.c_str() : nullptr;
  request.headers = items.empty() ? nullptr : &list;
  request.timeout = arguments.timeout;
  const uint32_t id = web->AsynRequestEx(&request, &notify);
  // Starts as failed so that a refused request, whose ID is 0, exits with 1 without waiting for a
  // completion.
  uint32_t retCode = webrequest::kWebRequestFailed;
  if (id) {
    std::printf("request %u\n", id);
    std::fflush(stdout);
    // This thread sleeps here, so the completion has to arrive on another one.
    retCode = notify.Wait();
  } else {
    std::printf("FAIL request refused\n");
  }
  web->Uninit();
  web->Release();
  return retCode == webrequest::kWebRequestOk ? 0 : 1;
}
