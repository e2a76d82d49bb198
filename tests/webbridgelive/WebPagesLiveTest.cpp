// The sign-up, meeting information and record-sharing pages in WebKitGTK under Xvfb,
// their fixture pages served over loopback HTTP: each page posts "initPage" to
// "NativeMessageHandle" once loaded and posts back what "PageMessageHandle" received,
// which must be the expected envelope, a text with U+2028 and U+2029 included.
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/webkit/WebKitGtkBackend.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/webbridgelive/LiveWebKit.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/files/KQShareRecordFileWebVC.h"
#include "ui/home/invite/KQMeetingInfoController.h"
#include "ui/home/web/KQRegisterViewController.h"

namespace webpageslive {
namespace {

constexpr uint32_t kWaitMs = 20000;
constexpr const char* kToken = "live-tok-9191";
constexpr const char* kHomepage = "http://front.test/kqapi";

using livewebkit::ReadFile;

// jq's output of the filter over the JSON text.
std::string Jq(const std::string& json, const std::string& filter) {
  testsupport::TempDir dir;
  std::ofstream(dir / "in.json") << json;
  std::ofstream(dir / "filter.jq") << filter;
  std::string out;
  if (FILE* pipe = ::popen(("jq -S -c -f '" + (dir / "filter.jq") + "' '" + (dir / "in.json") + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The text as a JSON string.
std::string Quoted(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

class WebPagesLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installed = livewebkit::StartOnXvfb(&xvfb);
    if (xvfb->display().empty()) return;
    server = new testsupport::FakeHttpServer();
    for (const char* page : {"register", "roomInfo", "fileShare"}) {
      const std::string body = ReadFile(std::string(CORVA_SOURCE_DIR) + "/tests/data/web/" + page + ".html");
      testsupport::HttpScriptedReply reply;
      reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
      reply.body = body;
      server->OnPath(std::string("/web/") + page + ".html", {reply});  // the last reply repeats
    }
  }
  static void TearDownTestSuite() {
    WKWebView::setBackendFactory(nullptr);
    delete server;
    delete xvfb;
  }
  void SetUp() override {
    ASSERT_TRUE(installed) << "WebKitGTK did not start";
    ASSERT_TRUE(server->Listening());
    NSUserDefaults::resetStandardUserDefaults();
    auto urls = NSMutableDictionary::make();
    urls->setObject(NSString::from(kHomepage), NSString::from("INTERFACE_HOMEPAGE"));
    NSUserDefaults::standardUserDefaults().setObject(urls, "MeetingFrontURL");
    m_savedPages = MeetingFrontService::instance()->H5AddressDict;
    auto pages = NSMutableDictionary::make();
    for (const char* page : {"register", "roomInfo", "fileShare"}) {
      auto entry = NSMutableDictionary::make();
      entry->setObject(NSString::from(server->Url(std::string("/web/") + page + ".html")), NSString::from("url"));
      pages->setObject(entry, NSString::from(page));
    }
    MeetingFrontService::instance()->H5AddressDict = pages;
    meetingmanager::RespondTokenInfo account;
    account.access_token = kToken;
    meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(account);
    auto room = std::make_shared<RoomInfoObj>();
    room->dwRealRoomID = 880011;
    m_meeting.runningRoom = room;
    SetUiLogCallback([this](const std::string& line) { m_log.push_back(line); });
  }
  void TearDown() override {
    NSRunLoop::runUntil([] { return false; }, 100);
    SetUiLogCallback(nullptr);
    MeetingFrontService::instance()->H5AddressDict = m_savedPages;
    meetingmanager::CMeetingMgrDataContainer::GetInstance().SetAccount(meetingmanager::RespondTokenInfo{});
    NSUserDefaults::resetStandardUserDefaults();
  }
  // What the page's PageMessageHandle received, as the JSON text of a list.
  static std::string Received(KQWebViewController& controller) {
    std::string text;
    bool done = false;
    controller.webView()->evaluateJavaScript("state()", [&](const std::string& result, const NSError*) {
      text = result;
      done = true;
    });
    NSRunLoop::runUntil([&] { return done; }, kWaitMs);
    return Jq(text.empty() ? "\"[]\"" : text, "fromjson");
  }
  std::shared_ptr<NSWindow> Show(const std::shared_ptr<KQWebViewController>& controller) {
    m_window = NSWindow::make({{0, 0}, {800, 600}});
    m_window->setContentViewController(controller);
    m_window->makeKeyAndOrderFront();
    return m_window;
  }
  size_t LogCount(const std::string& text) const {
    size_t count = 0;
    for (const auto& line : m_log) count += line.find(text) != std::string::npos;
    return count;
  }
  // The common payload every answer carries, as jq object text.
  static std::string Common() {
    const std::string pair =
        GlobalMethods::buildSetting("OAuthClientIdPublic") + ":" + GlobalMethods::buildSetting("OAuthSecretPublic");
    // jq computes the Base64 text itself.
    return "\"oauthVerify\": (\"Basic \" + (" + Quoted(pair) + " | @base64)), \"interfaceDomain\": \"" + kHomepage +
           "\", \"result\": 0, \"language\": " + Quoted(GlobalMethods::h5CurrentLanguage()->utf8());
  }

  static testsupport::XvfbServer* xvfb;
  static testsupport::FakeHttpServer* server;
  static bool installed;
  testsupport::TempHome m_home;
  testsupport::FakeMeetingWindow m_meeting{[](const std::string&) {}};
  std::shared_ptr<NSMutableDictionary> m_savedPages;
  std::shared_ptr<NSWindow> m_window;
  std::vector<std::string> m_log;
};

testsupport::XvfbServer* WebPagesLive::xvfb = nullptr;
testsupport::FakeHttpServer* WebPagesLive::server = nullptr;
bool WebPagesLive::installed = false;

TEST_F(WebPagesLive, EachPageReceivesItsExpectedEnvelope) {
  const std::string name = "Plan\u2028A\u2029B.mp4";
  auto bundle = NSBundle::mainBundle();
  const std::string version = bundle ? bundle->infoValue("CFBundleShortVersionString") : "";
  struct Case {
    const char* page;
    std::function<std::shared_ptr<KQWebViewController>()> make;
    std::string data;  // the page's own fields, as jq object text
  };
  const std::vector<Case> cases = {
      {"register", [] { return std::make_shared<KQRegisterViewController>(); },
       "\"clientSource\": \"mac\", \"clientVersion\": " + Quoted((version)) +
           ", \"agentCode\": " + Quoted((MeetingFrontManager::instance()->getChannelCode()))},
      {"roomInfo", [] { return std::make_shared<KQMeetingInfoController>(); },
       std::string("\"room\": 880011, \"token\": \"") + kToken + "\""},
      {"fileShare",
       [&] {
         auto share = std::make_shared<KQShareRecordFileWebVC>();
         share->fileName = name;
         share->rescID = 4242;
         return share;
       },
       std::string("\"token\": \"") + kToken + "\", \"type\": \"serverRecordFile\", \"manual\": 1, " +
           "\"returnViewer\": 0, \"resource\": [{\"fileName\": " + Quoted((name)) + ", \"rescId\": 4242}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    m_log.clear();
    auto controller = c.make();
    Show(controller);
    std::string got;
    ASSERT_TRUE(NSRunLoop::runUntil([&] { got = Received(*controller); return got.find("initPage") != std::string::npos; },
                                    kWaitMs))
        << got;
    const std::string expected = Jq("null", std::string("[{\"identity\": \"initPage\", \"page\": \"") + c.page +
                                                "\", \"type\": 0, \"data\": {" + Common() + ", " + c.data + "}}]");
    EXPECT_EQ(got, expected);
    // The page's post-back reached the client and ran nothing.
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return LogCount("identity \"pageReceived\" ignored") > 0; }, kWaitMs));
    EXPECT_EQ(LogCount("sendMessageToWeb"), 1u);
    controller->back();
    m_window->close();
  }
}

TEST_F(WebPagesLive, APictureOfTheSignUpFixtureInItsWindow) {
  auto page = std::make_shared<KQRegisterViewController>();
  Show(page);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return Received(*page).find("initPage") != std::string::npos; }, kWaitMs));
  NSRunLoop::runUntil([] { return false; }, 500);  // the engine's next picture
  testsupport::TempDir dir;
  const std::string shot = dir / "register.png";
  ASSERT_TRUE(Renderer::writePNG(*m_window, shot));
  if (const char* keep = std::getenv("WEBBRIDGE_PICTURES"))
    std::system(("cp '" + shot + "' '" + keep + "'").c_str());
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.width(), 800);
  EXPECT_EQ(picture.at(5, 580), 0xF4F6FAu) << "the page's background";
  bool heading = false;
  for (int y = 24; y < 50 && !heading; ++y)
    for (int x = 24; x < 300 && !heading; ++x) heading = picture.at(x, y) != 0xF4F6FAu;
  EXPECT_TRUE(heading) << "the page's heading";
  page->back();
}

}  // namespace
}  // namespace webpageslive
