// The room layout reader holds its thread 200 ms for an older-form layout whose screen 0
// shows data area 1, on the process clock, which the test moves; every other layout
// returns at once.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <future>
#include <string>

#include "base/WXmlParser.h"
#include "platform/clock.h"
#include "windows/client/meetingcore/LayoutProtocol.h"

namespace wincoretest {
namespace {

using namespace std::chrono_literals;

// The async policy forces a real thread; a deferred call would run inside get() and could not be
// watched while it waits. The text is captured by value, so the thread does not depend on the
// caller's string. A text that fails to load gives false, which the tests tell apart from a layout
// that was read.
std::future<bool> ReadOnAnotherThread(const std::string& text) {
  return std::async(std::launch::async, [text] {
    TiXmlElement cmd("cmd");
    if (!WXmlParser_LoadCommand(&cmd, text.c_str(), int(text.size()))) return false;
    return meetingcore::MeetingServerProtocol::ParseWndState(&cmd) != nullptr;
  });
}

class WndStatePause : public ::testing::Test {
 protected:
  void SetUp() override { platform::FreezeClockForTest(); }
  // The clock belongs to the process, so it is set running again after each test.
  void TearDown() override { platform::ThawClockForTest(); }
};

TEST_F(WndStatePause, OlderFormShowingDataAreaOneWaitsTwoHundredMilliseconds) {
  auto read = ReadOnAnotherThread(R"(<cmd id="6613"><V2><Mode val="1" /></V2><DataActive val="1" /></cmd>)");
  EXPECT_EQ(read.wait_for(50ms), std::future_status::timeout) << "the clock has not moved";
  // The clock is moved in microseconds: 199 * 1000 is 199 ms. The wait_for calls run on real time,
  // which goes on while the process clock stands.
  platform::AdvanceClockForTest(199 * 1000);
  EXPECT_EQ(read.wait_for(50ms), std::future_status::timeout) << "199 ms is not yet 200";
  platform::AdvanceClockForTest(1 * 1000);
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(read.get());
}

TEST_F(WndStatePause, EveryOtherLayoutReturnsAtOnce) {
  // Each layout misses one of the conditions: the first also has the V3 form, the second shows
  // data area 2 and the third has no V2 element.
  const char* const layouts[] = {
      R"(<cmd id="6613"><V3><ScreenID val="0" /><LayoutMode val="1" /><DataArea><ID val="1" /><ScreenID val="0" />)"
      R"(<Style val="1" /><UserData val="1" /></DataArea></V3><V2><Mode val="1" /></V2><DataActive val="1" /></cmd>)",
      R"(<cmd id="6613"><V2><Mode val="1" /></V2><DataActive val="2" /></cmd>)",
      R"(<cmd id="6613"><Mode val="1" /><DataActive val="1" /></cmd>)",
  };
  for (const char* text : layouts) {
    SCOPED_TRACE(text);
    auto read = ReadOnAnotherThread(text);
    // A reader that is held would wait for ever on a frozen clock and get() would block with it,
    // so the clock is moved on after the failure is noted.
    if (read.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "held although the clock stands";
      platform::AdvanceClockForTest(1000 * 1000);  // lets the reader end
    }
    EXPECT_TRUE(read.get());
  }
}

}  // namespace
}  // namespace wincoretest
