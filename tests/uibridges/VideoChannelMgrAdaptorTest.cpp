// The channel adaptor owns the core's manager it holds.
#include <gtest/gtest.h>

#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"

namespace {

class CountedManager final : public CVideoChannelManager {
 public:
  explicit CountedManager(int& freed) : m_freed(freed) {}
  ~CountedManager() override { ++m_freed; }

 private:
  int& m_freed;
};

}  // namespace

TEST(VideoChannelMgrAdaptorTest, OwnsTheManagerItHolds) {
  int firstFreed = 0, secondFreed = 0;
  {
    VideoChannelMgrAdaptor adaptor;
    EXPECT_EQ(adaptor.videoChannelManager(), nullptr);
    auto first = std::make_unique<CountedManager>(firstFreed);
    CVideoChannelManager* held = first.get();
    adaptor.setVideoChannelManager(std::move(first));
    EXPECT_EQ(adaptor.videoChannelManager(), held);
    adaptor.setVideoChannelManager(std::make_unique<CountedManager>(secondFreed));
    EXPECT_EQ(firstFreed, 1);  // replaced: freed at once
    EXPECT_EQ(secondFreed, 0);
  }
  EXPECT_EQ(firstFreed, 1);
  EXPECT_EQ(secondFreed, 1);  // freed with the adaptor
}
