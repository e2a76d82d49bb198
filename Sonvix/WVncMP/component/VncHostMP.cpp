#include "Sonvix/WVncMP/component/VncHostMP.h"

#include <cstring>
#include <new>

#include "base/WClock.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "rdr/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/VideoEncoder.h"

namespace vnchost {

namespace {
rfb::LogWriter hostLog("VncHostMP");

constexpr HRESULT kHostPointer = HRESULT(0x80004003u);
constexpr HRESULT kHostFail = HRESULT(0x80004005u);
constexpr uint32_t kRecvBufferSize = 2048;
constexpr uint32_t kOutBufferSize = 4194304;
constexpr uint32_t kSessionOptionA = 0x1000;
constexpr uint32_t kSessionOptionB = 0x1001;
constexpr uint32_t kSessionOptionValue = 16384;
// Messages from the media sender waiting for the worker; a relay that floods the host
// beyond this loses the excess rather than the host's memory.
constexpr size_t kMaxReceived = 1024;
// Session events the worker handles before it takes a frame step.
constexpr int kSessionEventsPerTurn = 16;
constexpr uint32_t kLogEveryMs = 1000;
// The media id the shared sound is sent under.
constexpr const char* kSoundMediaId = "253";
int g_allocatorToken;

rfb::Rect RoundedShare(const int32_t rc[4]) {
  return rfb::Rect(rc[0] & ~15, rc[1] & ~7, rc[2] & ~15, rc[3] & ~7);
}
}  // namespace

CVncHostMP::CVncHostMP(IUnknown* outer, IComponentFactory* componentFactory,
                       std::unique_ptr<rfb::SDesktop> sharedDesktop, SetDesktopRect setRect,
                       ScreenImageSource screenImage)
    : FRAMEWORKSDK::CFrameUnknown("VncHostMP", outer, componentFactory),
      rfb::VNCServerST("Host Server", sharedDesktop.get()),
      m_desktop(std::move(sharedDesktop)),
      m_setDesktopRect(std::move(setRect)),
      m_aec(GetOwner()),
      m_screenImage(std::move(screenImage)) {
  // The desktop's own damage decides what changed; comparing it again costs a full pass.
  skipCompare = true;
  if (!componentFactory) return;
  // Without a sound source the screen is still shared, silently.
  const HRESULT hr = componentFactory->CreateComponent(CLSID_SystemSoundSource, IID_ISystemSoundSource, nullptr,
                                                       reinterpret_cast<void**>(&m_pSoundSource));
  if (FAILED(hr)) {
    m_pSoundSource = nullptr;
    hostLog.error("no SystemSoundSource component (0x%08x): the share has no sound", unsigned(hr));
  }
}

CVncHostMP::~CVncHostMP() {
  StopHost();
  if (m_pSoundSource) m_pSoundSource->Release();
  // The server's destructor stops the desktop, which must still be there.
  closeAllClients("Host destroyed");
  while (!connections.empty()) delete connections.front();
  if (desktopRunning) {
    desktopRunning = false;
    desktop->stop();
  }
}

HRESULT CVncHostMP::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return kHostPointer;
  if (iid == IID_IVncHostMP) return FrameGetInterface(static_cast<IVncHostMP*>(this), out);
  if (iid == IID_IImageGetter) return FrameGetInterface(static_cast<IImageGetter*>(this), out);
  // The echo hook's own interface, so that a query through the hook finds it again.
  if (iid == IID_ISystemSoundSourceAec) return FrameGetInterface(static_cast<ISystemSoundSourceAec*>(&m_aec), out);
  if (iid == wmultiavmp::IID_IAvmpVncSource) return FrameGetInterface(static_cast<wmultiavmp::IAvmpVncSource*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CVncHostMP::Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify, IMultiAVMP* multiAVMP,
                               IAudioDevice* audioDevice) {
  hostLog.info("host Initialize session[%p] notify[%p] avnet[%p], audiodevice[%p]", static_cast<void*>(sessionManager),
               static_cast<const void*>(notify), static_cast<void*>(multiAVMP), static_cast<void*>(audioDevice));
  WBASELIB::WAutoLock guard(&m_cfgLock);
  m_pSessionManager = sessionManager;
  if (notify) m_notify = *notify;
  m_pMultiAVMP = multiAVMP;
  m_pAudioDevice = audioDevice;
  return 0;
}

void CVncHostMP::StoreConfig(const VncHostConfig& config, bool starting) {
  WBASELIB::WAutoLock guard(&m_cfgLock);
  // The sharer is told whenever control goes on, at a start too: every viewer gets it.
  const bool controlBefore = !starting && (m_config.bAcceptPointerEvent || m_config.bAcceptKeyboardEvent);
  if (!controlBefore && (config.bAcceptPointerEvent || config.bAcceptKeyboardEvent))
    hostLog.info("remote control granted. %s", kControlGoesToEveryViewer);
  m_config = config;
  const rfb::Rect r = RoundedShare(config.rcShare);
  m_config.rcShare[0] = r.tl.x;
  m_config.rcShare[1] = r.tl.y;
  m_config.rcShare[2] = r.br.x;
  m_config.rcShare[3] = r.br.y;
  m_bConfigPending = true;
  hostLog.info("InternalSetConfig mode[%d] pos[%d %d %d %d] processid[%d] wnd[%p] bSupportsDesktopResize[%d] "
               "useMirror[%d]sound[%d] nQualityBias[%d]",
               config.nShareMode, r.tl.x, r.tl.y, r.br.x, r.br.y, int(config.dwSharedProcessID), config.hSharedWnd,
               config.bSupportsDesktopResize, config.bUseMirrorDriver, config.bShareSound, config.nQualityBias);
}

VncHostConfig CVncHostMP::ConfigCopy() {
  WBASELIB::WAutoLock guard(&m_cfgLock);
  return m_config;
}

HRESULT CVncHostMP::StartHost(const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                              const char* addrLink, void* hostParam) {
  const auto* config = static_cast<const VncHostConfig*>(hostParam);
  if (!config || !addrLink || !m_pSessionManager) return kHostPointer;
  // One share at a time: the worker reads what a start writes.
  if (m_bRunning) return kHostFail;
  hostLog.info("StartHost LocalUserID[%d] appid[%d] server[%s]", int(localUserId), int(appId), addrLink);
  m_flow.Init(Now(), config->nQualityBias);
  StoreConfig(*config, true);
  static_assert(sizeof serverGuid == sizeof m_identifier);
  std::memcpy(m_identifier, &serverGuid, sizeof m_identifier);
  m_dwLocalUserID = localUserId;
  m_dwCheckCode = checkCode;
  m_wAppID = appId;
  m_bJwpMode = false;
  // Armed before anything can arrive for it.
  const bool armed = m_processor.AllocRecvBuffer(&g_allocatorToken, this, this, kRecvBufferSize);
  m_bRunning = true;
  StartThread();
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &CVncHostMP::SessionNotify;
  notify.nMessage = kMsgSessionEvent;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  uint16_t id = 0;
  {
    // The worker reads the id under the same lock: an event cannot be judged before it is set.
    WBASELIB::WAutoLock guard(&m_cfgLock);
    id = m_pSessionManager->CreateSession(addrLink, 0, appId, &notify);
    m_wSessionID = id;
  }
  if (id == 0 || !armed) {
    hostLog.error("StartHost: %s", id == 0 ? "no session to the relay" : "no receive buffer");
    return kHostFail;
  }
  uint32_t value = kSessionOptionValue;
  m_pSessionManager->SetSessionOption(id, kSessionOptionA, &value, sizeof value);
  m_pSessionManager->SetSessionOption(id, kSessionOptionB, &value, sizeof value);
  PostMessage(kMsgGeometry, nullptr, 0);
  return 0;
}

HRESULT CVncHostMP::StartHostJwp(void* hostParam) {
  const auto* config = static_cast<const VncHostConfig*>(hostParam);
  if (!config) return kHostPointer;
  if (m_bRunning) return kHostFail;
  hostLog.info("StartHostJwp enter");
  m_flow.Init(Now(), config->nQualityBias);
  StoreConfig(*config, true);
  m_bJwpMode = true;
  const bool armed = m_processor.AllocRecvBuffer(&g_allocatorToken, this, this, kRecvBufferSize);
  m_bRunning = true;
  StartThread();
  if (!armed) return kHostFail;
  PostMessage(kMsgGeometry, nullptr, 0);
  return 0;
}

HRESULT CVncHostMP::SetHostConfig(const VncHostConfig* config) {
  if (!config) return kHostPointer;
  const VncHostConfig before = ConfigCopy();
  const bool soundBefore = before.bShareSound != 0;
  StoreConfig(*config, false);
  // The worker hands it to the connection at once, geometry changed or not.
  PostMessage(kMsgGeometry, nullptr, 0);
  const bool soundNow = config->bShareSound != 0;
  if (soundNow && !soundBefore) StartAudioShare();
  if (!soundNow && soundBefore) StopAudioShare();
  return 0;
}

void CVncHostMP::StartAudioShare() {
  IMultiAVMP* multiAVMP = nullptr;
  IAudioDevice* audioDevice = nullptr;
  int32_t mode = 0;
  {
    WBASELIB::WAutoLock guard(&m_cfgLock);
    if (!m_config.bShareSound) return;
    multiAVMP = m_pMultiAVMP;
    audioDevice = m_pAudioDevice;
    mode = m_config.nShareMode;
  }
  WBASELIB::WAutoLock guard(&m_audioLock);
  if (m_bAudioShared || !m_bRunning || !m_bLoggedIn || !multiAVMP || !audioDevice || !m_pSoundSource) return;
  if (m_pSoundSource->Start(multiAVMP, audioDevice, &m_aec, mode, kSoundMediaId) != 0) {
    hostLog.error("set add source fail!");
    return;
  }
  m_bAudioShared = true;
}

void CVncHostMP::StopAudioShare() {
  WBASELIB::WAutoLock guard(&m_audioLock);
  if (!m_bAudioShared) return;
  m_pSoundSource->Stop();
  m_bAudioShared = false;
}

HRESULT CVncHostMP::GetHostInfo(VncHostConfig* config) {
  if (!config) return kHostPointer;
  *config = ConfigCopy();
  return 0;
}

HRESULT CVncHostMP::SetAudioVolume(int32_t volume) {
  WBASELIB::WAutoLock guard(&m_audioLock);
  if (!m_bAudioShared) {
    hostLog.error("ERR::CVncHostMP::SetAudioVolume, Audio share is not started.");
    return kHostFail;
  }
  m_pSoundSource->SetVolume(volume);
  return 0;
}

HRESULT CVncHostMP::GetAudioVolume(int32_t* volume) {
  if (!volume) return kHostFail;
  WBASELIB::WAutoLock guard(&m_audioLock);
  if (!m_bAudioShared) return kHostFail;
  *volume = m_pSoundSource->GetVolume();
  return 0;
}

HRESULT CVncHostMP::WriteH264Data(const uint8_t* data, uint32_t length) {
  if (ConfigCopy().nShareMode != kShareExternalH264) return kHostFail;
  m_h264.WriteFrame(data, length);
  return 0;
}

HRESULT CVncHostMP::WriteAudioData(const uint8_t* data, uint32_t length) {
  // Only an outside source (mode 4) brings its own sound; else the source records it.
  if (ConfigCopy().nShareMode != kShareExternalH264 || !data) return kHostFail;
  WBASELIB::WAutoLock guard(&m_audioLock);
  if (!m_bAudioShared) return kHostFail;
  m_pSoundSource->WriteAudioData(data, length);
  return 0;
}

uint8_t* CVncHostMP::GetImage() {
  if (!m_screenImage.size || !m_screenImage.copy) return nullptr;
  WBASELIB::WAutoLock guard(&m_imageLock);
  const rfb::Point size = m_screenImage.size();
  if (size.x <= 0 || size.y <= 0) return nullptr;
  // The buffer follows the display: a larger display after the first call must not
  // write past it.
  const size_t bytes = size_t(size.x) * size_t(size.y) * 4;
  try {
    m_image.resize(bytes);
  } catch (const std::bad_alloc&) {
    hostLog.error("Malloc %zu for image fail!.", bytes);
    std::vector<uint8_t>().swap(m_image);
    return nullptr;
  }
  if (!m_screenImage.copy(m_image.data(), size.x, size.y)) return nullptr;
  return m_image.data();
}

HRESULT CVncHostMP::SetShareOption(void* owner, VncShareFrameCallback callback) {
  if (!m_screenImage.tap) return HRESULT(0x80004001u);
  m_screenImage.tap(owner, callback);
  return S_OK;
}

HRESULT CVncHostMP::WriteH264Nals(const VncHostNalList* nals) {
  if (ConfigCopy().nShareMode != kShareExternalH264) return kHostFail;
  if (!nals || (nals->count && !nals->nals)) return kHostPointer;
  for (uint32_t i = 0; i < nals->count; ++i) m_h264.WriteFrame(nals->nals[i].data, nals->nals[i].length);
  return 0;
}

HRESULT CVncHostMP::StopHost() {
  hostLog.info("StopHost");
  m_bLoggedIn = false;
  m_bRunning = false;
  // The worker goes first: the processor and the server are its alone while it runs,
  // and a login it is handling could start the sound again.
  StopThread();
  {
    WBASELIB::WAutoLock guard(&m_audioLock);
    if (m_bAudioShared && m_pSoundSource) m_pSoundSource->Stop();
    m_bAudioShared = false;
  }
  if (m_wSessionID.load() != 0 && m_pSessionManager) {
    m_processor.SendHostBye(m_identifier, m_dwLocalUserID);
    m_processor.SendHostBye(m_identifier, m_dwLocalUserID);
    m_pSessionManager->CloseSession(m_wSessionID.exchange(0));
  }
  m_bJwpMode = false;
  m_processor.ReleaseBuffers();
  DropConnection();
  {
    WBASELIB::WAutoLock guard(&m_recvLock);
    m_received.clear();
  }
  {
    WBASELIB::WAutoLock guard(&m_imageLock);
    std::vector<uint8_t>().swap(m_image);
  }
  return 0;
}

HRESULT CVncHostMP::AddSender(wmultiavmp::IAvmpVncSender* sender) {
  WBASELIB::WAutoLock guard(&m_senderLock);
  m_pSender = sender;
  return 0;
}

HRESULT CVncHostMP::RemoveSender(wmultiavmp::IAvmpVncSender* sender) {
  WBASELIB::WAutoLock guard(&m_senderLock);
  if (m_pSender == sender) m_pSender = nullptr;
  return 0;
}

HRESULT CVncHostMP::Notify(uint32_t code, const uint8_t* data, uint32_t length) {
  // Only a media-sender share takes these: in own-session mode the worker reads the
  // message's value as a session id.
  if (!m_bJwpMode || !m_bRunning) return kHostFail;
  switch (code) {
    case SESSION_EVENT_CREATED:
    case SESSION_EVENT_CLOSED:
    case SESSION_EVENT_SENDREADY:
      PostMessage(kMsgSessionEvent, nullptr, code);
      return 0;
    case SESSION_EVENT_DATA: {
      if (!data || length == 0) return kHostPointer;
      WBASELIB::WAutoLock guard(&m_recvLock);
      if (m_received.size() >= kMaxReceived) {
        hostLog.error("Alloc MsgBuffer FAILED");
        return kHostFail;
      }
      m_received.emplace_back(data, data + length);
      PostMessage(kMsgSessionEvent, nullptr, code);
      return 0;
    }
    default:
      hostLog.error("cannot identify this SESSION_EVENT");
      return kHostFail;
  }
}

int CVncHostMP::SessionNotify(uint32_t message, uint64_t /*param1*/, uint64_t sessionId, uint32_t, uint64_t user,
                              const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<CVncHostMP*>(user);
  return self->PostMessage(message, nullptr, sessionId);
}

int32_t CVncHostMP::SendData(const uint8_t* data, uint32_t length) {
  if (m_bJwpMode) {
    WBASELIB::WAutoLock guard(&m_senderLock);
    if (!m_pSender) return kHostFail;
    return m_pSender->WriteVncData(data, length);
  }
  const uint16_t id = m_wSessionID.load();
  if (id == 0 || !m_pSessionManager) return kHostFail;
  return m_pSessionManager->SendData(id, data, length);
}

void CVncHostMP::SendNotify(uint32_t code, uint64_t p1, uint64_t p2) {
  if (!m_bRunning) return;
  WBASE_NOTIFY notify;
  {
    WBASELIB::WAutoLock guard(&m_cfgLock);
    notify = m_notify;
  }
  if (notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !notify.pCallback) {
    hostLog.error("CVncHostMP::Notify:unknown mode[%d]", int(notify.nNotifyMode));
    return;
  }
  notify.pCallback(notify.nMessage, p1, p2, code, notify.nUserData, &notify);
}

void CVncHostMP::CloseOwnSession() {
  if (m_bJwpMode) return;
  const uint16_t id = m_wSessionID.exchange(0);
  if (id != 0 && m_pSessionManager) m_pSessionManager->CloseSession(id);
}

void CVncHostMP::DropConnection() {
  m_input.Clear();
  m_inputStarted = false;
  if (m_socket) removeSocket(m_socket.get());
  m_conn = nullptr;
  m_socket.reset();
  m_hasConnection = false;
}

void CVncHostMP::OnHostLoginRep(const uint8_t* /*identifier*/, uint32_t /*value*/, uint16_t result, uint8_t version) {
  hostLog.info("VNC Host Login Rep result:%d, version:%d.", int(result), int(version));
  if (result != 0) {
    CloseOwnSession();
    m_wSessionID = 0;
    m_bLoggedIn = false;
    SendNotify(kNotifyLoginFailed);
    return;
  }
  m_bLoggedIn = true;
  m_nVersion = version;
  SendNotify(kNotifyLoggedIn);
  // Only a version 1 relay gets frame steps; with another the viewer's requests drive the frames.
  if (m_conn) m_conn->SetPaced(version == 1);
  if (m_conn || m_socket) return;
  m_socket = std::make_unique<CVNCHostSocket>(&m_processor, kOutBufferSize);
  m_conn = new CVNCHostConnection(this, m_socket.get(), &m_h264);
  m_conn->SetPaced(version == 1);
  ++m_connectionsMade;
  m_hasConnection = true;
  VncHostConfig config = ConfigCopy();
  m_conn->ApplyHostConfig(config);
  if (!m_conn->Init()) hostLog.error("the viewer connection could not start");
  StartAudioShare();
}

void CVncHostMP::OnHostBye(const uint8_t* /*identifier*/, uint32_t /*userId*/) {
  CloseOwnSession();
  m_wSessionID = 0;
  m_bLoggedIn = false;
  SendNotify(kNotifyBye);
  hostLog.info("Vnc Host Send Bye.");
  DropConnection();
  m_processor.Reset();
}

bool CVncHostMP::OnVncData(const uint8_t* data, uint32_t length) {
  if (!m_conn || !m_socket) return true;
  // One delivery may hold thousands of wheel steps, each a click on the display: it waits
  // here and reaches the display a share per turn, between the frame steps.
  if (m_input.Push(data, length)) return true;
  m_inputDropped = m_input.DroppedDeliveries();
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_inputDropsLogged != 0 && now - m_inputDropsLoggedAt < kLogEveryMs) return true;
  hostLog.error("viewers' input dropped, the display is behind: %llu deliveries, %llu bytes",
                static_cast<unsigned long long>(m_input.DroppedDeliveries()),
                static_cast<unsigned long long>(m_input.DroppedBytes()));
  m_inputDropsLogged = m_input.DroppedDeliveries();
  m_inputDropsLoggedAt = now;
  return true;
}

void CVncHostMP::DrainInput() {
  int budget = kInputMessagesPerTurn;
  while (budget > 0 && m_conn && m_socket && !m_input.Empty()) {
    CVNCHostInStream* in = m_socket->HostIn();
    if (!m_inputStarted) {
      const std::vector<uint8_t>& next = m_input.Front();
      in->SetData(next.data(), uint32_t(next.size()));
      m_inputStarted = true;
    }
    const int read = m_conn->ProcessMessages(budget);
    budget -= read;
    // A delivery is done when read to its end, or when the connection would read no more.
    if (!in->HasData() || read == 0 || m_conn->state() == rfb::SConnection::Closing) {
      m_input.PopFront();
      m_inputStarted = false;
    }
  }
}

void CVncHostMP::OnFeedBack(uint16_t total, uint16_t weak, uint16_t delay, uint16_t netFlowCmd) {
  const int32_t queued = m_processor.GetSendQueueCount();
  hostLog.debug("OnFeedBack wTotalUserCount:%d, wWeakNetUserCount:%d, wAvgDelay:%d, wNetFlowCmd:%d, bufsize:%d",
                int(total), int(weak), int(delay), int(netFlowCmd), int(queued));
  const HostFlowControl::FeedbackResult r = m_flow.OnFeedBack(Now(), total, netFlowCmd, queued);
  if (r.paramsChanged) SendNotify(kNotifyParams, uint64_t(m_flow.FrameRate()), uint64_t(m_flow.Quality()));
  if (r.wake) PostMessage(kMsgWake, nullptr, 0);
}

void CVncHostMP::CheckGeometry() {
  bool pending = false;
  VncHostConfig config;
  {
    WBASELIB::WAutoLock guard(&m_cfgLock);
    config = m_config;
    pending = m_bConfigPending;
    m_bConfigPending = false;
  }
  const rfb::Point size = m_desktop->FrameBufferSize();
  rfb::Rect target(0, 0, size.x, size.y);
  if (config.nShareMode == kShareRect || config.nShareMode == kShareExternalH264) target = RoundedShare(config.rcShare);
  const bool moved = !m_bGeometryKnown || !target.equals(m_desktopRect);
  // A new configuration reaches the connection at once: rights must not wait for a resize.
  if (m_conn && (pending || moved)) m_conn->ApplyHostConfig(config);
  if (!moved) return;
  if (m_setDesktopRect) m_setDesktopRect(config.nShareMode == kShareRect ? target : rfb::Rect());
  m_desktopRect = target;
  m_bGeometryKnown = true;
}

void CVncHostMP::HandleSessionMessage(uint64_t value) {
  if (m_bJwpMode) {
    CheckGeometry();
    switch (uint32_t(value)) {
      case SESSION_EVENT_CREATED:
        OnHostLoginRep(m_identifier, 0, 0, 1);
        break;
      case SESSION_EVENT_CLOSED:
        OnHostBye(m_identifier, m_dwLocalUserID);
        break;
      case SESSION_EVENT_DATA: {
        std::vector<uint8_t> message;
        {
          WBASELIB::WAutoLock guard(&m_recvLock);
          if (m_received.empty()) {
            hostLog.error("ERROR: Threre is no message in msgBuffer.");
            return;
          }
          message.swap(m_received.front());
          m_received.pop_front();
        }
        m_processor.ProcessMsg(message.data(), uint32_t(message.size()));
        break;
      }
      case SESSION_EVENT_SENDREADY:
        m_processor.FlushSendQueue();
        break;
      default:
        break;
    }
    return;
  }
  const uint16_t id = uint16_t(value);
  {
    // Events of a session already let go were freed with it.
    WBASELIB::WAutoLock guard(&m_cfgLock);
    if (id == 0 || id != m_wSessionID.load()) {
      if (id == m_sessionEventsLeft) m_sessionEventsLeft = 0;
      return;
    }
  }
  // A viewer that keeps its session full (a flood of input) must not starve the pictures
  // of the others: after a share of events the worker takes its frame step and comes back
  // for the rest at once. The turn ends whether or not a message could be posted: a flood
  // that outruns the worker keeps its queue full, and the loop remembers the rest itself.
  m_sessionEventsLeft = 0;
  int handled = 0;
  while (SESSION_EVENT2* event = m_pSessionManager->GetSessionEvent(id)) {
    CheckGeometry();
    try {
      HandleSessionEvent(event);
    } catch (...) {
      m_pSessionManager->FreeSessionEvent(id, event);
      throw;
    }
    m_pSessionManager->FreeSessionEvent(id, event);
    if (++handled >= kSessionEventsPerTurn) {
      m_sessionEventsLeft = id;
      break;
    }
  }
}

void CVncHostMP::HandleSessionEvent(const SESSION_EVENT2* event) {
  uint16_t current = 0;
  {
    WBASELIB::WAutoLock guard(&m_cfgLock);
    current = m_wSessionID.load();
  }
  if (event->sessionid != current) return;
  switch (event->type) {
    case SESSION_EVENT_CREATED:
      m_processor.SendHostLogin(m_identifier, m_dwLocalUserID, m_dwCheckCode);
      hostLog.info("VNC Host session created,m_wSessionID=%d", int(current));
      break;
    case SESSION_EVENT_CREATEFAIL:
      CloseOwnSession();
      SendNotify(kNotifyLoginFailed);
      hostLog.error("VNC Host Session Create Failed.");
      break;
    case SESSION_EVENT_CLOSED:
      CloseOwnSession();
      m_bLoggedIn = false;
      hostLog.info("VNC Host Session closed,m_wSessionID=%d", int(event->sessionid));
      SendNotify(kNotifyBye);
      break;
    case SESSION_EVENT_DATA:
      m_processor.ProcessMsg(event->data, event->length);
      break;
    case SESSION_EVENT_SENDREADY:
      m_processor.FlushSendQueue();
      break;
    default:
      break;
  }
}

void CVncHostMP::FrameStep(uint32_t* waitMs) {
  const uint64_t now = Now();
  const HostFlowControl::StepResult r = m_flow.Step(now, m_processor.GetSendQueueCount());
  *waitMs = r.waitMs;
  if (r.paramsChanged) {
    rfb::VideoEncoder::qualityLevel.setParam(m_flow.Quality());
    rfb::VideoEncoder::frameRate.setParam(m_flow.FrameRate());
    hostLog.info("adjust video param framerate:%d, quality:%d", m_flow.FrameRate(), m_flow.Quality());
  }
  if (r.downFeedback) SendNotify(kNotifyParams, uint64_t(m_flow.FrameRate()), uint64_t(m_flow.Quality()));
  CheckGeometry();
  if (r.request == HostFlowControl::Request::kNone || !m_conn) return;
  // The host's request is the one a desktop hears of: it hands over its damage and cursor.
  m_desktop->FramebufferUpdateRequest();
  if (m_requestRect.is_empty()) m_requestRect = rfb::Rect(0, 0, m_desktopRect.width(), m_desktopRect.height());
  m_conn->HostUpdateRequest(m_requestRect, r.request == HostFlowControl::Request::kIncremental);
  m_requestRect = rfb::Rect(0, 0, m_desktopRect.width(), m_desktopRect.height());
  // Grabbing, encoding and sending took time of the interval: sleeping the whole interval
  // after them would stretch every frame by that work.
  *waitMs = m_flow.WaitAfterUpdate(Now());
}

int CVncHostMP::ThreadProcEx() {
  m_flow.OnLoopStart();
  hostLog.info("Entering message loop.");
  uint32_t wait = 30;
  bool clean = true;
  try {
    while (m_bRunning) {
      WBASE_MSG msg;
      const int got = GetMessage(m_sessionEventsLeft != 0 || !m_input.Empty() ? 0 : wait, &msg);
      if (m_conn && m_conn->state() == rfb::SConnection::Closing) {
        hostLog.info("CVncHostMP::ThreadProcEx, state break.");
        break;
      }
      if (got == 0) break;
      // At most one turn of session events and one share of the waiting input a pass, then
      // the frame step; what a turn left is taken up in the next pass, whatever else the
      // queue holds.
      bool turn = m_sessionEventsLeft != 0;
      uint64_t turnFor = m_sessionEventsLeft;
      if (got == 1) {
        if (msg.type == WBASE_MSG_STOP) break;
        if (msg.type == kMsgSessionEvent) {
          turn = true;
          turnFor = msg.value;
        }
        if (msg.type == kMsgGeometry) CheckGeometry();
      }
      if (turn) HandleSessionMessage(turnFor);
      DrainInput();
      if (m_bLoggedIn && m_conn && m_conn->state() == rfb::SConnection::Normal && m_nVersion == 1) FrameStep(&wait);
    }
  } catch (rdr::Exception& e) {
    hostLog.error("%s.", e.str());
    clean = false;
  }
  if (clean) hostLog.info("Server exited cleanly.");
  if (m_bRunning) SendNotify(kNotifyWorkerEnded);
  return 0;
}

}  // namespace vnchost
