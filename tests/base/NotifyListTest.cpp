/*
 * Checks which observers a NotifyList calls, and in what order, when the list changes before,
 * during or between passes. The single-threaded tests let each Watcher append its name to a shared
 * log, then compare that log with the expected calls; a Watcher's hook can change the list while
 * the pass is still walking it. Further tests look at when removed entries leave the list's
 * storage, and at adds, removals and passes running on several threads at once.
 */
#include "base/NotifyList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Watcher {
  std::string name;
  // Not owned: the watchers of one test point at the same vector, so it holds the calls in order
  // across observers and passes.
  std::vector<std::string>* calls;
  std::function<void(Watcher*)> onCall;  // runs inside the observer's call
};

using List = WBASELIB::NotifyList<Watcher>;

void PassOver(List& list) {
  list.Notify([](Watcher* w) {
    // The name is logged before the hook runs, so a watcher that removes itself or clears the list
    // still shows up for the current call.
    w->calls->push_back(w->name);
    if (w->onCall) w->onCall(w);
  });
}

struct NotifyRow {
  const char* behaviour;
  // Given the list and three observers a, b, c; runs passes and answers nothing.
  std::function<void(List&, Watcher&, Watcher&, Watcher&)> act;
  // Two passes add to one list: "a", "b", "b" means a and b were called in the first pass and only
  // b in the second.
  std::vector<std::string> expected;  // calls of every pass, in order
};

TEST(NotifyList, EdgeCasesAsATable) {
  const NotifyRow rows[] = {
      {"added twice is called once",
       [](List& l, Watcher& a, Watcher&, Watcher&) {
         l.Add(&a);
         l.Add(&a);
         PassOver(l);
       },
       {"a"}},
      {"removed and added again keeps its first place",
       [](List& l, Watcher& a, Watcher& b, Watcher&) {
         l.Add(&a);
         l.Add(&b);
         l.Remove(&a);
         // Had the second Add appended a new entry, the order would be b, a; the expected a, b
         // shows that a gets its old place back.
         l.Add(&a);
         PassOver(l);
       },
       {"a", "b"}},
      {"removes itself during a pass: not called again, the ones after it are",
       [](List& l, Watcher& a, Watcher& b, Watcher&) {
         a.onCall = [&l](Watcher* w) { l.Remove(w); };
         l.Add(&a);
         l.Add(&b);
         PassOver(l);
         // The first pass shows that removing a does not make the walk skip b; this second one
         // shows that a stays removed.
         PassOver(l);
       },
       {"a", "b", "b"}},
      {"removed by an earlier one during a pass is skipped",
       [](List& l, Watcher& a, Watcher& b, Watcher& c) {
         // b is still ahead of the walk when a removes it, so the pass has to check each entry as
         // it reaches it, not work from a list fixed at the start.
         a.onCall = [&l, &b](Watcher*) { l.Remove(&b); };
         l.Add(&a);
         l.Add(&b);
         l.Add(&c);
         PassOver(l);
       },
       {"a", "c"}},
      {"added during a pass is called in it",
       [](List& l, Watcher& a, Watcher& b, Watcher& c) {
         a.onCall = [&l, &c](Watcher*) { l.Add(&c); };
         l.Add(&a);
         l.Add(&b);
         PassOver(l);
       },
       {"a", "b", "c"}},
      {"clear with dead and active entries calls nobody after",
       [](List& l, Watcher& a, Watcher& b, Watcher& c) {
         l.Add(&a);
         l.Add(&b);
         l.Add(&c);
         l.Remove(&b);
         l.Clear();
         PassOver(l);
       },
       {}},
      {"cleared during a pass: the rest of the pass and the next call nobody",
       [](List& l, Watcher& a, Watcher& b, Watcher&) {
         a.onCall = [&l](Watcher*) { l.Clear(); };
         l.Add(&a);
         l.Add(&b);
         PassOver(l);
         PassOver(l);
       },
       {"a"}},
      {"cleared during a pass, then added again: goes last, called once",
       [](List& l, Watcher& a, Watcher& b, Watcher&) {
         a.onCall = [&l](Watcher* w) {
           l.Clear();
           w->onCall = nullptr;
           l.Add(w);
         };
         l.Add(&a);
         l.Add(&b);
         PassOver(l);
       },
       {"a", "a"}},
      {"an empty list calls nobody", [](List& l, Watcher&, Watcher&, Watcher&) { PassOver(l); }, {}},
      {"null observers are ignored",
       [](List& l, Watcher& a, Watcher&, Watcher&) {
         l.Add(nullptr);
         l.Add(&a);
         l.Remove(nullptr);
         PassOver(l);
       },
       {"a"}},
  };
  for (const NotifyRow& row : rows) {
    std::vector<std::string> calls;
    // Log, watchers and list are made anew for each row, so hooks and entries left by one row
    // cannot affect the next.
    Watcher a{"a", &calls, nullptr}, b{"b", &calls, nullptr}, c{"c", &calls, nullptr};
    List list;
    row.act(list, a, b, c);
    EXPECT_EQ(calls, row.expected) << row.behaviour;
  }
}

TEST(NotifyList, DeadEntriesStayUntilTheNextPassOrPurge) {
  std::vector<std::string> calls;
  Watcher a{"a", &calls, nullptr}, b{"b", &calls, nullptr};
  List list;
  list.Add(&a);
  list.Add(&b);
  list.Remove(&a);
  // Remove only marks the entry: two are stored, one is active.
  EXPECT_EQ(list.EntryCount(), 2u);
  EXPECT_EQ(list.ActiveCount(), 1u);
  PassOver(list);
  // The pass dropped a's entry, which was already dead when the pass began.
  EXPECT_EQ(list.EntryCount(), 1u);
  list.Remove(&b);
  // With no pass running, Purge drops the dead entry at once.
  list.Purge();
  EXPECT_EQ(list.EntryCount(), 0u);
}

// A purge asked for inside a pass frees nothing the pass still walks.
TEST(NotifyList, PurgeInsideAPassWaitsForItsEnd) {
  std::vector<std::string> calls;
  List list;
  Watcher a{"a", &calls, nullptr}, b{"b", &calls, nullptr}, c{"c", &calls, nullptr};
  a.onCall = [&](Watcher* w) {
    list.Remove(w);
    list.Remove(&b);
    list.Purge();
  };
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  PassOver(list);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  // The entries of a and b died during the pass and are still stored after it, despite the Purge
  // in the hook. The Purge below, outside a pass, takes the count from 3 to 1.
  EXPECT_EQ(list.EntryCount(), 3u);
  list.Purge();
  EXPECT_EQ(list.EntryCount(), 1u);
}

// Eight threads add, remove and run passes on one list; each observer counts its calls
// and flags one that arrives after its own thread removed it for good.
TEST(NotifyList, AddsRemovesAndPassesOnEightThreads) {
  struct CountedWatcher {
    std::atomic<int> calls{0};
    std::atomic<bool> gone{false};
    std::atomic<int> afterGone{0};
  };
  WBASELIB::NotifyList<CountedWatcher> list;
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  // Sized once and never grown, so the pointers handed to the list stay valid; the atomics could
  // not be moved anyway.
  std::vector<CountedWatcher> observers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CountedWatcher* mine = &observers[size_t(t)];
      for (int i = 0; i < kRounds; ++i) {
        list.Add(mine);
        list.Notify([](CountedWatcher* c) {
          if (c->gone.load()) c->afterGone.fetch_add(1);
          c->calls.fetch_add(1);
        });
        // Rounds 0, 3, 6 and so on remove the observer and the next round adds it again; in the
        // other rounds Add meets an observer that is already active.
        if (i % 3 == 0) list.Remove(mine);
        if (i % 50 == 0) list.Purge();
      }
      // The last round, 299, is not a multiple of 3 and leaves the observer in the list, so it
      // needs this final removal.
      list.Remove(mine);
      // Set only once Remove has returned, so a call that sees the flag began its check after the
      // removal was complete.
      mine->gone.store(true);
    });
  }
  for (auto& thread : threads) thread.join();
  // All threads have removed their observers, so any call made here counts as a late one.
  list.Notify([](CountedWatcher* c) { c->afterGone.fetch_add(1); });
  for (const CountedWatcher& c : observers) {
    // Holds under any scheduling: each thread runs a pass right after adding its observer, and no
    // other thread removes it.
    EXPECT_GT(c.calls.load(), 0);
    EXPECT_EQ(c.afterGone.load(), 0);
  }
  EXPECT_EQ(list.ActiveCount(), 0u);
}

}  // namespace
