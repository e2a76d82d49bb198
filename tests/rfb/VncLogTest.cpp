#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/log/LogDefine.h"
#include "base/log/LogScramble.h"
#include "platform/paths.h"
#include "rfb/LogWriter.h"
#include "rfb/WVncLog.h"
#include "tests/support/TestFramework.h"

namespace {

rfb::LogWriter vncChannel("VncLogTest");

// Every "vncmp" log file's text under the framework's work folder and the log root.
std::string VncmpLogText() {
  std::string text;
  for (const std::string& root : {testsupport::WorkFolder(), platform::LogRoot()}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file() || it->path().filename().string().rfind("vncmp", 0) != 0) continue;
      std::ifstream in(it->path(), std::ios::binary);
      const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The log centre may write its files masked.
      text += raw + Corvalink::DecodeScrambledLog(raw);
    }
  }
  return text;
}

bool EventuallyContains(const std::string& part) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (VncmpLogText().find(part) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

// The module logger's level decides; the channel binding passes info at 30.
TEST(VncLog, AChannelsInfoLineReachesTheLogFileOnlyWhileVncmpIsAtLevelTwo) {
  ASSERT_EQ(vnclog::VncModuleLogOpen(testsupport::Framework()), S_OK);
  vnclog::WVncLog::instance().Register();
  ASSERT_TRUE(rfb::logParams.setParam("*:WVNCLOG:30"));
  Corvalink::ILogMgr* mgr = Corvalink::GetLogMgr();

  mgr->SetAllLogLevels(Corvalink::LOG_LEVEL_TRACE);
  vncChannel.debug("debug line at level two");
  vncChannel.info("info line at level %d", 2);
  EXPECT_TRUE(EventuallyContains("VncLogTest:info line at level 2."));

  mgr->SetAllLogLevels(Corvalink::LOG_LEVEL_WARNING);
  vncChannel.info("info line at level %d", 3);
  mgr->SetAllLogLevels(Corvalink::LOG_LEVEL_TRACE);
  vncChannel.info("info line back at level %d", 2);
  // Lines reach the file in order: once the last is there, an earlier one would be too.
  EXPECT_TRUE(EventuallyContains("VncLogTest:info line back at level 2."));
  const std::string text = VncmpLogText();
  EXPECT_EQ(text.find("info line at level 3"), std::string::npos);
  EXPECT_EQ(text.find("debug line at level two"), std::string::npos);

  // Closed: lines go nowhere.
  vnclog::VncModuleLogClose();
  EXPECT_FALSE(vnclog::VncModuleLogIsOpen());
  vncChannel.info("after close");
  rfb::logParams.setParam("");
}
