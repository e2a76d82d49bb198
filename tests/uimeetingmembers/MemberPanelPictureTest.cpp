// The member panel's picture with five rows, drawn headless: the list's background and
// each row's role icon in its colour at its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"

namespace member_tests {
namespace {

class MemberPanelPicture : public MemberPanelTest {};

TEST_F(MemberPanelPicture, FiveRowsShowTheirRoleIconsOverTheListBackground) {
  std::vector<ScriptedParticipant> people = {Person(1, "me"), Person(2, "presenter"), Person(3, "phone"),
                                             Person(4, "chair"), Person(5, "listener")};
  people[0].right = 2;
  people[1].dataState = 2;
  people[2].terminalType = 3;
  people[3].right = 3;
  UseRoom(people);
  auto window = NSWindow::make(NSMakeRect(0, 0, KQViewMeetingUserCtrl::kWidth, KQViewMeetingUserCtrl::kHeight));
  panel->view()->setFrame(window->contentView()->bounds());
  window->contentView()->addSubview(panel->view());
  for (uint32_t id = 1; id <= 5; ++id) panel->OnUserEnter(User(id));
  NSRunLoop::advance(1000);
  // Local, presenter second, then in id order.
  ASSERT_EQ(panel->tableData_AllUser(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));

  testsupport::TempDir dir;
  const std::string path = dir.path() + "/members.png";
  window->displayIfNeeded();
  ASSERT_TRUE(Renderer::writePNG(*window, path));
  testsupport::PngPicture png(path);
  ASSERT_TRUE(png.ok());
  // Rows start below the two switches (36 and 30 high), 40 each; the icon's centre is
  // 20 from the left and 20 down.
  const uint32_t icons[] = {0x3C98FE, 0xF96900, 0x16A085, 0xD0021B, 0x9B9B9B};
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(png.at(20, 66 + 40 * row + 20), icons[row]) << "row " << row;
  EXPECT_EQ(png.at(120, int(KQViewMeetingUserCtrl::kHeight) - 10), 0xEDEDF2u);
  EXPECT_EQ(png.at(120, 66 + 40 * 5 + 5), 0xEDEDF2u);
}

}  // namespace
}  // namespace member_tests
