// Layouts in one room of the fake server between the conference core (macOS side) and
// two Windows meeting sessions: a Windows 6513 reaches the core as 6613, the core's
// 6513 reaches the Windows reader, and a layout told to a user (6753) reaches the
// other Windows session as an outer message only, while the same content under 6754
// reads back to the layout and its switches.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/RoomInteropKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace sessiontest {
namespace layoutroom {
namespace {

namespace Proto = meetingcore::MeetingServerProtocol;

constexpr uint16_t kRoomApp = 24;
constexpr uint32_t kRoom = 815;
constexpr uint32_t kCoreUser = 7;
// Also the nUser of the layout built below, which is why a told layout arrives with this user as
// its source.
constexpr uint32_t kWindowsUser = 8;
constexpr uint32_t kOtherWindowsUser = 9;

std::string D(uint32_t v) { return std::to_string(v); }

// The core's callbacks on the fake room's pump thread.
struct CoreRecorder final : CoreCallRecorder {
  // Written on the pump thread and read by the test's thread, so both sides hold the recorder's
  // mutex.
  std::vector<WndStateInfo> screens;
  uint8_t validFullMode = 0;

  // Stores the data first and records the call afterwards. A test that has seen the call through
  // WaitFor can therefore rely on the fields being filled. The lock ends with the inner block, so
  // Add runs without it.
  void OnWndState(const std::vector<WndStateInfo>& s, uint8_t valid, uint8_t form) override {
    {
      std::lock_guard<std::mutex> hold(mutex);
      screens = s;
      validFullMode = valid;
    }
    // Tests wait for this exact text: two screens in form 1 give OnWndState(2,1).
    Add("OnWndState(" + D(uint32_t(s.size())) + "," + D(form) + ")");
  }
};

// Both records' shared fields: screen, mode, full areas, the full block and each area's
// items (the video items with their users and media ids).
void ExpectSameArea(const meetingcore::LayoutDataArea& ours, const WndDataArea& core) {
  EXPECT_EQ(ours.bID, core.bID);
  EXPECT_EQ(ours.nStyle, core.nStyle);
  // The Windows record is signed where the core's is unsigned; the cast compares the same 32 bits,
  // so ids above the signed range still match.
  EXPECT_EQ(uint32_t(ours.nUserData), core.dwUserData);
  // Unequal sizes return from this helper only, before the paired walk could pass the end of the
  // core's list. The caller goes on with its next comparison.
  ASSERT_EQ(ours.lsItem.size(), core.lsBlock.size());
  auto block = core.lsBlock.begin();
  for (const meetingcore::LayoutItem& item : ours.lsItem) {
    EXPECT_EQ(item.bPos, block->bPos);
    EXPECT_EQ(item.nType, block->nDataType);
    EXPECT_EQ(uint32_t(item.nData), block->dwDataID);
    EXPECT_EQ(uint32_t(item.nUserData), block->dwUserData);
    ++block;
  }
}

void ExpectSameScreen(const meetingcore::LayoutScreen& ours, const WndStateInfo& core) {
  EXPECT_EQ(ours.bScreenID, core.bScreenID);
  EXPECT_EQ(ours.nLayoutMode, core.nLayoutMode);
  EXPECT_EQ(ours.vecFullArea, core.fullArea.lsID);
  EXPECT_EQ(ours.nFullDataType, core.fullDataBlock.nDataType);
  EXPECT_EQ(uint32_t(ours.nFullDataID), core.fullDataBlock.dwDataID);
  EXPECT_EQ(uint32_t(ours.nFullDataUserData), core.fullDataBlock.dwUserData);
  // The first area corresponds to the core's tab area and the second to its split area; the two
  // calls fix that pairing for both directions of the exchange.
  ExpectSameArea(ours.area1, core.tabArea);
  ExpectSameArea(ours.area2, core.splitArea);
}

// Unlike a layout with no screens, which the writers refuse, this one fills two, under keys 0 and
// 1. Tests use those keys to match the core's list by index.
meetingcore::MeetingLayoutInfo TwoScreens() {
  meetingcore::MeetingLayoutInfo layout;
  layout.nUser = int32_t(kWindowsUser);
  layout.bValidFullMode = 1;
  meetingcore::LayoutScreen& first = layout.mapScreen[0];
  first.nLayoutMode = 2;
  first.vecFullArea = {1};
  first.area1.lsItem = {{0, 1, 501, 0}};
  first.area2.lsItem = {{0, meetingcore::kLayoutVideoType, 31, 1}, {1, meetingcore::kLayoutVideoType, 32, 2}};
  // The full block names the same user and media id as the first video item, 31 and 1.
  first.nFullDataID = 31;
  first.nFullDataUserData = 1;
  meetingcore::LayoutScreen& second = layout.mapScreen[1];
  // The key in the map does not set the ids inside the record, so the screen and both areas get
  // theirs here.
  second.bScreenID = 1;
  second.nLayoutMode = 3;
  second.area1.bScreenID = 1;
  second.area2.bScreenID = 1;
  second.area2.lsItem = {{0, meetingcore::kLayoutVideoType, 33, 3}};
  return layout;
}

// One Windows meeting session: its processor and what it read.
class LayoutRoomInterop : public CoreInRoom<CoreRecorder> {
 protected:
  void SetUp() override {
    StartRoom(kRoomApp, kRoom, {{kCoreUser, "mac"}, {kWindowsUser, "win"}, {kOtherWindowsUser, "win2"}});
    // A fatal failure inside StartRoom returns only from that function. Without this check both
    // sessions would go on to enter a room that failed to start.
    if (HasFatalFailure()) return;
    Enter(&windows, kWindowsUser);
    Enter(&other, kOtherWindowsUser);
  }
  // Gets both Windows sessions, the same two that SetUp entered.
  void TearDown() override { CloseRoom({&windows, &other}); }

  WindowsSide windows, other;
};

TEST_F(LayoutRoomInterop, WindowsRoomLayoutReachesTheCore) {
  const meetingcore::MeetingLayoutInfo layout = TwoScreens();
  ASSERT_TRUE(windows.processor.SendProtocolMsg(&Proto::WriteWndStateList, layout));
  // The wait comes before the lock below: the callback needs the same mutex to store the screens,
  // so holding it while waiting would block the very call waited for.
  ASSERT_TRUE(core.WaitFor("OnWndState(2,1)")) << core.All();
  std::lock_guard<std::mutex> hold(core.mutex);
  EXPECT_EQ(core.validFullMode, 1);
  // Must stop the test when it fails, since the next lines index both entries.
  ASSERT_EQ(core.screens.size(), 2u);
  // The core's list is expected in order of screen id, so index 0 and 1 match the map keys 0 and
  // 1.
  ExpectSameScreen(layout.mapScreen.at(0), core.screens[0]);
  ExpectSameScreen(layout.mapScreen.at(1), core.screens[1]);
}

TEST_F(LayoutRoomInterop, CoreRoomLayoutReachesTheWindowsReader) {
  WndStateInfo first;
  first.nLayoutMode = 2;
  first.fullArea.lsID = {1};
  first.tabArea.lsBlock = {{0, 1, 601, 0}};
  first.splitArea.lsBlock = {{0, 6, 41, 1}, {1, 6, 42, 0}};
  // Repeats the first split item, position 0 with user 41 and media id 1, as the block shown in
  // full.
  first.fullDataBlock = {0, 6, 41, 1};
  WndStateInfo second;
  second.bScreenID = 1;
  second.nLayoutMode = 1;
  second.splitArea.lsBlock = {{0, 6, 43, 2}};
  // The second argument is the full mode flag, which the Windows side must read back as
  // bValidFullMode 1.
  writer.WriteWndStateList({first, second}, 1);
  // Accepts only a 6613 with both screens, so the lookups of keys 0 and 1 below are not tried on a
  // smaller layout.
  auto read = Read<meetingcore::WndStateMsg>(windows, 6613, [](const meetingcore::WndStateMsg& m) {
    return m.data.mapScreen.size() == 2;
  });
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->data.nForm, 2);
  EXPECT_EQ(read->data.bValidFullMode, 1);
  // Here the Windows record is what was read and the core's record is what was sent, the reverse
  // of the test above, with the same field pairing.
  ExpectSameScreen(read->data.mapScreen.at(0), first);
  ExpectSameScreen(read->data.mapScreen.at(1), second);
}

TEST_F(LayoutRoomInterop, ToldLayoutReachesTheOtherWindowsSession) {
  const meetingcore::MeetingLayoutInfo layout = TwoScreens();
  // The numbers are the extension switch, the follow switch and the extension screen number. Only
  // the two switches come back in the message read below.
  ASSERT_TRUE(windows.processor.SendProtocolMsg(&Proto::WriteTellWndState, kOtherWindowsUser, layout, int32_t(1),
                                                int32_t(1), int32_t(2)));
  // The room hands a told layout (6753) on as the form the other side reads (6754).
  auto told = Read<meetingcore::UserMsg>(other, 6700, [](const meetingcore::UserMsg& m) {
    return std::get<0>(m.data) == 6754;
  });
  ASSERT_NE(told, nullptr);
  // The sender is not passed to the writer; this value travels from the layout's nUser.
  EXPECT_EQ(std::get<1>(told->data), kWindowsUser);
  EXPECT_EQ(std::get<2>(told->data), kOtherWindowsUser);
  // Filled because the message arrives under 6754. Under 6753 the event processor leaves this
  // field null.
  auto inner = std::dynamic_pointer_cast<meetingcore::TellWndStateMsg>(std::get<3>(told->data));
  ASSERT_NE(inner, nullptr);
  const auto& [readLayout, extension, follow] = inner->data;
  EXPECT_EQ(extension, 1);
  EXPECT_EQ(follow, 1);
  ASSERT_EQ(readLayout.mapScreen.size(), 2u);
  // Walks the layout that was sent and looks up each screen by its key, so the equal sizes checked
  // above also rule out extra screens.
  for (const auto& [id, screen] : layout.mapScreen) {
    const meetingcore::LayoutScreen& back = readLayout.mapScreen.at(id);
    EXPECT_EQ(back.nLayoutMode, screen.nLayoutMode);
    EXPECT_EQ(back.vecFullArea, screen.vecFullArea);
    EXPECT_EQ(back.nFullDataID, screen.nFullDataID);
    // Stops before the paired walk when the lengths differ, as the iterator is advanced without an
    // end check.
    ASSERT_EQ(back.area2.lsItem.size(), screen.area2.lsItem.size());
    auto item = back.area2.lsItem.begin();
    for (const meetingcore::LayoutItem& sent : screen.area2.lsItem) {
      // User, media id and position must each survive the way through the room, in the order the
      // items were sent.
      EXPECT_EQ(item->nData, sent.nData);
      EXPECT_EQ(item->nUserData, sent.nUserData);
      EXPECT_EQ(item->bPos, sent.bPos);
      ++item;
    }
  }
}

}  // namespace
}  // namespace layoutroom
}  // namespace sessiontest
