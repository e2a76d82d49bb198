#pragma once
// The meeting's screen-share viewing utility: with SS2 (sharing over the media
// connection) it feeds a render of the "VNCRenderManager" component from the media
// connection; otherwise it runs the outside viewer "VncViewMP" against the room's VNC
// server. Owned (shared) by the application-share component.
//
// Threads: the meeting pump's thread.
#include <cstdint>

#include "base/WBaseNotify.h"

class IComponentFactory;
class IConfigCenter;
class IMultiAVMP;
class ISessionManager2;
class IUnknown;
class IVideoRenderManager;
class IVncViewMP;
struct VncViewState;

namespace meetingcore {

class IMeetingDataContainer;

class VNCViewUtil {
 public:
  // The factory and sessions are the meeting's; none of the four is owned.
  VNCViewUtil(IMeetingDataContainer* container, IComponentFactory* factory, ISessionManager2* sessions);
  ~VNCViewUtil();
  VNCViewUtil(const VNCViewUtil&) = delete;
  VNCViewUtil& operator=(const VNCViewUtil&) = delete;

  // The viewing component, made on first use (no reference added); null on failure.
  IUnknown* Init();
  bool IsSS2Enabled();
  // The render handle with SS2, else 0.
  uint32_t StartVncView(IMultiAVMP* media, uint32_t userId, const VncViewState& params, const WBASE_NOTIFY& notify);
  void StopVncView(IMultiAVMP* media, uint32_t handle, uint32_t userId);

  IVideoRenderManager* RenderManager() { return m_renderManager; }
  IVncViewMP* Viewer() { return m_viewer; }

 private:
  IVideoRenderManager* CreateRenderManager();
  IVncViewMP* CreateViewer();

  IMeetingDataContainer* m_container;
  IComponentFactory* m_factory;
  ISessionManager2* m_sessions;
  IVideoRenderManager* m_renderManager = nullptr;  // one reference
  IVncViewMP* m_viewer = nullptr;                  // one reference
  IConfigCenter* m_config = nullptr;               // one reference
};

}  // namespace meetingcore
