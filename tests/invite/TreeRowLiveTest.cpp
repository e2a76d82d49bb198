// The department list on an Xvfb display of the test's own: a name too long for the list
// widens its content, and the horizontal wheel buttons (6 and 7, sent with xdotool) then
// scroll it sideways on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/invite/InviteFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "ui/home/contacts/BLTreeNodeCell.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"

namespace invitetest {
namespace {

TEST(TreeRowLive, AWidenedListScrollsSidewaysUnderTheHorizontalWheel) {
  testsupport::XvfbServer xvfb("800x600x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = X11Display::open(xvfb.display());
  ASSERT_TRUE(display);
  auto window = NSWindow::make(NSMakeRect(100, 100, 300, 400));
  auto box = BLTableBoxView::create<BLTreeTableBoxView>();
  box->setFrame(NSMakeRect(0, 0, 200, 300));
  window->contentView()->addSubview(box);
  // Wider than the list whatever the text metrics.
  auto node = MakeTree({1, "The Department Of Long Names And Longer Ones Still", {}}, 3);
  box->dataSources()->addObject(node);
  box->reloadData();
  const double content = box->tableView()->frame().size.width;
  ASSERT_GT(content, 200);
  window->makeKeyAndOrderFront();
  display->attach(window);
  display->startPumping();
  const unsigned long id = display->windowId(*window);
  ASSERT_NE(id, 0u);
  NSRunLoop::runUntil([] { return false; }, 300);
  auto wheel = [&](int button) {
    return testsupport::ShellOutput("DISPLAY=" + xvfb.display() + " xdotool mousemove --window " + std::to_string(id) +
                                    " 100 250 click --repeat 4 " + std::to_string(button) + " 2>&1");
  };
  auto offset = [&] { return box->contentView()->bounds().origin.x; };
  ASSERT_EQ(offset(), 0);
  EXPECT_EQ(wheel(7), "");
  EXPECT_TRUE(NSRunLoop::runUntil([&] { return offset() > 0; }, 3000)) << "the list did not scroll right";
  EXPECT_LE(offset(), content - 200) << "no further than the content's end";
  EXPECT_EQ(wheel(6), "");
  EXPECT_TRUE(NSRunLoop::runUntil([&] { return offset() == 0; }, 3000)) << "the list did not scroll back";
}

}  // namespace
}  // namespace invitetest
