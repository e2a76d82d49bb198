/*
 * Shows a participant's shared screen by one of two routes, chosen afresh in each call by
 * IsSS2Enabled. On the SS2 route a render is added to the render manager and the media connection
 * is told to feed it; on the other a viewer component gets the session manager and connects to the
 * room's VNC server. Both components are created on demand, but the render manager is kept until
 * destruction while the viewer is replaced at each start. The handle a start returns must come
 * back in StopVncView, or its render stays in the manager.
 */
#include "windows/client/meetingcore/VNCViewUtil.h"

#include <string>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/VncRenderManagerIds.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/ShareSettings.h"

namespace meetingcore {

namespace {
constexpr int kAddRenderTries = 3;
constexpr int32_t kVncServerKind = 4;
constexpr uint8_t kScreenMediaType = 0;  // the media connection's screen-share type
}  // namespace

VNCViewUtil::VNCViewUtil(IMeetingDataContainer* container, IComponentFactory* factory, ISessionManager2* sessions)
    : m_container(container), m_factory(factory), m_sessions(sessions) {}

VNCViewUtil::~VNCViewUtil() {
  // The view is stopped before the reference is dropped. This release runs directly on the
  // destroying thread, unlike the one in StopVncView.
  if (m_viewer) {
    m_viewer->StopView();
    m_viewer->Release();
  }
  if (m_renderManager) m_renderManager->Release();
  if (m_config) m_config->Release();
}

bool VNCViewUtil::IsSS2Enabled() { return ShareOverMediaConnection(m_factory, m_config, m_container); }

IVideoRenderManager* VNCViewUtil::CreateRenderManager() {
  if (m_renderManager || !m_factory) return m_renderManager;
  // The component answers only the screen-share id, whose interface is a render manager
  // (its one base, at the same address).
  void* made = nullptr;
  // A success code that leaves the pointer null counts as a failure too. The member is set only
  // after both checks, so a later call can try again.
  if (FAILED(m_factory->CreateComponent(CLSID_VNCRenderManager, wmultiavmp::IID_IVncRenderManager, nullptr, &made)) ||
      !made) {
    m_renderManager = nullptr;
    KQ_LOG("Create VNCRenderManager Component Failed.\n");
    return nullptr;
  }
  m_renderManager = static_cast<IVideoRenderManager*>(made);
  return m_renderManager;
}

IVncViewMP* VNCViewUtil::CreateViewer() {
  if (m_viewer || !m_factory) return m_viewer;
  if (FAILED(m_factory->CreateComponent(CLSID_VncViewMP, IID_IVncViewMP, nullptr,
                                        reinterpret_cast<void**>(&m_viewer)))) {
    // Creation writes straight into the member, so a failure must clear it; otherwise the next
    // call would take whatever was left there for a live viewer.
    m_viewer = nullptr;
    KQ_LOG("Create VncViewMP Component Failed.\n");
  }
  return m_viewer;
}

IUnknown* VNCViewUtil::Init() {
  if (IsSS2Enabled()) return CreateRenderManager();
  return CreateViewer();
}

uint32_t VNCViewUtil::StartVncView(IMultiAVMP* media, uint32_t userId, const VncViewState& params,
                                const WBASE_NOTIFY& notify) {
  if (IsSS2Enabled()) {
    if (!media || !CreateRenderManager()) return 0;
    uint32_t render = 0;
    for (int tryCount = 0; tryCount < kAddRenderTries; ++tryCount) {
      // The render starts its viewer with the whole view configuration.
      if (SUCCEEDED(m_renderManager->AddRender2(params.pWindow, &notify, &render, const_cast<VncViewState*>(&params))))
        break;
      // Clears anything a failed attempt wrote, so that after the third failure the test for 0
      // below still sees that there is no render.
      render = 0;
      KQ_LOG("StartVncView AddRender2 Failed: tryCount %d.\n", tryCount);
    }
    if (render == 0) return 0;
    const std::string user = std::to_string(userId);
    // The outcome is only logged. The handle is returned even when receiving did not start,
    // because the render exists by now and StopVncView needs the handle to remove it.
    if (SUCCEEDED(media->StartRecvMedia(user.c_str(), kScreenMediaType, "0", render, 0)))
      KQ_LOG("StartVncView StartRecvMedia2 Success.\n");
    else
      KQ_LOG("StartVncView StartRecvMedia2 Failed.\n");
    return render;
  }
  // A viewer from an earlier start or from Init is dropped, so each start initializes a new one.
  // Pointers obtained earlier from Init or Viewer must not be used after this.
  if (m_viewer) {
    m_viewer->StopView();
    m_viewer->Release();
    m_viewer = nullptr;
  }
  if (!CreateViewer()) return 0;
  if (FAILED(m_viewer->Initialize(m_sessions, &notify))) {
    KQ_LOG("Initialize VncViewMP Failed.\n");
    return 0;
  }
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const ServerParam* server = config ? config->ReadServerParam(kVncServerKind) : nullptr;
  // From here on an early return leaves the initialized viewer in m_viewer, to be dropped by the
  // next start, by StopVncView or by the destructor. This route answers 0 whether or not the view
  // started.
  if (!server || server->lsAddress.empty()) return 0;
  const std::string link = FirstAddressLink(*server);
  if (link.empty()) return 0;
  const RoomInfo* room = config->ReadRoomInfo();
  m_viewer->StartView(server->guid, room ? room->dwRoomUserID : 0, userId, uint32_t(server->nCheckCode),
                      uint16_t(server->nAppID), link.c_str(), const_cast<VncViewState*>(&params));
  return 0;
}

void VNCViewUtil::StopVncView(IMultiAVMP* media, uint32_t handle, uint32_t userId) {
  if (IsSS2Enabled()) {
    // Receiving is stopped before the render is removed, in the reverse order of the start. The
    // user, media type and "0" must match those given to StartRecvMedia to name the same stream.
    if (media) {
      const std::string user = std::to_string(userId);
      media->StopRecvMedia(user.c_str(), kScreenMediaType, "0");
    }
    if (m_renderManager && handle != 0) m_renderManager->RemoveRender(handle);
    return;
  }
  if (!m_viewer) return;
  m_viewer->StopView();
  // The member is emptied before the pointer is handed over, so the next start makes its own
  // viewer and the destructor cannot release this one a second time.
  IVncViewMP* viewer = m_viewer;
  m_viewer = nullptr;
  // Its release may wait for the viewer's threads: the release thread takes it, unless
  // that thread does not run.
  if (!PointerReleaseUtil::GetInstance()->ReleaseComoponentPointerLater(viewer, nullptr)) viewer->Release();
}

}  // namespace meetingcore
