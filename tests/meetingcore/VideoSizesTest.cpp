// The default capture sizes with their computed bitrates, the two corrections of a
// video record, and the recorded-stream list.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/RecordStreamMgr.h"
#include "clientcommon/meetingcore/VideoParamUtil.h"
#include "tests/support/TextLogRecorder.h"

namespace {

TEST(VideoParamUtil, DefaultSizesCarryTheirComputedBitrates) {
  struct Row {
    int32_t width, height;
    const char* label;
    int32_t frameRate, bitrate;
  };
  // Rows stand in index order, and the loop below runs to kDefaultSizeCount, so each default size
  // needs its row here. The bitrates are exact integers, which makes a change in the formula or
  // its rounding visible.
  const Row rows[] = {{352, 288, "352 * 288", 10, 119144},
                      {640, 480, "640 * 480", 20, 479609},
                      {1280, 720, "1280 * 720", 30, 1438827},
                      {1920, 1080, "1920 * 1080", 30, 2400000}};
  for (int i = 0; i < VideoParamUtil::kDefaultSizeCount; ++i) {
    SCOPED_TRACE(i);
    const DefaultVideoSize* size = VideoParamUtil::GetDefaultParams(i);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->nWidth, rows[i].width);
    EXPECT_EQ(size->nHeight, rows[i].height);
    EXPECT_STREQ(size->szLabel, rows[i].label);
    EXPECT_EQ(size->nFrameRate, rows[i].frameRate);
    EXPECT_EQ(size->nBitrate, rows[i].bitrate);
  }
  // Valid indexes are 0 to 3; one step outside on either side gives null.
  EXPECT_EQ(VideoParamUtil::GetDefaultParams(-1), nullptr);
  EXPECT_EQ(VideoParamUtil::GetDefaultParams(4), nullptr);
}

TEST(VideoParamUtil, AWidthSnapsToADefaultSizeAndBothSizesAreLogged) {
  struct Case {
    int32_t width;
    int32_t snappedWidth, snappedHeight;
  };
  // The result is the widest default not above the given width: 353 falls back to 352 and 1919 to
  // 1280. Below the smallest default the width goes up instead, 100 to 352.
  const Case cases[] = {{100, 352, 288},   {352, 352, 288},    {353, 352, 288},    {640, 640, 480},
                        {1000, 640, 480},  {1280, 1280, 720},  {1919, 1280, 720},  {1920, 1920, 1080},
                        {4000, 1920, 1080}};
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    VideoParam param;
    param.nWidth = c.width;
    // No default has height 77, so the height checked below must come from the table; the first
    // log line still shows the 77.
    param.nHeigth = 77;
    log.Clear();
    VideoParamUtil::CorrectVideoParamByWidth(&param);
    EXPECT_EQ(param.nWidth, c.snappedWidth);
    EXPECT_EQ(param.nHeigth, c.snappedHeight);
    const std::vector<std::string> expected = {
        "VideoParamUtil::CorrectVideoParamByWidth _NONE : " + std::to_string(c.width) + "; 77; \n",
        "VideoParamUtil::CorrectVideoParamByWidth : " + std::to_string(c.snappedWidth) + "; " +
            std::to_string(c.snappedHeight) + "; \n"};
    EXPECT_EQ(log.Lines(), expected);
  }
  // The recorder is a local, so it is detached before it goes out of scope. The loop uses only
  // EXPECT checks, which do not return early, so this line is reached after a mismatch too.
  meetingcore::SetCoreLog(nullptr);
}

TEST(VideoParamUtil, OrientationSwapsOnlyWhenTheShapeDisagrees) {
  struct Case {
    int32_t width, height;
    bool portrait;
    int32_t outWidth, outHeight;
  };
  // Landscape wants width at least height and portrait the reverse: 480 x 640 is swapped for
  // landscape and kept for portrait. A square satisfies both and is never swapped.
  const Case cases[] = {{480, 640, false, 640, 480}, {640, 480, false, 640, 480}, {640, 480, true, 480, 640},
                        {480, 640, true, 480, 640},  {500, 500, false, 500, 500}, {500, 500, true, 500, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.portrait ? " portrait" : ""));
    VideoParam param;
    param.nWidth = c.width;
    param.nHeigth = c.height;
    VideoParamUtil::CorrectVideoParamByOrientation(&param, c.portrait);
    EXPECT_EQ(param.nWidth, c.outWidth);
    EXPECT_EQ(param.nHeigth, c.outHeight);
  }
}

TEST(RecordStreams, AddingOrRemovingTwiceChangesTheListOnce) {
  CRecordStreamMgr streams;
  EXPECT_TRUE(streams.UpdateRecordStream(5001, 1, 0, true, 7));
  // The value is not part of a stream's identity: this call differs only in its 8, is refused, and
  // leaves the stored 7 in place.
  EXPECT_FALSE(streams.UpdateRecordStream(5001, 1, 0, true, 8));
  // Another media id or type is another stream.
  EXPECT_TRUE(streams.UpdateRecordStream(5001, 1, 1, true, 9));
  EXPECT_TRUE(streams.UpdateRecordStream(5001, 2, 0, true, 10));
  ASSERT_EQ(streams.Streams().size(), 3u);
  EXPECT_EQ(streams.Streams()[0].dwValue, 7u);
  // Removal also ignores the value, passing 0 for a stream stored with 7. The two remaining
  // streams keep their order.
  EXPECT_TRUE(streams.UpdateRecordStream(5001, 1, 0, false, 0));
  EXPECT_FALSE(streams.UpdateRecordStream(5001, 1, 0, false, 0));
  ASSERT_EQ(streams.Streams().size(), 2u);
  EXPECT_EQ(streams.Streams()[0].bMediaID, 1);
  EXPECT_EQ(streams.Streams()[1].bMediaType, 2);
}

TEST(RecordStreamThreads, EightThreadsAddAndRemoveDistinctStreams) {
  CRecordStreamMgr streams;
  constexpr int kThreads = 8, kStreams = 200;
  std::vector<std::thread> threads;
  // One counter per thread, so the threads write distinct elements and need no lock of their own.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The stream number is narrowed to uint8_t, so kStreams must not exceed 256 or ids would
      // repeat and adds would be refused.
      for (int i = 0; i < kStreams; ++i)
        if (!streams.UpdateRecordStream(uint32_t(t), 1, uint8_t(i), true, uint32_t(i))) ++failures[t];
      for (int i = 0; i < kStreams; i += 2)
        if (!streams.UpdateRecordStream(uint32_t(t), 1, uint8_t(i), false, 0)) ++failures[t];
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  // Each thread adds 200 streams and removes the 100 even ones, which leaves 8 * 100 = 800.
  EXPECT_EQ(streams.Streams().size(), size_t(kThreads * kStreams / 2));
}

}  // namespace
