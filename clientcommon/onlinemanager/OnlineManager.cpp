/*
 * Creates the connections and the objects bound to them, hands them out and takes them down again.
 * Initialize works in order: online connection, PaaS object, gateway connection, gateway object.
 * GetMeetingTunnel also records the type asked for, and GetJwpConnectionForAVMP picks its
 * connection by that record, so the tunnel has to be asked for first. Teardown leaves the members
 * null, which lets Initialize build them anew.
 */
#include "clientcommon/onlinemanager/OnlineManager.h"

#include <new>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "clientcommon/onlinemanager/GwConnectionImp.h"
#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "clientcommon/onlinemanager/PaasOnlineImp.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"

namespace onlinemanager {

namespace {

// 633B9917-776A-4267-AE8E-B67D29366CB5, the access connection component.
constexpr CLSID kClsidJwpConnection = {
    0x633B9917, 0x776A, 0x4267, {0xAE, 0x8E, 0xB6, 0x7D, 0x29, 0x36, 0x6C, 0xB5}};

// A positive value, so FAILED() does not catch it: a caller has to compare the result with 0.
constexpr int32_t kRefused = 1;

}  // namespace

OnlineManager::OnlineManager(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("OnlineManager", outer, factory), m_factory(factory) {
  // This reference keeps the factory usable for CreateConnection, which runs long after the
  // constructor.
  if (m_factory) m_factory->AddRef();
  HoldOnlineLogger();
}

OnlineManager::~OnlineManager() {
  // Comes before the logger is let go, because unbinding the online objects still writes lines.
  Teardown();
  if (m_factory) m_factory->Release();
  LetGoOnlineLogger();
}

FRAMEWORKSDK::INonDelegatingUnknown* OnlineManager::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                   HRESULT* hr) {
  if (!hr) return nullptr;
  OnlineLog("OnlineManager::CreateInstance.\n");
  OnlineManager* object = FRAMEWORKSDK::NewComponent<OnlineManager>(outer, factory, hr, E_FAIL);
  OnlineLog("OnlineManager::CreateInstance :%p.\n", static_cast<void*>(object));
  return object;
}

HRESULT OnlineManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IOnlineManager))
    return FrameGetInterface(static_cast<IOnlineManager*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT OnlineManager::CreateConnection(sonvix::IJwpConnection** out) {
  void* made = nullptr;
  const HRESULT hr = m_factory->CreateComponent(kClsidJwpConnection, sonvix::IID_IJwpConnection, nullptr, &made);
  // On failure *out is not touched, so the member passed in stays null. On success the member
  // takes over the connection's reference, which Teardown releases.
  if (SUCCEEDED(hr)) *out = static_cast<sonvix::IJwpConnection*>(made);
  return hr;
}

int32_t OnlineManager::Initialize(IUnknown* webRequest) {
  OnlineLog("OnlineManager::Initialize.\n");
  if (!m_factory) return kRefused;
  HRESULT last = S_OK;
  // Each part is made only while its member is null, so a call after a complete one makes nothing
  // and returns S_OK.
  if (!m_jwp_connection) {
    last = CreateConnection(&m_jwp_connection);
    if (FAILED(last)) {
      OnlineLog("OnlineManager::Initialize Create Jwp Connection Component Fail.\n");
      return last;
    }
  }
  IReconnectionNotify* reconnection = nullptr;
  if (!m_paas_online) {
    // Gets the address of the member and not its value, so the connection has to stay in that
    // member until UninitModel has run.
    m_paas_online = std::make_unique<PaasOnlineImp>(&m_jwp_connection, webRequest);
    m_paas_online->InitModel(nullptr);
    reconnection = m_paas_online.get();
  }
  if (!m_gw_jwp_connect) {
    last = CreateConnection(&m_gw_jwp_connect);
    if (FAILED(last)) {
      OnlineLog("OnlineManager::GetMeetingTunnel Create Gw Connection Component Fail.\n");
      return last;
    }
  }
  if (!m_gw_connection) {
    m_gw_connection = std::make_unique<GwConnectionImp>(&m_gw_jwp_connect, reconnection);
    m_gw_connection->InitModel();
  }
  return last;
}

int32_t OnlineManager::GetMeetingTunnel(int32_t type, IMeetingTunnel** out) {
  OnlineLog("%s()\n", "GetMeetingTunnel");
  if (!out) {
    OnlineLog("OnlineManager::GetMeetingTunnel invalid argument.\n");
    return kRefused;
  }
  // Recorded before the checks on the objects, so the type changes even when the call is then
  // refused.
  m_tunnel_type = type;
  if (type == kTunnelPaas) {
    if (!m_paas_online) {
      OnlineLog("OnlineManager::GetMeetingTunnel m_paas_online = nullptr.\n");
      return kRefused;
    }
    IMeetingTunnel* tunnel = nullptr;
    if (m_paas_online->GetMeetingTunnel(&tunnel) == 0 && tunnel) {
      *out = tunnel;
      return 0;
    }
    OnlineLog("OnlineManager::GetMeetingTunnel GetMeetingTunnel failed from paas.\n");
    return kRefused;
  }
  // Testing the connection is enough: Initialize makes the gateway object right after it in the
  // same call, and Teardown drops both.
  if (!m_gw_jwp_connect) {
    OnlineLog("OnlineManager::GetMeetingTunel m_gw_jwp_connect = nullptr.\n");
    return kRefused;
  }
  *out = m_gw_connection.get();
  return 0;
}

int32_t OnlineManager::GetJwpConnectionForAVMP(IUnknown** out) {
  OnlineLog("OnlineManager::GetJwpConnectionForAVMP, tunnel=%d.\n", m_tunnel_type);
  if (!m_factory) return kRefused;
  if (!out) {
    OnlineLog("OnlineManager::GetJwpConnectionForAVMP invalid argument.\n");
    return kRefused;
  }
  // The type starts at 0, which is neither tunnel, so before the first GetMeetingTunnel the caller
  // gets null and E_FAIL.
  if (m_tunnel_type == kTunnelPaas || m_tunnel_type == kTunnelGateway) {
    sonvix::IJwpConnection* connection = m_tunnel_type == kTunnelPaas ? m_jwp_connection : m_gw_jwp_connect;
    *out = connection;
    return 0;
  }
  *out = nullptr;
  OnlineLog("[error] You must first call GetMeetingTunnel(&ptr) and ptr->JoinMeeting().");
  return E_FAIL;
}

int32_t OnlineManager::GetPaasOnline(IPaasOnline** out) {
  if (!m_factory) return kRefused;
  if (!out) {
    OnlineLog("OnlineManager::GetPaasOnline invalid argument.\n");
    return kRefused;
  }
  if (!m_paas_online) {
    OnlineLog("OnlineManager::GetPaasOnline m_pass_online = nullptr.\n");
    return kRefused;
  }
  *out = m_paas_online.get();
  return 0;
}

// The factory reference is kept, so Initialize may follow. A second Destroy finds nothing left to
// take down and also returns 0.
int32_t OnlineManager::Destroy() {
  OnlineLog("OnlineManager::Destroy.\n");
  if (!m_factory) return kRefused;
  Teardown();
  return 0;
}

// The order matters. UninitModel needs the connections alive, since the PaaS object removes its
// listeners and logs out through them; the objects are deleted next and the connections released
// last. With each member null afterwards, the destructor's run after a Destroy does nothing.
void OnlineManager::Teardown() {
  if (m_paas_online) m_paas_online->UninitModel();
  // The gateway object may hold the PaaS object's pointer from its creation, so both are unbound
  // before either is deleted.
  if (m_gw_connection) m_gw_connection->UninitModel();
  m_paas_online.reset();
  m_gw_connection.reset();
  if (m_jwp_connection) {
    m_jwp_connection->Release();
    m_jwp_connection = nullptr;
  }
  if (m_gw_jwp_connect) {
    m_gw_jwp_connect->Release();
    m_gw_jwp_connect = nullptr;
  }
}

}  // namespace onlinemanager
