/*
 * Exercises a lock and a linked list written in C style: each object carries its operations as
 * function pointers and is passed to them as the first argument. The list owns its lock but not
 * its nodes, which the tests create and free themselves. It also keeps a cursor that walking
 * advances and that insertions and removals must leave on a linked node or null. The list's lock
 * is taken by its callers around an operation, as the last test does from two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/audio_device/MpcList.h"
#include "media_processor/audio_device/MpcLock.h"

namespace {

TEST(MpcLockTest, NameKeepsAtMostThirtyTwoCharacters) {
  struct Case {
    std::string name;
    std::string kept;
  } cases[] = {
      {"buf", "buf"},
      {std::string(32, 'n'), std::string(32, 'n')},
      {std::string(32, 'a') + std::string(8, 'b'), std::string(32, 'a')},
  };
  for (const Case& c : cases) {
    _MPC_LOCK lock;
    ASSERT_EQ(MpcLock_Construct(&lock, c.name.c_str(), &lock), MPC_S_OK);
    EXPECT_EQ(std::string(lock.name), c.kept);
    EXPECT_EQ(lock.owner, &lock);
    EXPECT_EQ(lock.check(&lock), MPC_S_OK);
    EXPECT_EQ(lock.check(nullptr), MPC_E_POINTER);
    EXPECT_EQ(MpcLock_Destroy(&lock), MPC_S_OK);
  }
  _MPC_LOCK lock;
  // Construct answers a missing name or lock with the general failure code, while InitBase reports
  // a missing name as a pointer error.
  EXPECT_EQ(MpcLock_Construct(&lock, nullptr, nullptr), MPC_E_FAIL);
  EXPECT_EQ(MpcLock_Construct(nullptr, "x", nullptr), MPC_E_FAIL);
  EXPECT_EQ(MpcLock_InitBase(&lock, nullptr, nullptr), MPC_E_POINTER);
  EXPECT_TRUE(MpcFailed(MPC_E_BUSY));
  EXPECT_FALSE(MpcFailed(MPC_S_OK));
}

TEST(MpcLockTest, TryLockIsBusyWhileAnotherThreadHoldsTheLock) {
  _MPC_LOCK lock;
  ASSERT_EQ(MpcLock_Construct(&lock, "held", &lock), MPC_S_OK);
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    lock.lock(&lock);
    held = true;
    while (!release) std::this_thread::yield();
    lock.unlock(&lock);
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(lock.tryLock(&lock), MPC_E_BUSY);
  release = true;
  // The join proves that the holder has unlocked; setting the flag alone would leave the next try
  // racing with the unlock.
  holder.join();
  EXPECT_EQ(lock.tryLock(&lock), MPC_S_OK);
  EXPECT_EQ(lock.unlock(&lock), MPC_S_OK);
  MpcLock_Destroy(&lock);
}

// A list of three nodes holding "A", "B", "C"; the nodes are freed at the end whether
// or not they are still linked.
class ThreeNodeList : public testing::Test {
 protected:
  void SetUp() override {
    list = List_Create();
    ASSERT_NE(list, nullptr);
    for (const char* name : {"A", "B", "C"}) {
      // A node stores a plain void pointer, so the cast drops const from the literal; the text is
      // only read.
      nodes.push_back(List_NewNode(const_cast<char*>(name)));
      ASSERT_EQ(list->AddTail(list, nodes.back()), MPC_S_OK);
    }
  }
  void TearDown() override {
    for (ListNode* node : nodes) List_FreeNode(node);
    // Destroying the list after its nodes are freed works because it does not touch them. The
    // pointer is null when a test has already destroyed the list itself.
    if (list) List_Destroy(list);
  }

  // The data of the nodes from head to tail, checking the tail on the way.
  std::string Walk() const {
    std::string names;
    // Stays null for an empty list, whose tail must then be null as well.
    const ListNode* last = nullptr;
    for (const ListNode* at = list->head; at; at = at->next) {
      names += static_cast<const char*>(at->data);
      last = at;
    }
    EXPECT_EQ(list->tail, last);
    return names;
  }
  static std::string Name(const ListNode* node) { return node ? static_cast<const char*>(node->data) : "-"; }

  // Follows the convention of strcmp, where 0 means a match.
  static int SameText(void* data, void* key) {
    return std::string(static_cast<const char*>(data)) == static_cast<const char*>(key) ? 0 : 1;
  }

  _LIST* list = nullptr;
  std::vector<ListNode*> nodes;  // A, B, C, then any added by a test
};

TEST_F(ThreeNodeList, GetFirstAndGetNextWalkInOrder) {
  std::string seen = Name(list->GetFirst(list));
  // GetFirst returns A and leaves the cursor on B, so the three calls give B, C and then null,
  // which Name shows as a dash.
  for (int i = 0; i < 3; ++i) seen += Name(list->GetNext(list));
  EXPECT_EQ(seen, "ABC-");
  EXPECT_EQ(Name(list->PeekHead(list)), "A");
  EXPECT_EQ(list->Find(list, nodes[1]->data), nodes[1]);
  // The literal matches through SameText, which compares the characters and not the pointers.
  EXPECT_EQ(list->FindMatch(list, const_cast<char*>("C"), SameText), nodes[2]);
  EXPECT_EQ(list->FindMatch(list, const_cast<char*>("Z"), SameText), nullptr);
}

TEST_F(ThreeNodeList, RemoveFixesCursorAndTail) {
  list->GetFirst(list);  // cursor on B
  ASSERT_EQ(list->cursor, nodes[1]);
  EXPECT_EQ(list->Remove(list, nodes[1]), MPC_S_OK);
  // Removing the node under the cursor moves the cursor back to the node before it, here A.
  EXPECT_EQ(list->cursor, nodes[0]);
  EXPECT_EQ(nodes[1]->next, nullptr);
  EXPECT_EQ(Walk(), "AC");

  EXPECT_EQ(list->Remove(list, nodes[2]), MPC_S_OK);
  EXPECT_EQ(list->tail, nodes[0]);
  EXPECT_EQ(list->Remove(list, nodes[2]), MPC_E_FAIL);  // no longer in the list
  EXPECT_EQ(list->Remove(list, nullptr), static_cast<MpcResult>(-1));

  // A is the last node left, so removing it must clear head, tail and cursor together.
  EXPECT_EQ(list->RemoveHead(list), nodes[0]);
  EXPECT_EQ(list->head, nullptr);
  EXPECT_EQ(list->tail, nullptr);
  EXPECT_EQ(list->cursor, nullptr);
}

TEST_F(ThreeNodeList, RemovingCWithTheCursorOnItMakesBTailAndCursor) {
  list->GetFirst(list);
  list->GetNext(list);  // cursor on C
  EXPECT_EQ(list->RemoveMatch(list, const_cast<char*>("C"), SameText), nodes[2]);
  EXPECT_EQ(list->tail, nodes[1]);
  EXPECT_EQ(list->cursor, nodes[1]);
  EXPECT_EQ(Walk(), "AB");
}

TEST_F(ThreeNodeList, InsertionsKeepHeadTailAndCursor) {
  ListNode* x = List_NewNode(const_cast<char*>("X"));
  // Handed to the fixture at once, so TearDown frees it whether or not it ends up linked.
  nodes.push_back(x);
  // With no node matching Z, the insertion fails and the list stays as it was.
  EXPECT_EQ(list->InsertBefore(list, x, const_cast<char*>("Z"), SameText), MPC_E_FAIL);
  EXPECT_EQ(Walk(), "ABC");
  EXPECT_EQ(list->cursor, nodes[0]);

  // A is the head, so inserting before it must also move the head to X.
  EXPECT_EQ(list->InsertBefore(list, x, const_cast<char*>("A"), SameText), MPC_S_OK);
  EXPECT_EQ(Walk(), "XABC");
  EXPECT_EQ(list->Remove(list, x), MPC_S_OK);

  list->GetFirst(list);
  list->GetNext(list);
  list->GetNext(list);  // cursor past the end
  EXPECT_EQ(list->InsertAfterCursor(list, x), MPC_S_OK);  // appends
  EXPECT_EQ(Walk(), "ABCX");
  EXPECT_EQ(list->Remove(list, x), MPC_S_OK);

  list->GetFirst(list);
  list->GetNext(list);  // cursor on C, the tail
  // Inserting behind the tail must move the tail to X, which Walk checks, while the cursor stays
  // on C.
  EXPECT_EQ(list->InsertAfterCursor(list, x), MPC_S_OK);
  EXPECT_EQ(Walk(), "ABCX");
  EXPECT_EQ(list->cursor, nodes[2]);
  EXPECT_EQ(list->InsertAfterCursor(list, nullptr), static_cast<MpcResult>(-1));
}

// Collects what the release callback sees. The callbacks are plain function pointers without
// captures, so their state travels through the context argument.
struct Released {
  int calls = 0;
  std::string names;
};

TEST_F(ThreeNodeList, RemoveIfAnsweringZeroEverywhereEmptiesTheList) {
  list->GetFirst(list);
  Released released;
  // An answer of 0 means that the node is to be removed.
  auto removeAll = [](void*, void*, int*) { return 0; };
  auto note = [](void* context, ListNode* node) {
    auto* r = static_cast<Released*>(context);
    ++r->calls;
    // The callback only notes the node and does not free it, because the fixture still holds it
    // and frees it in TearDown.
    r->names += static_cast<const char*>(node->data);
  };
  EXPECT_EQ(list->RemoveIf(list, &released, removeAll, note), MPC_S_OK);
  EXPECT_EQ(released.calls, 3);
  EXPECT_EQ(released.names, "ABC");
  EXPECT_EQ(list->head, nullptr);
  EXPECT_EQ(list->tail, nullptr);
  EXPECT_EQ(list->cursor, nullptr);
  EXPECT_EQ(list->RemoveIf(list, &released, nullptr, note), MPC_E_FAIL);
}

TEST_F(ThreeNodeList, RemoveIfStopsAfterTheNodeThatSetTheStopFlag) {
  Released released;
  auto removeUpToB = [](void* data, void*, int* stop) {
    // The stop flag ends the walk after this node but does not spare it: B is still removed
    // because the answer is 0, and C is never examined.
    if (std::string(static_cast<const char*>(data)) == "B") *stop = 1;
    return 0;
  };
  auto note = [](void* context, ListNode* node) {
    static_cast<Released*>(context)->names += static_cast<const char*>(node->data);
  };
  EXPECT_EQ(list->RemoveIf(list, &released, removeUpToB, note), MPC_S_OK);
  EXPECT_EQ(released.names, "AB");
  EXPECT_EQ(Walk(), "C");
  // The cursor stood on A; both A and B are gone, so it must have moved on to the first node that
  // remains.
  EXPECT_EQ(list->cursor, nodes[2]);
}

// Destroying a list that still holds nodes leaves them to their owner: the test frees
// them after the list is gone (under AddressSanitizer a node freed twice would show).
TEST_F(ThreeNodeList, DestroyFreesOnlyTheListAndItsLock) {
  EXPECT_EQ(List_Destroy(list), MPC_S_OK);
  // Cleared so that TearDown does not destroy the list a second time.
  list = nullptr;
  EXPECT_EQ(Name(nodes[0]), "A");
  // The links between the nodes are left as they were, too.
  EXPECT_EQ(nodes[0]->next, nodes[1]);
  EXPECT_EQ(List_Destroy(nullptr), MPC_E_POINTER);
}

TEST(MpcListTest, ListLockSerialisesUsersOfOneList) {
  _LIST* list = List_Create();
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->lock->name, "list lock");
  constexpr int kPerThread = 2000;
  auto produce = [list] {
    for (int i = 0; i < kPerThread; ++i) {
      ListNode* node = List_NewNode(nullptr);
      // Two unlocked AddTail calls could both link behind the same tail and lose a node, which the
      // final count of 4000 would reveal.
      list->Lock(list);
      list->AddTail(list, node);
      list->Unlock(list);
    }
  };
  std::thread a(produce);
  std::thread b(produce);
  a.join();
  b.join();
  int count = 0;
  // Both producers have been joined, so this thread is the only user left and needs no lock.
  // RemoveHead returns null once the list is empty.
  while (ListNode* node = list->RemoveHead(list)) {
    List_FreeNode(node);
    ++count;
  }
  EXPECT_EQ(count, 2 * kPerThread);
  List_Destroy(list);
}

}  // namespace
