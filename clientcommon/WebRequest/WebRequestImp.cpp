#include "clientcommon/WebRequest/WebRequestImp.h"

#include <new>

#include "base/wtypes.h"
#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "gantrel/framework/framecreate.h"

namespace webrequest {

WebRequestImp::WebRequestImp(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("WebRequest", outer, factory) {}

WebRequestImp::~WebRequestImp() {
  // Uninit normally came first; managers left over are shut down with their tasks.
  std::lock_guard<std::mutex> guard(m_stateMutex);
  m_synManager.reset();
  m_asynManager.reset();
  m_notifyManager.reset();
}

FRAMEWORKSDK::INonDelegatingUnknown* WebRequestImp::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                   HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<WebRequestImp>(outer, factory, hr, E_FAIL);
}

HRESULT WebRequestImp::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IWebRequest)) return FrameGetInterface(static_cast<IWebRequest*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t WebRequestImp::Init(IRespondNotify* defaultNotify) {
  std::lock_guard<std::mutex> guard(m_stateMutex);
  m_initialised = true;
  if (!m_synManager) m_synManager = std::make_shared<CSynRequestManager>();
  if (!m_asynManager) m_asynManager = std::make_shared<CAsynRequestManager>();
  if (!m_notifyManager) m_notifyManager = std::make_shared<CAsynRequestExManager>(defaultNotify);
  return 0;
}

void WebRequestImp::DropProxyTexts() {
  m_proxyAddress.clear();
  m_proxyUser.clear();
  m_proxyPassword.clear();
  m_proxy.address = m_proxy.user = m_proxy.password = nullptr;
}

uint32_t WebRequestImp::SetProxy(ProxyInfo* proxy) {
  std::lock_guard<std::mutex> guard(m_stateMutex);
  if (!m_initialised || !proxy || !proxy->address) return 1;
  if (!*proxy->address || !proxy->user || !proxy->password) {
    DropProxyTexts();
    return 1;
  }
  m_proxyAddress = proxy->address;
  if (*proxy->user) m_proxyUser = proxy->user;
  if (*proxy->password) m_proxyPassword = proxy->password;
  m_proxy.kind = proxy->kind;
  m_proxy.option = proxy->option;
  m_proxy.address = m_proxyAddress.data();
  m_proxy.user = m_proxyUser.empty() ? nullptr : m_proxyUser.data();
  m_proxy.password = m_proxyPassword.empty() ? nullptr : m_proxyPassword.data();
  return 0;
}

uint32_t WebRequestImp::SetHostResolve(const char* host, uint32_t port, const char* address) {
  if (host && address)
    WebRequestLog(2, "WebRequestImp::SetHostResolve host:%s resolve to:%s:%d.\n", host, address, int(port));
  return 0;
}

uint32_t WebRequestImp::SetDefaultHeaders(HeaderList* headers) {
  if (!headers) return uint32_t(E_FAIL);
  std::lock_guard<std::mutex> guard(m_stateMutex);
  m_headerTexts.assign(headers->count, std::string());
  m_headerItems.assign(headers->count, HeaderItem{});
  for (uint32_t i = 0; i < headers->count && headers->items; ++i) {
    const HeaderItem& item = headers->items[i];
    if (!item.length || !item.text) continue;
    m_headerTexts[i].assign(item.text, strnlen(item.text, item.length));
    m_headerItems[i].length = item.length;
    m_headerItems[i].text = m_headerTexts[i].data();
  }
  m_defaultHeaders.count = headers->count;
  m_defaultHeaders.items = m_headerItems.empty() ? nullptr : m_headerItems.data();
  return 0;
}

template <class Manager>
CRequestTask* WebRequestImp::MakeTask(const std::shared_ptr<Manager>& manager, Request* request) {
  if (!manager || manager->Stopping()) return nullptr;
  if (!request->headers) request->headers = &m_defaultHeaders;
  if (!request->proxy && m_proxy.address) request->proxy = &m_proxy;
  return CreateTask(*request);
}

uint32_t WebRequestImp::SynRequest(Request* request, Respond* respond) {
  if (!request || !respond) return 0;
  std::shared_ptr<CSynRequestManager> manager;
  CRequestTask* task = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_stateMutex);
    manager = m_synManager;
    task = MakeTask(manager, request);
  }
  auto wait = std::make_shared<SynWait>();
  if (!task || !manager->Start(task, wait)) return 0;

  // The body stays readable until this thread's next SynRequest.
  thread_local std::string t_body;
  std::unique_lock<std::mutex> lock(wait->mutex);
  wait->finished.wait(lock, [&] { return wait->done; });
  t_body.swap(wait->body);
  respond->retCode = wait->retCode;
  respond->data = wait->hasBody ? t_body.c_str() : nullptr;
  respond->length = wait->hasBody ? uint32_t(t_body.size()) : 0;
  return wait->retCode;
}

uint32_t WebRequestImp::AsynRequestEx(Request* request) {
  IRespondNotify* notify = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_stateMutex);
    if (m_notifyManager) notify = m_notifyManager->DefaultNotify();
  }
  return AsynRequestEx(request, notify);
}

uint32_t WebRequestImp::AsynRequestEx(Request* request, IRespondNotify* notify) {
  if (!request || !notify) return 0;
  std::shared_ptr<CAsynRequestExManager> manager;
  CRequestTask* task = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_stateMutex);
    manager = m_notifyManager;
    task = MakeTask(manager, request);
  }
  return task ? manager->Start(task, notify) : 0;
}

uint32_t WebRequestImp::AsynRequest(Request* request, WBASE_NOTIFY* notify) {
  if (!request || !notify) return 0;
  std::shared_ptr<CAsynRequestManager> manager;
  CRequestTask* task = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_stateMutex);
    manager = m_asynManager;
    task = MakeTask(manager, request);
  }
  return task ? manager->Start(task, *notify) : 0;
}

uint32_t WebRequestImp::Uninit() {
  std::shared_ptr<CSynRequestManager> syn;
  std::shared_ptr<CAsynRequestManager> asyn;
  std::shared_ptr<CAsynRequestExManager> notify;
  {
    std::lock_guard<std::mutex> guard(m_stateMutex);
    if (!m_initialised) return 0;
    m_headerTexts.clear();
    m_headerItems.clear();
    m_defaultHeaders = HeaderList{};
    DropProxyTexts();
    syn = std::move(m_synManager);
    asyn = std::move(m_asynManager);
    notify = std::move(m_notifyManager);
    m_initialised = false;
  }
  // Shut down here even while a waiting SynRequest still holds its manager.
  syn->Shutdown();
  asyn->Shutdown();
  notify->Shutdown();
  // No connection stays open to a server once the component is closed.
  HttpCloseIdleConnections();
  return 0;
}

}  // namespace webrequest
