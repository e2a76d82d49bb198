// The web page bridge over the scriptable web view: which page messages run a handler
// (the table of identities, the page's origin), the answers' envelopes, the loading
// overlay and failures, the addresses handed to the browser, and the masked log.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/webbridge/WebBridgeFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"
#include "ui/home/web/KQScheduleMeetingViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace webtest {
namespace {

using Detail = KQScheduleMeetingDetailViewController;

// The data text is pasted in unescaped, so the caller has to pass valid JSON. Envelope("openUrl",
// R"({"url":7})") gives an object whose data is {"url":7}, and leaving data out gives {}. The page
// name is fixed to the detail page's, so another page's initPage needs an envelope of its own.
std::string Envelope(const std::string& identity, const std::string& data = "{}") {
  return R"({"identity":")" + identity + R"(","page":"meetingDetail","type":1,"data":)" + data + "}";
}

// Turns a member into text so that one comparison covers a missing key, a string and an integer.
// The number 7 and the text "7" both give 7, so this does not tell the JSON kinds apart.
// Fractions, booleans, null, arrays and objects give "(other)". The value passed in has to be a
// JSON object, as rapidjson's FindMember requires.
std::string Member(const rapidjson::Value& object, const char* key) {
  auto found = object.FindMember(key);
  if (found == object.MemberEnd()) return "(absent)";
  if (found->value.IsString()) return found->value.GetString();
  if (found->value.IsInt64()) return std::to_string(found->value.GetInt64());
  return "(other)";
}

TEST_F(WebBridge, OnlyThePagesOwnIdentitiesFromItsOriginRunAHandler) {
  struct Case {
    const char* what;
    std::string body;
    WKFrameInfo frame;  // empty origin: the shown page's
    size_t answers;
  };
  // An empty origin selects the two-argument postMessage in the loop below, which posts as the
  // page the view shows.
  const WKFrameInfo page{true, ""};
  // The table varies one thing at a time. The controller has a method called back, yet a message
  // with that identity must not reach it, so being a method name does not make something a
  // handler. The origin rows keep the valid identity initPage and change only the host, the port
  // or the scheme.
  const Case cases[] = {
      {"initPage from the page", Envelope("initPage"), page, 1},
      {"back is no handler", Envelope("back"), page, 0},
      {"loadUrl is no handler", Envelope("loadUrl", R"({"url":"https://evil.test/"})"), page, 0},
      {"viewDidLoad is no handler", Envelope("viewDidLoad"), page, 0},
      {"an unknown identity", Envelope("dropEverything"), page, 0},
      {"no identity", R"({"page":"meetingDetail","data":{}})", page, 0},
      {"initPage from a frame of another origin", Envelope("initPage"), {false, "https://evil.test"}, 0},
      {"initPage from another port", Envelope("initPage"), {true, "https://front.test:8443"}, 0},
      {"initPage as plain http", Envelope("initPage"), {true, "http://front.test"}, 0},
      {"not JSON", "initPage", page, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_calls.clear();
    // A new controller for each row makes its answers, loads and handler history start fresh. The
    // room number is set through the hook that Open runs before the view loads.
    auto detail = Open<Detail>([](Detail& d) { d.roomId = 42; });
    auto& fake = Fake(*detail);
    // Taken after the page's first load, so the comparison further down sees only loads that the
    // message caused.
    const size_t loads = fake.loads().size();
    if (c.frame.securityOrigin.empty()) fake.postMessage("NativeMessageHandle", c.body);
    else fake.postMessage("NativeMessageHandle", c.body, c.frame);
    Pump();
    EXPECT_EQ(Answers(*detail).size(), c.answers);
    EXPECT_EQ(fake.loads().size(), loads) << "nothing loaded";
    EXPECT_EQ(m_calls, std::vector<std::string>{}) << "nothing started";
    // The fake keeps a history: "+" for a handler added and "-" for one removed. A lone "+" entry
    // therefore shows that the message did not close the page.
    EXPECT_EQ(fake.handlers(), std::vector<std::string>{"+NativeMessageHandle"}) << "the page stays";
    // The web view's handler holds the page, so a test has to leave the page to let it go.
    detail->back();
  }
}

TEST_F(WebBridge, APageThatNavigatedElsewhereGetsNoAnswer) {
  auto detail = Open<Detail>();
  auto& fake = Fake(*detail);
  WKFakeWebBackend::pages()["https://elsewhere.test/"] = {};
  detail->webView()->loadRequest({"https://elsewhere.test/"});
  Pump();
  // Two posts for two ways in: the first comes from the page now shown, the second claims the
  // front origin in the main frame. The second must stay unanswered too, because the view itself
  // has left that origin.
  fake.postMessage("NativeMessageHandle", Envelope("initPage"));
  fake.postMessage("NativeMessageHandle", Envelope("initPage"), {true, "https://front.test"});
  Pump();
  EXPECT_TRUE(Answers(*detail).empty());
  // A token in the log would show that an answer was built, even though the page received none.
  EXPECT_FALSE(LogHas(kToken));
  detail->back();
}

TEST_F(WebBridge, TheDetailPageIsAnsweredWithItsRoomUserJoinOptionsTokenAndLanguage) {
  // The two switches get different values, so an answer that swapped openAudio and openCamera
  // would fail.
  KQDataManager::shared().setIsOpenMicrophone(true);
  KQDataManager::shared().setIsOpenCamera(false);
  // The round without a stored address has to run first, because the dictionary put in the user
  // defaults stays there for the round after it.
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "interface home page stored" : "none stored");
    if (stored) {
      auto urls = NSMutableDictionary::make();
      urls->setObject(NSString::from("https://front.test/kqapi"), NSString::from("INTERFACE_HOMEPAGE"));
      NSUserDefaults::standardUserDefaults().setObject(urls, "MeetingFrontURL");
    }
    // The room number does not fit in 32 bits. Cut to an unsigned 32-bit value, 8000000042 would
    // become 3705032746, so this also checks that the number keeps its width from the controller
    // to the JSON.
    auto detail = Open<Detail>([](Detail& d) { d.roomId = 8'000'000'042; });
    Fake(*detail).postMessage("NativeMessageHandle", Envelope("initPage"));
    auto answers = Answers(*detail);
    ASSERT_EQ(answers.size(), 1u);
    const auto& answer = *answers[0];
    EXPECT_EQ(Member(answer, "identity"), "initPage");
    EXPECT_EQ(Member(answer, "page"), "meetingDetail");
    // The page sends type 1 and its answers carry type 0.
    EXPECT_EQ(Member(answer, "type"), "0");
    EXPECT_FALSE(answer.HasMember("json"));
    const auto& data = answer["data"];
    EXPECT_EQ(Member(data, "room"), "8000000042");
    EXPECT_EQ(Member(data, "userId"), "7");
    EXPECT_EQ(Member(data, "openAudio"), "1");
    EXPECT_EQ(Member(data, "openCamera"), "0");
    EXPECT_EQ(Member(data, "token"), kToken);
    EXPECT_EQ(Member(data, "result"), "0");
    // The expected value is built like an HTTP Basic credential: id, colon and secret, base64
    // encoded, after the word Basic and a space. An id of a and a secret of b would give "Basic
    // YTpi".
    const std::string pair =
        GlobalMethods::buildSetting("OAuthClientIdPublic") + ":" + GlobalMethods::buildSetting("OAuthSecretPublic");
    EXPECT_EQ(Member(data, "oauthVerify"), "Basic " + KQTools::base64EncodeString(*NSString::from(pair))->utf8());
    EXPECT_EQ(Member(data, "language"), GlobalMethods::h5CurrentLanguage()->utf8());
    // Without a stored address the key is left out of the answer; it is not sent as an empty text.
    EXPECT_EQ(Member(data, "interfaceDomain"), stored ? "https://front.test/kqapi" : "(absent)");
    detail->back();
  }
}

TEST_F(WebBridge, TheAnswersCarryThePageLanguageOfTheInterfaceLanguage) {
  auto* container = ConfDataContainerAdaptor::getInstance();
  // The container is shared by the whole process, so the code found here is put back after the
  // loop, or later tests would answer in the last row's language.
  const std::string saved = container->str_appLanCodeString();
  // Only codes that name a Chinese script get a Chinese page. A bare "zh" names none and gets the
  // English page, as does "fr", for which no row has a page form of its own.
  const std::pair<const char*, const char*> rows[] = {
      {"zh-Hans-CN", "zh-cn"}, {"zh-Hant-TW", "zh-tw"}, {"zh", "en-us"}, {"en", "en-us"}, {"fr", "en-us"}};
  for (const auto& [code, h5] : rows) {
    SCOPED_TRACE(code);
    container->setStr_appLanCodeString(code);
    auto detail = Open<Detail>();
    Fake(*detail).postMessage("NativeMessageHandle", Envelope("initPage"));
    auto answers = Answers(*detail);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Member((*answers[0])["data"], "language"), h5);
    detail->back();
  }
  container->setStr_appLanCodeString(saved);
}

TEST_F(WebBridge, StartMeetingJoinsANumericRoomAnswersAndReloadsElseAnswersOne) {
  struct Case {
    const char* data;
    std::vector<std::string> calls;  // of the join
    const char* result;
    bool reloaded;
  };
  // The trace that the fixture's fakes write into m_calls during a join. Comparing whole vectors
  // checks the order as well as the presence of the steps, so a changed join sequence has to be
  // changed here too.
  const std::vector<std::string> joined = {"network", "join type 0", "cache", "room 123",
                                           "reconnect NO", "startup shown", "startup started", "home hidden"};
  // A room may be an integer or a text made up of digits. "12a" fails because a leading number is
  // not enough, and 0 and -5 fail because a room number is positive. The last row makes data
  // itself a text, so there is no object to look in.
  const Case cases[] = {
      {R"({"room":"123"})", joined, "0", true},
      {R"({"room":123})", joined, "0", true},
      {R"({"room":"abc"})", {}, "1", false},
      {R"({"room":"12a"})", {}, "1", false},
      {R"({"room":0})", {}, "1", false},
      {R"({"room":-5})", {}, "1", false},
      {R"({"room":1.5})", {}, "1", false},
      {R"({"room":null})", {}, "1", false},
      {R"({})", {}, "1", false},
      {R"("123")", {}, "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    m_calls.clear();
    // The window fake lives as long as the test, and a successful join hides the home window, so
    // its state is put back before each row.
    m_window.step = 2;
    m_window.hidden = false;
    auto detail = Open<Detail>();
    auto& fake = Fake(*detail);
    const size_t loads = fake.loads().size();
    fake.postMessage("NativeMessageHandle", Envelope("startMeeting", c.data));
    // The join and the reload are checked only after the run loop has had its turn.
    Pump();
    EXPECT_EQ(m_calls, c.calls);
    auto answers = Answers(*detail);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Member(*answers[0], "identity"), "startMeeting");
    EXPECT_EQ(Member((*answers[0])["data"], "result"), c.result);
    // Opening the page loads it once. A started meeting brings a second load, and a refused room
    // leaves the count where it was.
    EXPECT_EQ(fake.loads().size(), loads + (c.reloaded ? 1 : 0));
    if (c.reloaded) {
      EXPECT_EQ(fake.loads().back(), kDetailUrl);
    }
    detail->back();
  }
}

TEST_F(WebBridge, TheCreatePageIsAnsweredWithNicknameUserIdAndToken) {
  auto create = Open<KQScheduleMeetingViewController>();
  EXPECT_EQ(Fake(*create).loads(), std::vector<std::string>{kCreateUrl});
  // Written out in full because Envelope would name the detail page.
  Fake(*create).postMessage("NativeMessageHandle",
                            R"({"identity":"initPage","page":"createMeeting","type":1,"data":{}})");
  auto answers = Answers(*create);
  ASSERT_EQ(answers.size(), 1u);
  const auto& data = (*answers[0])["data"];
  EXPECT_EQ(Member(*answers[0], "page"), "createMeeting");
  EXPECT_EQ(Member(data, "nickName"), "Alice");
  EXPECT_EQ(Member(data, "userId"), "7");
  EXPECT_EQ(Member(data, "token"), kToken);
  // The create page does not start meetings.
  Fake(*create).postMessage("NativeMessageHandle", Envelope("startMeeting", R"({"room":123})"));
  // The count stays at the one answer from initPage: here startMeeting gets no reply, whereas the
  // detail page answers a bad room with result 1.
  EXPECT_EQ(Answers(*create).size(), 1u);
  EXPECT_EQ(m_calls, std::vector<std::string>{});
  create->back();
}

TEST_F(WebBridge, ClosingASchedulePagePostsTheRefreshOnlyWhileSignedIn) {
  for (bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn ? "signed in" : "after a logout");
    KQDataManager::shared().setIsLogin(signedIn);
    int posts = 0;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        kNotificationRefreshScheduleMeeting, nullptr, nullptr, [&](const NSNotification&) { ++posts; });
    auto create = Open<KQScheduleMeetingViewController>();
    // The method is called directly, so the post is tied to the view disappearing and not to one
    // particular way of closing the page.
    create->viewWillDisappear();
    auto detail = Open<Detail>();
    detail->viewWillDisappear();
    // The observer writes to the local counter through a reference, so it has to go before the
    // counter does. Removing it ahead of the back calls also keeps anything they post out of the
    // count.
    NSNotificationCenter::defaultCenter().removeObserver(token.get());
    EXPECT_EQ(posts, signedIn ? 2 : 0);
    create->back();
    detail->back();
  }
}

// A page pushed over another lets go of its handler (which holds it) however it is
// dismissed: its Back button, a dismissal from code, or back.
TEST_F(WebBridge, EveryPushedPageLetsGoOfItsHandlerWhenItCloses) {
  // Factories and not instances, because each of the two kinds is closed in three ways. Those six
  // rounds each need a new page, and a page kept in this table would never expire in the check
  // below.
  const std::vector<std::pair<const char*, std::function<std::shared_ptr<KQWebViewController>()>>> pages = {
      {"create", [] { return std::make_shared<KQScheduleMeetingViewController>(); }},
      {"detail", [] { return std::make_shared<Detail>(); }},
  };
  const std::vector<std::pair<const char*, std::function<void(KQWebViewController&)>>> closes = {
      {"Back button", [](KQWebViewController& page) { page.backBtnAction(nullptr); }},
      {"dismissal", [](KQWebViewController& page) { page.dismissController(); }},
      {"back", [](KQWebViewController& page) { page.back(); }},
  };
  for (const auto& [kind, make] : pages)
    for (const auto& [how, close] : closes) {
      SCOPED_TRACE(std::string(kind) + ", " + how);
      auto window = NSWindow::make(NSMakeRect(0, 0, 640, 480), NSWindowStyleMaskTitled);
      auto below = std::make_shared<KQViewController>();
      window->setContentViewController(below);
      auto page = make();
      pushViewController(*below, page);
      Pump();
      // Fetched while the page is open, so that the handler names can still be read after it has
      // closed.
      auto contents = page->webView()->configuration().userContentController;
      ASSERT_EQ(contents->handlerNames(), std::vector<std::string>{KQWebViewController::kMessageHandlerName});
      close(*page);
      Pump();
      EXPECT_FALSE(page->presentingViewController());
      EXPECT_TRUE(contents->handlerNames().empty());
      // The order matters: the weak pointer is taken first, then the test gives up its own
      // reference, then the pump lets queued work drop what it holds. Only after that does an
      // unexpired pointer mean that something still keeps the closed page.
      std::weak_ptr<KQWebViewController> gone = page;
      page.reset();
      Pump();
      EXPECT_TRUE(gone.expired()) << "nothing holds the closed page";
      window->close();
    }
}

TEST_F(WebBridge, TheOverlayShowsUntilTheFirstNavigationEnds) {
  // Built by hand because Open pumps the run loop, which would end the first navigation before the
  // overlay could be seen.
  auto detail = std::make_shared<Detail>();
  detail->view();
  ASSERT_TRUE(detail->loadingView());
  EXPECT_FALSE(detail->loadingView()->isHidden());
  EXPECT_EQ(detail->loadingLabel()->stringValue(), KQCommonString::getCommonStringByKey("loading")->utf8());
  Pump();
  EXPECT_TRUE(detail->loadingView()->isHidden());
  detail->back();
}

TEST_F(WebBridge, AnAddressWithSpacesAndTabsLoadsTrimmedAndRetryReloadsIt) {
  auto entry = NSMutableDictionary::make();
  entry->setObject(NSString::from(" \t" + std::string(kDetailUrl) + "\t  "), NSString::from("url"));
  MeetingFrontService::instance()->H5AddressDict->setObject(entry, NSString::from("meetingDetail"));
  WKFakeWebBackend::pages()[kDetailUrl].failBefore = NSError{"test", 1, "refused"};
  bool shown = false;
  // Armed before the page opens, since the alert comes up during the pump inside Open. The hook
  // clears the failure before Retry is pressed; without that the reload would be refused again.
  AnswerLoadFailure(true, &shown, [] { WKFakeWebBackend::pages()[kDetailUrl].failBefore.reset(); });
  auto detail = Open<Detail>();
  EXPECT_TRUE(shown);
  // The controller keeps the address as the table gave it. The trimming shows only in the loads,
  // where both the first try and the retry use the bare address.
  EXPECT_EQ(detail->urlStr(), " \t" + std::string(kDetailUrl) + "\t  ");
  auto& fake = Fake(*detail);
  Pump();
  EXPECT_TRUE(detail->loadingView()->isHidden());
  EXPECT_EQ(fake.loads(), (std::vector<std::string>{kDetailUrl, kDetailUrl}));
  EXPECT_EQ(detail->webView()->URL(), kDetailUrl);
  detail->back();
}

TEST_F(WebBridge, AFailureAfterTheCommitOffersBackAndRetryToo) {
  // This failure comes after the navigation has committed, while the previous test's failBefore
  // comes ahead of it. Both have to end in the same alert.
  WKFakeWebBackend::pages()[kDetailUrl].failAfter = NSError{"test", 2, "reset"};
  bool shown = false;
  AnswerLoadFailure(false, &shown);
  auto detail = Open<Detail>();
  EXPECT_TRUE(shown);
  // The removed handler shows that the page has already been left, so this test needs no call to
  // back.
  EXPECT_EQ(Fake(*detail).handlers(), ((std::vector<std::string>{"+NativeMessageHandle", "-NativeMessageHandle"}))) << "Back left the page";
}

TEST_F(WebBridge, DialogsChallengesAndWindowsOfThePage) {
  auto detail = Open<Detail>();
  auto& fake = Fake(*detail);
  // The replies are compared with filled optionals, so a dialog left without a reply would fail.
  // Confirm gets false, which declines the deletion, and prompt gets an empty text.
  EXPECT_EQ(fake.confirm("Delete?"), std::optional<bool>(false));
  EXPECT_EQ(fake.prompt("Name?"), std::optional<std::string>(""));
  fake.alert("hello");
  EXPECT_TRUE(LogHas("Alert :hello"));
  // Default handling leaves the decision to the system, so the controller neither accepts a server
  // certificate nor supplies a password by itself.
  for (const char* method : {NSURLAuthenticationChallenge::kServerTrust, "NSURLAuthenticationMethodHTTPBasic"}) {
    EXPECT_EQ(fake.challenge({method, "front.test"}),
              std::optional(NSURLSessionAuthChallengeDisposition::kPerformDefaultHandling))
        << method;
  }
  detail->back();
}

// A stub xdg-open first on PATH that writes its arguments, one a line.
class BrowserStub {
 public:
  // Puts the stub's directory ahead of the old search path, so a lookup of xdg-open by name finds
  // the stub first. The change affects the whole process and lasts until the destructor restores
  // the old text, so an instance has to outlive the openings it is to catch.
  BrowserStub() {
    m_record = m_dir.path() + "/opened";
    const std::string script = m_dir.path() + "/xdg-open";
    // One line per argument makes a split address visible as several lines. The temporary stream
    // closes at the end of this statement, so the script is complete before it is made executable
    // and run.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_record << "'; done\n";
    ::chmod(script.c_str(), 0755);
    // getenv gives null when the variable is unset, and a std::string must not be built from null.
    const char* path = std::getenv("PATH");
    m_oldPath = path ? path : "";
    ::setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
  }
  ~BrowserStub() { ::setenv("PATH", m_oldPath.c_str(), 1); }
  // What the stub was given, waiting a little for the detached process.
  std::vector<std::string> Opened(size_t expected) const {
    std::vector<std::string> lines;
    // Rereads the record from the start every 10 ms, for about two seconds at most, and then
    // returns whatever is there. The record is never emptied, so expected counts the lines since
    // the stub was made: 1 after the first opening, 2 after the second.
    for (int i = 0; i < 200; ++i) {
      lines.clear();
      std::ifstream in(m_record);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= expected && expected > 0) break;
      // When nothing is expected there is no line to wait for, so the loop gives a wrongly started
      // process about 0.2 seconds to show itself and then stops.
      if (expected == 0 && i > 20) break;
      ::usleep(10'000);
    }
    return lines;
  }

 private:
  testsupport::TempDir m_dir;
  std::string m_record;
  std::string m_oldPath;
};

TEST_F(WebBridge, OpenUrlHandsOnlyWebAddressesToTheBrowserAsOneArgument) {
  BrowserStub browser;
  auto detail = Open<Detail>();
  auto& fake = Fake(*detail);
  // The script address contains a closing parenthesis followed by a quote, which would end a plain
  // raw string early, hence the j delimiter on that one.
  for (const char* data : {R"({"name":"x"})", R"j({"url":"javascript:alert(1)"})j", R"({"url":"file:///etc/passwd"})",
                           R"({"url":"ftp://front.test/x"})", R"({"url":7})"}) {
    fake.postMessage("NativeMessageHandle", Envelope("openUrl", data));
  }
  // A window the page asks for is the second way to the browser, and the same limit to web
  // addresses has to hold there.
  fake.openWindow("file:///etc/shadow");
  EXPECT_EQ(browser.Opened(0), std::vector<std::string>{});
  // The space, the semicolon and the $( ) would be split or run if the address passed through a
  // shell. One recorded line with the exact text shows that it was handed over as a single
  // argument.
  const std::string address = "https://front.test/help?a=1&b=two words;$(touch x)";
  fake.postMessage("NativeMessageHandle", Envelope("openUrl", R"({"url":")" + address + R"("})"));
  EXPECT_EQ(browser.Opened(1), std::vector<std::string>{address});
  fake.openWindow("http://front.test/new");
  EXPECT_EQ(browser.Opened(2), (std::vector<std::string>{address, "http://front.test/new"}));
  EXPECT_TRUE(Answers(*detail).empty()) << "openUrl has no answer";
  detail->back();
}

TEST_F(WebBridge, TheLogHoldsNoPasswordTokenOrOAuthText) {
  auto detail = Open<Detail>();
  auto& fake = Fake(*detail);
  // The detail page has no handler for this identity, but the message is still logged, so the
  // masking has to happen whether or not a handler runs.
  fake.postMessage("NativeMessageHandle",
                   R"({"identity":"registSuccess","page":"register","data":{"userName":"bob","passWord":"Pa55-w0rd!"}})");
  // A page that posts its envelope as a JSON text.
  fake.postMessage("NativeMessageHandle",
                   R"("{\"identity\":\"registSuccess\",\"data\":{\"passWord\":\"Pa55-w0rd!\"}}")");
  // The answer to initPage carries the token and the OAuth text, which brings the outgoing
  // direction into the log as well.
  fake.postMessage("NativeMessageHandle", Envelope("initPage"));
  ASSERT_EQ(Answers(*detail).size(), 1u);
  const std::string oauth = KQWebViewController::getOauthVerifyCode().value_or("(none)");
  // Without a real code the loop below would search for the placeholder, and its absence would
  // prove nothing.
  ASSERT_NE(oauth, "(none)");
  // These two come first to show that the messages were logged, so a missing secret means it was
  // masked and not that the line was never written.
  EXPECT_TRUE(LogHas("sendMessageToWeb"));
  EXPECT_TRUE(LogHas("registSuccess"));
  // Cutting six characters removes "Basic " and leaves the encoded part, which must not appear on
  // its own either.
  for (const std::string& secret : {std::string("Pa55-w0rd!"), std::string(kToken), oauth,
                                    oauth.substr(6), GlobalMethods::buildSetting("OAuthSecretPublic")}) {
    EXPECT_FALSE(LogHas(secret)) << secret;
  }
  detail->back();
}

TEST_F(WebBridge, TheBasePageFindsNoAddressAndBothButtonsLeave) {
  for (bool retry : {false, true}) {
    bool shown = false;
    AnswerLoadFailure(retry, &shown);
    // The base class finds no page address, so the alert comes up without a load. Retry has no
    // address to try again and ends like Back, with the handler removed.
    auto base = Open<KQWebViewController>();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Fake(*base).loads().empty());
    EXPECT_EQ(Fake(*base).handlers(), (std::vector<std::string>{"+NativeMessageHandle", "-NativeMessageHandle"}));
  }
}

}  // namespace
}  // namespace webtest

namespace webtest {
namespace {

// Expected texts come from the same string table the sheets use, so the comparisons hold in
// whichever language the tests run.
std::string KeyText(const char* key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

TEST_F(WebBridge, TheAddressComesFromThePageTableOrTheEntranceAndAddressSteps) {
  AnswerSheetsWithOk();
  auto front = MeetingFrontService::instance();
  const std::vector<std::string> stays = {"+NativeMessageHandle"};
  const std::vector<std::string> left = {"+NativeMessageHandle", "-NativeMessageHandle"};
  struct Case {
    const char* what;
    std::function<void()> drive;  // after the view loaded, before the pump
    std::vector<std::string> loads;
    std::vector<std::string> sheets;
    std::vector<std::string> handlers;
  };
  // The row without a drive relies on the page table from the fixture, so it has to stay first:
  // the later rows replace that table with an empty one. They also differ in where the search
  // stops, at the entrance or at the address step, and each stop has a message of its own.
  const std::vector<Case> cases = {
      {"the table holds the page", nullptr, {kDetailUrl}, {}, stays},
      {"entrance too old", [&] { front->OnEntranceConfigFailed(-1); }, {}, {KeyText("ServiceVersionTooLow")}, left},
      {"entrance failed", [&] { front->OnEntranceConfigFailed(4098); }, {}, {KeyText("File_Error_2")}, left},
      {"entrance answered, no centre gives addresses",
       [&] { front->OnEntranceConfigRep(NSMutableString::make("private"), NSMutableString::make("5.1"), NSMutableString::make("")); },
       {},
       {KeyText("GetServerAddressFailed")},
       left},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SheetTexts().clear();
    if (c.drive) front->H5AddressDict = NSMutableDictionary::make();  // empty: ask first
    // Open is not used because its pump would come before the entrance answer. The view has to
    // load first, so that the page is already waiting when the answer is given.
    auto detail = std::make_shared<Detail>();
    detail->view();
    if (c.drive) c.drive();
    // Ends on the first outcome, either a sheet or a load, or after five seconds. The pump after
    // it runs what follows, such as the page leaving once its sheet is answered.
    NSRunLoop::runUntil([&] { return !SheetTexts().empty() || !Fake(*detail).loads().empty(); }, 5000);
    Pump();
    EXPECT_EQ(Fake(*detail).loads(), c.loads);
    EXPECT_EQ(SheetTexts(), c.sheets);
    EXPECT_EQ(Fake(*detail).handlers(), c.handlers) << "dismissing leaves the page";
    // Where a sheet appeared, its dismissal has already closed the page.
    if (c.handlers == stays) detail->back();
  }
}

TEST_F(WebBridge, ATableWithoutThePageGivesTheLoadFailure) {
  auto pages = NSMutableDictionary::make();
  auto entry = NSMutableDictionary::make();
  entry->setObject(NSString::from("https://front.test/help"), NSString::from("url"));
  pages->setObject(entry, NSString::from("help"));
  // A table that has entries but not this page leads straight to the Back / Retry alert. Only an
  // empty table makes the page ask the entrance first, as the rows of the previous test do.
  MeetingFrontService::instance()->H5AddressDict = pages;
  bool shown = false;
  AnswerLoadFailure(false, &shown);
  auto detail = Open<Detail>();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Fake(*detail).loads().empty());
}

}  // namespace
}  // namespace webtest

namespace webtest {
namespace {

// The page language the answers carry is the interface language's page form.
TEST(WebBridgeLanguage, InterfaceLanguagesGiveThePagesLanguage) {
  // The same rows as the test that goes through a page, here put to the conversion itself, so a
  // failure in both points to the conversion and a failure in the other alone to the way the code
  // reaches the answer.
  const std::pair<const char*, const char*> rows[] = {
      {"zh-Hans-CN", "zh-cn"}, {"zh-Hant-TW", "zh-tw"}, {"zh", "en-us"}, {"en", "en-us"}, {"fr", "en-us"}};
  for (const auto& [code, h5] : rows) {
    // Both sides are C strings, so the text has to be compared; EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(GlobalMethods::languageFormsFor(code, "en").h5, h5) << code;
  }
}

}  // namespace
}  // namespace webtest

namespace webtest {
namespace {

TEST_F(WebBridge, AClickAndKeysInTheWindowReachThePage) {
  auto detail = Open<Detail>();
  auto window = NSWindow::make({{0, 0}, {800, 600}});
  window->setContentViewController(detail);
  window->makeKeyAndOrderFront();
  Pump();
  window->displayIfNeeded();
  // The point lies inside the 800 by 600 window. In the fake's record the button press is "mouse
  // 1" and the release "mouse 2", after AppKit's event type numbers. The key comes last, and
  // nothing here gives the page the keyboard focus by hand.
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {110, 300}, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {110, 300}, 0, 1, window));
  window->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, "a", "a", window));
  EXPECT_EQ(Fake(*detail).events(), (std::vector<std::string>{"mouse 1", "mouse 2", "key a"}));
  detail->back();
}

}  // namespace
}  // namespace webtest
