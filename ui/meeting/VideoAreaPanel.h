#pragma once
// The video area as a panel of the meeting window: the window holds it as
// viewCtrl_VideoArea, and the area asks the window for its state through it.
// Main thread only.
#include <memory>

#include "ui/meeting/MeetingPanels.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"
#include "ui/meeting/video/KQViewVideoAreaHost.h"

class VideoAreaPanel final : public IVideoAreaPanel, public KQViewVideoAreaHost {
 public:
  static std::shared_ptr<VideoAreaPanel> make();

  const std::shared_ptr<KQViewVideoAreaCtrl>& area() const { return m_area; }

  // IVideoAreaPanel.
  std::shared_ptr<NSView> view() override { return m_area->view(); }
  void languageChanged() override { m_area->languageChanged(); }
  void destroy() override { m_area->destroy(); }
  void addUserVideo(uint64_t userId, uint64_t mediaId) override { m_area->addUserVideo(userId, mediaId); }
  bool onUserVideoState(uint64_t userId, uint8_t state, uint64_t mediaId) override {
    return m_area->onUserVideoState(userId, state, mediaId);
  }
  void OnUserLeave(uint64_t userId) override { m_area->OnUserLeave(userId); }
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override { m_area->OnUserUpdateInfo(user); }
  void removeRecvVideoWhenHaveMain() override { m_area->removeRecvVideoWhenHaveMain(); }
  std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>& list) override {
    return m_area->resetVideoListByList(list);
  }

  // KQViewVideoAreaHost, over the meeting window alive.
  std::shared_ptr<RoomWndStateObj> mainframeWndState() override;
  bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) override;
  void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) override;

 private:
  std::shared_ptr<KQViewVideoAreaCtrl> m_area = KQViewVideoAreaCtrl::make();
};
