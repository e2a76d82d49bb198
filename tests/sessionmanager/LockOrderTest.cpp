// The session layer's debug lock-order check: the orders it lets through, and the
// breaches that end the process (builds with debug checks); in other builds it costs
// nothing and checks nothing.
#include <gtest/gtest.h>

#include <functional>

#include "gantrel/sessionmanager/LockOrder.h"

namespace {

using lockorder::Rank;

struct Locks {
  CRankedLock notice{Rank::kNotice, "notice lock"};
  CRankedRWLock map{Rank::kMap, "map lock"};
  CRankedLock queueMap{Rank::kMap, "queue map lock"};
  CRankedLock session{Rank::kSession, "session lock"};
  CRankedLock kcp{Rank::kSessionLeaf, "kcp lock"};
  CRankedLock queue{Rank::kEventQueue, "queue lock"};
};

#if CORVA_DEBUG_CHECKS

TEST(LockOrderCheck, LetsThroughTheOrderAndARecursiveLockTakenAgain) {
  Locks l;
  {
    CRankedAutoLock notice(&l.notice);
    CRankedRWGuard map(l.map, CRankedRWGuard::kRead);
    CRankedAutoLock session(&l.session);
    CRankedAutoLock kcp(&l.kcp);
    CRankedAutoLock sessionAgain(&l.session);
    CRankedAutoLock queue(&l.queue);
    EXPECT_EQ(lockorder::HeldCount(), 5);
    map.Release();
    EXPECT_EQ(lockorder::HeldCount(), 4);
  }
  EXPECT_EQ(lockorder::HeldCount(), 0);
  {
    CRankedAutoLock notice(&l.notice);
    lockorder::CheckNoticeDelivery("an owner");
    CRankedAutoLock queueMap(&l.queueMap);
  }
  lockorder::CheckNothingHeld("a thread");
}

TEST(LockOrderCheckDeathTest, EndsTheProcessAtABreach) {
  struct Case {
    const char* name;
    std::function<void(Locks&)> breach;
    const char* said;
  };
  const Case cases[] = {
      {"map under a session lock",
       [](Locks& l) {
         CRankedAutoLock session(&l.session);
         CRankedRWGuard map(l.map, CRankedRWGuard::kWrite);
       },
       "taking map lock while holding session lock"},
      {"map read twice",
       [](Locks& l) {
         CRankedRWGuard map(l.map, CRankedRWGuard::kRead);
         CRankedRWGuard again(l.map, CRankedRWGuard::kRead);
       },
       "taking again map lock while holding map lock"},
      {"both maps",
       [](Locks& l) {
         CRankedRWGuard map(l.map, CRankedRWGuard::kRead);
         CRankedAutoLock queueMap(&l.queueMap);
       },
       "taking queue map lock while holding map lock"},
      {"a notice lock under the map",
       [](Locks& l) {
         CRankedRWGuard map(l.map, CRankedRWGuard::kRead);
         CRankedAutoLock notice(&l.notice);
       },
       "taking notice lock while holding map lock"},
      {"an owner told under the map",
       [](Locks& l) {
         CRankedRWGuard map(l.map, CRankedRWGuard::kWrite);
         lockorder::CheckNoticeDelivery("an owner");
       },
       "telling the owner of an owner while holding map lock"},
      {"a join under a notice lock",
       [](Locks& l) {
         CRankedAutoLock notice(&l.notice);
         lockorder::CheckNothingHeld("a helper");
       },
       "joining a helper while holding notice lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          Locks l;
          c.breach(l);
        },
        c.said);
  }
}

#else

TEST(LockOrderCheck, IsCompiledOutOfReleaseBuilds) {
  Locks l;
  CRankedAutoLock session(&l.session);
  CRankedRWGuard map(l.map, CRankedRWGuard::kWrite);
  lockorder::CheckNoticeDelivery("an owner");
  lockorder::CheckNothingHeld("a helper");
  EXPECT_EQ(lockorder::HeldCount(), 0);
}

#endif

}  // namespace
