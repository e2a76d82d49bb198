// The program's neighbours of the start-up room window: a device report still queued when
// the client ends finds the web request component gone and sends nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "tests/support/TestFramework.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/StartupRoomPeers.h"

namespace {

TEST(StartupRoomPeersReport, APostThatOutlivesThePeersSendsNothing) {
  webrequest::IWebRequest* web = nullptr;
  ASSERT_TRUE(SUCCEEDED(testsupport::Framework()->CreateComponent(
      webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr, reinterpret_cast<void**>(&web))));
  web->Init(nullptr);
  std::mutex mutex;
  std::vector<std::string> lines;
  SetUiLogCallback([&](const std::string& line) {
    std::lock_guard<std::mutex> guard(mutex);
    lines.push_back(line);
  });
  auto peers = StartupRoomPeers::standard(web);
  auto post = peers->deviceReportPoster();
  ASSERT_TRUE(post);
  peers.reset();  // the client ends while the report waits on the background queue
  LocalFeatureJSONModel model;
  model.url = "http://127.0.0.1:0/analysis/v2/clients/devices/";
  model.meetingObj.meetingStatus = "in";
  post(model);
  SetUiLogCallback(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"device report: not sent, the client is ending"}));
}

}  // namespace
