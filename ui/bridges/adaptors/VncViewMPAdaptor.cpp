#include "ui/bridges/adaptors/VncViewMPAdaptor.h"

#include <map>
#include <memory>
#include <mutex>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/appkit/NSVideoView.h"
#include "platform/foundation/Dispatch.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/LiveRegistry.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/bridges/window/MeetingWindow.h"

namespace {

constexpr uint32_t kViewerEventMessage = 207;

using ViewerRegistry = LiveRegistry<VncViewMPAdaptor>;

IMeetingDataArea* DataArea() {
  IMeetingWindow* window = IMeetingWindow::instance();
  return window ? window->meetingDataArea() : nullptr;
}

using Tabs = std::map<int64_t, std::shared_ptr<NSObject>>;

// Whether a screen-share tab of the snapshot shows this adaptor's viewer.
bool HasViewFor(const Tabs& tabs, const VncViewMPAdaptor* adaptor) {
  for (const auto& [id, controller] : tabs) {
    auto* share = dynamic_cast<VncShareItem*>(controller.get());
    if (share && share->vncViewMPAdaptor() == adaptor) return true;
  }
  return false;
}

// A tab closed meanwhile may have its last reference in the snapshot: it goes on the
// main thread, where its views live, and never under the viewer registry's lock, which
// the tab's own adaptor takes when it goes.
void ReleaseOnMain(Tabs tabs) {
  if (!tabs.empty()) dispatchMainAsync([tabs = std::move(tabs)] {});
}

void SetNeedResetOnMain(bool reset) {
  dispatchMainAsync([reset] {
    if (IMeetingDataArea* area = DataArea()) area->setIsNeedResetVnc(reset);
  });
}

}  // namespace

VncViewMPAdaptor::Viewers VncViewMPAdaptor::Viewers::container() {
  VncViewMPAdaptor::Viewers viewers;
  viewers.start = [](uint32_t userId, const VncViewState& config, const WBASE_NOTIFY* notify) -> IVncViewMP* {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    if (!container) return nullptr;
    // The viewer reads its view parameter as the whole configuration, the window in it.
    IVncViewMP* viewer = container->StartVncViewEx(userId, const_cast<VncViewState*>(&config), notify);
    if (viewer) viewer->SetConfig(&config);
    return viewer;
  };
  viewers.stop = [] {
    if (CConfDataContainer* container = CConfDataContainer::GetInstance()) container->StopVncView();
  };
  viewers.isTunnelMode = [] {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    return container && container->IsTunnelMode();
  };
  return viewers;
}

VncViewMPAdaptor::VncViewMPAdaptor(Viewers viewers)
    : m_viewers(std::move(viewers)), m_serial(ViewerRegistry::instance().add(this)) {}

VncViewMPAdaptor::~VncViewMPAdaptor() { ViewerRegistry::instance().remove(this); }

bool VncViewMPAdaptor::CPPTOOC(const VncViewState& record, VNCViewConfigObj* object) {
  if (!object) return false;
  object->rcView = RectFromViewerRect(
      ViewerRect{record.rcView.left, record.rcView.top, record.rcView.right, record.rcView.bottom});
  object->bSendKeyboardEvent = int8_t(record.bSendKeyboardEvent);
  object->bSendPointerEvent = int8_t(record.bSendPointerEvent);
  object->bSendClipboard = int8_t(record.bSendClipboard);
  object->bServerCutText = int8_t(record.bServerCutText);
  object->bEnableMouseAutoScroll = int8_t(record.bEnableMouseAutoScroll);
  return true;
}

bool VncViewMPAdaptor::OCTOCPP(const VNCViewConfigObj* object, VncViewState* record) {
  if (!object || !record) return false;
  // The viewer draws into a native window: the one of a video view; none for another view,
  // whose address is no window (the viewer then keeps the picture in memory).
  auto parent = std::dynamic_pointer_cast<NSVideoView>(object->hWndParent.lock());
  record->pWindow = parent ? reinterpret_cast<void*>(parent->nativeWindow()) : nullptr;
  const ViewerRect edges = ViewerRectFromRect(object->rcView);
  record->rcView = VncViewRect{edges.left, edges.top, edges.right, edges.bottom};
  record->bSendKeyboardEvent = uint8_t(object->bSendKeyboardEvent);
  record->bSendPointerEvent = uint8_t(object->bSendPointerEvent);
  record->bSendClipboard = uint8_t(object->bSendClipboard);
  record->bServerCutText = uint8_t(object->bServerCutText);
  record->pView = object->hWndViewer.lock().get();
  record->bEnableMouseAutoScroll = uint8_t(object->bEnableMouseAutoScroll);
  record->nZoomPercent = object->nZoomPercent;
  return true;
}

int64_t VncViewMPAdaptor::startView(uint64_t userId, const VNCViewConfigObj* config,
                                    std::weak_ptr<VNCViewDelegate> delegate) {
  m_delegate = std::move(delegate);
  VncViewState record;
  if (!OCTOCPP(config, &record) || !m_viewers.start) return 0;
  m_notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  m_notify.pCallback = &VncViewMPAdaptor::ViewerCallback;
  m_notify.nMessage = kViewerEventMessage;
  m_notify.nUserData = m_serial;
  IVncViewMP* viewer = m_viewers.start(uint32_t(userId), record, &m_notify);
  std::lock_guard<std::mutex> hold(ViewerRegistry::instance().lock());
  m_viewer = viewer;
  m_stopped = false;
  return viewer ? 1 : 0;
}

int64_t VncViewMPAdaptor::stopView() {
  IVncViewMP* viewer = nullptr;
  {
    std::lock_guard<std::mutex> hold(ViewerRegistry::instance().lock());
    m_stopped = true;
    viewer = m_viewer;
    m_viewer = nullptr;
  }
  // Outside the lock: the stop may wait for a viewer thread that wants it.
  const bool tunnel = m_viewers.isTunnelMode && m_viewers.isTunnelMode();
  if ((viewer || tunnel) && m_viewers.stop) m_viewers.stop();
  return 0;
}

IVncViewMP* VncViewMPAdaptor::vncViewMP() const {
  std::lock_guard<std::mutex> hold(ViewerRegistry::instance().lock());
  return m_viewer;
}

int64_t VncViewMPAdaptor::setConfig(const VNCViewConfigObj* config) {
  IVncViewMP* viewer = vncViewMP();
  VncViewState record;
  if (!viewer || !OCTOCPP(config, &record)) return 0;
  return viewer->SetConfig(&record);
}

bool VncViewMPAdaptor::getConfig(VNCViewConfigObj* config) {
  IVncViewMP* viewer = vncViewMP();
  if (!viewer) return false;
  VncViewState record{};
  viewer->GetViewState(&record);
  return CPPTOOC(record, config);
}

void VncViewMPAdaptor::onVncNotifyCallBack(const NSArray& size) {
  if (size.count() != 2) return;
  auto width = std::dynamic_pointer_cast<NSNumber>(size.objectAtIndex(0));
  auto height = std::dynamic_pointer_cast<NSNumber>(size.objectAtIndex(1));
  auto delegate = m_delegate.lock();
  if (!width || !height || !delegate) return;
  delegate->onVNCCallBack(NSSize{width->doubleValue(), height->doubleValue()});
}

int VncViewMPAdaptor::ViewerCallback(uint32_t message, uint64_t, uint64_t lParam, uint32_t reserved, uint64_t user,
                                     const WBASE_NOTIFY*) {
  if (message == kViewerEventMessage && lParam != 0) {
    IMeetingDataArea* area = DataArea();
    Tabs tabs = area ? area->dic_MeetingDataCtrls() : Tabs();
    bool shown = false;
    {
      ViewerRegistry& registry = ViewerRegistry::instance();
      std::lock_guard<std::mutex> hold(registry.lock());
      const VncViewMPAdaptor* adaptor = registry.find(user);
      shown = adaptor && !adaptor->m_stopped && HasViewFor(tabs, adaptor);
    }
    ReleaseOnMain(std::move(tabs));
    if (!shown) return 0;
    const long long width = (lParam >> 16) & 0xFFFF;
    const long long height = lParam & 0xFFFF;
    // The adaptor may go before the main queue runs: look it up again there.
    dispatchMainAsync([user, width, height] {
      VncViewMPAdaptor* still = nullptr;
      {
        ViewerRegistry& viewers = ViewerRegistry::instance();
        std::lock_guard<std::mutex> again(viewers.lock());
        still = viewers.find(user);
      }
      if (!still) return;
      auto size = NSMutableArray::make();
      size->addObject(NSNumber::numberWithInteger(width));
      size->addObject(NSNumber::numberWithInteger(height));
      still->onVncNotifyCallBack(*size);
    });
  }
  switch (reserved) {
    case 1:
      KQLogAdaptor::Log("VNC 连接成功 dwReserved :1 \n");
      SetNeedResetOnMain(false);
      break;
    case 3:
    case 6:
      SetNeedResetOnMain(true);
      break;
    default:
      break;
  }
  return 1;
}
