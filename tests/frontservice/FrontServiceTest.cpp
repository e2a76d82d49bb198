// The front service against the login fleet on loopback, on the virtual clock: the
// entrance answers, the walk over the configuration centres with the URL table and the
// rewritten meetingMgrCfg.xml, the account, phone and room-number roads to their
// completions, the room start-up's answers, and that no road waits on the main thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/LoginFleetCore.h"
#include "tests/support/ConfigCentreContainer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XmlLint.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/FrontTextKeys.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// The longest a wait for an answer may take, in real milliseconds. A wait ends as soon as its
// condition holds, so only a test that gets no answer spends all of it.
constexpr uint32_t kWaitMs = 20000;
const std::string kMd5Password = "16326f76e8aa0a7f7717ace676d2ad68";  // of "alice-password-1"

// With the virtual clock on, the run loop's timers come due when a test calls NSRunLoop::advance,
// not while it pumps. That lets a test jump over a 120 s time-out at a moment it chooses. Network
// replies still take real time.
class VirtualClockEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NSRunLoop::useVirtualClock(); }
};
// The initialiser runs before main, so the clock is switched before the first suite is set up.
// googletest owns the environment from here on and deletes it itself.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VirtualClockEnvironment);

// The texts the service shows: the key itself where the tables have none.
std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}
std::string XPath(const std::string& file, const std::string& expression) {
  return testsupport::XmlLintXPath(file, expression);
}

// Unlike Text, a code without a text gives an empty string here, not its key.
std::string ErrorText(long long code) {
  auto text = KQCommonString::getErrorMsgStringByErrorCode(false, code);
  return text ? text->utf8() : "";
}

// One call of a login completion in a form that can be compared. The object is kept only as
// present or nil, since its content is not what these tests check. In the answers below, 0 is a
// refusal with its text, 1 offers a newer client and brings a model, and 2 is success.
struct LoginAnswer {
  NSInteger code;
  std::string text;
  bool withModel;
  bool operator==(const LoginAnswer& other) const {
    return code == other.code && text == other.text && withModel == other.withModel;
  }
};
// googletest finds this operator by argument-dependent lookup when a comparison fails, so it has
// to stay in the namespace of LoginAnswer; elsewhere the failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const LoginAnswer& a) {
  return out << "(" << a.code << ", " << (a.withModel ? "model" : "nil") << ", \"" << a.text << "\")";
}

// The core with its fleet, centre and channel is made once for the suite, while the service is new
// for each test. Whatever a test changes in the shared part has to be undone by SetUp, TearDown or
// the test itself, or it reaches the next test.
class FrontService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core = new testsupport::LoginFleetCore();
    ASSERT_TRUE(core->ok());
    // These three pointers are borrowed from the core and become invalid when TearDownTestSuite
    // deletes it; none of them is to be deleted on its own.
    fleet = &core->fleet();
    centre = &core->centre();
    channel = &core->channel();
  }
  static void TearDownTestSuite() { delete core; }

  void SetUp() override {
    // The core, the user cache and the login flag outlive a test, so they are put back before the
    // new service is made and can see them.
    core->Reset();
    KQDataManager::clearData();
    KQDataManager::shared().setIsLogin(false);
    service = std::make_shared<MeetingFrontService>();
    service->install();
    // The remover is static and captures this fixture, so TearDown has to clear it before the
    // fixture is destroyed.
    MeetingFrontService::setJoinHistoryRemover([this](uint32_t room) { removedFromHistory.push_back(room); });
  }
  void TearDown() override {
    // The order matters: the process-wide callbacks go first, then late replies are pumped while
    // the service still exists, and only then is the service released.
    MeetingFrontService::setJoinHistoryRemover(nullptr);
    MeetingFrontManager::instance()->setTimeOutBlock(nullptr);
    Settle();
    service.reset();
  }

  static std::string ConfigPath() { return testsupport::LoginFleetCore::ConfigPath(); }
  static std::vector<std::pair<std::string, std::string>> DefaultAddresses() { return core->DefaultAddresses(); }
  // Lets late answers arrive, in real time, with the virtual clock held.
  static void Settle(uint32_t ms = 200) { NSRunLoop::runUntil([] { return false; }, ms); }

  // The entrance answer and the address walk, as the login window runs them.
  void FetchAddresses(bool gateway = false) {
    // The JWP_ACCESS kind decides whether online presence is supported: with it the service ends
    // with support type 3, without it with 2. Tests of the gateway login therefore pass true.
    if (gateway) {
      auto kinds = DefaultAddresses();
      kinds.emplace_back("JWP_ACCESS", "https://gateway.example:7443/");
      fleet->SetAddresses(kinds);
    }
    // The list holds one centre, so the walk asks the fleet first and has nowhere else to go.
    service->configAddresses = {fleet->CentreUrl()};
    bool done = false;
    service->kq_fetchServerAddresses([&](NSInteger type, bool access) {
      EXPECT_EQ(type, 1);
      EXPECT_TRUE(access);
      done = true;
    });
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return done; }, kWaitMs));
  }
  // The returned completion holds a reference to the vector, so the vector has to outlive the last
  // call. It also checks on each call that the answer came on the main thread.
  MeetingFrontService::LoginCompletion Into(std::vector<LoginAnswer>& answers) {
    return [&answers](NSInteger code, const Id& object, const std::string& text) {
      EXPECT_TRUE(NSRunLoop::isMainThread());
      answers.push_back({code, text, object != nullptr});
    };
  }
  // Runs one sign-in by account and returns every answer it produced. Kind 0 is a password and
  // kind 1 a phone number with a code; md5 says that the password is already hashed. The user
  // login type is 1 for an account and 2 for a room number.
  std::vector<LoginAnswer> AccountLogin(const std::string& user, const std::string& password, int64_t kind = 0,
                                        bool md5 = false) {
    service->loginInfo->userName = NSString::from(user);
    service->loginInfo->password = NSString::from(password);
    service->loginInfo->isMD5Pwd = md5 ? 1 : 0;
    service->loginInfo->userLoginType = 1;
    service->accountLoginType = kind;
    std::vector<LoginAnswer> answers;
    service->kq_loginWithAccount(Into(answers));
    // EXPECT is used because ASSERT needs a function that returns void. After a time-out the empty
    // vector goes back to the caller, whose comparison then fails as well.
    EXPECT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kWaitMs));
    // Pumping on after the first answer lets a second one land in the same vector. Since callers
    // compare the whole vector, a road that answers twice fails the test.
    Settle();
    return answers;
  }
  std::vector<LoginAnswer> RoomLogin(uint32_t room) {
    service->loginInfo->roomID = room;
    service->loginInfo->userLoginType = 2;
    std::vector<LoginAnswer> answers;
    service->kq_loginWithRoomID(Into(answers));
    EXPECT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kWaitMs));
    Settle();
    return answers;
  }
  std::string StoredUrl(const std::string& kind) {
    auto table = NSUserDefaults::standardUserDefaults().dictionaryForKey("MeetingFrontURL");
    auto value = table ? std::dynamic_pointer_cast<NSString>(table->objectForKey(kind)) : nullptr;
    return value ? value->utf8() : "<none>";
  }

  // Its own home folder, and the configuration channel the features are applied to.
  static testsupport::ConfigCentreContainer* centre;
  static ConfigChannelAdapter* channel;
  static testsupport::LoginFleet* fleet;
  static testsupport::LoginFleetCore* core;
  std::shared_ptr<MeetingFrontService> service;
  // Filled by the remover installed in SetUp, in the order in which the service gives up rooms.
  std::vector<uint32_t> removedFromHistory;
  std::vector<std::string> calls;
};

testsupport::ConfigCentreContainer* FrontService::centre = nullptr;
ConfigChannelAdapter* FrontService::channel = nullptr;
testsupport::LoginFleet* FrontService::fleet = nullptr;
testsupport::LoginFleetCore* FrontService::core = nullptr;

// Entrance.

TEST_F(FrontService, EntranceRepliesSetTheLoginTypeAndAnswerTheWaitingRequest) {
  struct Case {
    const char* platform;
    bool customServer;
    const char* addresses;  // nullptr: none in the reply
    NSInteger result;
    uint64_t loginType;
    int64_t supportType;
    size_t centres;
  } cases[] = {
      {"public", false, "http://a;http://b;http://c", 1, 0, 0, 3},
      {"public", true, "http://a", 1, 2, 0, 1},
      {"private", false, "", 1, 1, 0, 1},
      {"public", false, nullptr, -1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    service->loginInfo->customService = c.customServer ? 1 : 0;
    std::vector<NSInteger> results;
    service->kq_requestEntranceConfig(
        [&](NSInteger result, NSInteger zero, const std::shared_ptr<NSString>& version) {
          EXPECT_EQ(zero, 0);
          EXPECT_EQ(version ? version->utf8() : "", "5.1");
          results.push_back(result);
        });
    // The reply is handed in directly, and the completion runs inside this call: the results are
    // compared on the next line without pumping the loop.
    service->OnEntranceConfigRep(NSMutableString::make(c.platform), NSMutableString::make("5.1"),
                                 c.addresses ? NSMutableString::make(c.addresses) : nullptr);
    EXPECT_EQ(results, std::vector<NSInteger>{c.result}) << c.platform << " " << (c.addresses ? c.addresses : "nil");
    EXPECT_EQ(service->loginType, c.loginType);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("privateNetworkLogin"), (long long)c.loginType);
    EXPECT_EQ(service->supportType, c.supportType);
    EXPECT_EQ(service->configAddresses.size(), c.centres);
    EXPECT_EQ(service->isSuccessEntranceConfigRep, c.result == 1);
    // Only type 1 is private. A custom server, type 2, still counts as a public login.
    EXPECT_EQ(service->isPublicLoginType(), c.loginType != 1);
  }
}

TEST_F(FrontService, EntranceFailuresReachTheCompletionOnTheHomeWindowToo) {
  testsupport::FakeHomeWindow homeWindow(&calls);
  for (int step : {1, 2}) {
    homeWindow.step = step;
    for (NSInteger code : {-1, 4098, 4099}) {
      // The vector is new for each code, so a completion kept from the previous round could not
      // pass for an answer to this one.
      std::vector<NSInteger> results;
      service->kq_requestEntranceConfig(
          [&](NSInteger result, NSInteger, const std::shared_ptr<NSString>& version) {
            EXPECT_FALSE(version);
            results.push_back(result);
          });
      service->OnEntranceConfigFailed(code);
      EXPECT_EQ(results, std::vector<NSInteger>{code}) << "step " << step;
      service->OnEntranceConfigFailed(code);  // answered once
      EXPECT_EQ(results.size(), 1u);
    }
  }
}

// Addresses and the configuration file.

TEST_F(FrontService, TheWalkAsksEverySecondCentreAndStopsAtTheFirstThatAnswers) {
  testsupport::FakeHttpServer first, second;
  // A reply of 200 with an empty object names no addresses, and the walk treats it as a centre
  // that did not answer.
  first.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return testsupport::HttpScriptedReply{200, {}, "{}"}; });
  // Positions 0 and 2 are asked, 1 and 3 are passed over. The first server is asked once and gives
  // nothing usable, then the fleet answers and the walk stops. The second server stands at both
  // odd positions, so a single connection to it would show that the step of two was lost.
  service->configAddresses = {first.Url(""), second.Url(""), fleet->CentreUrl(), second.Url("")};
  std::vector<std::pair<NSInteger, bool>> answers;
  bool onMain = false;
  service->kq_fetchServerAddresses([&](NSInteger type, bool access) {
    onMain = NSRunLoop::isMainThread();
    answers.emplace_back(type, access);
  });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kWaitMs));
  EXPECT_EQ(answers, (std::vector<std::pair<NSInteger, bool>>{{1, true}}));
  EXPECT_TRUE(onMain);
  ASSERT_EQ(first.Requests().size(), 1u);
  // This is the path for a public deployment; a private one is asked at /kqapi/servers/addresses.
  EXPECT_EQ(first.Requests()[0].path, "/conf/v2/servers/addresses");
  EXPECT_EQ(second.Connections(), 0u);
  EXPECT_EQ(service->configUrl, fleet->CentreUrl());
  EXPECT_EQ(StoredUrl("CONFIG_QUERY_NETFEATURES"), fleet->CentreUrl() + "/features/network");
  EXPECT_EQ(service->supportType, 2) << "no gateway kind: online presence unsupported";
  EXPECT_FALSE(service->isSupportOnline());

  // No centre answers.
  service->configAddresses = {first.Url("")};
  // The new completion writes to the same vector, so the first walk's answer has to be cleared or
  // the wait below would end at once.
  answers.clear();
  service->kq_fetchServerAddresses([&](NSInteger type, bool access) { answers.emplace_back(type, access); });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kWaitMs));
  // A walk that finds no centre still calls the completion once, with the same type and access set
  // to false, so the login window is not left waiting.
  EXPECT_EQ(answers, (std::vector<std::pair<NSInteger, bool>>{{1, false}}));
}

TEST_F(FrontService, AddressesRewriteTheTableAndTheFileAndRefuseAPlainTokenUrl) {
  // The list is the usual one plus three kinds with different fates: the plain-http token address
  // is refused, the gateway address is stored, and the kind with an empty address is left out of
  // the table.
  auto kinds = DefaultAddresses();
  kinds.emplace_back("OAUTH_GET_TOKEN", "http://tokens.example/oauth/token");
  kinds.emplace_back("JWP_ACCESS", "https://gateway.example:7443/");
  kinds.emplace_back("ERR_HOMEPAGE", "");
  fleet->SetAddresses(kinds);
  fleet->SetAddressEntry("MEETING_H5_PAGE", {{"https://pages.example/help", {{"terminal", "PC"}, {"page", "help"}}},
                                              {"https://pages.example/m", {{"terminal", "MOBILE"}, {"page", "m"}}}});
  FetchAddresses();
  EXPECT_EQ(service->supportType, 3);
  EXPECT_TRUE(service->isSupportOnline());
  EXPECT_TRUE(MeetingFrontManager::isSupportOnline());
  EXPECT_EQ(StoredUrl("JWP_ACCESS"), "https://gateway.example:7443/");
  EXPECT_EQ(StoredUrl("OAUTH_GET_TOKEN"), "<none>") << "a password must never go to a plain-http address";
  EXPECT_EQ(StoredUrl("ERR_HOMEPAGE"), "<none>");
  EXPECT_EQ(StoredUrl("Version"), "1") << "the rest of the table stays";
  // Two pages were sent and one is kept: the entry for the PC terminal, filed under its page name.
  // The MOBILE entry is dropped.
  EXPECT_EQ(service->H5AddressDict->count(), 1u);
  EXPECT_TRUE(service->H5AddressDict->objectForKey("help"));
  const std::string file = ConfigPath();
  const std::string token = fleet->Front().TokenUrl();
  // The refusal holds for the file too: it names the front's own token address, not the plain-http
  // one from the list. Checking only the table would miss an address that reached the file by
  // another way.
  EXPECT_EQ(XPath(file, "string(/root/OauthUrl/Url[@key=\"OAUTH_GET_TOKEN\"])"), token);
  EXPECT_EQ(XPath(file, "string(/root/InterfaceUrl/Url[@key=\"JWP_ACCESS\"])"), "https://gateway.example:7443/");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask removes the file type bits and leaves the permissions: reading and writing for the
  // owner, nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FrontService, APrivateDeploymentStoresItsPathsAfterTheCentresAddress) {
  // The login type has to be set before the addresses are fetched, because it selects both the
  // path the centre is asked at and the joining of paths to the centre's address.
  service->setLoginType(1);
  fleet->SetAddresses({{"INTERFACE_QUERY_USERINFO", "/kqapi/user"},
                       {"OAUTH_GET_TOKEN", "/oauth/token"},
                       {"PRIVATE_CONFIG_NETFEATURES", "/features/network"}});
  fleet->SetAddressEntry("MEETING_H5_PAGE", {{"/pages/help", {{"terminal", "PC"}, {"page", "help"}}}});
  FetchAddresses();
  const std::string centreUrl = fleet->CentreUrl();
  EXPECT_EQ(fleet->Centre().Requests().back().path, "/kqapi/servers/addresses");
  EXPECT_EQ(StoredUrl("INTERFACE_QUERY_USERINFO"), centreUrl + "/kqapi/user");
  EXPECT_EQ(StoredUrl("OAUTH_GET_TOKEN"), centreUrl + "/oauth/token");
  // This kind is the exception: it stays a bare path in the table, while the user and token paths
  // beside it are stored with the centre's address in front.
  EXPECT_EQ(StoredUrl("PRIVATE_CONFIG_NETFEATURES"), "/features/network");
  // The list above does not name this kind; in a private deployment the home page is filled in
  // with the centre's own address.
  EXPECT_EQ(StoredUrl("INTERFACE_HOMEPAGE"), centreUrl);
  auto page = std::dynamic_pointer_cast<NSDictionary>(service->H5AddressDict->objectForKey("help"));
  ASSERT_TRUE(page);
  EXPECT_EQ(std::dynamic_pointer_cast<NSString>(page->objectForKey("url"))->utf8(), centreUrl + "/pages/help");
}

// Absolute addresses in a private deployment's list are reached as they stand: only
// paths are joined to the centre's address.
TEST_F(FrontService, APrivateDeploymentKeepsItsAbsoluteAddressesAsTheyStand) {
  service->setLoginType(1);
  // The front is a different server from the centre, so an address wrongly joined to the centre's
  // would show up in the comparison below.
  const std::string user = fleet->Front().Rest().Url("/api/INTERFACE_QUERY_USERINFO");
  fleet->SetAddresses({{"INTERFACE_QUERY_USERINFO", user},
                       {"INTERFACE_QUERY_ROOMS", "/kqapi/rooms"},
                       {"PRIVATE_CONFIG_LOCALFEATURES", fleet->CentreUrl() + "/features/local"}});
  fleet->SetAddressEntry("MEETING_H5_PAGE", {{"https://pages.example/help", {{"terminal", "PC"}, {"page", "help"}}}});
  FetchAddresses();
  EXPECT_EQ(StoredUrl("INTERFACE_QUERY_USERINFO"), user);
  EXPECT_EQ(XPath(ConfigPath(), "string(/root/InterfaceUrl/Url[@key=\"INTERFACE_QUERY_USERINFO\"])"), user);
  EXPECT_EQ(StoredUrl("INTERFACE_QUERY_ROOMS"), fleet->CentreUrl() + "/kqapi/rooms");
  auto page = std::dynamic_pointer_cast<NSDictionary>(service->H5AddressDict->objectForKey("help"));
  ASSERT_TRUE(page);
  EXPECT_EQ(std::dynamic_pointer_cast<NSString>(page->objectForKey("url"))->utf8(), "https://pages.example/help");
  // Counting the earlier requests first makes the search below look only at those that the local
  // feature fetch causes.
  const size_t before = fleet->Centre().Requests().size();
  EXPECT_TRUE(service->kq_fetchLocalFeature());
  // The call above returns before its request has reached the centre, so the request list is
  // polled. It is copied once per check, so the index and the bound belong to the same snapshot.
  auto asked = [&] {
    const auto requests = fleet->Centre().Requests();
    for (size_t i = before; i < requests.size(); ++i)
      if (requests[i].path == "/features/local") return true;
    return false;
  };
  EXPECT_TRUE(NSRunLoop::runUntil(asked, kWaitMs)) << "the local features at the centre's absolute address";
}

TEST_F(FrontService, AServersTextsCannotForgeLogLines) {
  std::mutex logMutex;
  std::vector<std::string> logged;
  SetUiLogCallback([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    logged.push_back(line);
  });
  // The page name carries a line feed and an escape byte. Written out raw, it would end its log
  // line and start one that reads like a stored gateway address. The name has to survive unchanged
  // as a key; only its logged form is escaped.
  const std::string forged = "help\nSet_URLdic_key:JWP_ACCESS value:https://evil.example/\x1b[2J";
  fleet->SetAddressEntry("MEETING_H5_PAGE", {{"https://pages.example/help", {{"terminal", "PC"}, {"page", forged}}}});
  FetchAddresses();
  // The callback refers to the local mutex and vector, so it is removed before they go and before
  // the vector is read without the lock.
  SetUiLogCallback(nullptr);
  EXPECT_TRUE(service->H5AddressDict->objectForKey(forged)) << "the page keeps its name";
  bool pageLogged = false;
  for (const auto& line : logged) {
    EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
    // A search from the end limited to position 0 is a prefix test. The doubled backslashes match
    // the escaped form in the log, where the line feed appears as the four characters \x0a.
    pageLogged |= line.rfind("page = help\\x0aSet_URLdic_key:JWP_ACCESS value:https://evil.example/\\x1b[2J, url = ", 0) == 0;
  }
  EXPECT_TRUE(pageLogged);
}

// Account and phone roads.

TEST_F(FrontService, AccountRoadsSendTheirGrantAndCacheTheRightToken) {
  // The addresses come first: the account road takes its token, user and feature addresses from
  // what this walk stores.
  FetchAddresses();
  // The kind and the hash flag together pick the grant: kind 0 sends "password", or
  // "password_encrypt" when the password is hashed, and kind 1 sends "sms_code". Only the phone
  // road leaves its token in the cached login parameters; for the password roads the cached token
  // stays empty.
  struct Case {
    const char* user;
    std::string password;
    int64_t kind;
    bool md5;
    const char* grant;
    bool tokenCached;
  } cases[] = {
      {"alice", "alice-password-1", 0, false, "password", false},
      {"alice", kMd5Password, 0, true, "password_encrypt", false},
      {"13800000000", "246810", 1, false, "sms_code", true},
  };
  // Log lines come from the pool and the reply threads too.
  std::mutex logMutex;
  std::vector<std::string> logged;
  auto keep = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    logged.push_back(line);
  };
  SetUiLogCallback(keep);
  for (const auto& c : cases) {
    // The front's counter keeps growing over the rows, so each row checks a rise of exactly one. A
    // repeated token request would raise it by two.
    const int before = fleet->Front().GrantRequests(c.grant);
    EXPECT_EQ(AccountLogin(c.user, c.password, c.kind, c.md5), (std::vector<LoginAnswer>{{2, "", false}})) << c.grant;
    EXPECT_EQ(fleet->Front().GrantRequests(c.grant), before + 1) << c.grant;
    EXPECT_EQ(KQDataManager::shared().myUserInfo()->userId, 9) << c.grant;
    EXPECT_EQ(service->loginInfo->userID, 9u);
    EXPECT_EQ(service->loginInfo->companyID, 4);
    LoginParamObj cached;
    service->loginParamFromCache(cached);
    const std::string token = MeetingFrontManager::instance()->getAccountAuthentication();
    EXPECT_EQ(cached.token->utf8(), c.tokenCached ? token : "") << c.grant;
    if (c.tokenCached) {
      EXPECT_FALSE(token.empty());
    }
    // Pool threads may still be logging, so the lock is held for the whole scan. The lines are not
    // cleared between rows, which means that a later row also searches what the earlier sign-ins
    // logged.
    std::lock_guard<std::mutex> lock(logMutex);
    for (const auto& line : logged) {
      EXPECT_EQ(line.find(c.password), std::string::npos) << line;
      // Searching for the first 32 characters also finds a token that was cut short in the log. An
      // empty token would match at position 0 and fail, so this line also requires that each road
      // obtained one.
      EXPECT_EQ(line.find(token.substr(0, 32)), std::string::npos) << line;
    }
  }
  SetUiLogCallback(nullptr);
}

TEST_F(FrontService, RefusedAccountRoadsShowTheirText) {
  FetchAddresses();
  // The same unknown user gets the same text by password and by phone. A known user gets a text
  // that depends on the road: the protocol error 8449 for a wrong password, the text about the
  // code for a wrong phone code.
  struct Case {
    const char* user;
    const char* password;
    int64_t kind;
    const char* key;
  } cases[] = {
      {"mallory", "whatever", 0, "UserNoLogin"},
      {"mallory", "whatever", 1, "UserNoLogin"},
      {"alice", "wrong", 0, "Protocol_Error_8449"},
      {"13800000000", "000000", 1, "VerificationCodeIncorrect"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AccountLogin(c.user, c.password, c.kind), (std::vector<LoginAnswer>{{0, Text(c.key), false}})) << c.user;
}

TEST_F(FrontService, APublicLoginNeedsACompanyAndAPrivateOneDoesNot) {
  FetchAddresses();
  // User 9 belongs to company 0, which a public login refuses with the text for code 1. With 7 as
  // the third argument the text follows that code instead.
  fleet->SetUserInfo(9, 0);
  EXPECT_EQ(AccountLogin("alice", "alice-password-1"), (std::vector<LoginAnswer>{{0, ErrorText(1), false}}));
  fleet->SetUserInfo(9, 0, 7);
  EXPECT_EQ(AccountLogin("alice", "alice-password-1"), (std::vector<LoginAnswer>{{0, ErrorText(7), false}}));

  // From here on the same user without a company signs in through a private deployment, where the
  // company is not required. The addresses have to be fetched again, since the table was filled
  // for a public login.
  service->setLoginType(1);
  fleet->SetAddresses({{"PRIVATE_CONFIG_NETFEATURES", "/features/network"},
                       {"PRIVATE_CONFIG_CHECKUPDATE", "/update"},
                       {"INTERFACE_QUERY_USERINFO", fleet->Front().Rest().Url("/api/INTERFACE_QUERY_USERINFO")}});
  service->configAddresses = {fleet->CentreUrl()};
  bool done = false;
  // Only a successful walk sets the flag, so a walk that found no centre ends in a time-out here
  // and not in a confusing login failure later.
  service->kq_fetchServerAddresses([&](NSInteger, bool access) { done = access; });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return done; }, kWaitMs));
  // The private table's user route is a path of the centre, which is not the front: the
  // bundle's file points at the front again.
  MeetingFrontManager::addConfigXMLToSandBox(ConfigPath());
  MeetingFrontManager::instance()->initMeetingManager();
  EXPECT_EQ(AccountLogin("alice", "alice-password-1"), (std::vector<LoginAnswer>{{2, "", false}}));
  // The update check is the last thing asked of the centre, after the features, and it uses the
  // private kind's path joined to the centre.
  EXPECT_EQ(fleet->Centre().Requests().back().path, "/update");
}

TEST_F(FrontService, TheGatewayLoginEndsInThePlatformLoginNeverInSuccess) {
  FetchAddresses(true);
  fleet->SetNetworkFeatures({{"jwp.login.enable", "True"}});
  fleet->Front().OnRoute("INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO",
                         {200, {{"Content-Type", "application/json"}},
                          "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"appId\":\"app\",\"token\":\"tok\"}}"});
  // The front keeps the requests of earlier tests' roads as well, so only those after this count
  // prove that the authorisation was asked for now.
  const size_t before = fleet->Front().Rest().Requests().size();
  std::vector<LoginAnswer> answers;
  service->loginInfo->userName = NSString::from("alice");
  service->loginInfo->password = NSString::from("alice-password-1");
  service->loginInfo->userLoginType = 1;
  service->kq_loginWithAccount(Into(answers));
  auto asked = [&] {
    const auto requests = fleet->Front().Rest().Requests();
    for (size_t i = before; i < requests.size(); ++i)
      if (requests[i].path.find("INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(NSRunLoop::runUntil(asked, kWaitMs));
  // The wait is longer than usual because the platform login goes on after the authorisation
  // reply; a completion called by mistake at its end would still be caught.
  Settle(500);
  // The login window finishes on the online manager's signals, not on a completion.
  EXPECT_TRUE(answers.empty());
}

TEST_F(FrontService, AGatewaySwitchWithoutPresenceSupportIsAConfigurationError) {
  FetchAddresses(false);
  fleet->SetNetworkFeatures({{"jwp.login.enable", "True"}});
  // The feature switch demands the gateway login, but the address list named no gateway. Both
  // roads stop with the configuration text instead of falling back to the ordinary login.
  EXPECT_EQ(AccountLogin("alice", "alice-password-1"), (std::vector<LoginAnswer>{{0, Text("JWPFeatureConfigError"), false}}));
  EXPECT_EQ(RoomLogin(801), (std::vector<LoginAnswer>{{0, Text("JWPFeatureConfigError"), false}}));
  // An empty feature set is a different case from a switch that is off: the road cannot tell which
  // login to use and reports that the features could not be fetched.
  fleet->SetNetworkFeatures({});
  EXPECT_EQ(AccountLogin("alice", "alice-password-1"), (std::vector<LoginAnswer>{{0, Text("GetNetworkFeatureFailed"), false}}));
}

TEST_F(FrontService, ANewerClientIsOfferedAndAnEmptyReplyOnTheHomeWindowEndsTheRoad) {
  FetchAddresses();
  // A newer version ends the road with code 1 and a model, so the window can offer the download
  // before the sign-in counts as done.
  fleet->SetUpdateReply("{\"flag\":0,\"hasNewVersion\":true,\"downloadUrl\":\"https://example/c.deb\"}");
  EXPECT_EQ(AccountLogin("alice", "alice-password-1"), (std::vector<LoginAnswer>{{1, "", true}}));
  testsupport::FakeHomeWindow homeWindow(&calls);
  // An empty object is no usable update reply. With the home window open, the road ends with the
  // text for a lost network and leaves an alert object behind, which the last line checks.
  fleet->SetUpdateReply("{}");
  EXPECT_EQ(RoomLogin(801), (std::vector<LoginAnswer>{{0, Text("NetworkDisconnect"), false}}));
  ASSERT_TRUE(KQTools::shared().disconnectNetAlertObject());
}

// Room road.

TEST_F(FrontService, RoomRoadAnswersOnTheLoginAndHomeWindows) {
  FetchAddresses(true);
  testsupport::FakeHomeWindow homeWindow(&calls);
  fleet->SetNetworkFeatures({{"jwp.login.enable", "True"}});
  // At step 2 the road completes with 2 although the gateway login is switched on. At step 1, used
  // below, the features decide the outcome.
  homeWindow.step = 2;
  EXPECT_EQ(RoomLogin(801), (std::vector<LoginAnswer>{{2, "", false}})) << "the home window completes at once";
  EXPECT_EQ(service->meetingType, 1);
  EXPECT_TRUE(service->startupRoomAdaptor());

  homeWindow.step = 1;
  // The gateway login is turned off so that the cascade switch is what decides; with it on, a join
  // by room number is refused with its own text.
  fleet->SetNetworkFeatures({{"jwp.login.enable", "False"}, {"cascade.enable", "True"}});
  EXPECT_EQ(RoomLogin(801), (std::vector<LoginAnswer>{{0, Text("CascadeServerJoinMeetingFailed"), false}}));
}

TEST_F(FrontService, AMissingRoomLeavesTheHistoryAndRefreshesTheJoinPanes) {
  FetchAddresses(true);
  // The room's sample is set to report 20401. That code has effects beyond its text: the room is
  // taken out of the join history and one notification tells the join panes to refresh.
  fleet->SetRoomSample(801, 4, 20401);
  int posted = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationMeetingNotFind, nullptr, nullptr, [&](const NSNotification&) { ++posted; });
  EXPECT_EQ(RoomLogin(801), (std::vector<LoginAnswer>{{0, ErrorText(20401), false}}));
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(removedFromHistory, std::vector<uint32_t>{801});
  // The observer captures the local counter by reference, so it has to be removed before the test
  // returns.
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(FrontService, StartupAnswersProgressThenPasswordPromptsThenTheRoom) {
  FetchAddresses();
  // The local participant, as the room reports it.
  IUserManager* users = centre->container()->GetUserManager();
  RoomUserInfo self;
  self.dwUserID = 4001;
  self.strUserName = "bob";
  users->AddUser(self);
  users->SetLocalUserID(4001);
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  // The adaptor is shared by the whole process. Its user manager is swapped for one that reads the
  // container's users, and the old one is kept to be put back below; otherwise later tests would
  // see bob as the local user.
  auto keptUsers = std::exchange(adaptor->userMgr, std::make_shared<UserMgrAdaptor>(users));
  // The core's start-up waits for the features, which stay away while the test plays
  // the core's notifies: the core itself never answers in between, however slow the
  // machine.
  fleet->SetSlowReplies(4000);
  service->loginInfo->userLoginType = 1;
  std::vector<std::pair<NSInteger, std::string>> joins;
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string& text) { joins.emplace_back(code, text); });
  ASSERT_TRUE(service->startupRoomAdaptor());
  // The calls that follow play the core in the order of a real entry. State 3 gives a progress
  // answer, code 0 with its text. The first password request gives 3, the second gives 4 because
  // the first password was wrong, and result 0 gives 5, the room entered.
  service->OnState(3);
  EXPECT_TRUE(service->InputRoomPassword());
  EXPECT_TRUE(service->InputRoomPassword());
  service->OnActionResult(0);
  const std::vector<std::pair<NSInteger, std::string>> expected = {
      {0, Text("startupMeetingRoomWnd_StartupState_3")}, {3, ""}, {4, ""}, {5, ""}};
  EXPECT_EQ(joins, expected);
  // Entering the room stores the local participant, taken from the swapped user manager: 4001 and
  // "bob".
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("configLastUserID"), 4001);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("configLastUserName")->utf8(), "bob");
  adaptor->userMgr = keptUsers;

  // A new start-up asks with 3 again; a refused entry fails it.
  joins.clear();
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string& text) { joins.emplace_back(code, text); });
  service->InputRoomPassword();
  // A non-zero result ends the entry with 6 and that code's text. The lost session that follows is
  // still reported, as 1 with a text of its own.
  service->OnActionResult(8449);
  service->OnSessionClosed();
  EXPECT_EQ(joins, (std::vector<std::pair<NSInteger, std::string>>{
                       {3, ""}, {6, ErrorText(8449)}, {1, "The connection to the meeting server was lost."}}));
  // A room server that cannot be reached is said as such, not as the settings' error
  // that the same number has elsewhere.
  joins.clear();
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string& text) { joins.emplace_back(code, text); });
  service->OnSessionCreateFailed();
  ASSERT_FALSE(joins.empty());
  // Only the last answer is compared, because a start-up may report progress before it fails.
  EXPECT_EQ(joins.back(), (std::pair<NSInteger, std::string>{2, "The meeting server could not be reached."}));
}

// Every text the login and join roads can answer with has an English and a Chinese text
// of its own: a key without one would be shown to the person as the key itself.
TEST(FrontServiceTexts, EveryAnswerHasAnEnglishAndAChineseText) {
  // The list joins the named keys with the keys made from the join error codes, so a code added to
  // kJoinErrorCodes is checked without a change here.
  std::vector<std::string> keys(front_text::kAll.begin(), front_text::kAll.end());
  for (int code : front_text::kJoinErrorCodes) keys.push_back(KQCommonString::errorKey(false, code));
  std::map<std::string, std::string> english;
  // English has to come first: its texts are collected in the map, and the second pass compares
  // each Chinese text with them.
  for (const char* language : {"en", "zh-Hans"}) {
    KQCommonString::instance().onLanguage(language);
    for (const std::string& key : keys) {
      SCOPED_TRACE(std::string(language) + " " + key);
      auto text = KQCommonString::instance().KQLocalizedString(key);
      const std::string shown = text ? text->utf8() : "";
      EXPECT_FALSE(shown.empty());
      EXPECT_NE(shown, key);
      if (std::string(language) == "en") english[key] = shown;
      else EXPECT_NE(shown, english[key]) << "the Chinese table falls back to English";
    }
  }
  // The language belongs to a shared instance, so it is set back; other tests compare with English
  // sentences.
  KQCommonString::instance().onLanguage("en");
}

TEST_F(FrontService, AStartupCancelledDuringItsFeatureFetchHearsNothingMore) {
  FetchAddresses();
  // Without features a start-up fails with 6, as the second half shows. The cancelled one would
  // therefore have an answer to give, and its silence proves the cancel.
  fleet->SetNetworkFeatures({});
  service->loginInfo->userLoginType = 1;
  std::vector<NSInteger> first, second;
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string&) { first.push_back(code); });
  service->kq_cancelStartup();
  Settle(500);
  EXPECT_TRUE(first.empty()) << "the window was closed by the cancel";

  // A start-up replaced by a new one: only the new one is answered.
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string&) { first.push_back(code); });
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string&) { second.push_back(code); });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !second.empty(); }, kWaitMs));
  // The replaced start-up may get its feature reply later than the new one, so the loop runs on
  // before its vector is checked.
  Settle(500);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<NSInteger>{6});
}

TEST_F(FrontService, APlatformLoginWithoutAGatewayAddressFails) {
  FetchAddresses(false);
  fleet->Front().OnRoute("INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO",
                         {200, {{"Content-Type", "application/json"}},
                          "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"appId\":\"app\",\"token\":\"tok\"}}"});
  service->loginInfo->userLoginType = 1;
  // Presence supported, but the address list named no gateway; then not supported at
  // all, so the authorisation cannot even be asked for.
  for (int64_t support : {3, 2}) {
    // Both values fail with the same text, but at different points: with 3 the authorisation is
    // answered and the gateway address is missing, with 2 the road stops before asking.
    service->setServerSupportType(support);
    std::vector<LoginAnswer> answers;
    service->kq_passLogin(Into(answers));
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kWaitMs)) << support;
    Settle();
    EXPECT_EQ(answers, (std::vector<LoginAnswer>{{0, Text("LoginPaasFailed"), false}})) << support;
  }
}

TEST_F(FrontService, ARoomUsersStartupWithoutARoomLoginFails) {
  service->loginInfo->userLoginType = 2;
  std::vector<NSInteger> codes;
  service->kq_startupMeetingRoom([&](NSInteger code, const std::string&) { codes.push_back(code); });
  // The failure comes inside the call itself, with no pumping: a room user's start-up needs the
  // result of a room login, and the new service has none.
  EXPECT_EQ(codes, std::vector<NSInteger>{6});
  // A room user hears no progress before being verified.
  service->OnState(3);
  EXPECT_EQ(codes.size(), 1u);
}

TEST_F(FrontService, AnswersThatNoCompletionAwaitsAreLogged) {
  std::vector<std::string> logged;
  SetUiLogCallback([&](const std::string& line) { logged.push_back(line); });
  service->OnEntranceConfigRep(NSMutableString::make("public"), NSMutableString::make("5.1"), NSMutableString::make("http://a"));
  service->OnEntranceConfigFailed(4098);
  // With no start-up begun, even the first password request is numbered 4; the number 3 belongs to
  // the first prompt after a start-up.
  EXPECT_TRUE(service->InputRoomPassword());
  service->OnActionResult(8449);
  service->kq_loginFailed(2);
  service->OnActionResult(0);
  // Each call above produced its own line, and the search below compares whole lines, so a changed
  // wording or code fails the test.
  SetUiLogCallback(nullptr);
  for (const char* line : {"entrance reply with no request waiting", "entrance failure 4098 with no request waiting",
                           "room entry result 4 with no completion waiting",
                           "room entry failure 8449 with no completion waiting",
                           "start-up failure 2 with no completion waiting",
                           "room entry result 5 with no completion waiting"})
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
}

// Nothing waits on the main thread, and time-outs answer their own road only.

// Runs `start` on the main thread and pumps the main loop until `done`, while another
// thread posts a probe to it every 10 ms from before the start on; the longest a probe
// waited, in real milliseconds (-1: `done` never came).
long long WorstMainLoopDelayUntil(const std::function<void()>& start, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  // The prober thread reads this flag and the main thread writes it, so it is atomic.
  std::atomic<bool> stop{false};
  std::atomic<long long> worstMs{0};
  std::thread prober([&] {
    while (!stop) {
      const auto posted = Clock::now();
      // A probe measures the time between being posted and being run. While the main thread is
      // blocked for 300 ms, the oldest waiting probe reports about 300. The posting time is copied
      // into each probe, as the loop variable is gone by then.
      dispatchMainAsync([&worstMs, posted] {
        const long long late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - posted).count();
        // Probes run one after another on the main thread, so comparing and then storing needs no
        // exchange loop.
        if (late > worstMs) worstMs = late;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // The prober is already running here, so a start call that blocks is measured too.
  start();
  const bool answered = NSRunLoop::runUntil(done, kWaitMs);
  stop = true;
  // After the join no new probe can be posted, so the short pumping below only has to empty what
  // is already queued.
  prober.join();
  // The last probes run before the counter they write goes.
  NSRunLoop::runUntil([] { return false; }, 50);
  // The -1 keeps a missing answer apart from a good measurement; callers have to check for it
  // before they compare with a limit.
  return answered ? worstMs.load() : -1;
}

TEST_F(FrontService, SlowFeatureAndUpdateServicesDoNotStallTheMainLoop) {
  FetchAddresses();
  fleet->SetSlowReplies(5000);
  std::vector<LoginAnswer> answers;
  service->loginInfo->userName = NSString::from("alice");
  service->loginInfo->password = NSString::from("alice-password-1");
  service->loginInfo->userLoginType = 1;
  const long long worstMs =
      WorstMainLoopDelayUntil([&] { service->kq_loginWithAccount(Into(answers)); }, [&] { return !answers.empty(); });
  Settle();
  // This check has to come first: -1 is also below 50, so without it a road that never answered
  // would pass the limit.
  ASSERT_GE(worstMs, 0) << "no answer";
  EXPECT_EQ(answers, (std::vector<LoginAnswer>{{2, "", false}}));
  // A single feature reply waited for on the main thread would delay a probe by about 5000 ms, a
  // hundred times this limit.
  EXPECT_LT(worstMs, 50);
}

TEST_F(FrontService, ASlowConfigurationCentreDoesNotStallTheMainLoop) {
  testsupport::FakeHttpServer slow;
  slow.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return testsupport::HttpScriptedReply{200, {}, "{}", 3000}; });
  // The walk asks positions 0 and 2, so the empty entry between them is passed over. The slow
  // centre's reply names no addresses, and the fleet is asked only once that reply is in.
  service->configAddresses = {slow.Url(""), "", fleet->CentreUrl()};
  std::vector<std::pair<NSInteger, bool>> answers;
  // Watched from the start until a second after the slow centre was asked, while it
  // still holds its reply: a walk on the main thread holds it for the whole 3 s.
  std::optional<std::chrono::steady_clock::time_point> asked;
  const long long worstMs = WorstMainLoopDelayUntil(
      [&] { service->kq_fetchServerAddresses([&](NSInteger type, bool access) { answers.emplace_back(type, access); }); },
      [&] {
        // The first moment the request is seen starts the one-second window. The slow reply takes
        // 3 s, so the watch ends about 2 s before it arrives.
        if (!asked && !slow.Requests().empty()) asked = std::chrono::steady_clock::now();
        return asked && std::chrono::steady_clock::now() - *asked > std::chrono::seconds(1);
      });
  // The watch ends before the walk does. This wait covers the rest, and the vector must stay alive
  // until the completion has written to it.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kWaitMs));
  ASSERT_GE(worstMs, 0) << "the slow centre was never asked";
  EXPECT_EQ(answers, (std::vector<std::pair<NSInteger, bool>>{{1, true}}));
  EXPECT_EQ(slow.Requests().size(), 1u);
  // A walk on the main thread would hold a probe for nearly the full 3000 ms, well above this
  // limit.
  EXPECT_LT(worstMs, 1000);
}

TEST_F(FrontService, ATimeOutOfAnEarlierRoadLeavesTheCurrentOneAlone) {
  // The sample replies come after the time-outs, which wait for the account road's
  // OAuth round trip: a loaded machine or a sanitizer makes that take seconds.
  constexpr int kLateMs = 8000;
  FetchAddresses(true);
  // The earlier road: a room login whose sample request never comes back in time.
  fleet->Front().OnRoute("INTERFACE_QUERY_MEETINGROOMINFO_NEW", {200, {}, "{}", kLateMs});
  // Separate vectors show which road an answer belonged to; with one vector, a time-out of the old
  // road would look like a failure of the new one.
  std::vector<LoginAnswer> earlier, current;
  service->loginInfo->roomID = 801;
  service->loginInfo->userLoginType = 2;
  service->kq_loginWithRoomID(Into(earlier));
  // The current road: an account login, held at its user information.
  fleet->Front().OnRoute("INTERFACE_QUERY_USERINFO",
                         {200, {{"Content-Type", "application/json"}},
                          "{\"resCode\":1,\"resMessage\":\"ok\",\"userInfo\":{\"userName\":\"alice\",\"userLevel\":\"1\","
                          "\"sex\":\"f\",\"displayName\":\"Alice\",\"depName\":\"R&D\",\"userId\":9,\"companyId\":4}}",
                          1500});
  // The count covers the front's requests so far, so the wait below ends when it rises above the
  // value taken before the account login. The user information is held back for 1.5 s, which keeps
  // the current road open while the clock is moved.
  auto userInfoRequests = [] {
    size_t count = 0;
    for (const auto& request : fleet->Front().Rest().Requests())
      count += request.path.find("INTERFACE_QUERY_USERINFO") != std::string::npos;
    return count;
  };
  const size_t asked = userInfoRequests();
  service->loginInfo->userName = NSString::from("alice");
  service->loginInfo->password = NSString::from("alice-password-1");
  service->loginInfo->userLoginType = 1;
  service->accountLoginType = 0;
  service->kq_loginWithAccount(Into(current));
  // Its guarded token request has come back: only the earlier road's guard is left.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return userInfoRequests() > asked; }, kWaitMs));
  // Two virtual minutes pass at once and the earlier road's time-out comes due, while the account
  // login still waits for its user information in real time.
  NSRunLoop::advance(120000);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !current.empty(); }, kWaitMs));
  // The wait is 500 ms longer than the delayed sample reply, so that reply arrives too. The
  // earlier road must stay silent after both its time-out and its late reply.
  Settle(kLateMs + 500);
  EXPECT_EQ(current, (std::vector<LoginAnswer>{{2, "", false}}));
  EXPECT_TRUE(earlier.empty());

  // A road's own time-out fails it.
  fleet->Front().OnRoute("INTERFACE_QUERY_MEETINGROOMINFO_NEW", {200, {}, "{}", kLateMs});
  std::vector<LoginAnswer> own;
  service->loginInfo->userLoginType = 2;
  service->kq_loginWithRoomID(Into(own));
  // The road needs a moment to send its request and set its guard; moving the clock before that
  // would leave no time-out to fire.
  Settle(100);
  NSRunLoop::advance(120000);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !own.empty(); }, kWaitMs));
  // The sample reply now comes after the road has failed. It must not add a second answer, which
  // the comparison of the whole vector would show.
  Settle(kLateMs + 500);
  EXPECT_EQ(own, (std::vector<LoginAnswer>{{0, Text("LoginFailed"), false}}));
}

// The application releases its container when it leaves a meeting and makes a new one for
// the next: the front manager must serve the next sign-in through the new framework, not
// through the one the release freed.
TEST(FrontManagerAgain, AContainerMadeAgainServesTheNextSignIn) {
  // googletest runs a suite's tests together, so in the default order the FrontService suite has
  // already deleted its core when this test makes its own. Two rounds are needed: only the second
  // can meet something left over from a freed container.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(testing::Message() << "container " << round + 1);
    // The core lives for one round and is destroyed at the end of the loop body, after the service
    // that uses it has been released.
    testsupport::LoginFleetCore core;
    ASSERT_TRUE(core.ok());
    core.Reset();
    KQDataManager::clearData();
    KQDataManager::shared().setIsLogin(false);
    auto service = std::make_shared<MeetingFrontService>();
    service->install();
    service->configAddresses = {core.fleet().CentreUrl()};
    bool fetched = false;
    service->kq_fetchServerAddresses([&](NSInteger, bool) { fetched = true; });
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return fetched; }, kWaitMs));
    service->loginInfo->userName = NSString::from("alice");
    service->loginInfo->password = NSString::from("alice-password-1");
    service->loginInfo->userLoginType = 1;
    service->accountLoginType = 0;
    const int before = core.fleet().Front().GrantRequests("password");
    // The completion shares ownership of the vector, so a call that comes after the round has
    // ended still writes to live memory.
    auto codes = std::make_shared<std::vector<NSInteger>>();
    service->kq_loginWithAccount([codes](NSInteger code, const Id&, const std::string&) { codes->push_back(code); });
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !codes->empty(); }, kWaitMs));
    EXPECT_EQ(*codes, std::vector<NSInteger>{2});
    // The count is read from this round's fleet, so the sign-in has to have reached the new
    // servers and not those of the round before.
    EXPECT_EQ(core.fleet().Front().GrantRequests("password"), before + 1);
    // The cloud type follows the features this container holds: its key pair is picked
    // from the configuration by the type.
    {
      std::ifstream in(testsupport::LoginFleetCore::ConfigPath());
      std::stringstream text;
      text << in.rdbuf();
      std::string xml = text.str();
      // The last closing tag is searched for, so the new entries become the final children of the
      // root and the file stays well formed.
      const size_t end = xml.rfind("</root>");
      ASSERT_NE(end, std::string::npos);
      xml.insert(end, "<OauthKey key=\"public\">id-public</OauthKey><OauthSecret key=\"public\">s1</OauthSecret>"
                      "<OauthKey key=\"private\">id-private</OauthKey><OauthSecret key=\"private\">s2</OauthSecret>\n");
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before the update below leads to its being read.
      std::ofstream(testsupport::LoginFleetCore::ConfigPath()) << xml;
    }
    // The first round is public and the second private. A cloud type kept from the first container
    // would pick "id-public" in the second round and fail.
    const bool publicCloud = round == 0;
    core.centre().channel()->Set("public.cloud.type", publicCloud ? "True" : "False");
    MeetingFrontManager::instance()->updateCustomNetworkFeature();
    EXPECT_EQ(meetingmanager::CMeetingMgrDataContainer::GetInstance().GetOauthKeyAndSecret().first,
              publicCloud ? "id-public" : "id-private");
    // Replies still on their way are delivered while the service and the core exist; the service
    // then goes before the core.
    NSRunLoop::runUntil([] { return false; }, 200);
    service.reset();
  }
}

// The report servers' addresses are FTP ones, which the web table refuses: the log
// uploader gets them all the same, the URL table does not.
class AddressRecorder final : public IUploadLogTool {
 public:
  void removeLocalReportZipFile() override {}
  // Keeps the latest list for the test to look at; the other members do nothing because the
  // address walk is all that is tested.
  void setAddresses(const std::optional<std::vector<ServerAddresses>>& addresses) override { last = addresses; }
  void uploadLogWithCallback(std::function<void(bool)>) override {}
  void setCallback(std::function<void(bool)>) override {}
  void setStop(bool) override {}
  // Empty until a list has been delivered, so the test can tell an uploader that was not told from
  // one that was given an empty list.
  std::optional<std::vector<ServerAddresses>> last;
};

TEST_F(FrontService, TheReportServersReachTheLogUploaderThoughTheTableRefusesThem) {
  AddressRecorder recorder;
  // The recorder has to be registered before the walk, which passes the addresses on as it goes,
  // and removed again before this local object is destroyed.
  DiagnosticsServices::setUploadLogTool(&recorder);
  fleet->SetAddresses(DefaultAddresses());
  fleet->SetAddressEntry("ERR_HOMEPAGE", {{"ftp://reports.example:2121/srv", {}, {{"u", "p"}}},
                                          {"ftp://second.example/srv", {}, {}}});
  FetchAddresses();
  DiagnosticsServices::setUploadLogTool(nullptr);
  ASSERT_TRUE(recorder.last);
  ASSERT_EQ(recorder.last->size(), 2u);
  EXPECT_EQ((*recorder.last)[0].url, "ftp://reports.example:2121/srv");
  EXPECT_EQ((*recorder.last)[1].url, "ftp://second.example/srv");
  // The account sent with the first address has to arrive as an array under "accounts"; the count
  // of one shows that it was not lost on the way.
  auto accounts = std::dynamic_pointer_cast<NSArray>((*recorder.last)[0].attrs->objectForKey("accounts"));
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->count(), 1u);
  // The same kind is absent from the URL table, so code that looks up web addresses there does not
  // meet an FTP one.
  EXPECT_EQ(StoredUrl("ERR_HOMEPAGE"), "<none>");
}

}  // namespace
