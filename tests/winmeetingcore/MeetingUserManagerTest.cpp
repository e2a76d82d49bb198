// The participant table: who is held where, copies in and out, the counts, and readers
// on other threads that take copies while the pump thread changes the table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "windows/client/meetingcore/MeetingUserManager.h"

namespace usermanagertest {
namespace {

using meetingcore::MeetingUserManager;
using meetingcore::RoomUserInfo;

// The default terminal type 1 gives a record that AddUser keeps. Tests pass 16 or 26 to AddUser,
// or 6 to AddOfflineUser, when they want a record that is left out.
RoomUserInfo User(uint32_t id, const wchar_t* name = L"user", int32_t terminalType = 1) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.strName = name;
  user.nTerminalType = terminalType;
  return user;
}

// Every test starts with local user 100 in place, so counts begin at 1 and id 100 is taken. A test
// that adds 100 again is testing the clash with the local user.
struct Table {
  MeetingUserManager users;
  Table() { users.SetLocalUser(User(100, L"me", 3)); }
};

TEST(MeetingUserManager, LeavesOutTerminalUsersAndTheLocalUser) {
  Table table;
  table.users.AddUser(User(1, L"phone", 16));
  table.users.AddUser(User(2, L"box", 26));
  // Type 1 would be kept, so here it is the id alone that keeps the record out. The local name
  // must stay "me": an add may not overwrite the local user.
  table.users.AddUser(User(100, L"me again"));
  table.users.AddOfflineUser(User(3, L"phone", 6));
  EXPECT_TRUE(table.users.GetUserMap()->empty());
  EXPECT_EQ(table.users.FindOfflineUser(3), nullptr);
  EXPECT_EQ(table.users.GetLocalUser()->strName, L"me");
  EXPECT_EQ(table.users.GetUserCount(), 1);
}

TEST(MeetingUserManager, ASecondAddKeepsTheFirstRecordAndModifyReplacesIt) {
  Table table;
  table.users.AddUser(User(7, L"first"));
  // A second add under a held id changes nothing; replacing a record is left to ModifyUser.
  table.users.AddUser(User(7, L"second"));
  EXPECT_EQ(table.users.FindUserPtr(7)->strName, L"first");

  EXPECT_TRUE(table.users.ModifyUser(7, User(7, L"second")));
  EXPECT_EQ(table.users.FindUserPtr(7)->strName, L"second");
  // The local user's id is routed to the local record, which is not in the participant map.
  EXPECT_TRUE(table.users.ModifyUser(100, User(100, L"renamed", 3)));
  EXPECT_EQ(table.users.GetLocalUser()->strName, L"renamed");
  // True here does not mean that a record was changed. An id nobody holds also answers true, and
  // it is not inserted, as the lookup below shows.
  EXPECT_TRUE(table.users.ModifyUser(55, User(55, L"nobody")));
  EXPECT_EQ(table.users.FindUserPtr(55), nullptr);
}

TEST(MeetingUserManager, CountsTheLocalUserAndTheOnlineParticipants) {
  Table table;
  EXPECT_EQ(table.users.GetUserCount(), 1);
  EXPECT_EQ(table.users.GetOnlineCount(), 1);
  for (uint32_t id : {1u, 2u, 3u}) table.users.AddUser(User(id));
  RoomUserInfo away = User(2);
  // A nonzero bUserState takes user 2 out of the online count but not out of the table: 1 local +
  // 3 held = 4 users, 1 local + 2 = 3 online.
  away.bUserState = 1;
  table.users.ModifyUser(2, away);
  EXPECT_EQ(table.users.GetUserCount(), 4);
  EXPECT_EQ(table.users.GetOnlineCount(), 3);
}

// The meeting room's insertion of a terminal user, under the manager's lock.
void AddTerminalUser(MeetingUserManager& users, const RoomUserInfo& user) {
  // InsertUser is given a bare map and no manager, so the caller has to hold the lock around both
  // the map access and the insertion. AddUser cannot be used, as it leaves these terminal types
  // out.
  WBASELIB::WAutoLock hold(users.GetLock());
  MeetingUserManager::InsertUser(users.GetTerminalUserMap(), user);
}

TEST(MeetingUserManager, GetUserInfoTakesTheUserOut) {
  Table table;
  table.users.AddUser(User(8, L"taken"));
  AddTerminalUser(table.users, User(9, L"box", 16));
  RoomUserInfo out;
  ASSERT_TRUE(table.users.GetUserInfo(8, &out));
  EXPECT_EQ(out.strName, L"taken");
  EXPECT_EQ(table.users.FindUserPtr(8), nullptr);
  // The first call removed user 8 along with copying it, so asking again fails.
  EXPECT_FALSE(table.users.GetUserInfo(8, &out));
  ASSERT_TRUE(table.users.GetUserInfo(9, &out));
  EXPECT_EQ(out.strName, L"box");
  EXPECT_EQ(table.users.FindUser(9), nullptr);
  // The local user is the exception: it is copied out but stays, and its id is still 100
  // afterwards.
  ASSERT_TRUE(table.users.GetUserInfo(100, &out));
  EXPECT_EQ(out.strName, L"me");
  EXPECT_EQ(table.users.GetLocalUserID(), 100u);
}

TEST(MeetingUserManager, InsertUserKeepsAHeldRecordAndAnswersIt) {
  meetingcore::RoomUserMap map;
  // A map outside any manager needs no lock here, since no other thread can reach it.
  RoomUserInfo* first = MeetingUserManager::InsertUser(&map, User(4, L"first"));
  RoomUserInfo* again = MeetingUserManager::InsertUser(&map, User(4, L"second"));
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->strName, L"first");
  EXPECT_EQ(map.size(), 1u);
}

TEST(MeetingUserManager, TerminalUsersAreFoundApart) {
  Table table;
  AddTerminalUser(table.users, User(20, L"box", 16));
  table.users.AddUser(User(21, L"guest"));
  EXPECT_EQ(table.users.FindTerminalUser(20)->strName, L"box");
  EXPECT_EQ(table.users.FindTerminalUser(21), nullptr);
  // FindUser also looks among the terminal users, whereas FindUserPtr does not. Code that holds a
  // terminal id must pick its lookup accordingly.
  EXPECT_EQ(table.users.FindUser(20)->strName, L"box");
  EXPECT_EQ(table.users.FindUserPtr(20), nullptr);
  // A type of 0 asks whether the id is a terminal user at all; another value must also match the
  // stored type, so 16 passes and 26 fails for user 20.
  EXPECT_TRUE(table.users.IsTerminalUser(20, 0));
  EXPECT_TRUE(table.users.IsTerminalUser(20, 16));
  EXPECT_FALSE(table.users.IsTerminalUser(20, 26));
  EXPECT_FALSE(table.users.IsTerminalUser(21, 0));
  // Id 0 compares the local user's terminal type.
  EXPECT_TRUE(table.users.IsTerminalUser(0, 3));
  EXPECT_FALSE(table.users.IsTerminalUser(0, 16));
  EXPECT_EQ(table.users.FindTerminalUser(0)->dwUserID, 100u);

  // ModifyUser and RemoveUser reach the terminal users too, although AddUser does not put any
  // there.
  EXPECT_TRUE(table.users.ModifyUser(20, User(20, L"renamed", 16)));
  EXPECT_EQ(table.users.FindUser(20)->strName, L"renamed");
  table.users.RemoveUser(20);
  EXPECT_EQ(table.users.FindTerminalUser(20), nullptr);
  table.users.Clear();
}

TEST(MeetingUserManager, ClearKeepsTheLocalUser) {
  Table table;
  table.users.AddUser(User(1));
  table.users.AddOfflineUser(User(2));
  AddTerminalUser(table.users, User(3, L"box", 26));
  table.users.Clear();
  // Terminal user 3 survives Clear, yet the count is 1: terminal users are held but not counted.
  EXPECT_EQ(table.users.GetUserCount(), 1);
  EXPECT_NE(table.users.FindTerminalUser(3), nullptr);
  EXPECT_EQ(table.users.FindOfflineUser(2), nullptr);
  EXPECT_EQ(table.users.GetLocalUserID(), 100u);
  EXPECT_EQ(table.users.FindUser(0)->strName, L"me");
}

TEST(MeetingUserManager, CopyGettersHandOutCopiesTheCallerFrees) {
  Table table;
  RoomUserInfo presenter = User(5, L"presenter");
  // GetDataUser finds the participant by this state. User 4 is added first without it, so the
  // search has to pass over a record.
  presenter.bDataState = 2;
  table.users.AddUser(User(4));
  table.users.AddUser(presenter);
  table.users.AddOfflineUser(User(6, L"gone"));

  RoomUserInfo* copy = nullptr;
  // A failed lookup leaves the caller's pointer null, so there is nothing to free.
  EXPECT_FALSE(table.users.GetUser(99, &copy));
  EXPECT_EQ(copy, nullptr);
  // Id 0 stands for the local user, as it does in FindUser.
  ASSERT_TRUE(table.users.GetUser(0, &copy));
  EXPECT_EQ(copy->strName, L"me");
  table.users.FreeUser(copy);
  ASSERT_TRUE(table.users.GetDataUser(&copy));
  EXPECT_EQ(copy->dwUserID, 5u);
  // Writing to the copy must not reach the held record. Each copy is freed before the pointer is
  // reused, or the earlier one would leak.
  copy->strName = L"changed";
  EXPECT_EQ(table.users.FindUserPtr(5)->strName, L"presenter");
  table.users.FreeUser(copy);
  ASSERT_TRUE(table.users.GetOfflineUser(6, &copy));
  EXPECT_EQ(copy->strName, L"gone");
  table.users.FreeUser(copy);
  table.users.FreeUser(nullptr);
  EXPECT_TRUE(table.users.HasDataUser());
}

TEST(MeetingUserManager, StateSettersNeedAKnownUser) {
  Table table;
  RoomUserInfo user = User(3);
  meetingcore::VideoChannel channel;
  channel.bID = 1;
  // The channel is placed under key 1 before the add, so the video setters below have a channel to
  // change.
  user.mapVideoChannel[1] = channel;
  table.users.AddUser(user);
  EXPECT_TRUE(table.users.SetUserAudioState(3, 2));
  EXPECT_EQ(table.users.FindUserPtr(3)->audioChannel.bState, 2);
  EXPECT_TRUE(table.users.SetUserVideoState(3, 1, 2));
  EXPECT_EQ(table.users.FindUserPtr(3)->mapVideoChannel[1].bState, 2);
  EXPECT_TRUE(table.users.SetUserVideoRecv(3, 1, 1));
  EXPECT_EQ(table.users.FindUserPtr(3)->mapVideoChannel[1].bLocalFlag, 1);
  EXPECT_TRUE(table.users.SetUserAudioState(100, 2));
  EXPECT_EQ(table.users.GetLocalUser()->audioChannel.bState, 2);
  // Unlike ModifyUser, the setters answer false for an id nobody holds.
  EXPECT_FALSE(table.users.SetUserAudioState(4, 2));
  EXPECT_FALSE(table.users.SetUserVideoState(4, 1, 2));
  EXPECT_FALSE(table.users.SetUserVideoRecv(4, 1, 1));
}

// Readers on four threads take copies and counts while the pump thread adds, modifies
// and removes users: ThreadSanitizer sees every access under the manager's lock.
TEST(MeetingUserManagerThreads, ReadersTakeCopiesWhileThePumpThreadChangesTheTable) {
  Table table;
  constexpr uint32_t kUsers = 10000;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> copies{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      uint32_t id = uint32_t(r);
      while (!done.load(std::memory_order_acquire)) {
        // Unsigned arithmetic wraps by definition, and the remainder plus 1 keeps ids within 1 to
        // 10000. Reader 0 starts with 12345 % 10000 + 1 = 2346. Different seeds send the readers
        // to different records.
        id = (id * 1103515245u + 12345u) % kUsers + 1;
        RoomUserInfo* copy = nullptr;
        if (table.users.GetUser(id, &copy)) {
          // A copy is whole: its name was written with its id.
          EXPECT_EQ(copy->strName, std::to_wstring(copy->dwUserID)) << id;
          table.users.FreeUser(copy);
          copies.fetch_add(1, std::memory_order_relaxed);
        }
        RoomUserInfo out;
        // The result is ignored because the id may be absent at this moment; the call is here for
        // its access to the table during the changes.
        table.users.CopyUser(id, &out);
        // The local user is never removed, so both counts stay at 1 or more whatever the pump
        // thread is doing.
        EXPECT_GE(table.users.GetUserCount(), 1);
        EXPECT_GE(table.users.GetOnlineCount(), 1);
        table.users.HasDataUser();
        table.users.IsTerminalUser(id, 0);
      }
    });
  }
  for (uint32_t id = 1; id <= kUsers; ++id) {
    RoomUserInfo user = User(id, std::to_wstring(id).c_str());
    table.users.AddUser(user);
    user.bDataState = id % 2 ? 2 : 0;
    user.strRole = L"attendee";
    // The replacement keeps the same name, so a reader's check holds whether its copy predates or
    // follows this call.
    table.users.ModifyUser(id, user);
    if (id % 3 == 0) table.users.RemoveUser(id);
  }
  done.store(true, std::memory_order_release);
  // Joining comes before the final count and before the table is destroyed, since the readers hold
  // references to it. The count is 10000 - 3333 - 1 = 6666 held participants, plus the local user:
  // 6667.
  for (std::thread& reader : readers) reader.join();
  // Every third user removed; id 100 is the local user's, never added.
  EXPECT_EQ(table.users.GetUserCount(), int(kUsers - kUsers / 3 - 1) + 1);
}

}  // namespace
}  // namespace usermanagertest
