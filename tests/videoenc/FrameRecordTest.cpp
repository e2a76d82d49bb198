// The pooled frame record: growth keeps the record's data field on the buffer's array.
#include <gtest/gtest.h>

#include "Sonvix/WVideo/WFlexVideoFrame.h"

namespace {

// The two tests pin down a frame whose record must keep pointing at its buffer through every kind
// of growth, and a pool that holds free frames apart from filled ones. A frame travels from the
// free side to its user, into the data queue, out again in the order it went in, and finally back
// to the free side.
TEST(FrameRecord, ResizeGrowsOnlyWhenNeededAndTheRecordFollows) {
  WVideo::WFlexVideoFrame frame(100);
  EXPECT_EQ(frame.GetBufferSize(), 100u);
  EXPECT_EQ(frame.GetSampleInfo()->data, frame.GetBuffer());
  EXPECT_EQ(frame.GetSampleInfo()->length, 0u);

  // Kept only to compare addresses across the resize that fits; after the growth to 500 this
  // pointer may be stale and must not be read through.
  uint8_t* first = frame.GetBuffer();
  EXPECT_TRUE(frame.Resize(60));  // fits: nothing happens
  EXPECT_EQ(frame.GetBuffer(), first);
  EXPECT_EQ(frame.GetBufferSize(), 100u);

  EXPECT_NE(frame.GetBuffer(500), nullptr);  // grows to exactly 500
  EXPECT_EQ(frame.GetBufferSize(), 500u);
  EXPECT_EQ(frame.GetSampleInfo()->data, frame.GetBuffer());

  const uint8_t bytes[700] = {1, 2, 3};
  ASSERT_TRUE(frame.SetData(bytes, sizeof bytes));  // growth through the buffer's own path
  EXPECT_EQ(frame.GetSampleInfo()->data, frame.GetBuffer());
  EXPECT_EQ(frame.GetBuffer()[2], 3);

  VideoSampleInfo sample{};
  sample.width = 64;
  sample.rotation = 90;
  frame.SetSampleInfo(sample);
  EXPECT_EQ(frame.GetSampleInfo()->width, 64u);
  EXPECT_EQ(frame.GetSampleInfo()->rotation, 90u);

  WVideo::WFlexVideoFrame empty(0);
  EXPECT_EQ(empty.GetBuffer(), nullptr);
  EXPECT_EQ(empty.GetSampleInfo()->data, nullptr);
}

TEST(FrameRecord, PoolOfThreeHandsOutEachOnceWithoutWaiting) {
  WVideo::VideoFramePool pool(WVideo::kVideoFramePoolCount, 460928);
  WVideo::WFlexVideoFrame* taken[3];
  for (auto*& frame : taken) {
    frame = pool.GetFreeBuffer(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetBufferSize(), 460928u);
  }
  // With all three frames out, a wait of 0 must give null at once.
  EXPECT_EQ(pool.GetFreeBuffer(0), nullptr);
  pool.PutDataBuffer(taken[1]);
  pool.PutDataBuffer(taken[0]);
  EXPECT_EQ(pool.GetDataBuffer(0), taken[1]);  // first in, first out
  EXPECT_EQ(pool.GetDataBuffer(0), taken[0]);
  for (auto* frame : taken) pool.PutFreeBuffer(frame);
}

}  // namespace
