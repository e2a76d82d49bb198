// The record-file, contact and invitation stores: their edge cases in tables, and the
// two locked stores used from eight threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "clientcommon/MeetingManager/ContactManager.h"
#include "clientcommon/MeetingManager/InviteRecordManager.h"
#include "clientcommon/MeetingManager/RecordFileManager.h"

namespace meeting_stores_test {

using meetingmanager::ContactManager;
using meetingmanager::InviteRecordInfo;
using meetingmanager::InviteRecordManager;
using meetingmanager::OnlineUserInfo;
using meetingmanager::RecordFileInfo;
using meetingmanager::RecordFileManager;

constexpr int kStoreThreads = 8;

RecordFileInfo Recording(uint32_t rescId, const std::wstring& title) {
  RecordFileInfo record;
  record.rescId = rescId;
  record.rescTitle = title;
  return record;
}

OnlineUserInfo Contact(uint32_t userId, uint32_t type, int32_t deptId, int32_t status = 0) {
  OnlineUserInfo user;
  user.userId = userId;
  user.type = type;
  user.deptId = deptId;
  user.status = status;
  user.name = L"n" + std::to_wstring(type);
  return user;
}

InviteRecordInfo Invitation(const std::string& id, const std::string& room) {
  InviteRecordInfo record;
  record.inviteId = id;
  record.roomName = room;
  return record;
}

TEST(RecordFileManagerTest, WritesReplaceTheWholeRecordAndTheTwoTablesStayApart) {
  RecordFileManager store;
  store.AddRecordFile(Recording(7, L"first"), false);
  store.AddRecordFile(Recording(7, L"second"), false);
  EXPECT_EQ(store.GetRecordFileCount(false), 1u);
  ASSERT_NE(store.FindRecordFile(7, false), nullptr);
  EXPECT_EQ(store.FindRecordFile(7, false)->rescTitle, L"second");

  store.AddRecordFile(Recording(7, L"other table"), true);
  EXPECT_EQ(store.GetRecordFileCount(false), 1u);
  EXPECT_EQ(store.GetRecordFileCount(true), 1u);
  EXPECT_EQ(store.FindRecordFile(7, false)->rescTitle, L"second");

  // An absent key: true and nothing changes; a present one keeps its key.
  EXPECT_TRUE(store.UpdateRecordFile(8, Recording(8, L"x"), false));
  EXPECT_EQ(store.GetRecordFileCount(false), 1u);
  EXPECT_TRUE(store.UpdateRecordFile(7, Recording(99, L"updated"), false));
  ASSERT_NE(store.FindRecordFile(7, false), nullptr);
  EXPECT_EQ(store.FindRecordFile(7, false)->rescId, 99u);
  EXPECT_EQ(store.FindRecordFile(99, false), nullptr);

  RecordFileInfo* untouched = reinterpret_cast<RecordFileInfo*>(0x1);
  EXPECT_FALSE(store.GetRecordFile(8, &untouched, true));
  EXPECT_EQ(untouched, reinterpret_cast<RecordFileInfo*>(0x1));
  RecordFileInfo* copy = nullptr;
  ASSERT_TRUE(store.GetRecordFile(7, &copy, true));
  EXPECT_EQ(copy->rescTitle, L"other table");
  EXPECT_NE(copy, store.FindRecordFile(7, true));
  delete copy;

  store.RemoveRecordFile(7, true);
  store.RemoveRecordFile(7, true);
  EXPECT_EQ(store.GetRecordFileCount(true), 0u);
  store.Clear();
  EXPECT_EQ(store.GetRecordFileCount(false), 0u);
}

TEST(ContactManagerTest, AddMergesTypeByOrWhileUpdateReplacesIt) {
  ContactManager store;
  store.AddContact(Contact(5, 1, 30));
  store.AddContact(Contact(5, 8, 0));  // a department of 0 is not given
  ASSERT_NE(store.FindContact(5), nullptr);
  EXPECT_EQ(store.FindContact(5)->type, 9u);
  EXPECT_EQ(store.FindContact(5)->deptId, 30);
  EXPECT_EQ(store.FindContact(5)->name, L"n8");

  EXPECT_TRUE(store.UpdateContact(5, Contact(5, 4, 31)));
  EXPECT_EQ(store.FindContact(5)->type, 4u);
  EXPECT_EQ(store.FindContact(5)->deptId, 31);
  EXPECT_TRUE(store.UpdateContact(6, Contact(6, 4, 31)));
  EXPECT_EQ(store.GetContactCount(), 1u);

  OnlineUserInfo* untouched = reinterpret_cast<OnlineUserInfo*>(0x1);
  EXPECT_FALSE(store.GetContact(6, &untouched));
  EXPECT_EQ(untouched, reinterpret_cast<OnlineUserInfo*>(0x1));
  OnlineUserInfo* copy = nullptr;
  ASSERT_TRUE(store.GetContact(5, &copy));
  EXPECT_EQ(copy->type, 4u);
  delete copy;
}

TEST(ContactManagerTest, ForEachContactWithStatusVisitsThatStatusInUserIdOrder) {
  ContactManager store;
  std::vector<uint32_t> seen;
  EXPECT_TRUE(store.ForEachContactWithStatus(1, [&](uint32_t id) { seen.push_back(id); }));
  EXPECT_TRUE(seen.empty());
  // Keys order as unsigned numbers: 0x80000000 comes after 3.
  for (uint32_t id : {0x80000000u, 3u, 9u, 4u}) store.AddContact(Contact(id, 1, 0, id == 9 ? 2 : 1));
  EXPECT_TRUE(store.ForEachContactWithStatus(1, [&](uint32_t id) { seen.push_back(id); }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{3, 4, 0x80000000u}));
  store.RemoveContact(3);
  store.RemoveContact(3);
  EXPECT_EQ(store.GetContactCount(), 3u);
  store.Clear();
  EXPECT_EQ(store.GetContactCount(), 0u);
}

TEST(InviteRecordManagerTest, TextKeysForAddAndUpdateNumbersForFind) {
  InviteRecordManager store;
  EXPECT_EQ(store.AddInviteRecord(Invitation("007", "old")), 1u);
  EXPECT_EQ(store.AddInviteRecord(Invitation("007", "new")), 1u);  // kept the old one
  EXPECT_EQ(store.AddInviteRecord(Invitation("7", "seven")), 2u);  // another text
  ASSERT_NE(store.FindInviteRecord(7), nullptr);
  EXPECT_EQ(store.FindInviteRecord(7)->roomName, "old");  // the first whose number is 7

  InviteRecordInfo update = Invitation("7", "updated");
  update.users.push_back({42, L"u", L"U"});
  EXPECT_TRUE(store.UpdateInviteRecord(update));
  EXPECT_FALSE(store.UpdateInviteRecord(Invitation("8", "none")));
  store.Clear();
  EXPECT_EQ(store.FindInviteRecord(7), nullptr);
  EXPECT_EQ(store.AddInviteRecord(update), 1u);
  ASSERT_NE(store.FindInviteRecord(7), nullptr);
  EXPECT_EQ(store.FindInviteRecord(7)->users.at(0).userId, 42u);
}

TEST(InviteRecordManagerTest, FindSkipsIdTextsThatAreNotDecimalNumbersOf64Bits) {
  const struct {
    std::string id;
    bool found;
  } cases[] = {
      {"", false},
      {"7x", false},
      {"+7", false},
      {" 7", false},
      {"-7", false},
      {"18446744073709551623", false},  // 2^64 + 7: past 64 bits
      {"000000000000000000000000007", true},
      {"7", true},
  };
  for (const auto& c : cases) {
    InviteRecordManager store;
    store.AddInviteRecord(Invitation(c.id, "room"));
    EXPECT_EQ(store.FindInviteRecord(7) != nullptr, c.found) << "\"" << c.id << "\"";
  }
  // 2^64 - 1 still fits, and is not any 32-bit id.
  InviteRecordManager store;
  store.AddInviteRecord(Invitation("18446744073709551615", "max"));
  EXPECT_EQ(store.FindInviteRecord(0xFFFFFFFFu), nullptr);
}

TEST(MeetingStoresThreadTest, ContactsFromEightThreadsLoseNoWrite) {
  ContactManager store;
  constexpr uint32_t kShared = 1000000, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kStoreThreads; ++t) {
    threads.emplace_back([&store, t] {
      for (uint32_t i = 0; i < kEach; ++i) {
        const uint32_t own = uint32_t(t) * kEach + i;
        store.AddContact(Contact(own, 1, 1, 1));
        store.AddContact(Contact(kShared, 1u << t, 0, 1));
        store.UpdateContact(own, Contact(own, 2, 2, 2));
        OnlineUserInfo* copy = nullptr;
        if (store.GetContact(own, &copy)) delete copy;
        store.ForEachContactWithStatus(3, [](uint32_t) {});
        if (i % 2) store.RemoveContact(own);
        store.GetContactCount();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(store.GetContactCount(), kStoreThreads * kEach / 2 + 1);
  ASSERT_NE(store.FindContact(kShared), nullptr);
  EXPECT_EQ(store.FindContact(kShared)->type, 0xFFu);  // every thread's bit
  uint32_t statusTwo = 0;
  store.ForEachContactWithStatus(2, [&](uint32_t) { ++statusTwo; });
  EXPECT_EQ(statusTwo, kStoreThreads * kEach / 2);
}

TEST(MeetingStoresThreadTest, RecordFilesFromEightThreadsLoseNoWrite) {
  RecordFileManager store;
  constexpr uint32_t kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kStoreThreads; ++t) {
    threads.emplace_back([&store, t] {
      const bool second = t % 2;
      for (uint32_t i = 0; i < kEach; ++i) {
        const uint32_t own = uint32_t(t) * kEach + i;
        store.AddRecordFile(Recording(own, L"a"), second);
        store.UpdateRecordFile(own, Recording(own, L"b"), second);
        RecordFileInfo* copy = nullptr;
        if (store.GetRecordFile(own, &copy, second)) delete copy;
        if (i % 2) store.RemoveRecordFile(own, second);
        store.GetRecordFileCount(!second);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(store.GetRecordFileCount(false), kStoreThreads * kEach / 4);
  EXPECT_EQ(store.GetRecordFileCount(true), kStoreThreads * kEach / 4);
  ASSERT_NE(store.FindRecordFile(2, false), nullptr);
  EXPECT_EQ(store.FindRecordFile(2, false)->rescTitle, L"b");
}

}  // namespace meeting_stores_test
