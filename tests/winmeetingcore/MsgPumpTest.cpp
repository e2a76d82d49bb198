// The application message pump over the stand-in pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/winmeetingcore/PumpKit.h"
#include "windows/client/standins/StandinModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/support/WaitUntil.h"

namespace wincoretest {
namespace {

using commonutil::AppMsgPump;

// A kMsgPumpThread pump delivers on its own thread, so tests poll for the outcome; the answer says
// whether it came about before WaitUntil gave up.
bool WaitFor(const std::function<bool()>& done) { return testsupport::WaitUntil(done, 10000, 1); }

// A row gets a new kit but shares the process's main loop with the other rows. A failed ASSERT
// leaves just that row's lambda, skipping its own cleanup, and the table goes on with the next
// row.
struct PumpRow {
  const char* behaviour;
  std::function<void(PumpKit&, platform::MainLoop&)> check;
};

TEST(MsgPump, BehavesAsATable) {
  platform::MainLoop& loop = VirtualProcessLoop();
  // Work left on the shared loop by earlier tests is run off first, so it cannot show up in a
  // row's results.
  loop.RunUntilIdle();
  const PumpRow rows[] = {
      {"kind 0 delivers in order, on the pumping thread, only while the loop is pumped",
       [](PumpKit& kit, platform::MainLoop& l) {
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpMain);
         void* host = kit.Host();
         ASSERT_TRUE(app.Attach(pump, host));
         RecordingHandler handler;
         // AddHandler numbers the handler by writing m_handlerId, and the first number is 1. That
         // number then serves as the key for MapHandler and PostMsg.
         ASSERT_NE(pump->AddHandler(&handler), 0);
         EXPECT_EQ(handler.m_handlerId, 1u);
         ASSERT_TRUE(app.MapHandler(handler.m_handlerId, &handler));
         for (uint64_t i = 1; i <= 3; ++i) EXPECT_TRUE(app.PostMsg(handler.m_handlerId, 1003, i, 0, nullptr));
         // The join fixes the order: value 4 is queued after 1 to 3. Although another thread
         // posted it, it must be delivered on the thread that runs the loop.
         std::thread other([&] { EXPECT_TRUE(app.PostMsg(handler.m_handlerId, 1003, 4, 0, nullptr)); });
         other.join();
         // Four records are queued by now, but a main pump delivers nothing until the loop runs.
         EXPECT_TRUE(handler.Seen().empty());
         l.RunUntilIdle();
         EXPECT_EQ(handler.Values(), (std::vector<uint64_t>{1, 2, 3, 4}));
         for (const Delivery& d : handler.Seen()) EXPECT_EQ(d.thread, std::this_thread::get_id());
         // The rows share this closing order: the wrapper lets go first, then the pump is
         // destroyed, then the host.
         app.Release();
         kit.Destroy(pump);
         kit.Destroy(host);
       }},
      {"kind 2 delivers in order on a thread of its own",
       [](PumpKit& kit, platform::MainLoop&) {
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
         // A pump with its own thread needs no host, so null is accepted and posting works.
         ASSERT_TRUE(app.Attach(pump, nullptr));
         RecordingHandler handler;
         // The handler is mapped under 10000, which is the type of the posts and not their key 7.
         // All 50 deliveries therefore depend on the fallback from key to type.
         ASSERT_TRUE(app.MapHandler(10000, &handler));
         for (uint64_t i = 1; i <= 50; ++i) EXPECT_TRUE(app.PostMsg(7, 10000, i, 0, nullptr));
         ASSERT_TRUE(WaitFor([&] { return handler.Seen().size() == 50; }));
         std::vector<uint64_t> expected;
         for (uint64_t i = 1; i <= 50; ++i) expected.push_back(i);
         EXPECT_EQ(handler.Values(), expected);
         for (const Delivery& d : handler.Seen()) EXPECT_NE(d.thread, std::this_thread::get_id());
         app.Release();
         kit.Destroy(pump);
       }},
      {"the key's handler first, else the type's; nobody's record goes back",
       [](PumpKit& kit, platform::MainLoop&) {
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
         ASSERT_TRUE(app.Attach(pump, nullptr));
         RecordingHandler byKey, byType;
         ASSERT_TRUE(app.MapHandler(5, &byKey));
         ASSERT_TRUE(app.MapHandler(1008, &byType));
         // Value 1 has a handler for its key and goes to byKey although its type is mapped too.
         // Value 2 has no handler for key 6 and falls to byType. Value 3 matches neither, and its
         // record must come back without a delivery.
         EXPECT_TRUE(app.PostMsg(5, 1008, 1, 0, nullptr));
         EXPECT_TRUE(app.PostMsg(6, 1008, 2, 0, nullptr));
         EXPECT_TRUE(app.PostMsg(6, 1009, 3, 0, nullptr));
         // This wait has to come before the unmapping. If value 1 were still queued when key 5
         // lost its handler, it would go to byType instead.
         ASSERT_TRUE(WaitFor([&] { return app.PoolCounts().inUse == 0; }));
         // With the key gone, the same key and type as value 1 now reach the type's handler, hence
         // value 4 in byType.
         pump->UnmapHandler(5);
         EXPECT_TRUE(app.PostMsg(5, 1008, 4, 0, nullptr));
         ASSERT_TRUE(WaitFor([&] { return byType.Seen().size() == 2; }));
         EXPECT_TRUE(WaitFor([&] { return app.PoolCounts().inUse == 0; }));
         EXPECT_EQ(byKey.Values(), (std::vector<uint64_t>{1}));
         EXPECT_EQ(byType.Values(), (std::vector<uint64_t>{2, 4}));
         app.Release();
         kit.Destroy(pump);
       }},
      {"after Stop nothing is delivered and the queued records are back",
       [](PumpKit& kit, platform::MainLoop& l) {
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpMain);
         void* host = kit.Host();
         ASSERT_TRUE(app.Attach(pump, host));
         RecordingHandler handler;
         ASSERT_TRUE(app.MapHandler(9, &handler));
         EXPECT_TRUE(app.PostMsg(9, 1, 1, 0, nullptr));
         EXPECT_EQ(app.PoolCounts().inUse, 1u);
         // The loop has not run, so the one record is still queued. Stop gives it back before
         // returning, which is why the count is read at once without a wait.
         pump->Stop();
         EXPECT_EQ(app.PoolCounts().inUse, 0u);
         EXPECT_FALSE(app.PostMsg(9, 1, 2, 0, nullptr));
         // Running the loop after Stop shows that whatever was scheduled on it no longer reaches
         // the handler.
         l.RunUntilIdle();
         EXPECT_TRUE(handler.Seen().empty());
         app.Release();
         kit.Destroy(pump);
         kit.Destroy(host);
       }},
      {"posting without a pump, or after Detach, is refused",
       [](PumpKit& kit, platform::MainLoop&) {
         AppMsgPump never;
         // With no pump ever attached, posting and mapping both answer false, and a null pump is
         // refused by Attach itself.
         EXPECT_FALSE(never.PostMsg(1, 1, 0, 0, nullptr));
         EXPECT_FALSE(never.MapHandler(1, nullptr));
         EXPECT_FALSE(never.Attach(nullptr, nullptr));
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
         ASSERT_TRUE(app.Attach(pump, nullptr));
         app.Detach();
         EXPECT_FALSE(app.PostMsg(1, 1, 0, 0, nullptr));
         // A refused post must not keep a record: the count is still 0 after the failed PostMsg.
         EXPECT_EQ(app.PoolCounts().inUse, 0u);
         app.Release();
         kit.Destroy(pump);
       }},
      {"a second Attach keeps the stored pump and takes the new host",
       [](PumpKit& kit, platform::MainLoop& l) {
         AppMsgPump app;
         commonutil::IMsgPump* first = kit.Pump(kMsgPumpMain);
         commonutil::IMsgPump* second = kit.Pump(kMsgPumpMain);
         void* host = kit.Host();
         ASSERT_TRUE(app.Attach(first, nullptr));
         EXPECT_FALSE(app.PostMsg(3, 1, 1, 0, nullptr));  // no host yet: nowhere to deliver
         // True is returned although the second pump is not taken up; the call still matters
         // because it supplies the missing host.
         ASSERT_TRUE(app.Attach(second, host));
         RecordingHandler onFirst, onSecond;
         // Both handlers are mapped directly on their pumps under the same key, so the one that
         // receives value 2 tells which pump the wrapper uses. Value 1 was refused earlier and is
         // not delivered later.
         ASSERT_NE(first->MapHandler(3, &onFirst), 0);
         ASSERT_NE(second->MapHandler(3, &onSecond), 0);
         EXPECT_TRUE(app.PostMsg(3, 1, 2, 0, nullptr));
         l.RunUntilIdle();
         EXPECT_EQ(onFirst.Values(), (std::vector<uint64_t>{2}));
         EXPECT_TRUE(onSecond.Seen().empty());
         app.Release();
         kit.Destroy(first);
         kit.Destroy(second);
         kit.Destroy(host);
       }},
      {"a callback with message 0 or without a user value is dropped; others are posted",
       [](PumpKit& kit, platform::MainLoop&) {
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
         ASSERT_TRUE(app.Attach(pump, nullptr));
         RecordingHandler handler;
         ASSERT_TRUE(app.MapHandler(12, &handler));
         WBASE_NOTIFY notify;
         // The filled-in notify carries the message 1010, the callback and a user value that leads
         // back to this wrapper and key 12.
         ASSERT_TRUE(app.MakeCallback(1010, 12, &notify));
         EXPECT_EQ(notify.nNotifyMode, uint32_t(WBASE_NOTIFYMODE_CALLBACK));
         EXPECT_EQ(notify.nMessage, 1010u);
         // Return value 0 means dropped and 1 means posted. Message 0 and user value 0 are tried
         // separately, with all else valid, so each condition is tested alone.
         EXPECT_EQ(notify.pCallback(0, 1, 2, 0, notify.nUserData, &notify), 0);
         EXPECT_EQ(notify.pCallback(1010, 1, 2, 0, 0, &notify), 0);
         EXPECT_EQ(notify.pCallback(1010, 77, 2, 0, notify.nUserData, &notify), 1);
         // This goes through the notify's own callback and message, so the caller passes just the
         // values; 78 arrives as 77 did. The two dropped calls carried value 1, which must be
         // missing from the list.
         EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&notify, 78, 3, 0));
         ASSERT_TRUE(WaitFor([&] { return handler.Seen().size() == 2; }));
         EXPECT_EQ(handler.Values(), (std::vector<uint64_t>{77, 78}));
         EXPECT_EQ(handler.Seen()[0].type, 1010u);
         app.Release();
         kit.Destroy(pump);
       }},
      {"after a second wrapper's Detach a callback registered on the first still posts",
       [](PumpKit& kit, platform::MainLoop&) {
         AppMsgPump first, second;
         commonutil::IMsgPump* pumpA = kit.Pump(kMsgPumpThread);
         commonutil::IMsgPump* pumpB = kit.Pump(kMsgPumpThread);
         ASSERT_TRUE(first.Attach(pumpA, nullptr));
         ASSERT_TRUE(second.Attach(pumpB, nullptr));
         RecordingHandler handler;
         // Both callbacks below use message 1011 and key 4, so their user values alone tell the
         // two wrappers apart.
         ASSERT_TRUE(first.MapHandler(4, &handler));
         WBASE_NOTIFY notify;
         ASSERT_TRUE(first.MakeCallback(1011, 4, &notify));
         WBASE_NOTIFY onSecond;
         ASSERT_TRUE(second.MakeCallback(1011, 4, &onSecond));
         // Detach must clear the second wrapper's entry and no other: its callback now answers 0
         // while the first wrapper's still answers 1.
         second.Detach();
         EXPECT_EQ(AppMsgPump::OnCallback(1011, 1, 0, 0, onSecond.nUserData, &onSecond), 0);
         EXPECT_EQ(AppMsgPump::OnCallback(1011, 1, 0, 0, notify.nUserData, &notify), 1);
         EXPECT_TRUE(first.PostMsg(4, 1011, 2, 0, nullptr));
         // The two deliveries are the callback's record and the one posted directly, so both
         // routes of the first wrapper still work.
         ASSERT_TRUE(WaitFor([&] { return handler.Seen().size() == 2; }));
         first.Release();
         second.Release();
         kit.Destroy(pumpA);
         kit.Destroy(pumpB);
       }},
      {"250 posts without a return grow the pool three times by 100",
       [](PumpKit& kit, platform::MainLoop& l) {
         AppMsgPump app;
         commonutil::IMsgPump* pump = kit.Pump(kMsgPumpMain);
         void* host = kit.Host();
         ASSERT_TRUE(app.Attach(pump, host));
         // The pool holds nothing until a post needs a record.
         EXPECT_EQ(app.PoolTotal(), 0);
         // The loop is not run in between, so no record comes back for reuse. The pool grows at
         // posts 1, 101 and 201, giving 300 records with 250 of them in use.
         for (int i = 0; i < 250; ++i) ASSERT_TRUE(app.PostMsg(1, 1, uint64_t(i), 0, nullptr));
         EXPECT_EQ(app.PoolTotal(), 300);
         EXPECT_EQ(app.PoolCounts().inUse, 250u);
         l.RunUntilIdle();  // nobody mapped: the pump gives them back
         EXPECT_EQ(app.PoolCounts().inUse, 0u);
         app.Release();
         kit.Destroy(pump);
         kit.Destroy(host);
       }},
  };
  for (const PumpRow& row : rows) {
    SCOPED_TRACE(row.behaviour);
    // A new kit for each row keeps factories, pumps and hosts of one row out of the next.
    PumpKit kit;
    ASSERT_NE(kit.factory, nullptr);
    row.check(kit, loop);
    // Runs off what the row left on the shared loop before the next row posts to it.
    loop.RunUntilIdle();
  }
}

// One handler receives the records of two wrappers (as the server message processor
// does); each record goes back to the pool it came from.
TEST(MsgPump, RecordsGoBackToTheirOwnPoolWhoeverReturnsThem) {
  PumpKit kit;
  commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
  AppMsgPump mine, other;
  ASSERT_TRUE(mine.Attach(pump, nullptr));
  ASSERT_TRUE(other.Attach(pump, nullptr));
  // Holds the first delivery until every post is queued, so both pools must grow.
  struct GatedHandler : RecordingHandler {
    // Written by the test thread and read by the pump's thread, so it has to be atomic.
    std::atomic<bool> open{false};
    bool HandleProcess(commonutil::Message* message) override {
      while (!open.load()) std::this_thread::yield();
      return RecordingHandler::HandleProcess(message);
    }
  } handler;
  // One mapping is enough for both wrappers: it is stored in the pump they share, so posts through
  // the other wrapper find the same handler.
  ASSERT_TRUE(mine.MapHandler(1003, &handler));
  for (int i = 0; i < 120; ++i) {
    // Each wrapper posts 120 records while the pump's thread is held in the first delivery. No
    // record returns, so a pool that grows by 100 must grow twice, to 200.
    ASSERT_TRUE(mine.PostMsg(1003, 1003, 1, 0, nullptr));
    ASSERT_TRUE(other.PostMsg(1003, 1003, 2, 0, nullptr));
  }
  handler.open = true;
  ASSERT_TRUE(WaitFor([&] { return handler.Seen().size() == 240; }));
  // The handler gets both wrappers' records interleaved. If a record went back to the wrong pool,
  // one of these counts would not end at 0.
  EXPECT_EQ(mine.PoolCounts().inUse, 0u);
  EXPECT_EQ(other.PoolCounts().inUse, 0u);
  EXPECT_EQ(mine.PoolTotal(), 200);
  EXPECT_EQ(other.PoolTotal(), 200);
  mine.Release();
  other.Release();
  kit.Destroy(pump);
}

// A wrapper released before it is deleted does not clear, when deleted, the entries
// that other wrappers registered since.
TEST(MsgPump, DeletingAReleasedWrapperLeavesLaterCallbacksAlone) {
  PumpKit kit;
  commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
  // Held by pointer so that its destructor can be run at a chosen moment, after the other wrapper
  // has registered its callback.
  auto gone = std::make_unique<AppMsgPump>();
  gone->Release();
  AppMsgPump app;
  ASSERT_TRUE(app.Attach(pump, nullptr));
  RecordingHandler handler;
  ASSERT_TRUE(app.MapHandler(3, &handler));
  WBASE_NOTIFY notify;
  ASSERT_TRUE(app.MakeCallback(1010, 3, &notify));
  gone.reset();
  // A result of 1 shows that the entry is still registered after the deletion; the wait that
  // follows shows that the post also arrives.
  EXPECT_EQ(AppMsgPump::OnCallback(1010, 5, 0, 0, notify.nUserData, &notify), 1);
  ASSERT_TRUE(WaitFor([&] { return handler.Seen().size() == 1; }));
  app.Release();
  kit.Destroy(pump);
}

TEST(MsgPump, AHandlerMayStopItsOwnPump) {
  PumpKit kit;
  commonutil::IMsgPump* pump = kit.Pump(kMsgPumpThread);
  AppMsgPump app;
  ASSERT_TRUE(app.Attach(pump, nullptr));
  struct Stopper : RecordingHandler {
    commonutil::IMsgPump* pump = nullptr;
    bool HandleProcess(commonutil::Message* message) override {
      // Stop runs here on the pump's own thread, so it must not wait for the current delivery to
      // end, as that would never happen. The current message is still handled afterwards.
      pump->Stop();
      return RecordingHandler::HandleProcess(message);
    }
  } stopper;
  stopper.pump = pump;
  ASSERT_TRUE(app.MapHandler(2, &stopper));
  // The results are not checked: the handler may stop the pump while this loop is still posting,
  // and from then on posts are refused.
  for (int i = 0; i < 20; ++i) app.PostMsg(2, 2, uint64_t(i), 0, nullptr);
  ASSERT_TRUE(WaitFor([&] { return app.PoolCounts().inUse == 0; }));
  // Just the delivery that called Stop is seen. Records queued behind it go back to the pool
  // undelivered, which is what the wait for a count of 0 relies on.
  EXPECT_EQ(stopper.Seen().size(), 1u);
  app.Release();
  kit.Destroy(pump);
}

// A kind-0 handler that pumps the main loop again (as a stop waiting for the release
// thread does) gets a nested delivery; a RemoveHandler of the outer handler from another
// thread still waits until the outer call has returned.
TEST(MsgPump, RemoveWaitsForAnOuterDeliveryAfterANestedOneEnded) {
  platform::MainLoop& loop = VirtualProcessLoop();
  loop.RunUntilIdle();
  PumpKit kit;
  commonutil::IMsgPump* pump = kit.Pump(kMsgPumpMain);
  void* host = kit.Host();
  AppMsgPump app;
  ASSERT_TRUE(app.Attach(pump, host));
  RecordingHandler inner;
  struct Outer : RecordingHandler {
    platform::MainLoop* loop = nullptr;
    commonutil::IMsgPump* pump = nullptr;
    std::atomic<bool> removed{false};
    bool removedWhileRunning = false;
    // Kept as a member because the thread outlives the delivery that starts it; the test joins it
    // after the loop has returned.
    std::thread remover;
    bool HandleProcess(commonutil::Message* message) override {
      loop->RunUntilIdle();  // delivers the inner record inside this call
      // Started after the nested delivery has ended, when a pump that tracked just the latest
      // delivery would take the handler for idle. RemoveHandler is called from another thread
      // because the wait under test is for callers outside the delivery.
      remover = std::thread([this] {
        pump->RemoveHandler(this);
        removed = true;
      });
      // Gives the remover time to return too early. If RemoveHandler did not wait for this call,
      // removed would most likely be true by the next line.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      removedWhileRunning = removed.load();
      return RecordingHandler::HandleProcess(message);
    }
  } outer;
  outer.loop = &loop;
  outer.pump = pump;
  ASSERT_TRUE(app.MapHandler(1, &outer));
  ASSERT_TRUE(app.MapHandler(2, &inner));
  // The outer record has to be queued first. The inner one is then still waiting when the outer
  // handler runs the loop, which makes the nested delivery happen.
  ASSERT_TRUE(app.PostMsg(1, 1, 1, 0, nullptr));
  ASSERT_TRUE(app.PostMsg(2, 2, 2, 0, nullptr));
  loop.RunUntilIdle();
  // The join can finish now that the outer call has returned. After it, removed must be true: the
  // removal was delayed and not lost.
  outer.remover.join();
  EXPECT_EQ(inner.Values(), (std::vector<uint64_t>{2}));
  EXPECT_EQ(outer.Values(), (std::vector<uint64_t>{1}));
  EXPECT_FALSE(outer.removedWhileRunning);
  EXPECT_TRUE(outer.removed.load());
  app.Release();
  kit.Destroy(pump);
  kit.Destroy(host);
}

TEST(MsgPump, TheStandinModuleMakesTheFactoryByItsIds) {
  // Registering twice is deliberate: the module must appear once in the startup list, not twice.
  standins::RegisterStandinModules();
  standins::RegisterStandinModules();
  const auto modules = FrameStartupModules();
  EXPECT_EQ(std::count(modules.begin(), modules.end(), &standins::StandinFillModuleTable), 1);
  ModuleFunctionTable table{};
  // The size is filled in before the call, while the rest of the table starts zeroed for the
  // module to fill.
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(standins::StandinFillModuleTable(&table), S_OK);
  IMsgPumpFactory* factory = nullptr;
  ASSERT_EQ(table.CreateInstance(CLSID_MsgPumpFactory, IID_IMsgPumpFactory, nullptr, nullptr,
                                 reinterpret_cast<void**>(&factory)),
            S_OK);
  void* pump = nullptr;
  // An unknown kind answers 0 and creates no pump; the same pointer is then used for a valid kind.
  EXPECT_EQ(factory->Create(7, &pump), 0);
  ASSERT_NE(factory->Create(kMsgPumpThread, &pump), 0);
  factory->Destroy(&pump);
  factory->Release();
  // Empties the startup list so that the registration does not carry over into later tests.
  FrameSetStartupModules({});
}

// Eight threads call back through two wrappers' entries while handlers are mapped and
// unmapped and one wrapper detaches; every record ends in its own pool.
TEST(MsgPumpThreads, CallbacksRaceMappingAndADetach) {
  PumpKit kit;
  commonutil::IMsgPump* pumpA = kit.Pump(kMsgPumpThread);
  commonutil::IMsgPump* pumpB = kit.Pump(kMsgPumpThread);
  AppMsgPump a, b;
  ASSERT_TRUE(a.Attach(pumpA, nullptr));
  ASSERT_TRUE(b.Attach(pumpB, nullptr));
  RecordingHandler onA, onB, spare;
  // This registration is undone by RemoveHandler near the end, while onA still exists.
  ASSERT_NE(pumpA->AddHandler(&onA), 0);
  ASSERT_TRUE(a.MapHandler(1, &onA));
  ASSERT_TRUE(b.MapHandler(1, &onB));
  WBASE_NOTIFY toA, toB;
  ASSERT_TRUE(a.MakeCallback(1010, 1, &toA));
  ASSERT_TRUE(b.MakeCallback(1010, 1, &toB));

  std::atomic<bool> go{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < 8; ++t) {
    posters.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 400; ++i) {
        // Odd sums go to a and even ones to b, so each thread alternates between them with 200
        // calls each. Neighbouring threads are in opposite phase: at i = 0, thread 0 calls b and
        // thread 1 calls a.
        const WBASE_NOTIFY& notify = (i + t) % 2 ? toA : toB;
        // The answer is ignored, since calls for a turn from 1 to 0 at whatever moment its Detach
        // lands.
        AppMsgPump::OnCallback(notify.nMessage, uint64_t(i), uint64_t(t), 0, notify.nUserData, &notify);
      }
    });
  }
  std::thread mapper([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
      // Key 1 on pumpB switches between two handlers and is sometimes left with none. Records that
      // find no handler must still return to b's pool, so the final count covers both cases.
      pumpB->MapHandler(1, (i % 2) ? &onB : &spare);
      if (i % 7 == 0) pumpB->UnmapHandler(1);
    }
  });
  go.store(true);
  // Lets the posters get going, so that the Detach falls among running callbacks and not ahead of
  // them.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  a.Detach();
  // Posters and mapper are joined before the checks, so no late callback can change the answers or
  // the counts below.
  for (auto& poster : posters) poster.join();
  mapper.join();
  EXPECT_EQ(AppMsgPump::OnCallback(1010, 0, 0, 0, toA.nUserData, &toA), 0);  // cleared by a's Detach
  EXPECT_EQ(AppMsgPump::OnCallback(1010, 0, 0, 0, toB.nUserData, &toB), 1) << "b's entry outlives a's Detach";
  // Stop returns what is still queued on pumpB, including the record just posted, so b's count can
  // be read without a wait. pumpA gets no Stop here, yet a's count must be 0 as well.
  pumpB->Stop();
  EXPECT_EQ(a.PoolCounts().inUse, 0u);
  EXPECT_EQ(b.PoolCounts().inUse, 0u);
  pumpA->RemoveHandler(&onA);
  a.Release();
  b.Release();
  kit.Destroy(pumpA);
  kit.Destroy(pumpB);
}

}  // namespace
}  // namespace wincoretest
