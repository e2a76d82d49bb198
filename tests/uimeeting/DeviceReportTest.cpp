/*
 * Sends device reports to local HTTP and HTTPS servers and checks the JSON body, its signature,
 * the peer verification and the addresses that are refused. The fixture creates the web request
 * component, writes a small machine description under a temporary root and collects log lines
 * under a mutex. A test hands both to a DeviceReport and uploads a model carrying the server's
 * address. The call's return value tells only whether a report was started; its outcome appears
 * later as a log line, which WaitForOutcome waits for.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/IWebRequest.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/services/DeviceReport.h"

namespace {

using testsupport::FakeHttpServer;
using testsupport::HttpScriptedReply;
using testsupport::NginxServer;
using testsupport::TempDir;

constexpr char kPath[] = "/analysis/v2/clients/devices/";
// The two texts differ only in their last two characters, so a search must use the whole text and
// not a shared beginning.
constexpr char kSucceeded[] = "设备信息上传分析成功";
constexpr char kFailed[] = "设备信息上传分析失败";

class DeviceReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The component comes back with a reference that the fixture owns; TearDown pairs this with
    // Uninit and then Release.
    ASSERT_TRUE(SUCCEEDED(testsupport::Framework()->CreateComponent(
        webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr, reinterpret_cast<void**>(&m_web))));
    m_web->Init(nullptr);
    // The lock allows a line to arrive on another thread while the test is waiting, and the notify
    // wakes that wait.
    SetUiLogCallback([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_lines.push_back(line);
      m_logged.notify_all();
    });
    // The tree mirrors the Linux paths below a root of its own, so the expected values do not
    // depend on the machine running the test.
    for (const char* folder : {"proc", "etc", "sys/class/dmi/id"}) std::filesystem::create_directories(m_root / folder);
    testsupport::WriteFile(m_root / "proc/cpuinfo", "processor\t: 0\nmodel name\t: Corva Test CPU 9000\n");
    testsupport::WriteFile(m_root / "etc/os-release", "NAME=Test\nPRETTY_NAME=\"Test Linux 12\"\n");
    testsupport::WriteFile(m_root / "sys/class/dmi/id/sys_vendor", "Corva Machines\n");
    testsupport::WriteFile(m_root / "sys/class/dmi/id/product_name", "Bench 7\n");
  }
  void TearDown() override {
    // The component is shut down while the log callback is still in place. The callback captures
    // the fixture and so has to be cleared before the fixture goes. The CA file and the stored
    // address are process-wide and are undone here even when a test stops early.
    m_web->Uninit();
    m_web->Release();
    SetUiLogCallback(nullptr);
    webrequest::SetExtraCaFile("");
    NSUserDefaults::standardUserDefaults().removeObjectForKey("ANALYSIS_POST_DEVICES");
  }

  static LocalFeatureJSONModel Model(const std::string& url) {
    LocalFeatureJSONModel model;
    model.appKey = "k-7f3a";
    model.version = "3.2.1";
    model.url = url;
    model.meetingObj.meetingStatus = "in";
    model.meetingObj.bpartnerId = 4711;
    return model;
  }

  // The report's outcome as logged: true for success; false after the time without one.
  bool WaitForOutcome(bool* succeeded) {
    // The condition is tested before the first wait, so an outcome logged earlier is found too.
    // The first outcome line decides, which means old lines must be cleared before a second
    // report. On a timeout the flag keeps the caller's value.
    std::unique_lock<std::mutex> lock(m_mutex);
    auto outcome = [&] {
      for (const std::string& line : m_lines) {
        if (line.find(kSucceeded) != std::string::npos || line.find(kFailed) != std::string::npos) {
          *succeeded = line.find(kSucceeded) != std::string::npos;
          return true;
        }
      }
      return false;
    };
    return m_logged.wait_for(lock, std::chrono::seconds(30), outcome);
  }

  webrequest::IWebRequest* m_web = nullptr;
  TempDir m_root;
  std::mutex m_mutex;
  std::condition_variable m_logged;
  std::vector<std::string> m_lines;  // guarded by m_mutex
};

// A missing or non-string member becomes a readable text that fails the comparison, where
// RapidJSON's own accessors would assert. The value passed in must be an object.
std::string Text(const rapidjson::Value& object, const char* name) {
  return object.HasMember(name) && object[name].IsString() ? object[name].GetString() : "<missing>";
}

TEST_F(DeviceReportTest, PlainHttpAddressReceivesTheSignedReport) {
  FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The reply is scripted before the upload, so it is ready whenever the request arrives.
  server.OnPath(kPath, {HttpScriptedReply{200, {{"Content-Type", "application/json"}}, "{\"code\":0}"}});
  DeviceReport report(m_web, m_root.path());
  ASSERT_TRUE(report.uploadDeviceInfosWithModel(Model(server.Url(kPath))));
  ASSERT_TRUE(server.WaitForRequests(1, 30000));
  const auto request = server.Requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_NE(request.Header("Content-Type").find("application/json"), std::string::npos);

  rapidjson::Document body;
  ASSERT_FALSE(body.Parse(request.body.c_str()).HasParseError()) << request.body;
  EXPECT_EQ(Text(body, "appkey"), "k-7f3a");
  EXPECT_EQ(Text(body, "version"), "3.2.1");
  ASSERT_TRUE(body.HasMember("meeting") && body["meeting"].IsObject());
  EXPECT_EQ(Text(body["meeting"], "meetingStatus"), "in");
  ASSERT_TRUE(body["meeting"].HasMember("bpartnerId"));
  EXPECT_EQ(body["meeting"]["bpartnerId"].GetInt64(), 4711);
  // Just the two fields that Model fills are sent; an extra meeting field would fail here.
  EXPECT_EQ(body["meeting"].MemberCount(), 2u);
  EXPECT_EQ(Text(body["event"], "code"), "POST_CLIENT_DATA");

  // The machine as CHardWareManager reads the fixture tree.
  const rapidjson::Value& device = body["device"];
  EXPECT_EQ(Text(device, "cpuModel"), "Corva Test CPU 9000");
  EXPECT_EQ(Text(device, "osVersion"), "Test Linux 12");
  EXPECT_EQ(Text(device, "manufacturer"), "Corva Machines");
  EXPECT_EQ(Text(device, "deviceModel"), "Bench 7");

  // The sign, by md5sum: appkey twice, version and the time stamp sent.
  ASSERT_TRUE(body.HasMember("timestamp") && body["timestamp"].IsInt64());
  // The time stamp is taken from the body, because a clock read here could differ from the one
  // signed. With a stamp of 1234 the signed text would be k-7f3ak-7f3a3.2.11234.
  std::string signed_ = "k-7f3ak-7f3a3.2.1" + std::to_string(body["timestamp"].GetInt64());
  // The shell tool gives a result independent of the code under test. printf adds no newline to
  // the hashed text, cut keeps the 32 hex digits and tr makes them upper case; the newline ending
  // the output is why one is added to the sign below.
  std::string md5 = testsupport::ShellOutput("printf %s '" + signed_ + "' | md5sum | cut -c1-32 | tr a-f A-F");
  EXPECT_EQ(Text(body, "sign") + "\n", md5);

  bool succeeded = false;
  ASSERT_TRUE(WaitForOutcome(&succeeded));
  EXPECT_TRUE(succeeded);
}

TEST_F(DeviceReportTest, HttpsPeerIsVerified) {
  NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  // The server's CA has to be known before the first report connects, or the good case would be
  // refused as well.
  webrequest::SetExtraCaFile(nginx.CaFile());
  struct Case {
    std::string url;
    bool received;
  } cases[] = {{nginx.HttpsUrl("/object"), true}, {nginx.SelfSignedUrl("/array"), false}};
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      // Without this the first report's success line would answer for the second report.
      m_lines.clear();
    }
    DeviceReport report(m_web, m_root.path());
    ASSERT_TRUE(report.uploadDeviceInfosWithModel(Model(c.url)));
    // Starting from the opposite of the expected value makes a flag that was never written fail
    // the check.
    bool succeeded = !c.received;
    ASSERT_TRUE(WaitForOutcome(&succeeded)) << c.url;
    EXPECT_EQ(succeeded, c.received) << c.url;
  }
  std::vector<std::string> paths;
  for (const auto& request : nginx.TlsLog()) paths.push_back(request.path);
  // The self-signed server's path is absent from the log, so its request was not merely reported
  // as failed: it never reached the server.
  EXPECT_EQ(paths, std::vector<std::string>{"/object"});
}

TEST_F(DeviceReportTest, NothingIsSentWithoutAnAddressOfItsOwn) {
  FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  EXPECT_EQ(DeviceReport::reportAddress(), "");
  DeviceReport report(m_web, m_root.path());
  // Cutting the scheme leaves host, port and path. The three refused addresses are thus an empty
  // one, one without a scheme and one with a scheme other than HTTP.
  const std::string hostOnly = server.Url(kPath).substr(std::string("http://").size());
  for (const std::string& url : {std::string(), hostOnly, "ftp://" + hostOnly}) {
    EXPECT_FALSE(report.uploadDeviceInfosWithModel(Model(url))) << url;
  }
  // The last two addresses name the listening server, so a request sent by mistake could show up
  // here.
  EXPECT_TRUE(server.Requests().empty());

  NSUserDefaults::standardUserDefaults().setObject(NSString::from(server.Url(kPath)), "ANALYSIS_POST_DEVICES");
  EXPECT_EQ(DeviceReport::reportAddress(), server.Url(kPath));
}

}  // namespace
