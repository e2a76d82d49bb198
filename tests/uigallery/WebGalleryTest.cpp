// The gallery's web page tool live on Xvfb with WebKitGTK: each of the sign-up, meeting
// information and sharing fixture pages, served on loopback, posts "initPage" and the
// tool prints the page's message and the answer as the log masks them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"

namespace {

std::string Fixture(const std::string& page) {
  std::ifstream in(std::string(CORVA_WEB_FIXTURES_DIR) + "/" + page + ".html", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WebGallery, EachPageToolAnswersItsFixturesInitPage) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  struct Case {
    const char* h5;
    const char* answered;  // a field only this page's answer has
  } cases[] = {{"register", "\"clientSource\":\"mac\""},
               {"roomInfo", "\"room\":0"},
               {"fileShare", "\"fileName\":\"meeting-record.mp4\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h5);
    testsupport::HttpScriptedReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    reply.body = Fixture(c.h5);
    server.OnPath(std::string("/") + c.h5 + ".html", {reply});
    std::vector<std::string> argv = {"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0",
                                     "XDG_DATA_DIRS=/usr/share"};
    if (::geteuid() == 0) argv.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");
    argv.insert(argv.end(), {UIGALLERY, "--page", "web", "--h5", c.h5, "--url", server.Url(std::string("/") + c.h5 + ".html"),
                             "--live"});
    const std::string out = dir / (std::string(c.h5) + ".out");
    testsupport::ChildProcess gallery(argv, out);
    ASSERT_TRUE(testsupport::WaitForFileText(out, c.answered, 30000)) << testsupport::ReadFile(out);
    const std::string text = testsupport::ReadFile(out);
    EXPECT_NE(text.find("didReceiveScriptMessage name:NativeMessageHandle"), std::string::npos) << text;
    EXPECT_NE(text.find("\"identity\":\"initPage\""), std::string::npos) << text;
    // The page's post-back runs nothing.
    EXPECT_TRUE(testsupport::WaitForFileText(out, "identity \"pageReceived\" ignored", 30000)) << text;
  }
}

}  // namespace
