/*
 * Puts two interfaces on one object. Calls of IVideoAreaPanel are passed on to the controller in
 * m_area, while calls of KQViewVideoAreaHost that come back from the controller are answered
 * through the meeting window. The panel holds nothing besides m_area, so tiles, split type and
 * full-screen state are read from the controller at each call. A panel has to come from make(),
 * which also links the controller back to it.
 */
#pragma once
// The video area as a panel of the meeting window: the window holds it as
// viewCtrl_VideoArea, and the area asks the window for its state through it.
// Main thread only.
#include <memory>

#include "ui/meeting/MeetingPanels.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"
#include "ui/meeting/video/KQViewVideoAreaHost.h"

// Both bases belong on the same object: make() stores the panel as the area's host, and the window
// uses it as its video panel. A host call such as exitFullScreen thus runs from the controller
// through the panel to the window.
class VideoAreaPanel final : public IVideoAreaPanel, public KQViewVideoAreaHost {
 public:
  static std::shared_ptr<VideoAreaPanel> make();

  // The reference is to the panel's own member and is valid only while the panel lives; copy the
  // pointer to keep the controller longer.
  const std::shared_ptr<KQViewVideoAreaCtrl>& area() const { return m_area; }

  // IVideoAreaPanel.
  std::shared_ptr<NSView> view() override { return m_area->view(); }
  void languageChanged() override { m_area->languageChanged(); }
  void destroy() override { m_area->destroy(); }
  void addUserVideo(uint64_t userId, uint64_t mediaId) override { m_area->addUserVideo(userId, mediaId); }
  void removeUserVideo(uint64_t userId, uint64_t mediaId) override { m_area->removeUserVideo(userId, mediaId); }
  bool onUserVideoState(uint64_t userId, uint8_t state, uint64_t mediaId) override {
    return m_area->onUserVideoState(userId, state, mediaId);
  }
  void OnUserLeave(uint64_t userId) override { m_area->OnUserLeave(userId); }
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override { m_area->OnUserUpdateInfo(user); }
  void removeRecvVideoWhenHaveMain() override { m_area->removeRecvVideoWhenHaveMain(); }
  std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>& list) override {
    return m_area->resetVideoListByList(list);
  }
  void makeUserVideoToFirst(uint64_t userId, uint64_t mediaId) override { m_area->makeUserVideoToFirst(userId, mediaId); }
  void OnVideoPollingStateNotify(const std::shared_ptr<VideoPollingStateObj>& step) override {
    m_area->OnVideoPollingStateNotify(step);
  }
  void setSplit(int32_t splitType) override { m_area->setSplit(splitType); }
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override { m_area->setWndState(state); }
  void setVideoPositionList(const std::shared_ptr<NSArray>& list) override { m_area->setVideoPositionList(list); }
  void viewDidResize() override { m_area->viewDidResize(); }
  void setIsfullScreen(bool fullScreen) override { m_area->setIsfullScreen(fullScreen); }
  std::shared_ptr<KQViewVideoItem> getLocalVideoItem() override { return m_area->getLocalVideoItem(); }
  std::vector<std::shared_ptr<KQViewVideoItem>> getLocalVideos() override { return m_area->getLocalVideos(); }
  // Reads the controller's field each time, so there is no copy here that could go stale.
  bool isSingleVideoFullScreen() const override { return m_area->isSingleVideoFullScreen; }
  void updateVideoItem(uint64_t userId, uint64_t mediaId) override { m_area->updateVideoItem(userId, mediaId); }
  int64_t maxVideoSplitCount() const override;
  int32_t splitType() const override;
  std::shared_ptr<NSView> videoWidgetArea() override;
  int64_t searchItem(uint64_t userId, uint64_t mediaId) const override { return m_area->searchItem(userId, mediaId); }
  int64_t searchItemPollStateID(uint64_t pollStateId) const override { return m_area->searchItemPollStateID(pollStateId); }
  // Gives a copy of the tile's ids, not the tile. The position is an index into the controller's
  // present list, so after tiles are added, removed or reordered the same number may name another
  // video.
  TileVideo tileAt(int64_t position) const override;
  void resetLocalVideoItem(uint64_t mediaId) override { m_area->resetLocalVideoItem(mediaId); }

  // KQViewVideoAreaHost, over the meeting window alive.
  std::shared_ptr<RoomWndStateObj> mainframeWndState() override;
  bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) override;
  void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) override;
  void meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) override;
  bool isMainframeFullScreen() override;
  void exitFullScreen() override;
  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() override;
  void showNoPermissionSheet() override;
  int32_t productType() override;
  void setLayoutSetWndState(const std::shared_ptr<RoomWndStateObj>& state) override;
  int64_t enterMeetingTime() override;
  void showRoomInfo(const RoomInfoObj& room) override;
  void showPreferences() override;
  // Unlike the other calls in this group, this one goes to the controller and not to the window:
  // the window's onAVSettingButtonClicked arrives here through viewCtrl_VideoArea.
  void onLocalSystemSetBtn() override { m_area->onLocalSystemSetBtn(nullptr); }

 private:
  // Created with the panel and not replaced afterwards, which is why the forwarding calls use it
  // without a null check. Its host is still unset at this point; make() fills it in next.
  std::shared_ptr<KQViewVideoAreaCtrl> m_area = KQViewVideoAreaCtrl::make();
};
