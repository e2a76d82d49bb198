// The congestion-control log front end: with no callback installed its lines go to the
// stream logger "AVQuality" by the callback's rules (1,024-byte text, levels 1 to 5,
// the logger's level); an installed callback takes them instead, until it is removed.
#include "Sonvix/congestionController/CcLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/LogDefine.h"

namespace {

class CcLineWriter final : public Corvalink::ILogWriter {
 public:
  void Write(const char* data, uint32_t length, Corvalink::LogLevel level) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back({std::string(data, length), level});
  }
  // The lines holding `part`, waiting up to 5 s for the first.
  std::vector<std::pair<std::string, int>> WaitFor(const std::string& part) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      std::vector<std::pair<std::string, int>> found = With(part);
      if (!found.empty() || std::chrono::steady_clock::now() > deadline) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<std::pair<std::string, int>> With(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<std::string, int>> found;
    for (const auto& line : m_lines)
      if (line.first.find(part) != std::string::npos) found.push_back(line);
    return found;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<std::string, int>> m_lines;
};

// The logger is gone at the end, so a later test starts from no "AVQuality" at all.
class CcDefaultLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bitrate_controller::SetCcLogCallback(nullptr);
    ASSERT_TRUE(Mgr()->AddLogWriterByName(bitrate_controller::kCcDefaultLoggerName, &m_writer));
  }
  void TearDown() override {
    Mgr()->RemoveLogWriterByName(bitrate_controller::kCcDefaultLoggerName, &m_writer);
    Mgr()->DestroyLogger(Handle());
  }
  static Corvalink::ILogMgr* Mgr() { return Corvalink::GetLogMgr(); }
  // The handle of "AVQuality" (registering it when it is not there yet).
  static uint64_t Handle() {
    Corvalink::LoggerParam param;
    std::snprintf(param.szName, sizeof(param.szName), "%s", bitrate_controller::kCcDefaultLoggerName);
    return Mgr()->CreateLogger(&param, Corvalink::LOG_LEVEL_TRACE);
  }

  CcLineWriter m_writer;
};

TEST_F(CcDefaultLogTest, WritesToAVQualityWithItsLevelFileAndLine) {
  const int line = __LINE__ + 1;
  CC_LOG(bitrate_controller::CC_LOG_WARNING, "Delta %d of %s", 7, "seq");
  const auto lines = m_writer.WaitFor("Delta 7 of seq");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, Corvalink::LOG_LEVEL_WARNING);
  EXPECT_NE(lines[0].first.find("CcLogTest.cpp"), std::string::npos) << lines[0].first;
  EXPECT_NE(lines[0].first.find(std::to_string(line)), std::string::npos) << lines[0].first;
}

TEST_F(CcDefaultLogTest, DropsLevelsOutsideOneToFiveAndBelowTheLoggersLevel) {
  struct Case {
    int level;
    bool written;
  };
  // The logger starts at level 2 (TRACE).
  const Case cases[] = {{-1, false}, {0, false}, {1, false}, {2, true}, {3, true},
                        {4, true},   {5, true},  {6, false}, {255, false}};
  for (const Case& c : cases) CC_LOG(c.level, "level case %d.", c.level);
  // An ERROR line waits until it is written, so everything before it is there too.
  CC_LOG(bitrate_controller::CC_LOG_ERROR, "level cases done.");
  ASSERT_EQ(m_writer.WaitFor("level cases done.").size(), 1u);
  for (const Case& c : cases) {
    const auto lines = m_writer.With("level case " + std::to_string(c.level) + ".");
    EXPECT_EQ(lines.size(), c.written ? 1u : 0u) << "level " << c.level;
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].second, c.level);
    }
  }

  // The level set on the logger is the filter, whoever registered it.
  Mgr()->SetLogLevel(Handle(), Corvalink::LOG_LEVEL_ERROR);
  CC_LOG(bitrate_controller::CC_LOG_WARNING, "warning under error level.");
  CC_LOG(bitrate_controller::CC_LOG_ERROR, "error at error level.");
  ASSERT_EQ(m_writer.WaitFor("error at error level.").size(), 1u);
  EXPECT_TRUE(m_writer.With("warning under error level.").empty());
}

TEST_F(CcDefaultLogTest, CutsTheTextAt1024Bytes) {
  const std::string longText(3000, 'x');
  CC_LOG(bitrate_controller::CC_LOG_ERROR, "<%s>", longText.c_str());
  const auto lines = m_writer.WaitFor("<xxx");
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0].first;
  const size_t start = line.find('<');
  size_t end = start + 1;
  while (end < line.size() && line[end] == 'x') ++end;
  EXPECT_EQ(end - start, size_t(bitrate_controller::kCcLogTextBytes - 1)) << "the '<' and 1,022 of the x";
  EXPECT_EQ(line.find('>'), std::string::npos);
}

std::vector<std::string>& CallbackLines() {
  static std::vector<std::string> lines;
  return lines;
}

void KeepLine(int level, const char* file, int line, const char* format, va_list args) {
  char text[bitrate_controller::kCcLogTextBytes];
  std::vsnprintf(text, sizeof(text), format, args);
  CallbackLines().push_back(std::to_string(level) + " " + file + ":" + std::to_string(line) + " " + text);
}

TEST_F(CcDefaultLogTest, AnInstalledCallbackTakesTheLinesUntilItIsRemoved) {
  CallbackLines().clear();
  bitrate_controller::SetCcLogCallback(&KeepLine);
  const int line = __LINE__ + 1;
  CC_LOG(bitrate_controller::CC_LOG_ERROR, "to the callback %u", 3u);
  bitrate_controller::SetCcLogCallback(nullptr);
  CC_LOG(bitrate_controller::CC_LOG_ERROR, "to the default again");

  ASSERT_EQ(CallbackLines().size(), 1u);
  EXPECT_NE(CallbackLines()[0].find("4 "), std::string::npos);
  EXPECT_NE(CallbackLines()[0].find("CcLogTest.cpp:" + std::to_string(line) + " to the callback 3"),
            std::string::npos)
      << CallbackLines()[0];
  EXPECT_EQ(m_writer.WaitFor("to the default again").size(), 1u);
  EXPECT_TRUE(m_writer.With("to the callback").empty());
}

}  // namespace
