#pragma once
// The panels and side windows the meeting window creates and owns, made by one factory.
// The panel classes of the meeting window itself (layout-left-right, chat, status bar)
// are shells here with the operations the window calls; the member list is
// KQViewMeetingUserCtrl (members/), the video area KQViewVideoAreaCtrl (VideoAreaPanel.h); the data
// area, the three-column container and the five side windows come from MeetingServices.
// Tests replace any maker to install recording panels. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/meeting/services/MeetingServices.h"

class ChatMsgInfoObj;
class NSArray;
class NSMutableArray;
class NSView;
class RoomUserInfoObj;
class RoomWndStateObj;
class VideoPollingStateObj;

// What every panel of the meeting offers the window.
class IMeetingPanel {
 public:
  virtual ~IMeetingPanel() = default;
  virtual std::shared_ptr<NSView> view() = 0;
  virtual void languageChanged() {}
  virtual void destroy() {}
};

// KQViewMeetingLayoutForLRCtrl: the left-right container, hidden at first.
class IMeetingLayoutForLR : public IMeetingPanel {
 public:
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>&) {}
};

// KQViewMeetingUserCtrl: the member list, with the meeting's documents list.
class IMeetingUserPanel : public IMeetingPanel {
 public:
  virtual void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserLeave(uint64_t /*userId*/) {}
  virtual void UpdateUserInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserUpdateByUserID(uint64_t /*userId*/) {}
  // Closes an open per-user menu when the id is its user's or the local user's.
  virtual void hideMenu(uint64_t /*userId*/) {}
  virtual std::shared_ptr<IDocumentsViewCtrl> documentsVC() { return nullptr; }
};

// KQViewChatCtrl.
class IChatPanel : public IMeetingPanel {
 public:
  virtual void OnUserOnline(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserLeave(uint64_t /*userId*/) {}
  virtual void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void OnUserAudioState(uint64_t /*userId*/, uint8_t /*bAudioState*/) {}
  virtual void OnUserDataState(uint64_t /*userId*/, uint8_t /*bDataState*/) {}
  virtual void OnUserGroupStateMsg(uint64_t /*userId*/, uint8_t /*bState*/) {}
  virtual void OnChatMsg(const std::shared_ptr<ChatMsgInfoObj>&) {}
  virtual void OnRoomEnableChat(bool) {}
  virtual void OnRoomEnableP2PChat(bool) {}
  virtual void OnRoomEnablePubChat(bool) {}
  virtual void OnUserEnableChat(uint64_t /*userId*/, bool /*bEnableChat*/) {}
};

// KQViewVideoAreaCtrl.
class IVideoAreaPanel : public IMeetingPanel {
 public:
  virtual void onLocalSystemSetBtn() {}
  // The room's videos: a user's camera to place, a camera's new state (YES when the user
  // and the camera were found), a user who left.
  virtual void addUserVideo(uint64_t /*userId*/, uint64_t /*mediaId*/) {}
  virtual bool onUserVideoState(uint64_t /*userId*/, uint8_t /*state*/, uint64_t /*mediaId*/) { return false; }
  virtual void OnUserLeave(uint64_t /*userId*/) {}
  virtual void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void removeRecvVideoWhenHaveMain() {}
  virtual void makeUserVideoToFirst(uint64_t /*userId*/, uint64_t /*mediaId*/) {}
  // The video position list of the tiles (null when the area keeps none).
  virtual std::shared_ptr<NSMutableArray> resetVideoListByList(const std::shared_ptr<NSArray>&) { return nullptr; }
  virtual void OnVideoPollingStateNotify(const std::shared_ptr<VideoPollingStateObj>&) {}
};

// KQViewStatusBarCtrl.
class IStatusBarPanel : public IMeetingPanel {
 public:
  virtual void initStatusBar() {}
  // The online count from the member list's participantsCount.
  virtual void updateInlineCount() {}
  virtual void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {}
  virtual void onShowRoomInfo() {}
  virtual bool isNoNetTipVisible() const { return false; }
  virtual void closeNoNetTip() {}
};

class MeetingPanelFactory {
 public:
  template <class T>
  using Maker = std::function<std::shared_ptr<T>()>;

  static std::shared_ptr<IMeetingLayoutForLR> makeLayoutForLR();
  static std::shared_ptr<IMeetingUserPanel> makeMeetingUser();
  static std::shared_ptr<IChatPanel> makeChat();
  static std::shared_ptr<IVideoAreaPanel> makeVideoArea();
  static std::shared_ptr<IStatusBarPanel> makeStatusBar();
  // Empty makers bring back the shells.
  static void setLayoutForLRMaker(Maker<IMeetingLayoutForLR> maker);
  static void setMeetingUserMaker(Maker<IMeetingUserPanel> maker);
  static void setChatMaker(Maker<IChatPanel> maker);
  static void setVideoAreaMaker(Maker<IVideoAreaPanel> maker);
  static void setStatusBarMaker(Maker<IStatusBarPanel> maker);
};
