// Request tasks and their delivery on the main thread, driven without a network: the
// send function hands out request ids and the test plays the web request threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingFrontManager.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/CRequestTaskImp.h"
#include "platform/main_loop.h"

namespace {

using meetingmanager::CMainThreadWndProcess;
using meetingmanager::CMeetingMgrRequestProcess;
using meetingmanager::IRequestTask;
using meetingmanager::RequestTaskRegistry;
using meetingmanager::RespondErrorInfo;
using meetingmanager::RespondInfo;

// Upper bound for a wait that should end at once. It is only used up when something fails, so a
// generous value does not slow down a passing run.
constexpr uint32_t kDeliveryWaitMs = 10000;
constexpr char kNotFound[] = "CMainThreadWndProcess::OnMessage Not Found Task .\n";
// An array, not a pointer, so that sizeof works on it: it gives 32, the 31 characters plus the
// terminating null, and that is the length the tests pass with the body.
constexpr char kOkBody[] = "{\"resCode\":1,\"resMessage\":\"ok\"}";

// Request ids handed out by the send function, in order; replies are the test's.
struct FakeSender {
  // Guards only the queue of ids; the counter is atomic and needs no lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<uint32_t> sent;  // request ids not yet answered
  // Starts above zero because Take uses 0 for "nothing came". These are request ids, a separate
  // series from the task ids.
  std::atomic<uint32_t> next{100};

  meetingmanager::RequestFunc Func() {
    // The function holds a pointer to this sender, so the sender must outlive every task made with
    // it. Tests therefore see their tasks through to the end before they return.
    return [this](uint32_t, const std::string&, const std::string&, const std::string&) {
      const uint32_t id = next.fetch_add(1);
      {
        // The inner block releases the mutex before notify_all, so a woken thread does not run
        // straight into a lock that is still held.
        std::lock_guard<std::mutex> guard(mutex);
        sent.push_back(id);
      }
      changed.notify_all();
      return id;
    };
  }
  // The oldest unanswered request id, waiting for one; 0 when none came in time.
  uint32_t Take(uint32_t timeoutMs = kDeliveryWaitMs) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked before waiting too, so an id that was sent before the call is not
    // missed, and a wake-up without an id goes back to waiting.
    if (!changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !sent.empty(); })) return 0;
    const uint32_t id = sent.front();
    sent.pop_front();
    return id;
  }
};

meetingmanager::ParseFunc<RespondInfo> ParseRespond() {
  return [](const std::string& body, RespondInfo* result, RespondErrorInfo* error) {
    return meetingmanager::CMeetingMgrRespondProcess::Instance().ParseRespond(body, result, error);
  };
}

// Counts destructions by task id and is never reset, which works because task ids are not reused
// within a process. Tests read it by id without a bounds check, so ids have to stay below 4096;
// one pass over this file makes about 1,200 tasks.
std::atomic<int> g_destroyed[4096];
// Runs on whichever thread destroys the task, which may be a reply thread when the task was
// cancelled in flight. That is why the counters are atomic.
void CountDestroyed(uint32_t id) {
  if (id < 4096) g_destroyed[id].fetch_add(1);
}

// Runs the main loop in slices of 10 ms, at most 1000 of them, and so looks again at conditions
// that other threads change without waking the loop. Callbacks run inside this call, on the
// calling thread, which is why the tests fill `delivered` without a lock.
bool Pump(const std::function<bool()>& done) {
  for (uint32_t waited = 0; waited < kDeliveryWaitMs; waited += 10)
    if (platform::ProcessMainLoop().PumpUntil(done, 10)) return true;
  // Catches a condition that came true just after the last slice.
  return done();
}

// Queues a Basic-kind task (no token needed); its callback appends to `delivered`.
uint32_t QueueTask(FakeSender& sender, std::vector<uint32_t>* delivered) {
  IRequestTask* task = meetingmanager::AllocRequestTask<RespondInfo>(
      sender.Func(), webrequest::REQUEST_TYPE_GET, "KEY", "", ParseRespond(),
      [delivered](uint32_t id, RespondInfo) { delivered->push_back(id); }, false);
  // Read before PushBack, because from then on the registry and the delivery decide when the task
  // is destroyed, and the pointer must not be used any more.
  const uint32_t id = task->GetTaskId();
  RequestTaskRegistry::GetInstance().PushBack(task);
  return id;
}

// The first ids of a process run: checked in a process of its own (the "threadsafe"
// style starts the test program again with only this test), so whatever tests ran
// before in this process and made tasks do not count.
TEST(MainThreadDelivery, TaskIdsStartAtOneWhateverTheReplyType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both the exit status and the text on stderr have to match. The two tasks have different reply
  // types, bool and RoomList, so ids 1 and 2 show one counter shared by all types; a counter per
  // type would give 1 twice.
  EXPECT_EXIT(
      {
        IRequestTask* first = meetingmanager::AllocRequestTask<bool>({}, 2, "K", "", {}, {}, false);
        IRequestTask* second =
            meetingmanager::AllocRequestTask<meetingmanager::RoomList>({}, 1, "K", "/s", "", {}, {}, true);
        const bool numbered = first->GetTaskId() == 1u && second->GetTaskId() == 2u;
        const bool unsent = first->Send() == 0u;  // no send function
        IRequestTask::Destroy(first);
        IRequestTask::Destroy(second);
        IRequestTask::Destroy(nullptr);
        std::fprintf(stderr, "ids %s, send %s\n", numbered ? "1 and 2" : "wrong", unsent ? "refused" : "made");
        std::exit(numbered && unsent ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "ids 1 and 2, send refused");
}

TEST(MainThreadDelivery, RefusedMessagesTouchNothingAndAnUnknownIdPrintsTheNotFoundLine) {
  FakeSender sender;
  std::vector<uint32_t> delivered;
  const uint32_t id = QueueTask(sender, &delivered);
  const uint32_t requestId = sender.Take();
  ASSERT_NE(requestId, 0u);

  auto& wnd = CMainThreadWndProcess::GetInstance();
  testing::internal::CaptureStdout();
  // Another message number, and then a task id of 0, are refused without output. The task in
  // flight must still be registered afterwards.
  EXPECT_FALSE(wnd.OnMessage(100, id, 0));
  EXPECT_FALSE(wnd.OnMessage(101, 0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(RequestTaskRegistry::GetInstance().FindByTaskId(id), nullptr);

  testing::internal::CaptureStdout();
  // This id has not been given out yet, since the task above is the newest one. Unlike the two
  // refusals before, this one prints its line.
  EXPECT_FALSE(wnd.OnMessage(101, id + 1000, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kNotFound);
  EXPECT_NE(RequestTaskRegistry::GetInstance().FindByTaskId(id), nullptr);

  // Completes the real request after all, which shows that the refused messages did no harm and
  // leaves no task behind that points to this test's local vector.
  CMeetingMgrRequestProcess::GetInstance().OnCompleteRespond(requestId, 0, kOkBody, sizeof kOkBody);
  ASSERT_TRUE(Pump([&] { return delivered.size() == 1; }));
  EXPECT_EQ(delivered[0], id);
}

// Here the reply has already been handled and the message is waiting in the main loop when the
// cancel comes. The test thread is the one that runs the loop, so nothing can be delivered between
// the two calls.
TEST(MainThreadDelivery, ATaskCancelledBetweenPostAndDeliveryIsDestroyedWithoutItsCallback) {
  IRequestTask::SetDestroyHookForTest(&CountDestroyed);
  FakeSender sender;
  std::vector<uint32_t> delivered;
  meetingmanager::CMeetingFrontManager front;
  const uint32_t id = QueueTask(sender, &delivered);
  const uint32_t requestId = sender.Take();
  ASSERT_NE(requestId, 0u);
  CMeetingMgrRequestProcess::GetInstance().OnCompleteRespond(requestId, 0, kOkBody, sizeof kOkBody);
  ASSERT_NE(front.CancelTask(id), nullptr);
  testing::internal::CaptureStdout();
  // The waiting message now finds no task to complete: it prints the not-found line, and the task
  // is gone exactly once, without its callback.
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kNotFound);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(g_destroyed[id].load(), 1);
  EXPECT_EQ(RequestTaskRegistry::GetInstance().FindByTaskId(id), nullptr);
  // The hook is shared by the whole process, so it is taken out again for the tests that follow.
  IRequestTask::SetDestroyHookForTest(nullptr);
}

// The order is reversed compared with the test above: the cancel comes first, so the reply itself
// ends the task.
TEST(MainThreadDelivery, ATaskCancelledInFlightIsDestroyedWhenItsReplyComes) {
  IRequestTask::SetDestroyHookForTest(&CountDestroyed);
  FakeSender sender;
  std::vector<uint32_t> delivered;
  meetingmanager::CMeetingFrontManager front;
  const uint32_t id = QueueTask(sender, &delivered);
  const uint32_t requestId = sender.Take();
  ASSERT_NE(front.CancelTask(id), nullptr);
  CMeetingMgrRequestProcess::GetInstance().OnCompleteRespond(requestId, 0, kOkBody, sizeof kOkBody);
  // Checked before the loop runs at all, so the destruction must have happened inside
  // OnCompleteRespond, on the replying thread.
  EXPECT_EQ(g_destroyed[id].load(), 1);
  EXPECT_EQ(platform::ProcessMainLoop().RunUntilIdle(), 0u);  // the main thread is never told
  EXPECT_TRUE(delivered.empty());
  IRequestTask::SetDestroyHookForTest(nullptr);
}

TEST(MainThreadDelivery, DeliveryKeepsEachPostersOrder) {
  FakeSender sender;
  std::vector<uint32_t> delivered;
  constexpr int kTasks = 200;
  std::vector<uint32_t> requestIds;
  for (int i = 0; i < kTasks; ++i) {
    QueueTask(sender, &delivered);
    // Waiting for each id before queueing the next task ties position i in this list to the task
    // made in turn i, which the sorting by parity below depends on.
    requestIds.push_back(sender.Take());
    ASSERT_NE(requestIds.back(), 0u);
  }
  // Two reply threads, each answering its half in order.
  auto answer = [&](int parity) {
    for (int i = parity; i < kTasks; i += 2)
      CMeetingMgrRequestProcess::GetInstance().OnCompleteRespond(requestIds[i], 0, kOkBody, sizeof kOkBody);
  };
  // One thread answers positions 0, 2, up to 198, the other 1, 3, up to 199. How the two mix is
  // left open; only the order within each thread is checked.
  std::thread even(answer, 0), odd(answer, 1);
  even.join();
  odd.join();
  ASSERT_TRUE(Pump([&] { return delivered.size() == size_t(kTasks); }));
  // Task ids were given in request order, so each poster's ids must arrive ascending.
  std::vector<uint32_t> evens, odds;
  // The smallest id belongs to position 0, and the ids follow each other without gaps. With a
  // first id of 4, the ids 4, 6 and 8 came from the even thread and 5, 7 and 9 from the odd one.
  const uint32_t firstId = *std::min_element(delivered.begin(), delivered.end());
  for (uint32_t id : delivered) ((id - firstId) % 2 == 0 ? evens : odds).push_back(id);
  EXPECT_TRUE(std::is_sorted(evens.begin(), evens.end()));
  EXPECT_TRUE(std::is_sorted(odds.begin(), odds.end()));
  EXPECT_EQ(evens.size(), size_t(kTasks / 2));
}

TEST(MainThreadDelivery, AReplyThatComesBeforeItsSendReturnedIsStillDelivered) {
  // The reply thread answers while the send function has not returned yet.
  std::vector<uint32_t> delivered;
  std::thread replier;
  std::atomic<bool> handled{false};
  IRequestTask* task = meetingmanager::AllocRequestTask<RespondInfo>(
      [&](uint32_t, const std::string&, const std::string&, const std::string&) {
        // The reply is sent from a second thread while this function is still running, for the id
        // 900 that it is only about to return. The wait below lasts at most 20 times 10 ms, so a
        // reply that has to wait for the send cannot lock up the test.
        replier = std::thread([&] {
          CMeetingMgrRequestProcess::GetInstance().OnCompleteRespond(900, 0, kOkBody, sizeof kOkBody);
          handled.store(true);
        });
        // Bounded: the reply must wait for the send to be recorded, so this times out.
        for (int i = 0; i < 20 && !handled.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 900u;
      },
      webrequest::REQUEST_TYPE_GET, "KEY", "", ParseRespond(), [&](uint32_t id, RespondInfo) { delivered.push_back(id); },
      false);
  const uint32_t id = task->GetTaskId();
  RequestTaskRegistry::GetInstance().PushBack(task);
  // The result is kept instead of asserted at once, because a failed ASSERT would leave the test
  // with the thread still joinable, and destroying such a std::thread ends the program.
  const bool ok = Pump([&] { return delivered.size() == 1; });
  if (replier.joinable()) replier.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(delivered[0], id);
}

struct HeaderCase {
  std::string header;
  bool forbidden;
};

// The match is on the beginning only: more header lines may follow, but a text one letter short or
// shifted by a prefix does not count. The tasks live on the stack and never enter the registry.
TEST(MainThreadDelivery, TheForbiddenFlagFollowsTheStartOfTheHeader) {
  const HeaderCase cases[] = {
      {"HTTP/1.1 403 Forbidden", true},
      {"HTTP/1.1 403 Forbidden\r\nServer: x\r\n", true},
      {"HTTP/1.1 200 OK", false},
      {"HTTP/1.1 403 Forbidde", false},
      {"X HTTP/1.1 403 Forbidden", false},
  };
  for (const auto& c : cases) {
    meetingmanager::CRequestTaskImp<RespondInfo> task([](uint32_t, auto&, auto&, auto&) { return 7u; }, 1, "K", "",
                                                      ParseRespond(), {}, true);
    task.OnRespondHeader(c.header);
    EXPECT_EQ(task.IsForbidden(), c.forbidden) << c.header;
    // Sending again has to clear the flag, so that a refusal of the previous attempt is not taken
    // for one of the new attempt.
    task.Send();
    EXPECT_FALSE(task.IsForbidden()) << "cleared by the next send: " << c.header;
  }
}

TEST(MainThreadDelivery, AReplyParsesIntoTheTaskAndTheCallbackGetsACopy) {
  // Starts as true, so the false expected at the end can only come from the callback.
  bool seen = true;
  meetingmanager::CRequestTaskImp<bool> login({}, 2, "K", "",
                                              [](const std::string&, bool*, RespondErrorInfo*) { return false; },
                                              [&](uint32_t, bool value) { seen = value; }, false);
  // Set by hand because this task is never sent. Code 28 then has to give Ready together with the
  // timeout flag and a failed result, although the parser wrote nothing.
  login.SetState(meetingmanager::InProgress);
  login.OnRespond(28, "");
  EXPECT_EQ(login.GetState(), meetingmanager::Ready);
  EXPECT_TRUE(login.GetErrorInfo()->timeout);
  EXPECT_EQ(login.GetErrorInfo()->curlCode, 28);
  EXPECT_TRUE(login.IsFailed());
  login.Complete();
  EXPECT_FALSE(seen);  // value-initialised

  meetingmanager::CRequestTaskImp<RespondInfo> room({}, 1, "K", "", ParseRespond(),
                                                    [](uint32_t, RespondInfo r) { r.resMessage = "changed"; }, false);
  // The reply of a cancelled task is still parsed into its result, but the state stays Cancelled
  // and does not move on to Ready.
  room.Cancel();
  room.OnRespond(0, kOkBody);
  EXPECT_EQ(room.GetState(), meetingmanager::Cancelled);
  room.Complete();
  // The callback takes its record by value, so its change to resMessage must not reach the one the
  // task holds.
  EXPECT_EQ(room.Result().resMessage, "ok");
}

// Many tasks, replies on several threads, cancellations on the main thread racing them.
TEST(RequestRaceTest, ThousandTasksWithRandomCancellationsAreEachDestroyedOnce) {
  IRequestTask::SetDestroyHookForTest(&CountDestroyed);
  constexpr int kTasks = 1000;
  FakeSender sender;
  std::vector<uint32_t> delivered;
  meetingmanager::CMeetingFrontManager front;
  std::atomic<bool> stop{false};
  std::vector<std::thread> repliers;
  for (int r = 0; r < 4; ++r) {
    repliers.emplace_back([&, r] {
      // Each thread has a generator of its own, since std::mt19937 must not be shared without a
      // lock.
      std::mt19937 random(r);
      while (!stop.load()) {
        // The short wait lets the thread look at `stop` about every 20 ms when there is nothing to
        // answer.
        const uint32_t requestId = sender.Take(20);
        if (!requestId) continue;
        if (random() % 4 == 0) std::this_thread::yield();
        auto& process = CMeetingMgrRequestProcess::GetInstance();
        // The length 16 is the 15 characters of the status line plus the terminating null, counted
        // the same way as sizeof for the body.
        process.OnHeaderRespond(requestId, "HTTP/1.1 200 OK", 16);
        process.OnCompleteRespond(requestId, 0, kOkBody, sizeof kOkBody);
      }
    });
  }
  std::vector<uint32_t> ids;
  std::set<uint32_t> cancelled;
  // The fixed seed repeats the random draws on each run; how the threads interleave still varies.
  std::mt19937 random(42);
  for (int i = 0; i < kTasks; ++i) {
    ids.push_back(QueueTask(sender, &delivered));
    if (random() % 3 == 0) {
      // Picks any task made so far, so the cancel may meet one that is queued, in flight, waiting
      // for delivery or already finished. Only a non-null answer counts as cancelled.
      const uint32_t victim = ids[random() % ids.size()];
      if (front.CancelTask(victim)) cancelled.insert(victim);
    }
    // Delivers now and then while tasks are still being queued, at turns 0, 50, up to 950, so that
    // cancels also race with completed deliveries.
    if (i % 50 == 0) platform::ProcessMainLoop().RunUntilIdle();
  }
  const bool allDestroyed = Pump([&] {
    for (uint32_t id : ids)
      if (g_destroyed[id].load() == 0) return false;
    return true;
  });
  // The threads are stopped and joined before the ASSERT, which could otherwise leave the test
  // while they still use its locals.
  stop.store(true);
  for (auto& t : repliers) t.join();
  ASSERT_TRUE(allDestroyed);
  for (uint32_t id : ids) EXPECT_EQ(g_destroyed[id].load(), 1) << id;
  for (uint32_t id : delivered) EXPECT_EQ(cancelled.count(id), 0u) << "callback of cancelled task " << id;
  // Each of the 1000 tasks must have ended in exactly one way, by its callback or by a cancel that
  // was accepted.
  EXPECT_EQ(delivered.size() + cancelled.size(), size_t(kTasks));
  EXPECT_EQ(RequestTaskRegistry::GetInstance().QueuedCount() + RequestTaskRegistry::GetInstance().InFlightCount(), 0u);
  IRequestTask::SetDestroyHookForTest(nullptr);
}

}  // namespace
