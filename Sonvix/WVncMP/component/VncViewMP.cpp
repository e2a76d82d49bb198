#include "Sonvix/WVncMP/component/VncViewMP.h"

#include <cstring>
#include <new>

#include "Sonvix/WVncMP/VncMPMsgTypes.h"
#include "Sonvix/WVncMP/view/ViewWindowMem.h"
#include "Sonvix/WVncMP/view/mac/ViewWindowMac.h"
#include "base/WClock.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/imemoryallocator.h"
#include "rdr/Exception.h"
#include "rfb/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/VideoDecoder.h"

namespace vncview {

namespace {
rfb::LogWriter viewLog("VncViewMP");

constexpr HRESULT kViewPointer = HRESULT(0x80004003u);
constexpr HRESULT kViewFail = HRESULT(0x80004005u);
constexpr uint32_t kViewRecvBufferSize = 0x400000;
constexpr uint32_t kViewPoolStep = 10;
constexpr uint32_t kViewLagMs = 999;
constexpr uint16_t kViewVncDataType = 0x1304;

void LogViewConfig(const char* what, const VncViewState& c, int login) {
  viewLog.info("%s parent[%p] pos[%d %d %d %d] zoom[%d] enablemouse[%d] sendkeyboard[%d] sendpointer[%d] login[%d]",
               what, c.pWindow, c.rcView.left, c.rcView.top, c.rcView.right, c.rcView.bottom, c.nZoomPercent,
               c.bEnableMouseAutoScroll, c.bSendKeyboardEvent, c.bSendPointerEvent, login);
}
}  // namespace

CVncViewMP::CVncViewMP(IUnknown* outer, IComponentFactory* factory)
    : FRAMEWORKSDK::CFrameUnknown("VncViewMP", outer, factory) {
  m_current.bEnableMouseAutoScroll = 1;
  m_requested.bEnableMouseAutoScroll = 1;
}

CVncViewMP::~CVncViewMP() {
  StopView();
  if (m_pAllocator) m_pAllocator->Release();
  if (m_pConfigCenter) m_pConfigCenter->Release();
}

HRESULT CVncViewMP::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return kViewPointer;
  if (iid == IID_IVncViewMP) return FrameGetInterface(static_cast<IVncViewMP*>(this), out);
  if (iid == IID_IImageGetter) return FrameGetInterface(static_cast<IImageGetter*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t CVncViewMP::Now() const { return m_clock ? m_clock() : WBASELIB::WGetTickCount(); }

HRESULT CVncViewMP::Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify) {
  viewLog.info("view Initialize session[%p] notify[%p] ", static_cast<void*>(sessionManager),
               static_cast<const void*>(notify));
  m_pSessionManager = sessionManager;
  if (!m_pAllocator) {
    if (!m_pFactory) return kViewFail;
    void* allocator = nullptr;
    const HRESULT hr = m_pFactory->QueryInterface(IID_IMemoryAllocator, &allocator);
    if (FAILED(hr) || !allocator) return FAILED(hr) ? hr : kViewFail;
    m_pAllocator = static_cast<IUnknown*>(static_cast<IMemoryAllocator*>(allocator));
    void* config = nullptr;
    if (SUCCEEDED(m_pFactory->QueryInterface(IID_IConfigCenter, &config)) && config)
      m_pConfigCenter = static_cast<IConfigCenter*>(config);
  }
  std::lock_guard<std::mutex> hold(m_cfgLock);
  if (notify) m_notify = *notify;
  return 0;
}

uint16_t CVncViewMP::SessionId() { return m_wSessionID.load(); }

int CVncViewMP::SessionNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t, uint64_t user,
                              const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<CVncViewMP*>(user);
  (void)message;
  return self->PostViewMessage(VNCVIEW_MSG_SESSION_EVENT, param1, param2) ? 1 : 0;
}

HRESULT CVncViewMP::StartView(const GUID& serverGuid, uint32_t localUserId, uint32_t remoteUserId, uint32_t checkCode,
                              uint16_t appId, const char* addrLink, void* viewParam) {
  const auto* config = static_cast<const VncViewState*>(viewParam);
  if (config)
    viewLog.info("StartView LocalUserID[%d]  RemoteUserID[%d] parent[%p] pos[%d %d %d %d] zoom[%d] enablemouse[%d] "
                 "sendkeyboard[%d] sendpointer[%d]",
                 int(localUserId), int(remoteUserId), config->pWindow, config->rcView.left, config->rcView.top,
                 config->rcView.right, config->rcView.bottom, config->nZoomPercent, config->bEnableMouseAutoScroll,
                 config->bSendKeyboardEvent, config->bSendPointerEvent);
  if (!addrLink || !config || !m_pSessionManager) return kViewPointer;
  // One view at a time: a running one is stopped first.
  if (!m_bThreadStopped) return kViewFail;
  std::memcpy(m_guid, &serverGuid, sizeof m_guid);
  m_dwLocalUserID = localUserId;
  m_dwRemoteUserID = remoteUserId;
  m_dwCheckCode = checkCode;
  m_wAppID = appId;
  {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    m_current = *config;
    m_requested = *config;
  }
  m_bNoNet = false;
  m_bPendingStart = true;
  if (!m_processor.AllocRecvBuffer(m_pAllocator ? m_pAllocator : reinterpret_cast<IUnknown*>(this), this, this,
                                   kViewRecvBufferSize))
    return kViewFail;
  m_bNotify = true;
  m_bThreadStopped = false;
  StartThread();
  // The connection starts at once (before anything of the session can arrive), so no
  // data is lost; the login itself waits for the relay's answer.
  PostViewMessage(kMsgStartConnection, 0, 0);
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &CVncViewMP::SessionNotify;
  notify.nMessage = VNCVIEW_MSG_SESSION_EVENT;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  uint16_t id = 0;
  {
    // The worker compares event session ids under the same lock.
    std::lock_guard<std::mutex> hold(m_cfgLock);
    id = m_pSessionManager->CreateSession(addrLink, 0, appId, &notify);
    m_wSessionID = id;
  }
  if (id == 0) {
    viewLog.error("StartView CreateSession failed[%d]", int(id));
    return kViewFail;
  }
  return 0;
}

HRESULT CVncViewMP::StartNoNetView(const VncViewState* config) {
  if (!config) return kViewPointer;
  viewLog.info("StartNoNetView parent[%p] pos[%d %d %d %d] zoom[%d] enablemouse[%d] sendkeyboard[%d] sendpointer[%d]",
               config->pWindow, config->rcView.left, config->rcView.top, config->rcView.right, config->rcView.bottom,
               config->nZoomPercent, config->bEnableMouseAutoScroll, config->bSendKeyboardEvent,
               config->bSendPointerEvent);
  if (!m_bThreadStopped) return kViewFail;
  {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    m_current = *config;
    m_requested = *config;
  }
  m_bNotify = true;
  m_bNoNet = true;
  if (!m_processor.AllocRecvBuffer(m_pAllocator ? m_pAllocator : reinterpret_cast<IUnknown*>(this), this, this,
                                   kViewRecvBufferSize)) {
    viewLog.error("m_MsgProcessor.Init Failed!!");
    return kViewFail;
  }
  m_bThreadStopped = false;
  StartThread();
  return 0;
}

HRESULT CVncViewMP::SetConfig(const VncViewState* config) {
  if (!config) return kViewPointer;
  LogViewConfig("SetConfig", *config, m_bLoggedIn ? 1 : 0);
  {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    if (SameViewConfig(*config, m_requested)) return 0;
    m_requested = *config;
  }
  if (m_bLoggedIn) {
    PostViewMessage(VNCVIEW_MSG_SET_CONFIG, 0, 0);
  } else {
    viewLog.error("Login failed: %d", 0);
    Notify(VNC_EVENT_VIEWER_LOGIN_FAILED);
  }
  return 0;
}

HRESULT CVncViewMP::GetViewState(VncViewState* out) {
  if (!out) return kViewPointer;
  {
    std::lock_guard<std::mutex> hold(m_connLock);
    if (m_conn) {
      m_conn->GetViewConfig(out);
      return 0;
    }
  }
  std::lock_guard<std::mutex> hold(m_cfgLock);
  *out = m_current;
  return 0;
}

HRESULT CVncViewMP::SetRenderCallback(int32_t kind, VNCRenderSink* sink) {
  std::lock_guard<std::mutex> hold(m_cfgLock);
  m_windowKind = kind;
  m_renderSink = sink;
  return 0;
}

HRESULT CVncViewMP::WriteVncData(const uint8_t* data, uint32_t length) {
  if (m_bThreadStopped || !IsRunning()) {
    viewLog.error("WriteVncData thread not started");
    return kViewFail;
  }
  if (!m_bLoggedIn) {
    viewLog.error("WriteVncData m_bLogined is False");
    return kViewFail;
  }
  // Only the media receiver's packets are taken; a network view has its own session.
  if (!m_bNoNet) {
    viewLog.error("WriteVncData refused: not a no-net view");
    return kViewFail;
  }
  if (!data || length < 6 || length > kMaxPacket) {
    viewLog.error("ERROR: PacketSize > %d, will be discarded", 0xFC00);
    return kViewFail;
  }
  ViewMsg* record = TakeRecord();
  if (!record) {
    viewLog.error("ERR:Subpkt buffer alloc fail.");
    return kViewFail;
  }
  record->type = VNCVIEW_MSG_VNC_DATA;
  record->wParam = record->lParam = 0;
  record->bytes.assign(data, data + length);
  if (!Post(record)) {
    viewLog.error("CVncViewMP::WriteVncData, PostMessage failed");
    return kViewFail;
  }
  return 0;
}

HRESULT CVncViewMP::SetRawCallback(ICommonDataSink* sink) {
  if (sink) {
    m_bNotify = true;
    {
      std::lock_guard<std::mutex> hold(m_sinkLock);
      m_dataSink = sink;
    }
    m_bPendingStart = true;
    // The sink stands for the login; the worker replaces any earlier connection before
    // the packets posted after this reach it.
    m_bLoggedIn = true;
    Notify(VNC_EVENT_VIEWER_LOGIN_OK);
    viewLog.info("VNC view Login Success.");
    if (!PostViewMessage(kMsgStartConnection, 1, 0)) viewLog.error("SetRawCallback: the worker is not running");
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    m_dataSink = nullptr;
  }
  m_bNotify = false;
  PostViewMessage(kMsgReset, 0, 0);
  return 0;
}

HRESULT CVncViewMP::RegisterRawCallback(void* context, VNCFrameCallback callback) {
  std::lock_guard<std::mutex> hold(m_connLock);
  if (!m_conn) {
    viewLog.error("error: regist raw cb pconnectoin null");
    return kViewFail;
  }
  m_conn->SetFrameCallback(context, callback);
  return 0;
}

HRESULT CVncViewMP::GetRemoteScreenInfo(VNCScreenInfo* info) {
  if (!info) return kViewPointer;
  std::lock_guard<std::mutex> hold(m_connLock);
  if (m_conn) m_conn->GetScreenInfo(info);
  return 0;
}

bool CVncViewMP::HasConnection() {
  std::lock_guard<std::mutex> hold(m_connLock);
  return m_conn != nullptr;
}

CVncViewMP::ViewMsg* CVncViewMP::TakeRecord() {
  std::lock_guard<std::mutex> hold(m_poolLock);
  if (m_free.empty()) {
    for (uint32_t i = 0; i < kViewPoolStep; ++i) {
      m_records.push_back(std::make_unique<ViewMsg>());
      m_free.push_back(m_records.back().get());
    }
  }
  ViewMsg* record = m_free.back();
  m_free.pop_back();
  return record;
}

void CVncViewMP::GiveBack(ViewMsg* record) {
  if (!record) return;
  record->text.clear();
  std::lock_guard<std::mutex> hold(m_poolLock);
  m_free.push_back(record);
}

size_t CVncViewMP::PoolInUse() {
  std::lock_guard<std::mutex> hold(m_poolLock);
  return m_records.size() - m_free.size();
}

bool CVncViewMP::Post(ViewMsg* record) {
  record->tick = Now();
  if (PostMessage(record->type, record, 0) == 1) return true;
  GiveBack(record);
  return false;
}

bool CVncViewMP::PostViewMessage(uint32_t type, uint64_t wParam, uint64_t lParam) {
  ViewMsg* record = TakeRecord();
  if (!record) return false;
  record->type = type;
  record->wParam = wParam;
  record->lParam = lParam;
  return Post(record);
}

void CVncViewMP::DiscardMessage(const WBASE_MSG& msg) {
  if (msg.type != WBASE_MSG_STOP) GiveBack(static_cast<ViewMsg*>(msg.data));
}

void CVncViewMP::Notify(uint32_t event, uint64_t wParam, uint64_t lParam) {
  WBASE_NOTIFY notify;
  {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    notify = m_notify;
  }
  if (!m_bNotify || notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !notify.pCallback) return;
  notify.pCallback(notify.nMessage, wParam, lParam, event, notify.nUserData, &notify);
}

void CVncViewMP::KeyEvent(rdr::U32 key, bool down) { PostViewMessage(kMsgKey, key, down ? 1 : 0); }

void CVncViewMP::PointerEvent(const rfb::Point& pos, int buttonMask) {
  PostViewMessage(kMsgPointer, uint64_t(uint32_t(pos.x)) << 32 | uint32_t(pos.y), uint64_t(uint32_t(buttonMask)));
}

void CVncViewMP::ClientCutText(const char* text, int length) {
  if (!text || length < 0) return;
  ViewMsg* record = TakeRecord();
  if (!record) return;
  record->type = kMsgCutText;
  record->text.assign(text, size_t(length));
  Post(record);
}

void CVncViewMP::onWindowClosed() { viewLog.info("window closed."); }

CVncViewMP::ConfigSnapshot CVncViewMP::TakeRequestedConfig() {
  std::lock_guard<std::mutex> hold(m_cfgLock);
  m_current = m_requested;
  return ConfigSnapshot{m_current, m_windowKind, m_renderSink};
}

VncViewState CVncViewMP::RequestedConfig() {
  std::lock_guard<std::mutex> hold(m_cfgLock);
  return m_requested;
}

void CVncViewMP::NotifyBadData() {
  // The receiver reads the configuration it is pointed at while callers may change the
  // requested one: it gets the worker's own copy, which lives as long as the component.
  m_badDataConfig = RequestedConfig();
  Notify(VNC_EVENT_VIEWER_BADDATA, m_dwRemoteUserID, reinterpret_cast<uint64_t>(&m_badDataConfig));
}

CViewWindow* CVncViewMP::MakeWindow(const VncViewState& config, int32_t kind, VNCRenderSink* sink) {
  if (kind == 1) return new CViewWindowNull(this, config.pWindow);
  // The native window needs a parent window to live in; without one the picture goes to
  // memory, as for kind 2.
  if (kind == 0 && config.pWindow) return new mac::CViewWindowMac(this, config.pWindow);
  return new mem::CViewWindowMem(this, config.pWindow, sink);
}

void CVncViewMP::StartConnection(bool replace) {
  if (replace && m_conn) {
    CloseConnection("replaced");
    m_processor.Reset();
  }
  const ConfigSnapshot taken = TakeRequestedConfig();
  if (!m_window) m_window.reset(MakeWindow(taken.config, taken.kind, taken.sink));
  if (!m_conn) {
    // Configured before it is published: GetViewState must never read a blank one.
    auto conn = std::make_unique<CVNCViewConnection>();
    if (m_clock) conn->SetClock(m_clock);
    conn->SetViewWindow(m_window.get());
    conn->ApplyViewConfig(taken.config, taken.kind, taken.sink);
    std::lock_guard<std::mutex> hold(m_connLock);
    m_conn = std::move(conn);
  } else {
    m_conn->SetViewWindow(m_window.get());
    m_conn->ApplyViewConfig(taken.config, taken.kind, taken.sink);
  }
  m_conn->Start(&m_processor);
  m_bPendingStart = false;
}

void CVncViewMP::CloseConnection(const char* reason) {
  std::unique_ptr<CVNCViewConnection> conn;
  {
    std::lock_guard<std::mutex> hold(m_connLock);
    conn.swap(m_conn);
  }
  if (conn) conn->Close(reason);
}

void CVncViewMP::ApplyConfig() {
  const ConfigSnapshot taken = TakeRequestedConfig();
  LogViewConfig("do SetConfig", taken.config, m_bLoggedIn ? 1 : 0);
  if (!m_conn) return;
  m_conn->ApplyViewConfig(taken.config, taken.kind, taken.sink);
  m_conn->ApplyWindowConfig();
}

void CVncViewMP::ReadUprightSetting() {
  if (!m_pConfigCenter) return;
  bool upright = false;
  if (m_pConfigCenter->LocalGetBool("sonvix.vnc.netimage.upright", &upright))
    rfb::VideoDecoder::isNetImageUpright.setParam(upright);
}

void CVncViewMP::OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t result) {
  if (result == 0) {
    m_bLoggedIn = true;
    Notify(VNC_EVENT_VIEWER_LOGIN_OK);
    viewLog.info("VNC view Login Success.");
    ReadUprightSetting();
    if (m_bPendingStart) StartConnection(false);
    return;
  }
  if (!m_bNoNet) {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    const uint16_t id = m_wSessionID.exchange(0);
    if (id && m_pSessionManager) m_pSessionManager->CloseSession(id);
  }
  m_bLoggedIn = false;
  viewLog.error("VNC view Login Failed.");
  Notify(VNC_EVENT_VIEWER_LOGIN_FAILED);
}

void CVncViewMP::OnViewBye(const uint8_t*, uint32_t, uint32_t) {
  if (!m_bNoNet) Notify(VNC_EVENT_VIEWER_CLOSED);
  m_processor.Reset();
}

bool CVncViewMP::OnVncData(const uint8_t* data, uint32_t length) {
  if (!m_conn) return false;
  m_conn->ProcessData(data, length);
  return true;
}

int32_t CVncViewMP::SendData(const uint8_t* data, uint32_t length) {
  if (!m_bNoNet) {
    const uint16_t id = SessionId();
    if (!id || !m_pSessionManager) return kViewFail;
    return m_pSessionManager->SendData(id, data, length);
  }
  std::lock_guard<std::mutex> hold(m_sinkLock);
  if (!m_dataSink) throw rdr::BadDataException("BadData exception");
  return m_dataSink->OnCommonData(0, data, length);
}

bool CVncViewMP::OnKeyFrameArrived() {
  std::lock_guard<std::mutex> hold(m_sinkLock);
  if (!m_dataSink) return false;
  m_dataSink->OnRenderEvent(0, 1);
  return true;
}

bool CVncViewMP::OnFirstFrameDrawn() {
  std::lock_guard<std::mutex> hold(m_sinkLock);
  if (!m_dataSink) return false;
  m_dataSink->OnRenderEvent(1, 1);
  return true;
}

void CVncViewMP::SessionClosed(bool reconnected) {
  {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    const uint16_t id = m_wSessionID.exchange(0);
    if (id && m_pSessionManager) m_pSessionManager->CloseSession(id);
  }
  m_bLoggedIn = false;
  if (m_conn) m_conn->ChangeToInvalidState();
  if (!reconnected) {
    viewLog.info("VNC view Session closed");
    Notify(VNC_EVENT_VIEWER_CLOSED);
    return;
  }
  viewLog.info("Notify VNC_EVENT_VIEWER_BADDATA");
  NotifyBadData();
}

void CVncViewMP::HandleSessionEvent(const SESSION_EVENT2* event) {
  const uint16_t current = SessionId();
  if (current == 0 || event->sessionid != current) return;
  switch (event->type) {
    case SESSION_EVENT_CREATED:
      m_processor.SendViewLogin(m_guid, m_dwLocalUserID, m_dwRemoteUserID, m_dwCheckCode);
      viewLog.info("VNC view session created, sessionid %d.", int(current));
      break;
    case SESSION_EVENT_CREATEFAIL: {
      {
        std::lock_guard<std::mutex> hold(m_cfgLock);
        const uint16_t id = m_wSessionID.exchange(0);
        if (id && m_pSessionManager) m_pSessionManager->CloseSession(id);
      }
      Notify(VNC_EVENT_VIEWER_LOGIN_FAILED);
      viewLog.error("VNC view Session Create Failed.");
      break;
    }
    case SESSION_EVENT_CLOSED: SessionClosed(false); break;
    case SESSION_EVENT_DATA: m_processor.ProcessMsg(event->data, event->length); break;
    case SESSION_EVENT_RECONNECTED:
      viewLog.info("SESSION Reconnected, vncview is going to die, must RESET, sessionid %d.", int(current));
      SessionClosed(true);
      break;
    case SESSION_EVENT_SENDREADY: m_processor.FlushSendQueue(); break;
    default: break;
  }
}

void CVncViewMP::HandleSessionEvents(uint16_t sessionId) {
  {
    std::lock_guard<std::mutex> hold(m_cfgLock);
    if (sessionId != m_wSessionID.load()) {
      viewLog.error("error,CVncViewMP::pMsg->lParam=%d, m_wSessionID=%d.", int(sessionId), int(m_wSessionID.load()));
      return;
    }
  }
  if (sessionId == 0 || !m_pSessionManager) return;
  while (SESSION_EVENT2* event = m_pSessionManager->GetSessionEvent(sessionId)) {
    try {
      HandleSessionEvent(event);
    } catch (...) {
      m_pSessionManager->FreeSessionEvent(sessionId, event);
      throw;
    }
    m_pSessionManager->FreeSessionEvent(sessionId, event);
    uint32_t viewSize = 0, frameSize = 0;
    if (m_conn && m_conn->ViewSizeChanged(&viewSize, &frameSize) && m_bNotify)
      Notify(VNC_EVENT_VIEWER_SIZE_CHANGED, viewSize, frameSize);
    // A closed session frees what is left of its events with it.
    if (SessionId() != sessionId) break;
  }
}

void CVncViewMP::Handle(ViewMsg& msg) {
  if (msg.type >= VNCVIEW_MSG_SESSION_EVENT && msg.type <= VNCVIEW_MSG_CLOSE_CONNECTION && m_conn)
    m_conn->SetLagging(Now() - msg.tick > kViewLagMs);
  switch (msg.type) {
    case VNCVIEW_MSG_SESSION_EVENT: HandleSessionEvents(uint16_t(msg.lParam)); break;
    case VNCVIEW_MSG_SET_CONFIG: ApplyConfig(); break;
    case VNCVIEW_MSG_VNC_DATA: {
      if (!m_bNoNet) break;
      if (msg.bytes.size() < 6) {
        viewLog.error("ERROR: get a NULL SubPktBuffer");
        break;
      }
      // The packet's first field is not looked at: it travels as a VncData message.
      msg.bytes[0] = uint8_t(kViewVncDataType);
      msg.bytes[1] = uint8_t(kViewVncDataType >> 8);
      m_processor.ProcessMsg(msg.bytes.data(), uint32_t(msg.bytes.size()));
      break;
    }
    case VNCVIEW_MSG_RM_SESSION_EVENT:
      if (msg.wParam == SESSION_EVENT_RECONNECTED) {
        viewLog.info("SESSION Reconnected, vncview is going to die, must RESET, sessionid %d.", int(SessionId()));
        SessionClosed(true);
      } else if (msg.wParam == SESSION_EVENT_CLOSED) {
        SessionClosed(false);
      }
      break;
    case VNCVIEW_MSG_CLOSE_CONNECTION:
      CloseConnection("CloseSession");
      m_bPendingStart = false;
      break;
    case kMsgStartConnection: StartConnection(msg.wParam != 0); break;
    case kMsgKey:
      if (m_conn) m_conn->SendKey(uint32_t(msg.wParam), msg.lParam != 0);
      break;
    case kMsgPointer:
      if (m_conn) m_conn->SendPointer(int(int32_t(msg.wParam >> 32)), int(int32_t(msg.wParam)), int(msg.lParam));
      break;
    case kMsgCutText:
      if (m_conn) m_conn->SendCutText(msg.text.data(), int(msg.text.size()));
      break;
    case kMsgReset: OnViewBye(m_guid, m_dwLocalUserID, m_dwRemoteUserID); break;
    default: break;
  }
}

int CVncViewMP::ThreadProcEx() {
  viewLog.info("enter ThreadProcEx");
  while (true) {
    WBASE_MSG msg;
    const int got = GetMessage(500, &msg);
    if (got == 0) break;
    if (got != 1) continue;
    if (msg.type == WBASE_MSG_STOP) break;
    auto* record = static_cast<ViewMsg*>(msg.data);
    if (!record) continue;
    bool end = false;
    try {
      Handle(*record);
    } catch (const rdr::BadDataException& e) {
      viewLog.error("Exception:%s.", e.str());
      NotifyBadData();
      end = true;
    } catch (const rdr::Exception& e) {
      viewLog.error("Exception:%s.", e.str());
      end = true;
    } catch (const std::bad_alloc&) {
      // A picture the sharer sized beyond what can be had ends the view, not the process.
      viewLog.error("Exception:out of memory.");
      NotifyBadData();
      end = true;
    }
    GiveBack(record);
    if (end) break;
  }
  Notify(VNC_EVENT_VIEWER_CLOSED);
  viewLog.info("leave ThreadProcEx");
  return 0;
}

HRESULT CVncViewMP::StopView() {
  viewLog.info("StopView");
  m_bLoggedIn = false;
  m_bNotify = false;
  // The worker goes first: the processor, the connection and the window are its alone
  // while it runs.
  if (!m_bThreadStopped.exchange(true)) StopThread();
  const uint16_t id = SessionId();
  if (id != 0 && m_pSessionManager) {
    m_processor.SendViewBye(m_guid, m_dwLocalUserID, m_dwRemoteUserID);
    m_processor.SendViewBye(m_guid, m_dwLocalUserID, m_dwRemoteUserID);
    std::lock_guard<std::mutex> hold(m_cfgLock);
    m_pSessionManager->CloseSession(m_wSessionID.exchange(0));
  }
  m_bNoNet = false;
  m_processor.ReleaseBuffers();
  CloseConnection("Close");
  m_window.reset();
  ClearMessages();
  return 0;
}

}  // namespace vncview
