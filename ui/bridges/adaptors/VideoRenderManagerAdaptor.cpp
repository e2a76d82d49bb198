#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"

#include <mutex>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/foundation/Dispatch.h"
#include "ui/bridges/adaptors/LiveRegistry.h"
#include "ui/bridges/conversions/EngineText.h"
#include "ui/foundation/models/VNCViewConfigObj.h"

namespace {

constexpr uint32_t kRenderEventMessage = 200;

using RenderRegistry = LiveRegistry<VideoRenderManagerAdaptor>;

std::shared_ptr<NSDictionary> EventDictionary(uint32_t message, uint64_t wParam, uint64_t lParam, uint32_t reserved) {
  auto event = NSMutableDictionary::make();
  event->setObject(NSNumber::numberWithInteger(message), NSString::from("nMsgID"));
  event->setObject(NSNumber::numberWithInteger(static_cast<long long>(wParam)), NSString::from("wParam"));
  event->setObject(NSNumber::numberWithInteger(static_cast<long long>(lParam)), NSString::from("lParam"));
  event->setObject(NSNumber::numberWithInteger(reserved), NSString::from("dwReserved"));
  return event;
}

}  // namespace

VideoRenderManagerAdaptor::Managers VideoRenderManagerAdaptor::Managers::container() {
  Managers managers;
  managers.local = [](int32_t index) -> IVideoRenderManager* {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    return container ? container->GetLocalRenderManager(index) : nullptr;
  };
  managers.remote = []() -> IVideoRenderManager* {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    return container ? container->m_pRemoteVideoRenderMgr : nullptr;
  };
  managers.localPerIndex = [] {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    return container && container->m_bLocalRenderPerIndex != 0;
  };
  return managers;
}

VideoRenderManagerAdaptor::~VideoRenderManagerAdaptor() { unregisterSelf(); }

std::unique_ptr<VideoRenderManagerAdaptor> VideoRenderManagerAdaptor::initForLocalRenderManagerWithIndex(
    uint64_t index, const Managers& managers) {
  auto adaptor = std::make_unique<VideoRenderManagerAdaptor>();
  adaptor->m_local = true;
  adaptor->m_renderIndex = managers.localPerIndex && managers.localPerIndex() ? index : 0;
  adaptor->m_managers = managers;
  adaptor->m_manager = managers.local ? managers.local(int32_t(adaptor->m_renderIndex)) : nullptr;
  if (!adaptor->m_manager) return nullptr;
  adaptor->registerSelf();
  return adaptor;
}

std::unique_ptr<VideoRenderManagerAdaptor> VideoRenderManagerAdaptor::initForRemoteRenderManager(
    const Managers& managers) {
  auto adaptor = std::make_unique<VideoRenderManagerAdaptor>();
  adaptor->m_managers = managers;
  adaptor->m_manager = managers.remote ? managers.remote() : nullptr;
  if (!adaptor->m_manager) return nullptr;
  adaptor->registerSelf();
  return adaptor;
}

void VideoRenderManagerAdaptor::destroy() {
  m_manager = nullptr;
  unregisterSelf();
}

void VideoRenderManagerAdaptor::registerSelf() { m_serial = RenderRegistry::instance().add(this); }

void VideoRenderManagerAdaptor::unregisterSelf() { RenderRegistry::instance().remove(this); }

size_t VideoRenderManagerAdaptor::registeredCount() { return RenderRegistry::instance().size(); }

int VideoRenderManagerAdaptor::RenderCallback(uint32_t message, uint64_t wParam, uint64_t lParam, uint32_t reserved,
                                              uint64_t user, const WBASE_NOTIFY*) {
  RenderRegistry& registry = RenderRegistry::instance();
  std::lock_guard<std::mutex> hold(registry.lock());
  VideoRenderManagerAdaptor* wanted = registry.find(user);
  if (!wanted || !wanted->m_action) return 1;
  dispatchMainAsync([target = wanted->m_target, action = wanted->m_action,
                     event = EventDictionary(message, wParam, lParam, reserved)] {
    if (auto alive = target.lock()) action(*alive, *event);
  });
  return 1;
}

IVideoRenderManager* VideoRenderManagerAdaptor::stillPresentManager() const {
  if (!m_manager) return nullptr;
  IVideoRenderManager* present = nullptr;
  if (m_local) {
    present = m_managers.local ? m_managers.local(int32_t(m_renderIndex)) : nullptr;
  } else {
    present = m_managers.remote ? m_managers.remote() : nullptr;
  }
  return present == m_manager ? m_manager : nullptr;
}

int64_t VideoRenderManagerAdaptor::addRender(void* view, uint32_t* renderId, std::weak_ptr<NSObject> target,
                                             Action action) {
  if (!m_manager) return 0;
  {
    std::lock_guard<std::mutex> hold(RenderRegistry::instance().lock());
    m_target = std::move(target);
    m_action = std::move(action);
  }
  m_notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  m_notify.pCallback = &VideoRenderManagerAdaptor::RenderCallback;
  m_notify.nMessage = kRenderEventMessage;
  m_notify.nUserData = m_serial;
  return m_manager->AddRender(view, &m_notify, renderId);
}

int64_t VideoRenderManagerAdaptor::removeRender(uint32_t renderId) {
  return m_manager ? m_manager->RemoveRender(renderId) : 0;
}

int64_t VideoRenderManagerAdaptor::write(uint32_t renderId, const uint8_t* data, uint32_t length) {
  return m_manager ? m_manager->WriteData(renderId, data, length, nullptr) : 0;
}

int64_t VideoRenderManagerAdaptor::setRenderPos(uint32_t renderId, const NSRect& rect) {
  IVideoRenderManager* manager = stillPresentManager();
  if (!manager) return 0;
  const ViewerRect edges = ViewerRectFromRect(rect);
  const VideoRenderRect position{edges.left, edges.top, edges.right, edges.bottom};
  return manager->SetRenderPos(renderId, &position);
}

int64_t VideoRenderManagerAdaptor::show(uint32_t renderId, bool shown) {
  return m_manager ? m_manager->Show(renderId, shown) : 0;
}

int64_t VideoRenderManagerAdaptor::showText(uint32_t renderId, const std::string& text) {
  if (!m_manager) return 0;
  return m_manager->ShowText(renderId, EngineTextBuffer(text).data());
}

int64_t VideoRenderManagerAdaptor::showText2(uint32_t renderId, const std::string& text, uint32_t color, int32_t num,
                                             int32_t den, int32_t xPos, int32_t yPos) {
  if (!m_manager) return 0;
  return m_manager->ShowText2(renderId, EngineTextBuffer(text).data(), color, uint32_t(num), uint32_t(den), xPos,
                              yPos);
}

int64_t VideoRenderManagerAdaptor::showText3(uint32_t renderId, int32_t textIndex, const std::string& text,
                                             uint32_t color, int32_t num, int32_t den, int32_t xPos, int32_t yPos) {
  if (!m_manager) return 0;
  return m_manager->ShowText3(renderId, textIndex, EngineTextBuffer(text).data(), color, uint32_t(num),
                              uint32_t(den), xPos, yPos);
}

int64_t VideoRenderManagerAdaptor::onDraw(uint32_t renderId) { return m_manager ? m_manager->OnDraw(renderId) : 0; }

int64_t VideoRenderManagerAdaptor::savePicture(uint32_t renderId, const std::string& filePath) {
  if (!m_manager) return 0;
  return m_manager->SavePicture(renderId, EngineTextBuffer(filePath).data());
}

int64_t VideoRenderManagerAdaptor::getState(uint32_t renderId, VideoRender_StateObj* state) {
  IVideoRenderManager* manager = stillPresentManager();
  if (!manager) return 0;
  VideoRenderState record{};
  const HRESULT result = manager->GetState(renderId, &record);
  if (state) {
    state->nFrameRate = int32_t(record.nFrameRate);
    state->nBitrate = int32_t(record.nBitrate);
    state->nEncoderID = int32_t(record.nEncoderID);
    state->dwWidth = record.dwWidth;
    state->dwHeight = record.dwHeight;
  }
  return result;
}

int64_t VideoRenderManagerAdaptor::setDisplayMode(uint32_t renderId, int32_t mode) {
  return m_manager ? m_manager->SetDisplayMode(renderId, mode) : 0;
}

int64_t VideoRenderManagerAdaptor::readLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* size) {
  return m_manager ? m_manager->ReadLastFrame(renderId, buffer, size) : 0;
}

int64_t VideoRenderManagerAdaptor::setRenderWnd(uint32_t renderId, void* view) {
  return m_manager ? m_manager->SetRenderWnd(renderId, view) : 0;
}

int64_t VideoRenderManagerAdaptor::setRawDataCallback(uint32_t renderId, uint64_t user,
                                                      wvideo::RenderRawDataCallback data) {
  return m_manager ? m_manager->SetRawDataCallback(renderId, user, data, nullptr) : 0;
}

int64_t VideoRenderManagerAdaptor::setSyncTime(uint32_t renderId, IPlaySyncTime* syncTime) {
  return m_manager ? m_manager->SetSyncTime(renderId, syncTime) : 0;
}
