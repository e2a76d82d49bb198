#pragma once
// OnlineManager ("OnlineManager"): creates the two access connections (online and
// gateway), the PaaS online object with its type-1 tunnel and the gateway object (the
// type-2 tunnel), and hands them out until Destroy. The objects it hands out live as
// long as the component; none of them carries a reference.
//
// Threads: every operation runs on the main thread and holds no lock of its own. The
// connections call the online objects on their own threads.
#include <memory>

#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "gantrel/framework/frameunknown.h"

namespace sonvix {
class IJwpConnection;
}

namespace onlinemanager {

class PaasOnlineImp;
class GwConnectionImp;

class OnlineManager final : public FRAMEWORKSDK::CFrameUnknown, public IOnlineManager {
 public:
  // The class table's creator: null for a null hr; E_FAIL (nothing made) without a factory.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  // Made through CreateInstance.
  OnlineManager(IUnknown* outer, IComponentFactory* factory);
  ~OnlineManager() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  int32_t Initialize(IUnknown* webRequest) override;
  int32_t GetJwpConnectionForAVMP(IUnknown** out) override;
  int32_t GetPaasOnline(IPaasOnline** out) override;
  int32_t GetMeetingTunnel(int32_t type, IMeetingTunnel** out) override;
  int32_t Destroy() override;

 private:
  HRESULT CreateConnection(sonvix::IJwpConnection** out);
  // Unbinds and drops the online objects, then releases the connections. The
  // destructor runs it too, for a component released without Destroy.
  void Teardown();

  IComponentFactory* m_factory = nullptr;  // one reference
  sonvix::IJwpConnection* m_jwp_connection = nullptr;
  sonvix::IJwpConnection* m_gw_jwp_connect = nullptr;
  std::unique_ptr<PaasOnlineImp> m_paas_online;
  std::unique_ptr<GwConnectionImp> m_gw_connection;
  int32_t m_tunnel_type = 0;
};

}  // namespace onlinemanager
