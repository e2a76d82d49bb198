#pragma once
// The multi-whiteboard controller inside the real meeting window over a scripted room:
// the kit's whiteboard stands behind its adaptor, so what the window asks of the core is
// the kit's trace and what the core says is fired from the kit's own thread. The data
// area is the real one, its tabs the real tab bar's; the mark tool is the recording fake.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/WBData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/page/WBPageItemView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

namespace boards {

using multiwhiteboard::IMultiWhiteBoardNotify;
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kPeer = 4002;
constexpr GUID kDoc = {0x0A0B0C0D, 0x1112, 0x1314, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr const char* kDocText = "0a0b0c0d,1112,1314,01,02,03,04,05,06,07,08";

inline std::unique_ptr<multiwhiteboard::WBPencilGraphics> Stroke(uint32_t id, int32_t x) {
  auto stroke = std::make_unique<multiwhiteboard::WBPencilGraphics>();
  stroke->m_id = id;
  stroke->m_point = {{x, 10}, {x + 50, 60}};
  return stroke;
}

// A w x h PNG of one colour.
inline void WritePng(const std::string& path, int w, int h) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

class BoardsFixture : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    board.SetTrace(&trace);
    InstallDataAreaServices();
    MutiWBCtrl::setMaker([this] {
      MutiWBCtrl::Sources sources;
      sources.board = [this](IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
        board.Create(2, GUID{}, kLocal, 0, 13, "TCP:127.0.0.1:1;", L"/tmp/", notify);
        return &board;
      };
      sources.convert.init = [] { return false; };
      sources.convert.create = [](IRemoteFileConvertNotify*) -> IRemoteFileConvert* { return nullptr; };
      auto made = std::make_shared<MutiWBCtrl>(std::move(sources));
      m_ctrl = made;
      return made;
    });
    SetUiLogCallback([this](const std::string& line) {
      std::lock_guard<std::mutex> held(logLock);
      logLines.push_back(line);
    });
  }

  void TearDown() override {
    SetUiLogCallback(nullptr);
    CloseWindow();
    MutiWBCtrl::setMaker(nullptr);
    RolePermissionManager::shared().isCanAutoLayout = false;
    room.reset();
    MeetingWindowTest::TearDown();
  }

  // The window over a room where the local user's role holds these permissions.
  void Enter(const std::set<std::string>& permissions) {
    room.reset();
    room = std::make_unique<testsupport::ScriptedMeetingRoom>(
        std::vector<testsupport::ScriptedParticipant>{{kLocal, "alice", "attendee", 2, 2, 1, {}},
                                                      {kPeer, "bob", "guest", 1, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", permissions}, {"guest", {}}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Idle();
    ASSERT_TRUE(Ctrl());
  }

  static void Idle() { platform::ProcessMainLoop().RunUntilIdle(); }

  std::shared_ptr<MutiWBCtrl> Ctrl() const { return m_ctrl.lock(); }
  std::shared_ptr<KQViewMeetingDataAreaCtrl> Area() const {
    return std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingDataArea);
  }
  // The strip's tabs: title, user data, selected.
  std::vector<std::string> Tabs() const {
    std::vector<std::string> titles;
    auto bar = Area()->tabBar()->buttonArrayBar();
    for (const auto& item : bar->array_Items())
      titles.push_back(item->title() + "#" + std::to_string(item->userData()) + (item == bar->selectedItem() ? "*" : ""));
    return titles;
  }

  // Fires a callback of the core on the kit's thread, then runs the main queue.
  void Fire(const testsupport::FakeWhiteBoard::Callback& callback) {
    ASSERT_TRUE(board.Fire(callback));
    Idle();
  }

  // A board the core announces: id, owner, name, document file name and GUID.
  void Announce(uint32_t id, uint32_t owner, const std::string& name, const std::string& fileName = "",
                const GUID& guid = GUID{}, int pages = 1) {
    multiwhiteboard::WB_DATA data;
    data.m_userId = owner;
    data.m_name = name;
    data.m_file_name = fileName;
    data.m_file_guid = guid;
    data.m_page_count = pages;
    Fire([&](IMultiWhiteBoardNotify* n) { n->OnInitWB(id, &data); });
  }

  // The data area selects an activated board after its delay: 0.2 s once its tab exists,
  // 0.5 s at most.
  static void Activation() {
    NSRunLoop::advance(500);
    NSRunLoop::runUntilIdle();
  }

  bool Logged(const std::string& text) const {
    std::lock_guard<std::mutex> held(logLock);
    for (const auto& line : logLines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::ComponentTrace trace;
  testsupport::FakeWhiteBoard board;
  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<testsupport::ScriptedMeetingRoom> room;
  std::weak_ptr<MutiWBCtrl> m_ctrl;
  mutable std::mutex logLock;
  std::vector<std::string> logLines;  // guarded by logLock
};

}  // namespace boards
