// Speaker audio reaching the member panel: one log line per speaker every 10 s at most,
// with the blocks counted since the previous one, and blocks sent from the media
// processor's thread handed to the panel on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CoreLog.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"

namespace member_tests {
namespace {

class SpeakerAudio : public MemberPanelTest {
 protected:
  void SetUp() override {
    MemberPanelTest::SetUp();
    meetingcore::SetCoreLog(&log);
  }
  void TearDown() override {
    meetingcore::SetCoreLog(nullptr);
    MemberPanelTest::TearDown();
  }
  std::vector<std::string> SpeakerLines() {
    std::vector<std::string> lines;
    for (const auto& line : log.Lines())
      if (line.find("dataLen:") != std::string::npos) lines.push_back(line);
    return lines;
  }
  testsupport::TextLogRecorder log;
};

TEST_F(SpeakerAudio, FiveHundredBlocksInTenSecondsWriteOneLine) {
  UseRoom({Person(1, "me"), Person(2, "alice"), Person(3, "bob")});
  const uint8_t block[320] = {};
  // 20 ms blocks from alice and bob for 10 s, video data between them.
  for (int i = 0; i < 500; ++i) {
    panel->OnMediaData(1, 0, block, sizeof block, 2, 0);
    panel->OnMediaData(1, 0, block, sizeof block, 3, 0);
    panel->OnMediaData(2, 0, block, sizeof block, 2, 0);
    NSRunLoop::advance(i < 499 ? 20 : 0);
  }
  EXPECT_EQ(SpeakerLines(), (std::vector<std::string>{"user:alice[2] dataLen:320. blocks:1",
                                                      "user:bob[3] dataLen:320. blocks:1"}));
  // 10 s after alice's first line her next block writes the count since then.
  NSRunLoop::advance(20);
  panel->OnMediaData(1, 0, block, 160, 2, 0);
  ASSERT_EQ(SpeakerLines().size(), 3u);
  EXPECT_EQ(SpeakerLines()[2], "user:alice[2] dataLen:160. blocks:500");
  // A speaker who left starts again with a line of its own.
  panel->OnUserLeave(3);
  panel->OnMediaData(1, 0, block, 160, 3, 0);
  EXPECT_EQ(SpeakerLines().size(), 4u);
}

TEST_F(SpeakerAudio, SendersTheRoomDoesNotKnowShareOneLine) {
  UseRoom({Person(1, "me"), Person(2, "alice")});
  const uint8_t block[160] = {};
  // A thousand ids nobody in the room has, each once, within 10 s, and alice between them.
  for (uint32_t id = 1000; id < 2000; ++id) {
    panel->OnMediaData(1, 0, block, sizeof block, id, 0);
    panel->OnMediaData(1, 0, block, sizeof block, 2, 0);
    NSRunLoop::advance(5);
  }
  EXPECT_EQ(SpeakerLines(), (std::vector<std::string>{"user:[1000] dataLen:160. blocks:1",
                                                      "user:alice[2] dataLen:160. blocks:1"}));
  NSRunLoop::advance(SpeakerAudioLog::kIntervalMs);
  panel->OnMediaData(1, 0, block, sizeof block, 4242, 0);
  ASSERT_EQ(SpeakerLines().size(), 3u);
  EXPECT_EQ(SpeakerLines()[2], "user:[4242] dataLen:160. blocks:1000");
}

// Records on which thread each block arrives.
class ThreadRecordingPanel final : public KQViewMeetingUserCtrl {
 public:
  void OnMediaData(uint8_t mediaType, uint8_t mediaID, const uint8_t* data, uint32_t dataLen, uint32_t userID,
                   uint64_t userData) override {
    onMain.push_back(NSRunLoop::isMainThread());
    KQViewMeetingUserCtrl::OnMediaData(mediaType, mediaID, data, dataLen, userID, userData);
  }
  std::vector<bool> onMain;
};

TEST_F(SpeakerAudio, BlocksFromTheMediaThreadReachThePanelOnTheMainThread) {
  UseRoom({Person(1, "me"), Person(2, "alice")}, AllRights(), false);
  auto recording = std::make_shared<ThreadRecordingPanel>();
  panel = recording;
  panel->view();
  wmultiavmp::IMediaDataSink* sink = panel->getMediaDataSink();
  ASSERT_TRUE(sink);
  std::thread media([sink] {
    const uint8_t block[64] = {};
    for (int i = 0; i < 20; ++i) sink->OnMediaData(1, 0, block, sizeof block, 2, 0);
  });
  media.join();
  EXPECT_TRUE(NSRunLoop::runUntil([&] { return recording->onMain.size() == 20; }, 5000));
  EXPECT_EQ(recording->onMain, std::vector<bool>(20, true));
  EXPECT_EQ(SpeakerLines(), (std::vector<std::string>{"user:alice[2] dataLen:64. blocks:1"}));
}

}  // namespace
}  // namespace member_tests
