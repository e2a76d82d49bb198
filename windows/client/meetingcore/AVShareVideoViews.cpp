// The AV share component's video views: local camera and remote renders, their placement
// and showing, the view and background tables, and the render events routed back to the
// user interface.
#include <string>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"

namespace meetingcore {

namespace {


void LogViewEntry(const char* name) { KQ_LOG("%s()\n", name); }

// The pointer is narrowed to an int so that it fits the %d of the log lines. Where pointers are
// wider than int the upper part is lost, so the number helps to match log lines with each other
// but can't be turned back into a window or render manager.
int ViewWindowNumber(const void* window) { return int(reinterpret_cast<intptr_t>(window)); }

}  // namespace

// Gives the notify object of one local camera, made on first use and then shared by the views of
// that camera. The message type is the base plus the device id, so camera 3 reports as
// kMsgLocalRenderNotify + 3 and DispatchRenderEvent finds the same slot by subtracting the base.
// The result is null for an id beyond the table, without a pump, or when the callback can't be
// made.
std::shared_ptr<RenderNotifyUtil> AVShareComponent::LocalRenderNotify(uint8_t deviceId) {
  if (deviceId >= kLocalRenderNotifies) return nullptr;
  std::shared_ptr<RenderNotifyUtil>& entry = m_localNotifies[deviceId];
  if (entry) return entry;
  const uint32_t type = kMsgLocalRenderNotify + deviceId;
  auto made = std::make_shared<RenderNotifyUtil>();
  if (!m_pump || !m_pump->MakeCallback(type, m_handlerId, made->Notify())) return nullptr;
  m_pump->MapHandler(type, this);
  // The slot is filled only once the callback exists, so a failed attempt leaves it empty and the
  // next call tries again.
  entry = std::move(made);
  return entry;
}

// Remote views come from one render manager, so a single notify object and a single message type
// serve them all; the render id given to SetNotify tells the views apart.
std::shared_ptr<RenderNotifyUtil> AVShareComponent::RemoteRenderNotify() {
  if (m_remoteNotify) return m_remoteNotify;
  auto made = std::make_shared<RenderNotifyUtil>();
  if (!m_pump || !m_pump->MakeCallback(kMsgRemoteRenderNotify, m_handlerId, made->Notify())) return nullptr;
  m_pump->MapHandler(kMsgRemoteRenderNotify, this);
  m_remoteNotify = std::move(made);
  return m_remoteNotify;
}

// Finds an existing notify object and creates none. The choice rests on view->renderManager, so it
// has to run before DestroyVideoView clears that field. With any other manager the view counts as
// local and its mediaId is the camera's device id.
std::shared_ptr<RenderNotifyUtil> AVShareComponent::NotifyOf(const VideoViewInfo* view) {
  if (view->renderManager == m_remoteRender) return m_remoteNotify;
  return view->mediaId < kLocalRenderNotifies ? m_localNotifies[view->mediaId] : nullptr;
}

void AVShareComponent::DispatchRenderEvent(uint32_t type, const commonutil::Message* message) {
  std::shared_ptr<RenderNotifyUtil> notify;
  // Testing the remote type first keeps it out of the subtraction below, whichever of the two
  // constants is larger. The local shared pointer keeps the notify object alive until Process
  // returns.
  if (type == kMsgRemoteRenderNotify) {
    notify = m_remoteNotify;
  } else if (type >= kMsgLocalRenderNotify) {
    // Entries exist for device ids 0 to 98 only; the rest of the byte names nobody.
    const uint32_t entry = (type - kMsgLocalRenderNotify) % 256;
    // A type of base + 3 gives slot 3; base + 120 gives 120, which is past the table, so the event
    // is dropped.
    if (entry < kLocalRenderNotifies) notify = m_localNotifies[entry];
  }
  if (notify) notify->Process(uint32_t(message->value2), int32_t(message->value1));
}

// The checks run before AddRender, so failing one of them leaves the view as it was. A local view
// isn't entered in m_views here, so SetAllVideoBackground, which walks that table, doesn't reach
// it.
bool AVShareComponent::CreateLocalVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) {
  LogViewEntry("meetingcore::AVShareComponent::CreateLocalVideoView");
  if (!view || m_video.Entries().empty()) {
    KQ_LOG("AVShareComponent::CreateLocalVideoView Fail.\n");
    return false;
  }
  if (view->mediaId >= kLocalRenderNotifies) {
    KQ_LOG("AVShareComponent::CreateLocalVideoView device id %d has no render notify.\n", int(view->mediaId));
    return false;
  }
  VideoDeviceEntry* camera = m_video.FindContainer(view->mediaId);
  if (!camera || !camera->renderManager) {
    KQ_LOG("AVShareComponent::CreateLocalVideoView Fail 2.\n");
    return false;
  }
  std::shared_ptr<RenderNotifyUtil> renders = LocalRenderNotify(view->mediaId);
  if (!renders) {
    KQ_LOG("AVShareComponent::CreateLocalVideoView Fail.\n");
    return false;
  }
  uint32_t renderId = 0;
  // Whatever a failed call left in renderId is discarded, because 0 is the mark for "no render"
  // that the other view methods test.
  if (FAILED(camera->renderManager->AddRender(view->window, renders->Notify(), &renderId))) renderId = 0;
  view->renderId = renderId;
  if (renderId != 0) {
    renders->SetNotify(renderId, notify);
    view->renderManager = camera->renderManager;
    view->deviceObject = camera->videoDevice;
    view->isLocal = 1;
    const VideoRenderRect rect{view->left, view->top, view->right, view->bottom};
    // SetVideoViewPos refuses a view without a render id and manager, so both are set above. An
    // empty rectangle is only logged there, and creation still succeeds for a view that has no
    // size yet.
    SetVideoViewPos(view, &rect);
    camera->renderManager->SetDisplayMode(renderId, view->displayMode);
  }
  KQ_LOG("AVShareComponent::CreateLocalVideoView [%d,%d] render id:%d, view:%d.\n", int(view->userId),
         int(view->mediaId), int(renderId), ViewWindowNumber(view->window));
  return renderId != 0;
}

bool AVShareComponent::CreateRemoteVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) {
  LogViewEntry("meetingcore::AVShareComponent::CreateRemoteVideoView");
  // One test covers a null view, a missing remote render manager and a notify object that couldn't
  // be made.
  std::shared_ptr<RenderNotifyUtil> renders = view && m_remoteRender ? RemoteRenderNotify() : nullptr;
  if (!renders) {
    KQ_LOG("AVShareComponent::CreateRemoteVideoView Fail.\n");
    return false;
  }
  uint32_t renderId = 0;
  if (FAILED(m_remoteRender->AddRender(view->window, renders->Notify(), &renderId))) renderId = 0;
  view->renderId = renderId;
  if (renderId != 0) {
    renders->SetNotify(renderId, notify);
    view->renderManager = m_remoteRender;
    view->deviceObject = nullptr;
    view->isLocal = 0;
    const VideoRenderRect rect{view->left, view->top, view->right, view->bottom};
    SetVideoViewPos(view, &rect);
    m_remoteRender->SetDisplayMode(renderId, view->displayMode);
    // The view enters the table last, when it is already placed; from here on a background switch
    // can find it by its render id.
    AddRemoteView(view);
  }
  KQ_LOG("AVShareComponent::CreateRemoteVideoView [%d,%d] render id:%d, view:%d.\n", int(view->userId),
         int(view->mediaId), int(renderId), ViewWindowNumber(view->window));
  return renderId != 0;
}

// The owner id is not copied here; UpdateViewState brings it in. The flags are assigned, not
// merged, so an entry under a reused render id starts as active and not receiving.
void AVShareComponent::AddRemoteView(const VideoViewInfo* view) {
  if (!view || view->renderId == 0) return;
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  ViewEntry& entry = m_views[view->renderId];
  entry.mediaId = view->mediaId;
  entry.userId = view->userId;
  entry.renderManager = view->renderManager;
  entry.flags = kViewActive;
}

// Sets or clears the mask bits and refreshes the owner id on the way. Clearing kViewReceiving on
// an active, receiving view leaves kViewActive in place. An unknown render id is ignored and
// creates no entry.
void AVShareComponent::UpdateViewState(const VideoViewInfo* view, uint32_t mask, bool set) {
  if (!view || view->renderId == 0) return;
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  const auto found = m_views.find(view->renderId);
  if (found == m_views.end()) return;
  found->second.ownerId = view->ownerId;
  if (set)
    found->second.flags |= mask;
  else
    found->second.flags &= ~mask;
}

void AVShareComponent::RemoveView(const VideoViewInfo* view) {
  if (!view || view->renderId == 0) return;
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  m_views.erase(view->renderId);
}

// The values are copied out under the lock, so the caller keeps no reference into the table.
// Either output may be null, and on false neither is written.
bool AVShareComponent::ViewEntryOf(uint32_t renderId, uint32_t* ownerId, uint32_t* flags) {
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  const auto found = m_views.find(renderId);
  if (found == m_views.end()) return false;
  if (ownerId) *ownerId = found->second.ownerId;
  if (flags) *flags = found->second.flags;
  return true;
}

// Tells whether a state is recorded for the owner, not which one: an owner that went to the
// background and came back keeps an entry holding false.
bool AVShareComponent::HasBackgroundEntry(uint32_t ownerId) {
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  return m_background.count(ownerId) != 0;
}

bool AVShareComponent::InBackground(uint32_t ownerId) {
  const auto found = m_background.find(ownerId);
  return found != m_background.end() && found->second;
}

void AVShareComponent::SetRenderNotify(VideoViewInfo* view, const WBASE_NOTIFY* notify) {
  LogViewEntry("meetingcore::AVShareComponent::SetRenderNotify");
  // NotifyOf reads through the view, so it's only called once the view, its render id and its
  // manager are known to be there.
  std::shared_ptr<RenderNotifyUtil> renders = view && view->renderId && view->renderManager ? NotifyOf(view) : nullptr;
  if (!renders) {
    KQ_LOG("AVShareComponent::SetRenderNotify Fail.\n");
    return;
  }
  renders->SetNotify(view->renderId, notify);
}

void AVShareComponent::DestroyVideoView(VideoViewInfo* view, bool removeFromTable) {
  LogViewEntry("meetingcore::AVShareComponent::DestroyVideoView");
  if (!view || view->renderId == 0 || !view->renderManager) {
    KQ_LOG("AVShareComponent::DestroyVideoView Fail.\n");
    return;
  }
  // NotifyOf needs the render manager and RemoveView needs the render id, so both come before the
  // fields are cleared. The listener is replaced with null before the render itself goes. With
  // removeFromTable false, the table entry stays under the old render id.
  if (std::shared_ptr<RenderNotifyUtil> renders = NotifyOf(view)) renders->SetNotify(view->renderId, nullptr);
  if (removeFromTable) RemoveView(view);
  view->renderManager->RemoveRender(view->renderId);
  KQ_LOG("AVShareComponent::DestroyVideoView [render:%d],%d.\n", ViewWindowNumber(view->renderManager),
         int(removeFromTable));
  // With the id at 0 and the manager null, a second destroy stops at the guard above instead of
  // removing the render twice.
  view->renderId = 0;
  view->renderManager = nullptr;
  view->deviceObject = nullptr;
}

void AVShareComponent::SetVideoViewPos(VideoViewInfo* view, const VideoRenderRect* rect) {
  LogViewEntry("meetingcore::AVShareComponent::SetVideoViewPos");
  if (!view || view->renderId == 0 || !view->renderManager || !rect) {
    KQ_LOG("AVShareComponent::SetVideoViewPos Fail.\n");
    return;
  }
  // A rectangle without width or height is not passed on, so the render keeps its last position.
  // For example, left 0 and right 0 with a height of 480 stops here.
  if (rect->left == rect->right || rect->top == rect->bottom) {
    KQ_LOG("AVShareComponent::SetVideoViewPos Zero Pos.\n");
    return;
  }
  view->renderManager->SetRenderPos(view->renderId, rect);
  KQ_LOG("AVShareComponent::SetVideoViewPos :[render:%d],[%d,%d,%d,%d].\n", ViewWindowNumber(view->renderManager),
         int(rect->left), int(rect->top), int(rect->right), int(rect->bottom));
}

void AVShareComponent::ShowVideoView(VideoViewInfo* view) {
  LogViewEntry("meetingcore::AVShareComponent::ShowVideoView");
  if (!view || view->renderId == 0 || !view->renderManager) {
    KQ_LOG("AVShareComponent::ShowVideoView Fail.\n");
    return;
  }
  view->renderManager->Show(view->renderId, view->show != 0);
  KQ_LOG("AVShareComponent::ShowVideoView [%d,%d],render:%d, view:%d, render id:%d,show:%d.\n", int(view->userId),
         int(view->mediaId), ViewWindowNumber(view->renderManager), ViewWindowNumber(view->window), int(view->renderId),
         int(view->show));
  // The mask of 0 changes no flag; the call is made to carry view->ownerId into the table, which
  // SetAllVideoBackground matches on.
  UpdateViewState(view, 0, true);
  // Hiding is finished here. Showing goes on to apply the window and display mode again, so values
  // changed in the view while it was hidden take effect, and then resumes the render.
  if (!view->show) return;
  view->renderManager->SetRenderWnd(view->renderId, view->window);
  view->renderManager->SetDisplayMode(view->renderId, view->displayMode);
  view->renderManager->PauseRender(view->renderId, false);
}

void AVShareComponent::SetVideoDisplayMode(VideoViewInfo* view) {
  LogViewEntry("meetingcore::AVShareComponent::SetVideoDisplayMode");
  if (!view || view->renderId == 0 || !view->renderManager) {
    KQ_LOG("AVShareComponent::SetVideoDisplayMode Fail.\n");
    return;
  }
  KQ_LOG("AVShareComponent::SetVideoDisplayMode [%d,%d],render:%d, view:%d, render id:%d,show:%d.mode:%d\n",
         int(view->userId), int(view->mediaId), ViewWindowNumber(view->renderManager), ViewWindowNumber(view->window),
         int(view->renderId), int(view->show), int(view->displayMode));
  view->renderManager->SetDisplayMode(view->renderId, view->displayMode);
}

void AVShareComponent::UpdateDraw(VideoViewInfo* view) {
  LogViewEntry("meetingcore::AVShareComponent::UpdateDraw");
  if (!view || view->renderId == 0 || !view->renderManager) {
    KQ_LOG("AVShareComponent::UpdateDraw Fail.\n");
    return;
  }
  view->renderManager->OnDraw(view->renderId);
}

// Pauses and hides the remote views of one owner, or brings them back. The flags of the entries
// are left alone, so the return to the foreground picks the same views by the same tests.
void AVShareComponent::SetAllVideoBackground(uint32_t ownerId, bool background) {
  KQ_LOG("AVShareComponent::SetAllVideoBackground %d,%d.\n", int(ownerId), int(background));
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  const auto found = m_background.find(ownerId);
  // An owner without an entry counts as being in the foreground: a first call with false returns
  // here, a first call with true goes on. A repeated call with the same state does nothing.
  if (found == m_background.end() ? !background : found->second == background) return;
  m_background[ownerId] = background;
  for (const auto& [renderId, entry] : m_views) {
    if (entry.ownerId != ownerId || entry.userId == 0 || !entry.renderManager || entry.flags == 0) continue;
    const int user = int(entry.userId), media = int(entry.mediaId), render = int(renderId);
    // Receiving and showing are handled separately: a view that is active but not receiving is
    // hidden without a pause being sent to the media processor.
    if (entry.flags & kViewReceiving) {
      KQ_LOG(background ? "Pause Recv Media [%d,%d] render id:%d.\n" : "Restore Recv Media [%d,%d] render id:%d.\n",
             user, media, render);
      AVMPCall::PauseRecvMedia(m_util, entry.userId, kMediaVideo, entry.mediaId, background);
    }
    if ((entry.flags & kViewActive) && m_remoteRender) {
      KQ_LOG(background ? "Hide Media [%d,%d] render id:%d.\n" : "Show Media [%d,%d] render id:%d.\n", user, media,
             render);
      m_remoteRender->Show(renderId, !background);
    }
  }
}

}  // namespace meetingcore
