// The container's screen sharing: the host and the viewer, over the media processor's
// tunnel connection (tunnel type 1) or straight to the room's screen-share server.
#include <string>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "clientcommon/meetingcore/CAvDataContainer.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "gantrel/framework/componentfactory.h"

using meetingcore::CoreLog;

namespace {

constexpr uint8_t kShareMediaScreen = 0;
constexpr uint8_t kShareMediaAudio = 1;
constexpr const char* kShareScreenId = "0";
constexpr const char* kShareScreenAudioId = "253";
constexpr int kShareRenderTries = 3;

// Stops and lets go of a viewer nobody else reaches any more.
void StopAndReleaseViewer(IUnknown* unknown) {
  auto* viewer = static_cast<IVncViewMP*>(unknown);
  viewer->StopView();
  viewer->Release();
}

}  // namespace

IVncHostMP* CConfDataContainer::StartVncHost(void* hostParam) {
  WBASE_NOTIFY notify;
  if (m_pCommonMsgHandler) m_pCommonMsgHandler->GetVncHostNotify(&notify);
  StopVncHost();
  m_pVncHost = static_cast<IVncHostMP*>(MakeComponent(CLSID_VncHostMP, IID_IVncHostMP));
  if (!m_pVncHost) {
    CoreLog("Create VncHostMP Component Failed.\n");
    return nullptr;
  }
  m_pVncHostAudioDevice = CAvDataContainer::GetInstance()->GetAudioDevice();
  m_pVncHost->Initialize(m_pSessionMgr, &notify, m_pMultiAVMP, m_pVncHostAudioDevice);
  CoreLog("current m_tunnel_type -> %d", int(m_tunnel_type));
  if (IsTunnelMode()) {
    CoreLog("jwp : support jwp and StartHostJwp");
    if (m_pMultiAVMP) m_pMultiAVMP->AddSource(kShareMediaScreen, kShareScreenId, m_pVncHost, 0);
    m_pVncHost->StartHostJwp(hostParam);
  } else {
    const RoomServerEntry& vnc = m_roomService.vncServer;
    m_pVncHost->StartHost(vnc.guid, m_dwLocalUserID, vnc.dwCheckCode, vnc.wAppID, vnc.strAddr.c_str(), hostParam);
  }
  return m_pVncHost;
}

void CConfDataContainer::StopVncHost() {
  if (!m_pVncHost) return;
  if (m_pMultiAVMP) m_pMultiAVMP->RemoveSource(kShareMediaScreen, kShareScreenId);
  m_pVncHost->StopHost();
  m_pVncHost->Release();
  m_pVncHost = nullptr;
  m_pVncHostAudioDevice = nullptr;
}

IVncViewMP* CConfDataContainer::StartVncViewEx(uint32_t userId, void* window, const WBASE_NOTIFY* notify) {
  StopVncView();
  ClientConfig config;
  GetClientConfig(&config);
  m_dwVncViewUserID = userId;
  CoreLog("current m_tunnel_type -> %d ", int(m_tunnel_type));
  if (IsTunnelMode()) {
    CoreLog("jwp : support jwp StartVncViewEx\n");
    if (!m_pRemoteVncRenderMgr || !m_pMultiAVMP || !config.config.bEnableApp) return nullptr;
    for (int tries = 0; tries < kShareRenderTries; ++tries) {
      WBASE_NOTIFY copy;
      if (notify) copy = *notify;
      if (FAILED(m_pRemoteVncRenderMgr->AddRender2(window, &copy, &m_dwVncRenderID, window))) {
        CoreLog("jwp : StartVncView AddRender2 Failed: tryCount %d.\n", tries);
        continue;
      }
      CoreLog("jwp : StartVncView AddRender2 Success. renderId :%d \n", int(m_dwVncRenderID));
      const std::string user = std::to_string(userId);
      if (SUCCEEDED(m_pMultiAVMP->StartRecvMedia(user.c_str(), kShareMediaScreen, kShareScreenId, m_dwVncRenderID, 0)))
        CoreLog("jwp : StartVncView StartRecvMedia2 Success. user:%d \n", int(userId));
      break;
    }
    return nullptr;
  }
  CoreLog("CConfDataContainer::StartVncViewEx user:%d.\n", int(userId));
  if (!m_pComponentFactory || !config.config.bEnableApp) return m_pVncView;
  m_pVncView = static_cast<IVncViewMP*>(MakeComponent(CLSID_VncViewMP, IID_IVncViewMP));
  if (!m_pVncView) {
    CoreLog("Create VncViewMP Component Failed.\n");
    return nullptr;
  }
  if (FAILED(m_pVncView->Initialize(m_pSessionMgr, notify))) {
    CoreLog("Initialize VncViewMP Failed.\n");
    m_pVncView->Release();
    m_pVncView = nullptr;
    return nullptr;
  }
  const RoomServerEntry& vnc = m_roomService.vncServer;
  m_pVncView->StartView(vnc.guid, m_dwLocalUserID, userId, vnc.dwCheckCode, vnc.wAppID, vnc.strAddr.c_str(), window);
  return m_pVncView;
}

void CConfDataContainer::StopVncView() {
  CoreLog("current m_tunnel_type -> %d ", int(m_tunnel_type));
  const std::string user = std::to_string(m_dwVncViewUserID);
  if (IsTunnelMode()) {
    if (m_dwVncViewUserID != 0 && m_pMultiAVMP) {
      m_pMultiAVMP->StopRecvMedia(user.c_str(), kShareMediaScreen, kShareScreenId);
      m_pMultiAVMP->StopRecvMedia(user.c_str(), kShareMediaAudio, kShareScreenAudioId);
      CoreLog("jwp : StopVncView");
    }
    if (m_pRemoteVncRenderMgr) m_pRemoteVncRenderMgr->RemoveRender(m_dwVncRenderID);
  } else {
    CoreLog("CConfDataContainer::StopVncView\n");
    if (m_pVncView) {
      if (m_dwVncViewUserID != 0 && m_pMultiAVMP)
        m_pMultiAVMP->StopRecvMedia(user.c_str(), kShareMediaAudio, kShareScreenAudioId);
      VncViewState state;
      if (SUCCEEDED(m_pVncView->GetViewState(&state))) {
        state.pWindow = nullptr;
        state.pView = nullptr;
        m_pVncView->SetConfig(&state);
      }
      // The member lets go first: from here only the release thread reaches the viewer.
      IVncViewMP* viewer = m_pVncView;
      m_pVncView = nullptr;
      if (!meetingcore::PointerReleaseUtil::GetInstance()->ReleaseComoponentPointerLater(viewer, &StopAndReleaseViewer))
        StopAndReleaseViewer(viewer);
    }
  }
  m_dwVncViewUserID = 0;
}
