#pragma once
// One meeting's desktop-share host and viewer holder. As host it makes "VncHostMP" and
// "ScreenPaint", starts the host over the room's VNC server or, with SS2, over the media
// connection, and tears it down on a thread of its own; as viewer it drives the meeting's
// VNCViewUtil. Host events arrive as pump message 1010, viewer events as 1011.
//
// Threads: every operation and both messages on the meeting pump's thread, except the two
// frame-callback slots (SetVncHostOption, SetVncViewOption), which any thread may call:
// m_tapLock guards the callbacks and is held while one runs, so a removal returns once
// no call into the removed callback is under way. The teardown thread runs only while
// StopVncHost waits for it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/VncShareFrame.h"
#include "base/WBaseNotify.h"
#include "windows/client/base/MsgPump.h"

class IComponentFactory;
class IConfigCenter;
class IMultiAVMP;
class ISessionManager2;
class IVncHostMP;

namespace vnchost {
struct VncHostConfig;
}

namespace commonutil {
class AppMsgPump;
}

namespace meetingcore {

class IMeetingDataContainer;
class IScreenPaint;
class VNCViewUtil;

inline constexpr uint32_t kMsgVncHostEvent = 1010;
inline constexpr uint32_t kMsgVncViewEvent = 1011;
// The viewer's event after which the view restarts.
inline constexpr uint64_t kVncViewRestartEvent = 6;

class IAppShareComponent {
 public:
  virtual ~IAppShareComponent() = default;
  virtual IVncHostMP* GetVncHost() = 0;
  virtual IVncHostMP* StartVncHost(void* hostParam, const WBASE_NOTIFY* notify) = 0;
  virtual void SetVncHost(const vnchost::VncHostConfig& config) = 0;
  virtual void StopVncHost() = 0;
  // The hosted desktop's frames go to the callback with the owner (null: no more).
  virtual void SetVncHostOption(void* owner, VncShareFrameCallback callback) = 0;
  virtual IUnknown* GetVncView() = 0;
  virtual IUnknown* StartVncView(uint32_t userId, const VncViewState& params, const WBASE_NOTIFY* notify) = 0;
  virtual void SetVncView(const VncViewState& params) = 0;
  virtual void StopVncView() = 0;
  // The viewed desktop's frames, as the viewer hands its frame buffer.
  virtual void SetVncViewOption(void* owner, VncShareFrameCallback callback) = 0;
};

class AppShareComponent final : public IAppShareComponent, public commonutil::IMsgHandler {
 public:
  AppShareComponent() = default;
  ~AppShareComponent() override;
  AppShareComponent(const AppShareComponent&) = delete;
  AppShareComponent& operator=(const AppShareComponent&) = delete;

  int Init(IComponentFactory* factory, ISessionManager2* sessions, IMeetingDataContainer* container,
           commonutil::AppMsgPump* pump);

  IVncHostMP* GetVncHost() override;
  IVncHostMP* StartVncHost(void* hostParam, const WBASE_NOTIFY* notify) override;
  void SetVncHost(const vnchost::VncHostConfig& config) override;
  void StopVncHost() override;
  void SetVncHostOption(void* owner, VncShareFrameCallback callback) override;
  IUnknown* GetVncView() override;
  IUnknown* StartVncView(uint32_t userId, const VncViewState& params, const WBASE_NOTIFY* notify) override;
  void SetVncView(const VncViewState& params) override;
  void StopVncView() override;
  void SetVncViewOption(void* owner, VncShareFrameCallback callback) override;

  bool HandleProcess(commonutil::Message* message) override;
  bool IsSS2Enabled();

  std::shared_ptr<VNCViewUtil> ViewUtil() { return m_viewUtil; }
  uint32_t ViewHandle() const { return m_viewHandle; }
  uint32_t RestartUser() const { return m_restartUser; }
  const VncViewState& ViewParams() const { return m_viewParams; }
  // Whether a frame callback is set on the host's or the viewer's side.
  bool HasFrameCallback(bool host) {
    std::lock_guard<std::mutex> hold(m_tapLock);
    return (host ? m_hostTap : m_viewTap).callback != nullptr;
  }

 private:
  // Joins the pump for `type` and fills `out`; a caller's descriptor is copied instead.
  void MakeDescriptor(uint32_t type, const WBASE_NOTIFY* given, WBASE_NOTIFY* out);
  IMultiAVMP* MediaConnection();
  struct FrameTap {
    void* owner = nullptr;
    VncShareFrameCallback callback = nullptr;
  };
  // The host's and the viewer's hand-offs to the callback set for them.
  static int32_t OnHostFrame(void* self, const VncShareFrame* frame);
  static void OnViewFrame(void* self, const void* descriptor);
  void SetTap(FrameTap* tap, void* owner, VncShareFrameCallback callback);
  void RunTap(const FrameTap& tap, const VncShareFrame& frame);
  // Unmaps `type`; the handler leaves the pump when neither host nor view is on it.
  void LeavePump(uint32_t type);

  IComponentFactory* m_factory = nullptr;        // not owned
  ISessionManager2* m_sessions = nullptr;        // not owned
  IMeetingDataContainer* m_container = nullptr;  // not owned
  commonutil::AppMsgPump* m_pump = nullptr;      // not owned
  std::thread m_stopThread;
  IVncHostMP* m_host = nullptr;          // one reference
  IScreenPaint* m_screenPaint = nullptr; // one reference
  IConfigCenter* m_config = nullptr;     // one reference
  std::shared_ptr<VNCViewUtil> m_viewUtil;
  uint32_t m_viewedUser = 0;
  uint32_t m_viewHandle = 0;
  uint32_t m_restartUser = 0;
  VncViewState m_viewParams;
  bool m_hostOnPump = false;  // host events arrive through the pump (1010)
  bool m_viewOnPump = false;  // viewer events arrive through the pump (1011)
  std::mutex m_tapLock;
  FrameTap m_hostTap;  // guarded by m_tapLock
  FrameTap m_viewTap;  // guarded by m_tapLock
};

}  // namespace meetingcore
