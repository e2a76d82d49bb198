// The client's log statements over a recording log manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "windows/client/base/LogStatement.h"

namespace {

struct RecordedLine {
  std::string file;
  int level;
  std::string text;
};

// The text gathers in m_line and reaches the shared list only when the message is destroyed. A
// line in the list therefore shows that the message was both written and released.
class RecordingMessage final : public Corvalink::ILogMessage {
 public:
  RecordingMessage(std::vector<RecordedLine>* lines, RecordedLine line) : m_lines(lines), m_line(std::move(line)) {}
  ~RecordingMessage() override { m_lines->push_back(m_line); }
  // Text is appended, so several calls on one message still give a single line. One call adds at
  // most 255 characters, as vsnprintf cuts the rest.
  void Printf(const char* format, va_list args) override {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    m_line.text += text;
  }
  void PrintfW(const wchar_t* format, va_list args) override {
    wchar_t text[256];
    std::vswprintf(text, 256, format, args);
    // Each wide character is narrowed by a plain cast, which keeps ASCII text intact; wide texts
    // in these cases should stay within ASCII.
    for (const wchar_t* c = text; *c; ++c) m_line.text += char(*c);
  }
  void Print(Corvalink::IPrintableObject*) override {}
  std::ostream& GetStream() override { return m_stream; }

 private:
  // The list belongs to the log manager, which has to outlive its messages.
  std::vector<RecordedLine>* m_lines;
  RecordedLine m_line;
  std::ostringstream m_stream;
};

// The manager has one level for all handles and ignores the handle it is given, so a case may bind
// any non-zero number.
class RecordingLogMgr final : public Corvalink::ILogMgr {
 public:
  uint64_t CreateLogger(const Corvalink::LoggerParam*, Corvalink::LogLevel) override { return 1; }
  void DestroyLogger(uint64_t) override {}
  bool AddLogWriter(uint64_t, Corvalink::ILogWriter*) override { return true; }
  bool RemoveLogWriter(uint64_t, Corvalink::ILogWriter*) override { return true; }
  bool AddLogWriterByName(const char*, Corvalink::ILogWriter*) override { return true; }
  bool RemoveLogWriterByName(const char*, Corvalink::ILogWriter*) override { return true; }
  void WriteLog(uint64_t, const char*, uint32_t, Corvalink::LogLevel) override {}
  void SetLogLevel(uint64_t, Corvalink::LogLevel level) override { m_level = level; }
  Corvalink::LogLevel GetLogLevel(uint64_t) override { return m_level; }
  void SetLogSaveDays(uint32_t) override {}
  // The message is created with new and not kept here, so the code that asked for it has to delete
  // it; until then its line is missing from the list.
  Corvalink::ILogMessage* CreateMessage(uint64_t, Corvalink::LogLevel level, const char* file, int) override {
    ++created;
    return new RecordingMessage(&lines, {file, level, ""});
  }
  void SetPrefix(const char*) override {}
  void SetAllLogLevels(Corvalink::LogLevel level) override { m_level = level; }

  // lines grows when a message is destroyed and created when one is made, so comparing the two
  // reveals a message that was never released.
  std::vector<RecordedLine> lines;
  int created = 0;

 private:
  Corvalink::LogLevel m_level = Corvalink::LOG_LEVEL_TRACE;
};

class LogStatementTest : public testing::Test {
 protected:
  // The binding outlives a single case while m_mgr goes with the fixture. Without this call, the
  // next case's statements could reach a destroyed manager.
  void TearDown() override { ClearClientLogBinding(); }
  RecordingLogMgr m_mgr;
};

TEST_F(LogStatementTest, NothingBeforeTheBindingOrAfterItIsCleared) {
  KQ_LOG("%s()\n", "KQApp::Init");
  // Handle 0 stands for no logger, so a manager alone is not enough to make statements write.
  SetClientLogBinding(&m_mgr, 0);
  KQ_LOG("no logger handle\n");
  SetClientLogBinding(&m_mgr, 7);
  ClearClientLogBinding();
  KQ_LOGW(L"%ls\n", L"after release");
  // The count covers all three statements: before any binding, with handle 0 and after the
  // clearing.
  EXPECT_EQ(m_mgr.created, 0);
  // A statement that is not written has no message, so these functions must accept null and return
  // 0.
  EXPECT_EQ(LogMessage_PrintfA(nullptr, "x"), 0);
  EXPECT_EQ(LogMessage_Commit(nullptr), 0);
}

TEST_F(LogStatementTest, LevelDecidesBeforeARecordIsMade) {
  SetClientLogBinding(&m_mgr, 7);
  const struct {
    Corvalink::LogLevel level;
    size_t lines;
  } cases[] = {{Corvalink::LOG_LEVEL_INFO, 2}, {Corvalink::LOG_LEVEL_TRACE, 2}, {Corvalink::LOG_LEVEL_WARNING, 0}};
  // Both statements are written at INFO and at TRACE and neither at WARNING, hence 2, 2 and 0
  // lines.
  for (const auto& c : cases) {
    // The manager is shared by the whole loop, so the previous round's lines and count have to go
    // first.
    m_mgr.lines.clear();
    m_mgr.created = 0;
    m_mgr.SetLogLevel(7, c.level);
    KQ_LOG("%s()\n", "MMNotificationClient::Init");
    KQ_LOGW(L"device %ls.\n", L"mic");
    EXPECT_EQ(m_mgr.lines.size(), c.lines) << c.level;
    EXPECT_EQ(size_t(m_mgr.created), c.lines) << "records made only when written";
  }
  m_mgr.SetLogLevel(7, Corvalink::LOG_LEVEL_TRACE);
  m_mgr.lines.clear();
  KQ_LOG("%s()\n", "MMNotificationClient::Init");
  KQ_LOGW(L"device %ls.\n", L"mic");
  // The checks below index the list, so a wrong size must end the case here.
  ASSERT_EQ(m_mgr.lines.size(), 2u);
  EXPECT_EQ(m_mgr.lines[0].text, "MMNotificationClient::Init()\n");
  EXPECT_EQ(m_mgr.lines[1].text, "device mic.\n");
  EXPECT_EQ(m_mgr.lines[0].level, Corvalink::LOG_LEVEL_TRACE);
  // The recorded name may carry a folder path, so the file name is searched for and not compared
  // whole.
  EXPECT_NE(m_mgr.lines[0].file.find("LogStatementTest.cpp"), std::string::npos);
}

TEST_F(LogStatementTest, EmptyTextStillCommitsOneLine) {
  SetClientLogBinding(&m_mgr, 7);
  KQ_LOG("%s", "");
  ASSERT_EQ(m_mgr.lines.size(), 1u);
  EXPECT_EQ(m_mgr.lines[0].text, "");
}

}  // namespace
