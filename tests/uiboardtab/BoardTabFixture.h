#pragma once
// One board tab in a window of its own on the virtual clock, the fake mark tool
// installed, and every page, zoom and colour choice it posts kept in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/TempHome.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace boardtab {

constexpr uint32_t kBoard = 42;

struct Posted {
  std::string name;
  unsigned long long board;
  long long value;
  bool operator==(const Posted&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Posted& p) {
  return out << p.name << "(" << p.board << ", " << p.value << ")";
}

template <class T = WBPencilGraphics>
std::shared_ptr<T> Obj(uint32_t id, int32_t zIndex = 1) {
  auto obj = std::make_shared<T>();
  obj->m_id = id;
  obj->m_zIndex = zIndex;
  obj->m_point = {{10, 10}, {60, 40}};
  return obj;
}

inline std::vector<uint32_t> Ids(const std::vector<std::shared_ptr<WBGraphicsObj>>& objects) {
  std::vector<uint32_t> ids;
  for (const auto& obj : objects) ids.push_back(obj->m_id);
  return ids;
}

class BoardTabFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mark tool as it is made: shown, the pencil 2 wide in green, "Times" 24 in black.
    tool.shown = true;
    tool.type = 3;
    tool.width = 2;
    tool.style = 0;
    tool.fill = 0;
    tool.stroke = NSColor::greenColor();
    tool.brush = NSColor::greenColor();
    tool.text = NSColor::colorWithRGBA(0, 0, 0, 1);
    tool.textFont = NSFont::fontWithName("Times", 24);
    MeetingServices::setMarkToolWhiteBoard(&tool);
    window = NSWindow::make(NSMakeRect(100, 100, 800, 600));
    board = KQViewWhiteBoardItemCtrl::initWithFileId(9);
    board->view()->setFrame(window->contentView()->bounds());
    window->contentView()->addSubview(board->view());
    for (const char* name : {"userSetCurPageIndexWBNotification", "userSetScaleForWBPageNotification",
                             "userSetBKColorForWBPageNotification"}) {
      tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
          name, nullptr, nullptr, [this, name](const NSNotification& note) { Record(name, note); }));
    }
  }

  void TearDown() override {
    for (const auto& token : tokens) NSNotificationCenter::defaultCenter().removeObserver(token.get());
    tokens.clear();
    posted.clear();
    board.reset();
    window.reset();
    NSRunLoop::runUntilIdle();
    MeetingServices::setMarkToolWhiteBoard(nullptr);
  }

  // A fresh tab, for each case of a table.
  void Renew() {
    TearDown();
    SetUp();
  }

  // Set up as the multi-whiteboard controller does, then the view.
  void Open(int32_t pages = 5, int32_t page = 1, int32_t zoom = 100, const std::string& name = "Whiteboard1") {
    Prepare(pages, page, zoom, name);
    board->initItemCtrlView();
    NSRunLoop::runUntilIdle();
  }

  // Every step of the set-up but the view.
  void Prepare(int32_t pages = 5, int32_t page = 1, int32_t zoom = 100, const std::string& name = "Whiteboard1") {
    board->setItemWithWBID(kBoard, {800, 1024}, pages, page, zoom, "", 0, WBBackgroundColorAt(0), {});
    board->setFileGuid(KQViewWhiteBoardItemCtrl::kNullGuid);
    board->whiteBoardName = name;
  }

  void Record(const std::string& name, const NSNotification& note) {
    auto info = ns_cast<NSDictionary>(note.object());
    ASSERT_TRUE(info) << name;
    auto id = ns_cast<NSNumber>(info->objectForKey("dwWBID"));
    std::shared_ptr<NSNumber> value;
    for (const char* key : {"nPage", "nZoom", "nColor"})
      if (auto found = ns_cast<NSNumber>(info->objectForKey(key))) value = found;
    ASSERT_TRUE(id && value) << name;
    posted.push_back({name, id->unsignedLongLongValue(), value->integerValue()});
  }

  // What the page view shows now, once its queued update ran.
  std::vector<uint32_t> Shown() {
    NSRunLoop::runUntilIdle();
    return board->containerView ? Ids(board->containerView->view_Page->pageObjs) : std::vector<uint32_t>{};
  }

  testsupport::TempHome home;
  testsupport::ServiceLog log;
  testsupport::FakeMarkTool tool{&log};
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQViewWhiteBoardItemCtrl> board;
  std::vector<Id> tokens;
  std::vector<Posted> posted;
};

}  // namespace boardtab
