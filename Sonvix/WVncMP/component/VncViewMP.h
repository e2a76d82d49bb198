#pragma once
// "VncViewMP": shows another participant's shared desktop. One RFB client connection,
// one view window and one worker thread; fed either by a session of its own to the
// relay (StartView, network mode) or by the media receiver through the VNC render
// manager (StartNoNetView, WriteVncData; its own messages go out through the data sink
// of SetRawCallback). Events go out through the caller's notify record.
//
// Threads: callers enter IVncViewMP from any thread; everything that touches the
// connection, the processor and the window runs on the worker, which gets its work as
// messages, the window's input included (so the connection's output and the send queue
// have one thread). m_cfgLock guards the configurations, the notify record, the sink
// and the flags callers share; m_connLock the connection pointer that callers read.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "Sonvix/WVncMP/IImageGetter.h"
#include "Sonvix/WVncMP/IVncMPMsgReader.h"
#include "Sonvix/WVncMP/IVncMPMsgWriter.h"
#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/view/VNCViewConnection.h"
#include "Sonvix/WVncMP/view/ViewWindow.h"
#include "base/WThread.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class IConfigCenter;

namespace vncview {

enum : uint32_t {
  VNC_EVENT_VIEWER_LOGIN_OK = 1,
  VNC_EVENT_VIEWER_LOGIN_FAILED = 2,
  VNC_EVENT_VIEWER_CLOSED = 3,
  VNC_EVENT_VIEWER_SIZE_CHANGED = 5,
  VNC_EVENT_VIEWER_BADDATA = 6,
};

enum : uint32_t {
  VNCVIEW_MSG_SESSION_EVENT = 1100,
  VNCVIEW_MSG_SET_CONFIG = 1101,
  VNCVIEW_MSG_VNC_DATA = 1107,
  VNCVIEW_MSG_RM_SESSION_EVENT = 1108,
  VNCVIEW_MSG_CLOSE_CONNECTION = 1109,
};

class CVncViewMP : public IVncViewMP,
                   public IImageGetter,
                   public FRAMEWORKSDK::CFrameUnknown,
                   public WBASELIB::WThread,
                   public vncmp::IVncMPMsgReader,
                   public vncmp::IVncMPMsgWriter,
                   public CViewWindow::Callback {
 public:
  // The millisecond clock of message ticks and of lagging; tests drive it.
  using Clock = std::function<uint32_t()>;
  static constexpr uint32_t kMaxPacket = 6 + 0xFC00;

  CVncViewMP(IUnknown* outer, IComponentFactory* factory);
  ~CVncViewMP() override;

  HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return GetOwner()->AddRef(); }
  uint32_t Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IVncViewMP
  HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify) override;
  HRESULT StartView(const GUID& serverGuid, uint32_t localUserId, uint32_t remoteUserId, uint32_t checkCode,
                    uint16_t appId, const char* addrLink, void* viewParam) override;
  HRESULT StopView() override;
  HRESULT GetViewState(VncViewState* out) override;
  HRESULT SetConfig(const VncViewState* config) override;
  HRESULT SetRenderCallback(int32_t kind, VNCRenderSink* sink) override;
  HRESULT StartNoNetView(const VncViewState* config) override;
  HRESULT WriteVncData(const uint8_t* data, uint32_t length) override;
  HRESULT SetRawCallback(ICommonDataSink* sink) override;
  HRESULT RegisterRawCallback(void* context, VNCFrameCallback callback) override;
  HRESULT GetRemoteScreenInfo(VNCScreenInfo* info) override;
  bool PostViewMessage(uint32_t type, uint64_t wParam, uint64_t lParam) override;

  // IImageGetter: the viewer hands out no image.
  uint8_t* GetImage() override { return nullptr; }

  // The processor's reader and writer (worker).
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t* identifier, uint32_t value1, uint32_t value2, uint16_t result) override;
  void OnViewBye(const uint8_t* identifier, uint32_t localUserId, uint32_t remoteUserId) override;
  bool OnVncData(const uint8_t* data, uint32_t length) override;
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
  int32_t SendData(const uint8_t* data, uint32_t length) override;
  bool OnKeyFrameArrived() override;
  bool OnFirstFrameDrawn() override;

  // The window's input (its own thread): handed to the worker as messages.
  void KeyEvent(rdr::U32 key, bool down) override;
  void PointerEvent(const rfb::Point& pos, int buttonMask) override;
  void ClientCutText(const char* text, int length) override;
  void onViewChanged() override {}
  void onPaintDone() override {}
  bool onWindowCommand() override { return false; }
  void onWindowClosed() override;
  void onViewRefresh() override {}

  int ThreadProcEx() override;
  void DiscardMessage(const WBASE_MSG& msg) override;

  void SetClock(Clock clock) { m_clock = std::move(clock); }
  bool LoggedIn() const { return m_bLoggedIn.load(); }
  bool HasConnection();
  // Records of the message pool handed out and in all (tests: nothing leaks).
  size_t PoolInUse();

 private:
  struct ViewMsg {
    uint32_t type = 0;
    uint64_t wParam = 0;
    uint64_t lParam = 0;
    uint32_t tick = 0;
    std::vector<uint8_t> bytes;
    std::string text;
  };
  enum : uint32_t { kMsgStartConnection = 1110, kMsgKey = 1111, kMsgPointer = 1112, kMsgCutText = 1113, kMsgReset = 1114 };

  uint32_t Now() const;
  ViewMsg* TakeRecord();
  void GiveBack(ViewMsg* record);
  bool Post(ViewMsg* record);
  void Notify(uint32_t event, uint64_t wParam = 0, uint64_t lParam = 0);
  void Handle(ViewMsg& msg);
  void HandleSessionEvents(uint16_t sessionId);
  void HandleSessionEvent(const SESSION_EVENT2* event);
  void SessionClosed(bool reconnected);
  // The requested configuration made current, with the window kind and render sink of
  // the same moment: what the connection and a new window are given.
  struct ConfigSnapshot {
    VncViewState config;
    int32_t kind;
    VNCRenderSink* sink;
  };
  ConfigSnapshot TakeRequestedConfig();
  VncViewState RequestedConfig();
  void NotifyBadData();
  void StartConnection(bool replace);
  void ApplyConfig();
  void ReadUprightSetting();
  CViewWindow* MakeWindow(const VncViewState& config, int32_t kind, VNCRenderSink* sink);
  void CloseConnection(const char* reason);
  uint16_t SessionId();
  static int SessionNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                           const WBASE_NOTIFY* notify);

  ISessionManager2* m_pSessionManager = nullptr;
  IUnknown* m_pAllocator = nullptr;
  IConfigCenter* m_pConfigCenter = nullptr;
  vncmp::CVncMPMsgProcessor m_processor;
  Clock m_clock;

  std::mutex m_cfgLock;
  WBASE_NOTIFY m_notify;                 // guarded by m_cfgLock
  VncViewState m_current;                // guarded by m_cfgLock
  VncViewState m_requested;              // guarded by m_cfgLock
  VncViewState m_badDataConfig;          // worker only: what event 6 points at
  int32_t m_windowKind = 0;              // guarded by m_cfgLock
  VNCRenderSink* m_renderSink = nullptr;  // guarded by m_cfgLock
  std::mutex m_sinkLock;
  ICommonDataSink* m_dataSink = nullptr;  // guarded by m_sinkLock, held while it is called
  std::atomic<bool> m_bLoggedIn{false};
  std::atomic<bool> m_bNotify{false};
  std::atomic<bool> m_bThreadStopped{true};
  std::atomic<bool> m_bNoNet{false};
  std::atomic<bool> m_bPendingStart{false};
  std::atomic<uint16_t> m_wSessionID{0};
  uint8_t m_guid[16] = {};
  uint32_t m_dwLocalUserID = 0;
  uint32_t m_dwRemoteUserID = 0;
  uint32_t m_dwCheckCode = 0;
  uint16_t m_wAppID = 0;

  std::mutex m_connLock;
  std::unique_ptr<CVNCViewConnection> m_conn;  // changed by the worker under m_connLock
  std::unique_ptr<CViewWindow> m_window;       // worker only (StopView after it ends)

  std::mutex m_poolLock;
  std::vector<std::unique_ptr<ViewMsg>> m_records;  // guarded by m_poolLock
  std::vector<ViewMsg*> m_free;                     // guarded by m_poolLock
};

}  // namespace vncview
