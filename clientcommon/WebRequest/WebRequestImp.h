#pragma once
// WebRequestImp ("WebRequest"): the web request component. It completes each request
// with its defaults, makes the request's task and hands it to the manager of the
// queuing operation: synchronous (the caller waits), asynchronous (a WBASE_NOTIFY
// callback) or notify (an IRespondNotify).
//
// Threads: any thread may call every operation. m_stateMutex guards the managers, the
// default header list, the proxy settings and the initialised flag; a request's task is
// made under it (the task copies the defaults there), and the managers run outside it,
// so that a waiting SynRequest never holds it.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/RequestTaskManager.h"
#include "gantrel/framework/frameunknown.h"

namespace webrequest {

class WebRequestImp final : public IWebRequest, public FRAMEWORKSDK::CFrameUnknown {
 public:
  WebRequestImp(IUnknown* outer, IComponentFactory* factory);
  ~WebRequestImp() override;

  // The class table's creator: null for a null hr; E_FAIL (nothing made) without a
  // factory.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  uint32_t Init(IRespondNotify* defaultNotify) override;
  uint32_t SetProxy(ProxyInfo* proxy) override;
  uint32_t SetHostResolve(const char* host, uint32_t port, const char* address) override;
  uint32_t SetDefaultHeaders(HeaderList* headers) override;
  uint32_t SynRequest(Request* request, Respond* respond) override;
  uint32_t AsynRequestEx(Request* request) override;
  uint32_t AsynRequestEx(Request* request, IRespondNotify* notify) override;
  uint32_t AsynRequest(Request* request, WBASE_NOTIFY* notify) override;
  uint32_t Uninit() override;

 private:
  // Completes the request with the defaults and makes its task for `manager`; null when
  // the manager is missing or stopping or the URL is refused. Caller holds m_stateMutex.
  template <class Manager>
  CRequestTask* MakeTask(const std::shared_ptr<Manager>& manager, Request* request);
  void DropProxyTexts();

  std::mutex m_stateMutex;
  std::shared_ptr<CSynRequestManager> m_synManager;
  std::shared_ptr<CAsynRequestManager> m_asynManager;
  std::shared_ptr<CAsynRequestExManager> m_notifyManager;
  // The default header list and the texts its items point at.
  std::vector<std::string> m_headerTexts;
  std::vector<HeaderItem> m_headerItems;
  HeaderList m_defaultHeaders;
  // The proxy settings and their texts; stored only, the transport does not use them.
  std::string m_proxyAddress, m_proxyUser, m_proxyPassword;
  ProxyInfo m_proxy;
  bool m_initialised = false;
};

}  // namespace webrequest
