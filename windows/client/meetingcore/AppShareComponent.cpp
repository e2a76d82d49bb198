/*
 * Runs the sending and the viewing side of a desktop share for one meeting, each with its own
 * start, stop and frame tap. StartVncHost reads the server and room from the meeting
 * configuration, then picks the media connection or a direct connection by the SS2 switch;
 * StopVncHost undoes both forms. StartVncView remembers user and view settings, so that
 * HandleProcess can replay them when the viewer asks for a restart. Both sides share one pump
 * handler, with a flag per side telling LeavePump when it may go. Frames bypass the pump: static
 * entry points receive them and pass them to the tap under a lock.
 */
#include "windows/client/meetingcore/AppShareComponent.h"

#include <cstring>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "platform/screen/DesktopRepaint.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/IScreenPaint.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/ShareSettings.h"
#include "windows/client/meetingcore/VNCViewUtil.h"

namespace meetingcore {

namespace {

constexpr int32_t kVncServerKind = 4;

bool SameParams(const VncViewState& a, const VncViewState& b) { return SameViewConfig(a, b); }

// Runs on the teardown thread while StopVncHost waits for it.
void TearDownHost(IVncHostMP* host, IMultiAVMP* media) {
  // The frame hook goes first, so the host has no pointer to the component's tap while it stops.
  // The source is removed before the last reference goes, because the media connection was handed
  // this same host as source 0, "0".
  host->SetShareOption(nullptr, nullptr);
  host->StopHost();
  if (media) media->RemoveSource(0, "0");
  host->Release();
  // The screen paint's marks go with a repaint of the whole desktop.
  platform::RepaintDesktop();
}

}  // namespace

// Leaves the pump before anything else is given up, so that no message is routed to a
// half-destroyed handler. References still held are then released one by one.
AppShareComponent::~AppShareComponent() {
  if (m_pump) {
    m_pump->UnmapHandler(kMsgVncViewEvent);
    m_pump->UnmapHandler(kMsgVncHostEvent);
    m_pump->RemoveHandler(this);
  }
  // ViewUtil hands out shared copies, so this drops only the component's own share; the helper
  // lives on while another holder keeps it.
  m_viewUtil.reset();
  if (m_config) m_config->Release();
  if (m_screenPaint) m_screenPaint->Release();
  if (m_host) {
    m_host->SetShareOption(nullptr, nullptr);
    m_host->Release();
  }
  // Destroying a std::thread that is still joinable ends the process, hence the check and the
  // join.
  if (m_stopThread.joinable()) m_stopThread.join();
}

int AppShareComponent::Init(IComponentFactory* factory, ISessionManager2* sessions, IMeetingDataContainer* container,
                            commonutil::AppMsgPump* pump) {
  KQ_LOG("%s()\n", "meetingcore::AppShareComponent::Init");
  m_factory = factory;
  m_sessions = sessions;
  m_container = container;
  m_pump = pump;
  m_viewUtil = std::make_shared<VNCViewUtil>(container, factory, sessions);
  return 0;
}

// Looked up on each call rather than stored; null without a container, a share component or a
// connection, and callers have to allow for that.
IMultiAVMP* AppShareComponent::MediaConnection() {
  AVShareComponent* av = m_container ? m_container->GetAVShareComponent() : nullptr;
  return av ? av->GetMultiAVMP() : nullptr;
}

// Evaluated afresh on each call, so the answer follows the current settings and is not fixed when
// a share starts.
bool AppShareComponent::IsSS2Enabled() { return ShareOverMediaConnection(m_factory, m_config, m_container); }

// With a caller's descriptor the pump is left alone and the side's flag stays as it was, so those
// events go where the caller directed them. Otherwise the handler joins the pump, maps its own id
// when it has one, maps the message type, and has the pump fill the descriptor. Without a pump the
// output is left untouched.
void AppShareComponent::MakeDescriptor(uint32_t type, const WBASE_NOTIFY* given, WBASE_NOTIFY* out) {
  if (given) {
    *out = *given;
    return;
  }
  if (!m_pump) return;
  m_pump->AddHandler(this);
  if (m_handlerId != 0) m_pump->MapHandler(m_handlerId, this);
  m_pump->MapHandler(type, this);
  m_pump->MakeCallback(type, m_handlerId, out);
  (type == kMsgVncHostEvent ? m_hostOnPump : m_viewOnPump) = true;
}

void AppShareComponent::LeavePump(uint32_t type) {
  if (!m_pump) return;
  m_pump->UnmapHandler(type);
  (type == kMsgVncHostEvent ? m_hostOnPump : m_viewOnPump) = false;
  // A running view keeps its events (and its restart) when the host stops, and the
  // other way round: the handler leaves the pump with the last of the two.
  if (!m_hostOnPump && !m_viewOnPump) m_pump->RemoveHandler(this);
}

IVncHostMP* AppShareComponent::GetVncHost() {
  KQ_LOG("%s()\n", "meetingcore::AppShareComponent::GetVncHost");
  return m_host;
}

// Replaces a running host, so at most one exists at a time. A non-null result means that the host
// object exists, not that sharing began: a failed start and a failed screen paint both return it
// too. The caller gets the pointer without a reference of its own.
IVncHostMP* AppShareComponent::StartVncHost(void* hostParam, const WBASE_NOTIFY* notify) {
  KQ_LOG("%s()\n", "meetingcore::AppShareComponent::StartVncHost");
  if (m_host) StopVncHost();
  if (!m_factory || FAILED(m_factory->CreateComponent(CLSID_VncHostMP, IID_IVncHostMP, nullptr,
                                                      reinterpret_cast<void**>(&m_host)))) {
    m_host = nullptr;
    KQ_LOG("Create VncHostMP Component Failed.\n");
    return nullptr;
  }
  WBASE_NOTIFY descriptor;
  MakeDescriptor(kMsgVncHostEvent, notify, &descriptor);
  // Always tapped: whether frames go anywhere is the callback's, set at any time.
  m_host->SetShareOption(this, &AppShareComponent::OnHostFrame);

  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const ServerParam* server = config ? config->ReadServerParam(kVncServerKind) : nullptr;
  if (!server || server->lsAddress.empty()) return nullptr;
  // A server record can only have come from a non-null configuration, and that only from a
  // non-null container, so neither is tested again from here on.
  if (!config->ReadRoomSrvInfo()) return nullptr;

  AVShareComponent* av = m_container->GetAVShareComponent();
  IMultiAVMP* media = av ? av->GetMultiAVMP() : nullptr;
  m_host->Initialize(m_sessions, &descriptor, media, av ? av->GetAudioDevice() : nullptr);

  const std::string address = FirstAddressLink(*server);
  HRESULT started;
  if (IsSS2Enabled()) {
    // The host is registered as a source before it starts, so the connection already knows it when
    // the first data comes. TearDownHost removes it under the same two keys.
    if (media) media->AddSource(0, "0", m_host, 0);
    started = m_host->StartHostJwp(hostParam);
  } else {
    // An address no link can carry is no address: the host would connect elsewhere.
    if (address.empty()) return m_host;
    const RoomInfo* room = config->ReadRoomInfo();
    started = m_host->StartHost(server->guid, room ? room->dwRoomUserID : 0, uint32_t(server->nCheckCode),
                                uint16_t(server->nAppID), address.c_str(), hostParam);
  }
  if (started < 0) return m_host;

  // Reached only after a successful start; StopVncHost therefore has to cope with a host that has
  // no screen paint.
  if (FAILED(m_factory->CreateComponent(CLSID_ScreenPaint, IID_IScreenPaint, nullptr,
                                        reinterpret_cast<void**>(&m_screenPaint)))) {
    m_screenPaint = nullptr;
    KQ_LOG("Create ScreenPaint Component Failed.\n");
    return m_host;
  }
  m_screenPaint->SetPaintRect(ScreenPaintRect{});
  m_screenPaint->EnablePaint(1);
  m_screenPaint->SetPaintText(L"");
  return m_host;
}

void AppShareComponent::SetVncHost(const vnchost::VncHostConfig& config) {
  KQ_LOG("AppShareComponent::SetVncHost bShareSound:%d, nQualityBias:%d, bUseMirrorDriver:%d, nShareMode:%d.\n",
         int(config.bShareSound), config.nQualityBias, int(config.bUseMirrorDriver), config.nShareMode);
  if (m_host) m_host->SetHostConfig(&config);
}

// May be called with nothing running: each part is skipped when absent. The pump is left first, so
// host events are no longer mapped while the host goes down.
void AppShareComponent::StopVncHost() {
  KQ_LOG("%s()\n", "meetingcore::AppShareComponent::StopVncHost");
  LeavePump(kMsgVncHostEvent);
  if (m_host) {
    // A teardown never overlaps the next: the previous thread is joined first.
    if (m_stopThread.joinable()) m_stopThread.join();
    // The arguments are evaluated here, on the calling thread, so the container is not touched
    // from the new one. The join that follows lets m_host be cleared without a lock.
    m_stopThread = std::thread(TearDownHost, m_host, MediaConnection());
    m_stopThread.join();
    m_host = nullptr;
  }
  if (m_screenPaint) {
    m_screenPaint->StopPaint();
    m_screenPaint->Release();
    m_screenPaint = nullptr;
  }
}

void AppShareComponent::SetTap(FrameTap* tap, void* owner, VncShareFrameCallback callback) {
  std::lock_guard<std::mutex> hold(m_tapLock);
  tap->owner = owner;
  tap->callback = callback;
}

// The callback runs with the lock held, and both taps share that lock. A callback must therefore
// not set or clear either tap itself, since std::mutex is not recursive, and a slow one holds up
// the other side's frames.
void AppShareComponent::RunTap(const FrameTap& tap, const VncShareFrame& frame) {
  std::lock_guard<std::mutex> hold(m_tapLock);
  if (tap.callback) tap.callback(tap.owner, &frame);
}

int32_t AppShareComponent::OnHostFrame(void* self, const VncShareFrame* frame) {
  if (self && frame) {
    auto* share = static_cast<AppShareComponent*>(self);
    share->RunTap(share->m_hostTap, *frame);
  }
  return 0;
}

// Turns the viewer's descriptor into the frame form the host side already delivers, so both taps
// see the same structure. The pixels are not copied; the frame points into the viewer's buffer.
void AppShareComponent::OnViewFrame(void* self, const void* descriptor) {
  if (!self || !descriptor) return;
  // The viewer's packed descriptor: width, height, format, two zero words, the pixel
  // address (64 bits), the data size.
  const auto* bytes = static_cast<const uint8_t*>(descriptor);
  int32_t width = 0, height = 0;
  uint64_t pixels = 0;
  uint32_t size = 0;
  // Fields are copied out bytewise because the packed layout puts the 64-bit address at offset 20,
  // which is not a multiple of 8. The format at offset 8 and the zero words at 12 and 16 are
  // skipped.
  std::memcpy(&width, bytes, 4);
  std::memcpy(&height, bytes + 4, 4);
  std::memcpy(&pixels, bytes + 20, 8);
  std::memcpy(&size, bytes + 28, 4);
  // Also keeps the division below away from a zero height.
  if (width <= 0 || height <= 0 || pixels == 0) return;
  VncShareFrame frame;
  frame.width = width;
  frame.height = height;
  // The row length is derived, as the descriptor carries none: 8294400 bytes over 1080 rows give
  // 7680 bytes per row.
  frame.stride = int32_t(size / uint32_t(height));
  frame.data = reinterpret_cast<const uint8_t*>(uintptr_t(pixels));
  frame.size = size;
  auto* share = static_cast<AppShareComponent*>(self);
  share->RunTap(share->m_viewTap, frame);
}

void AppShareComponent::SetVncHostOption(void* owner, VncShareFrameCallback callback) {
  KQ_LOG("AppShareComponent::SetVncHostOption %d.\n", int(callback != nullptr));
  SetTap(&m_hostTap, owner, callback);
}

IUnknown* AppShareComponent::GetVncView() {
  KQ_LOG("%s()\n", "meetingcore::AppShareComponent::GetVncView");
  return m_viewUtil ? m_viewUtil->Init() : nullptr;
}

// Without SS2 the view is returned whatever the handle is; with SS2 a zero handle counts as
// failure and yields null. The user and settings are stored before the start, so a restart event
// can repeat the call.
IUnknown* AppShareComponent::StartVncView(uint32_t userId, const VncViewState& params, const WBASE_NOTIFY* notify) {
  if (!m_viewUtil) return nullptr;
  KQ_LOG("AppShareComponent::StartVncView: user:%d, pos[%d,%d,%d,%d], zoom:%d.\n", int(userId), params.rcView.left,
         params.rcView.top, params.rcView.right, params.rcView.bottom, params.nZoomPercent);
  m_restartUser = userId;
  if (!SameParams(params, m_viewParams)) m_viewParams = params;
  WBASE_NOTIFY descriptor;
  MakeDescriptor(kMsgVncViewEvent, notify, &descriptor);
  m_viewHandle = m_viewUtil->StartVncView(MediaConnection(), userId, m_viewParams, descriptor);
  m_viewedUser = userId;
  // The direct viewer hands its frame buffer; over SS2 the pictures stay in the render.
  if (!IsSS2Enabled())
    if (IVncViewMP* viewer = m_viewUtil->Viewer()) viewer->RegisterRawCallback(this, &AppShareComponent::OnViewFrame);
  if (!IsSS2Enabled() || m_viewHandle != 0) return GetVncView();
  return nullptr;
}

// Settings are remembered even when there is no viewer yet. Over SS2 only the rectangle reaches
// the render, addressed by the view handle; the direct viewer takes the whole configuration, zoom
// included.
void AppShareComponent::SetVncView(const VncViewState& params) {
  KQ_LOG("AppShareComponent::SetVncView: pos[%d,%d,%d,%d], zoom:%d.\n", params.rcView.left, params.rcView.top,
         params.rcView.right, params.rcView.bottom, params.nZoomPercent);
  if (!SameParams(params, m_viewParams)) m_viewParams = params;
  if (!m_viewUtil) return;
  if (m_viewUtil->IsSS2Enabled()) {
    if (IVideoRenderManager* render = m_viewUtil->RenderManager()) {
      const VideoRenderRect rect{params.rcView.left, params.rcView.top, params.rcView.right, params.rcView.bottom};
      render->SetRenderRect(m_viewHandle, &rect);
    }
  } else if (IVncViewMP* viewer = m_viewUtil->Viewer()) {
    viewer->SetConfig(&params);
  }
}

// The raw callback is withdrawn before the viewer is stopped, as it carries a pointer to this
// component. Handle and user are cleared last because the stop call needs them.
void AppShareComponent::StopVncView() {
  KQ_LOG("%s()\n", "meetingcore::AppShareComponent::StopVncView");
  LeavePump(kMsgVncViewEvent);
  if (m_viewUtil && !IsSS2Enabled())
    if (IVncViewMP* viewer = m_viewUtil->Viewer()) viewer->RegisterRawCallback(nullptr, nullptr);
  if (m_viewUtil) m_viewUtil->StopVncView(MediaConnection(), m_viewHandle, m_viewedUser);
  m_viewHandle = 0;
  m_viewedUser = 0;
}

void AppShareComponent::SetVncViewOption(void* owner, VncShareFrameCallback callback) {
  KQ_LOG("AppShareComponent::SetVncViewOption %d.\n", int(callback != nullptr));
  SetTap(&m_viewTap, owner, callback);
}

// Takes ownership of any non-null message and releases it, whether or not it led to a restart.
// Only a null message is answered with false.
bool AppShareComponent::HandleProcess(commonutil::Message* message) {
  if (!message) return false;
  if (message->type == kMsgVncViewEvent && message->value1 == kVncViewRestartEvent && m_restartUser != 0) {
    // StartVncView may assign m_viewParams while reading its argument, so it is given a copy and
    // not the member itself.
    const VncViewState params = m_viewParams;
    StartVncView(m_restartUser, params, nullptr);
  }
  commonutil::ReleaseMessage(message);
  return true;
}

}  // namespace meetingcore
