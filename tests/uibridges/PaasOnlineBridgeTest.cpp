// The presence service of the user interface on the real online manager, whose fake
// access connection fires from threads of its own; the status bits; and the release of
// the online adaptor while the service goes on firing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/onlinemanager/PresenceFixture.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/PaasStatusUtilAdaptor.h"
#include "ui/bridges/objects/BLInviteModel.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace paasonlinetest {

// A stream value as text: a dictionary by its entries, in order.
std::string Describe(const Id& value) {
  // A value that is no dictionary gives its own description and a null one gives empty text.
  // Dictionary entries go through this function again, so nested dictionaries are written out too.
  const auto* dic = dynamic_cast<const NSDictionary*>(value.get());
  if (!dic) return value ? value->description() : std::string();
  std::string text = "{";
  // The text already holds the opening brace, so a size above one means an entry came before and a
  // comma is due: two entries give {disconnectTunnel=1, errorCode=5}.
  for (const auto& [key, item] : dic->entries()) text += (text.size() > 1 ? ", " : "") + key->description() + "=" + Describe(item);
  return text + "}";
}

// Every stream value and presence notification as one line, with the thread it ran on.
struct Recorder {
  // Subscribes to the six streams and four notifications in one go, so a test comparing the whole
  // of lines also catches events it did not expect. The callbacks keep a plain pointer to this
  // recorder, so it must stay where it was built.
  explicit Recorder(PaasOnlineManager& manager) {
    const std::pair<const char*, Signal<Id>*> streams[] = {
        {"online", &manager.signalOnline},           {"offline", &manager.signalOffline},
        {"ready", &manager.signalReconnectReady},    {"start", &manager.signalReconnectStart},
        {"success", &manager.signalReconnectSuccess}, {"failed", &manager.signalReconnectFailed}};
    for (const auto& [name, signal] : streams) {
      // A stream that carries no value leaves just its name, which is why going online reads
      // "online" while going offline reads "offline 3".
      signal->subscribe(owner, [this, name = std::string(name)](const Id& value) {
        Add(name + (value ? " " + Describe(value) : std::string()));
      });
    }
    for (const char* name : {kNotificationPassUserStatusChange, kNotificationPassUserInvite,
                             kNotificationPassUserInviteAbandoned, kNotificationRefreshCallRecord}) {
      NSNotificationCenter::defaultCenter().addObserver(
          owner,
          [this, name](NSObject&, const NSNotification& note) {
            std::string line = name;
            // A status sits in the notification's user info and an invitation in its object. A
            // notification with neither, such as the call record refresh, leaves its bare name.
            if (auto info = note.userInfo()) line += " status=" + info->objectForKey("status")->description();
            if (auto model = std::dynamic_pointer_cast<BLInviteModel>(note.object()))
              line += " invite=" + std::to_string(model->inviterUserId) + "/" + std::to_string(model->inviteId);
            Add(line);
          },
          name, nullptr);
    }
  }
  // The notification centre outlives the recorder, and its callbacks would otherwise go on writing
  // to a destroyed object.
  ~Recorder() { NSNotificationCenter::defaultCenter().removeObserver(owner.get()); }
  // There is no lock here: lines are meant to arrive on the main thread alone, and offMain counts
  // those that do not, so tests can check that it stayed zero.
  void Add(std::string line) {
    lines.push_back(std::move(line));
    if (std::this_thread::get_id() != mainThread) ++offMain;
  }

  Id owner = std::make_shared<NSObject>();
  std::vector<std::string> lines;
  int offMain = 0;
  // Taken on the thread that builds the recorder. As a member initialiser it is set before the
  // constructor body subscribes, so the first callback can already compare against it.
  std::thread::id mainThread = std::this_thread::get_id();
};

}  // namespace paasonlinetest
using namespace paasonlinetest;

struct PaasOnlineBridge : ::testing::Test {
  void SetUp() override {
    platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
    ASSERT_NE(presence.user, nullptr);
    manager->initPaasOnline();
    ASSERT_NE(manager->paasOnline(), nullptr);
  }
  // The wait is bounded, so an event that never comes shows up as a failed expectation in the test
  // and not as a hang.
  void Pump(const std::function<bool()>& done) { platform::ProcessMainLoop().PumpUntil(done, 5000); }
  // Calls into the manager's own notify path as the service does, from a thread of its own.
  void FireFromServiceThread(const std::function<void(onlinemanager::IPaasOnlineNotify&)>& fire) {
    // The notify lives on this stack and the thread uses it by reference, so the join must come
    // before the return. It also means every call has finished by then, and what it posted is
    // waiting in the main loop.
    PaasOnlineNotify notify(manager);
    std::thread([&] { fire(notify); }).join();
  }

  // The member order matters: the manager's two callbacks read presence and tunnelType, and the
  // recorder needs the manager. Destruction runs backwards, so the recorder goes first and the rig
  // last.
  onlinetest::PresenceRig presence;
  uint32_t tunnelType = 0;
  std::shared_ptr<PaasOnlineManager> manager = std::make_shared<PaasOnlineManager>(
      [this] { return presence.rig.Paas(); }, [this] { return tunnelType; });
  Recorder recorder{*manager};
};

TEST_F(PaasOnlineBridge, ReconnectOfTheOnlineTunnelReachesItsStreams) {
  manager->reconnectionPaasOnline();
  presence.rig.Online().FireReconnectStart();
  // Waiting for at least two lines lets a surplus line end the wait as well; the exact comparison
  // then rejects it.
  Pump([&] { return recorder.lines.size() >= 2; });
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"ready 1", "start 1"}));
  EXPECT_EQ(recorder.offMain, 0);
}

TEST_F(PaasOnlineBridge, ReconnectOfAMediaTunnelPassesOnlyWhileThatTunnelIsInUse) {
  struct Case {
    uint32_t tunnelInUse;
    int32_t type;
    bool passes;
  } cases[] = {{0, 1, true}, {2, 1, true}, {2, 2, true}, {1, 2, false}, {0, 2, false}, {0, 0, false}};
  // Type 1 passes whatever tunnel is in use, type 2 passes only while tunnel 2 is in use, and type
  // 0 is dropped even when the value in use is also 0.
  for (const Case& c : cases) {
    SCOPED_TRACE("tunnel " + std::to_string(c.tunnelInUse) + ", type " + std::to_string(c.type));
    tunnelType = c.tunnelInUse;
    recorder.lines.clear();
    FireFromServiceThread([&](onlinemanager::IPaasOnlineNotify& n) {
      n.OnReadyReconnect(c.type);
      n.OnReconnectStart(c.type);
      n.OnReconnectSucess(c.type);
      n.OnReconnectFail(c.type, 5);
    });
    // The firing thread has been joined, so running the loop until idle is enough. A dropped case
    // has no line to wait for, and Pump would sit out its whole time limit.
    platform::ProcessMainLoop().RunUntilIdle();
    // Four notify calls are made per case, so a case must let all four through or none; a filter
    // missing from one of them shows up as a count in between.
    EXPECT_EQ(recorder.lines.size(), c.passes ? 4u : 0u);
  }
}

TEST_F(PaasOnlineBridge, FailureCarriesTheTunnelAndTheError) {
  // Type 1 gets through with tunnelType still at 0. Both arguments must come out in the one stream
  // value, under separate keys.
  FireFromServiceThread([](onlinemanager::IPaasOnlineNotify& n) { n.OnReconnectFail(1, 5); });
  Pump([&] { return !recorder.lines.empty(); });
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0], "failed {disconnectTunnel=1, errorCode=5}");
}

// Going offline and online again on the connection's thread: both reach the streams on
// the main thread, offline first.
TEST_F(PaasOnlineBridge, OnlineAndOfflineKeepTheirOrderOnTheMainThread) {
  FireFromServiceThread([](onlinemanager::IPaasOnlineNotify& n) {
    n.OnOffline(3);
    n.OnOnline();
  });
  // Both calls have returned on the other thread by now, so an empty list shows that they were
  // only posted; the streams fire once the main loop is pumped.
  EXPECT_TRUE(recorder.lines.empty());
  Pump([&] { return recorder.lines.size() == 2; });
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"offline 3", "online"}));
  EXPECT_EQ(recorder.offMain, 0);
}

TEST_F(PaasOnlineBridge, PresenceInAMeetingAndInvitationsArePostedOnTheMainThread) {
  // The custom text of each terminal, "1" then "2", comes out as the status number of its own
  // notification, in the order fired.
  auto& business = presence.Business();
  business.FireTerminalStateChanged("6", onlinetest::Terminal("pc", 1, "1"));
  business.FireTerminalStateChanged("8", onlinetest::Terminal("pc", 1, "2"));
  Pump([&] { return recorder.lines.size() == 2; });
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{std::string(kNotificationPassUserStatusChange) + " status=1",
                                                      std::string(kNotificationPassUserStatusChange) + " status=2"}));

  recorder.lines.clear();
  // One invitation causes two notifications, first the invitation with its inviter and id as 7/55,
  // then the call record refresh. The order is part of the check.
  business.FireInviteIncome("7", 55, nullptr);
  Pump([&] { return recorder.lines.size() == 2; });
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{std::string(kNotificationPassUserInvite) + " invite=7/55",
                                                      kNotificationRefreshCallRecord}));
  EXPECT_EQ(recorder.offMain, 0);
}

TEST_F(PaasOnlineBridge, SecondLoginReusesTheAdaptor) {
  // The raw pointer is kept only for comparison: two logins with a logout between them must leave
  // the manager with the very same adaptor.
  PaasOnlineAdaptor* first = manager->paasOnline();
  manager->loginPaasOnline(presence.rig.Param("TCP:127.0.0.1:1;"));
  manager->logout();
  manager->loginPaasOnline(presence.rig.Param("TCP:127.0.0.1:1;"));
  EXPECT_EQ(manager->paasOnline(), first);
  EXPECT_EQ(manager->paasOnline()->strategy(), 0);
}

// Without the withdrawal the service would call a freed notify and read a freed
// strategy (AddressSanitizer reports either).
TEST_F(PaasOnlineBridge, ReleasedAdaptorIsNeverCalledAgain) {
  // A second adaptor beside the one the manager made in SetUp. It is given a strategy before its
  // release, so there are both a notify and a strategy to withdraw from the service.
  auto adaptor = std::make_unique<PaasOnlineAdaptor>(presence.rig.Paas(), manager, manager);
  adaptor->setReconnectionStrategy();
  adaptor.reset();
  auto& online = presence.rig.Online();
  online.FireReconnectStart();
  online.FireReconnectSuccess();
  online.FireLogoutResult(0);
  online.FireLoginResult(0);
  presence.Business().FireInviteIncome("7", 56, nullptr);
  presence.rig.Paas()->TriggerNotify();
  platform::ProcessMainLoop().RunUntilIdle();
  // There is no value to compare: the test passes by getting through the calls above and the
  // drained main loop without touching freed memory.
  SUCCEED();
}

TEST(PaasStatusBits, ExistMakeAndRemove) {
  // "3" is bits 1 and 2, so asking for 2 succeeds, while "2" lacks bit 1. Empty text and "-1" hold
  // no status at all, although as a plain integer -1 would have every bit set.
  struct Exist {
    const char* text;
    int64_t status;
    bool answer;
  } exists[] = {{"3", 2, true}, {"", 1, false}, {"-1", 1, false}, {"2", 1, false}};
  for (const Exist& c : exists) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PaasStatusUtilAdaptor::existWithCustomInfo(NSString::from(c.text).get(), c.status), c.answer);
  }
  // Empty text counts as no bits, so making 1 on it gives "1". Removing the last bit gives empty
  // text again and not "0".
  struct Change {
    const char* before;
    bool make;
    uint32_t status;
    const char* after;
  } changes[] = {{"2", true, 1, "3"}, {"", true, 1, "1"}, {"3", false, 1, "2"}, {"1", false, 1, ""}};
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.make ? "make " : "remove ") + c.before);
    auto text = NSMutableString::make(c.before);
    if (c.make)
      PaasStatusUtilAdaptor::makeWithStatus(c.status, text.get());
    else
      PaasStatusUtilAdaptor::removeWithStatus(c.status, text.get());
    EXPECT_EQ(text->utf8(), c.after);
  }
}
