/*
 * Opens the log of the transfer code on the test framework, attaches a recording writer to its
 * logger and checks which lines arrive there, from the message parser, the congestion-control code
 * and the test itself. Lines are waited for by polling, so the test does not depend on delivery
 * before the logging call returns. The writer is detached and the log closed at the end, after
 * which the congestion-control callback must be gone.
 */
#include "Sonvix/avqostransfer/QosLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/congestionController/CcLog.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "base/log/LogDefine.h"
#include "tests/support/TestFramework.h"

namespace {

// Keeps a copy of each line. The mutex lets Write run on another thread while the test searches;
// the copy uses the given length and does not count on a terminating zero.
class RecordingWriter final : public Corvalink::ILogWriter {
 public:
  void Write(const char* data, uint32_t length, Corvalink::LogLevel) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(data, length);
  }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Looks every millisecond for up to 5 seconds, so a line that never comes gives false instead of a
// hang.
bool WaitFor(RecordingWriter& writer, const std::string& part) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!writer.Has(part)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(QosLog, LinesGoToTheAVQualityLoggerOfTheFrameworkWhileItIsOpen) {
  ASSERT_EQ(avqos_transfer::QosLogOpen(testsupport::Framework()), S_OK);
  RecordingWriter writer;
  ASSERT_TRUE(Corvalink::GetLogMgr()->AddLogWriterByName(avqos_transfer::kQosLoggerName, &writer));

  avqos_transfer::CAVQosMsgParser parser;
  // An empty packet makes the parser log an error that carries the two ids, 31 and 32.
  parser.Parse(nullptr, 0, 31, 32);
  EXPECT_TRUE(WaitFor(writer, "Parse Args["));
  EXPECT_TRUE(writer.Has("Error [31, 32]"));
  EXPECT_TRUE(writer.Has("CAVQosMsgParser.cpp"));
  // The congestion-control code's lines come the same way.
  const uint8_t empty[18] = {};
  EXPECT_EQ(bitrate_controller::TransportFeedback::ParseFrom(empty, sizeof(empty)), nullptr);
  EXPECT_TRUE(WaitFor(writer, "Empty feedback messages not allowed."));
  EXPECT_TRUE(writer.Has("TransportFeedback.cpp"));
  // Each keeps its own file; a level the stream logger does not know is dropped.
  CC_LOG(6, "cc line at level six");
  CC_LOG(bitrate_controller::CC_LOG_ERROR, "cc line at level four");
  EXPECT_TRUE(WaitFor(writer, "cc line at level four"));
  EXPECT_TRUE(writer.Has("QosLogTest.cpp"));
  // The level six line was logged before the level four one, and that has already arrived, so this
  // absence is not just a matter of looking too early.
  EXPECT_FALSE(writer.Has("cc line at level six"));

  // The writer lives on the stack of this test, so the logger must let go of it before the test
  // returns.
  Corvalink::GetLogMgr()->RemoveLogWriterByName(avqos_transfer::kQosLoggerName, &writer);
  avqos_transfer::QosLogClose();
  EXPECT_EQ(bitrate_controller::GetCcLogCallback(), nullptr);
}
