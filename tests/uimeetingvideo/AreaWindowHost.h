#pragma once
// The meeting window as the video area's strip, single video and tile menu see it: the
// state in force, the states handed to the window, system full screen, the in-meeting
// adaptor the commands go to, the no-permission panel, the product type, the layout
// chooser and the data area's meeting seconds; and a fixture with the scripted room
// behind it (participants 4001, the local user, to 4004, each with camera 0 broadcast).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/uimeetingvideo/AreaConfiguration.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"

namespace video_area_test {

class AreaWindowHost final : public KQViewVideoAreaHost {
 public:
  std::shared_ptr<RoomWndStateObj> mainframeWndState() override { return state; }
  bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>&) override { return false; }
  void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& changed) override { handed.push_back(changed); }
  void meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>& changed) override {
    changedStates.push_back(changed);
  }
  bool isMainframeFullScreen() override { return systemFullScreen; }
  void exitFullScreen() override { ++fullScreenExits; }
  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() override { return adaptor; }
  void showNoPermissionSheet() override { ++noPermissionSheets; }
  int32_t productType() override { return product; }
  void setLayoutSetWndState(const std::shared_ptr<RoomWndStateObj>& chosen) override { layoutChooser.push_back(chosen); }
  int64_t enterMeetingTime() override {
    ++clockReads;
    return meetingSeconds;
  }

  std::shared_ptr<RoomWndStateObj> state = std::make_shared<RoomWndStateObj>();
  std::vector<std::shared_ptr<RoomWndStateObj>> handed, changedStates, layoutChooser;
  bool systemFullScreen = false;
  int fullScreenExits = 0;
  int noPermissionSheets = 0;
  int32_t product = 0;
  int64_t meetingSeconds = 0;
  int clockReads = 0;
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
};

constexpr uint32_t kMe = 4001;

inline std::vector<testsupport::ScriptedParticipant> AreaPeople() {
  std::vector<testsupport::ScriptedParticipant> people;
  for (uint32_t id = kMe; id <= 4004; ++id) people.push_back({id, "user" + std::to_string(id), "attendee", 2, 0, 1, {0}});
  return people;
}

class AreaWithWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override {
    if (area) area->destroy();
    area.reset();
    host->adaptor.reset();
    NSRunLoop::runUntilIdle();
  }

  // A room whose participants have the role's permissions; an area of four tiles in
  // layout 4 over it.
  void Load(const std::set<std::string>& permissions, uint32_t count = 4) {
    if (area) area->destroy();
    area.reset();
    host->adaptor.reset();
    room.reset();
    room = std::make_unique<testsupport::ScriptedMeetingRoom>(AreaPeople(),
                                                              testsupport::ScriptedRoles{{"attendee", permissions}});
    host->adaptor = room->Enter(window);
    KQDataManager::shared().resetMyUserInfo();
    config.Room(count);
    RoomInfo info;
    ConfDataContainerAdaptor::getInstance()->container()->GetRoomInfo(&info);
    info.strRoomName = roomName;
    ConfDataContainerAdaptor::getInstance()->container()->SetRoomInfo(info);
    area = KQViewVideoAreaCtrl::make();
    area->renderManagers = room->RenderManagers();
    area->mediaProcessor = [this] { return room->MultiAV(); };
    area->host = host;
    area->view();
    area->languageChanged();
    area->setSplitAndWndState(4, host->state);
  }
  std::shared_ptr<KQViewVideoItem> Show(uint32_t userId) {
    area->addUserVideo(userId, 0);
    const int64_t at = area->searchItem(userId, 0);
    return at == KQViewVideoAreaCtrl::NSNotFound ? nullptr : area->viewContainer_VideoItems[size_t(at)];
  }
  void ChangeUser(uint32_t id, const std::function<void(RoomUserInfoObj&)>& change) {
    auto users = room->DataContainer()->userMgr;
    RoomUserInfoObj user;
    ASSERT_TRUE(users->getUser(id, &user));
    change(user);
    ASSERT_TRUE(users->modifyUser(id, &user));
  }
  void Broadcasting(uint32_t id, bool audio, bool video) {
    ChangeUser(id, [&](RoomUserInfoObj& user) {
      user.audioChannel->bHasAudio = 1;
      user.audioChannel->bState = audio ? 2 : 0;
      user.vclMgr->setChannelState(0, video ? 2 : 0);
    });
  }
  // The calls to the in-meeting adaptor, in order.
  std::vector<std::string> RoomCalls() const {
    std::vector<std::string> calls;
    for (const auto& call : room->Calls())
      if (call.rfind("Room.User", 0) == 0) calls.push_back(call);
    return calls;
  }
  // The room's name the next Load shows.
  std::string roomName = "Weekly sync";
  std::shared_ptr<NSMenuItem> Item(long tag) const { return area->menu_More->itemWithTag(tag); }

  AreaConfiguration config;
  std::shared_ptr<testsupport::FakeMeetingWindow> window =
      std::make_shared<testsupport::FakeMeetingWindow>([](const std::string&) {});
  std::unique_ptr<testsupport::ScriptedMeetingRoom> room;
  std::shared_ptr<AreaWindowHost> host = std::make_shared<AreaWindowHost>();
  std::shared_ptr<KQViewVideoAreaCtrl> area;
};

}  // namespace video_area_test
