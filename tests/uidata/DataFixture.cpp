#include "tests/uidata/DataFixture.h"

#include <cstdlib>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/SignedInFront.h"
#include "tests/support/TestFramework.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/net/BLNetManager.h"

namespace datatest {

namespace {
// The virtual clock, and fixed text metrics: the loading overlay's title is then laid out
// without Pango and fontconfig, whose process-long caches and loader thread are not ours.
class DataEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
};
// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// owns the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DataEnvironment);

// Turns a result into short text: an array gives its number of items, another object "-1", and no
// object "nil".
std::string ItemsText(const Id& result) {
  if (auto list = ns_cast<NSArray>(result)) return std::to_string(list->count());
  return result ? "-1" : "nil";
}
}  // namespace

BLNetSuccessBlock Outcomes::Success() {
  // The block holds its own copy of m_alive and looks at it before it touches this, so a late call
  // does nothing once the flag is false.
  return [this, alive = m_alive](const Id& result, bool isCache, const RespondRef&) {
    if (!*alive) return;
    lines.push_back(std::string(isCache ? "cache " : "success ") + ItemsText(result));
    // A cached answer is noted in lines but not kept, so last is the server's result.
    if (!isCache) last = result;
  };
}

BLNetFailedBlock Outcomes::Failure() {
  return [this, alive = m_alive](const Id& empty, int64_t code, const RespondRef&) {
    if (!*alive) return;
    EXPECT_FALSE(empty);
    lines.push_back("failure " + std::to_string(code));
  };
}

size_t Outcomes::Count(const std::string& prefix) const {
  size_t n = 0;
  // Counts the lines that begin with the prefix: "success" matches "success 3" but not "cache 3".
  for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

PostCounter::PostCounter(const std::string& name) {
  m_token = NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr,
                                                                     [this](const NSNotification& note) {
                                                                       ++count;
                                                                       lastObject = note.object();
                                                                     });
}

// The observer's block writes to this object, so it must not outlive it.
PostCounter::~PostCounter() { NSNotificationCenter::defaultCenter().removeObserver(m_token.get()); }

testsupport::TempHome* DataTest::home = nullptr;
testsupport::TempDir* DataTest::bundle = nullptr;
testsupport::FrontServerStandIn* DataTest::server = nullptr;
// Kept when the suite is torn down, unlike the other fakes, so that a later set-up uses the same
// one again.
std::shared_ptr<platform::FakeReachabilityBackend> DataTest::reach;
testsupport::FakeFrontServices* DataTest::front = nullptr;
testsupport::FakeSignedInUser* DataTest::user = nullptr;
ObjectTableStore* DataTest::store = nullptr;
std::shared_ptr<NSWindow> DataTest::keyWindow;
testsupport::FakeUserOnline* DataTest::presence = nullptr;
std::shared_ptr<PaasOnlineManager> DataTest::presenceBridge;
UserOnlineAdaptor* DataTest::presenceAdaptor = nullptr;

std::vector<testsupport::HttpRecordedRequest> RequestsOf(const std::string& key) {
  std::vector<testsupport::HttpRecordedRequest> found;
  for (auto& request : DataTest::Server()->Rest().Requests())
    if (request.path.rfind("/api/" + key, 0) == 0) found.push_back(std::move(request));
  return found;
}

size_t RequestsTo(const std::string& key) { return RequestsOf(key).size(); }

void DataTest::SetUpTestSuite() {
  home = new testsupport::TempHome();
  bundle = new testsupport::TempDir();
  // The string tables; the front's configuration is the stand-in's.
  testsupport::Shell("cp -r '" CORVA_UI_RESOURCES_DIR "/en.lproj' '" CORVA_UI_RESOURCES_DIR "/zh-Hans.lproj' '" +
                     bundle->path() + "/'");
  ::setenv("CORVA_UI_RESOURCES", bundle->path().c_str(), 1);
  // One route for the process: the network monitor, made once, keeps watching it.
  if (!reach) reach = std::make_shared<platform::FakeReachabilityBackend>();
  platform::SetReachabilityBackend(reach);
  front = new testsupport::FakeFrontServices();
  front->featureType = 2;
  user = new testsupport::FakeSignedInUser();
  user->id = kUser;
  user->nickname = "Alice";
  // Needs both front and reach, since it writes the state into each of them.
  SetNetwork(true);
  store = new ObjectTableStore(home->path() + "/webcache.db");
  // The cache and the services are given the store before the sign-in, so what it writes or reads
  // has a database to go to.
  KQDBManager::setStore(store);
  UiServices::setModelStore(store);
  ASSERT_TRUE(testsupport::StartSignedInFront(bundle->path(), kWaitMs, &server));
  presence = new testsupport::FakeUserOnline();
  presenceBridge = std::make_shared<PaasOnlineManager>([] { return nullptr; }, [] { return 0u; });
  presenceAdaptor = new UserOnlineAdaptor(presence, presenceBridge);
  BLNetDataRequest::setPresenceSource([] { return presenceAdaptor; });
  keyWindow = NSWindow::make(NSMakeRect(0, 0, 800, 600), NSWindowStyleMaskTitled);
  keyWindow->makeKeyAndOrderFront();
}

void DataTest::TearDownTestSuite() {
  // The source hands out presenceAdaptor, so it is cut off before the adaptor is deleted. The
  // adaptor in turn goes before the bridge and the fake it was built on.
  BLNetDataRequest::setPresenceSource(nullptr);
  delete presenceAdaptor;
  presenceBridge.reset();
  delete presence;
  keyWindow->close();
  keyWindow.reset();
  MeetingFrontManager::instance()->releaseMeetingFrontManager();
  ::unsetenv("CORVA_UI_RESOURCES");
  // Both users of the store let go of it before it is deleted.
  UiServices::setModelStore(nullptr);
  KQDBManager::setStore(nullptr);
  delete store;
  delete server;
  delete user;
  delete front;
  platform::SetReachabilityBackend(nullptr);
  delete bundle;
  delete home;
}

void DataTest::SetUp() {
  front->supportOnline = false;
  SetNetwork(true);
  // Work left in the loop runs before the presence record is cleared, so it cannot add to what the
  // coming test counts.
  NSRunLoop::runUntilIdle();
  presence->invitations.clear();
  presence->queried = 0;
}

void DataTest::TearDown() {
  // Calls left running end by their time-outs before the next test.
  NSRunLoop::advance(61000);
  Settle(100);
  NSRunLoop::runUntilIdle();
}

void DataTest::SetNetwork(bool reachable) {
  // The front and the reachability fake are changed together, so that the two never disagree about
  // the network.
  front->network = reachable;
  platform::RouteFacts facts;
  facts.route = reachable;
  facts.interfaceUp = reachable;
  facts.interfaceName = reachable ? "eth0" : "";
  reach->SetFacts(BLNetManager::probeAddress(), facts);
}

std::string DataTest::Sqlite(const std::string& sql) {
  // Writes queued on the cache's worker before this are in the file when sqlite3 reads.
  store->runSync([] {});
  // The statement stands in double quotes for the shell, so it may use single quotes but no double
  // quotes or dollar signs. The output keeps its line ends, which is why callers compare with text
  // such as "30" followed by a newline.
  return testsupport::ShellOutput("sqlite3 '" + store->path() + "' \"" + sql + "\" 2>&1");
}

}  // namespace datatest
