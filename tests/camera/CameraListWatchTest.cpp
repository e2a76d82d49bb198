// The inotify watch of the device folder, on a temporary folder standing in for /dev.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/camera/CameraListWatch.h"
#include "tests/support/TempDir.h"

namespace {

// Counts reports under a mutex, so that they may come from another thread than the one that waits.
class Changes {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_count;
    m_changed.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is tested before sleeping, so a report that came earlier is not missed. After 10
    // seconds without enough reports the answer is false.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_count >= count; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count = 0;
};

TEST(CameraListWatch, AVideoNodeComingOrGoingIsReported) {
  testsupport::TempDir dir;
  Changes changes;
  // The watch has to exist before the file is written, since inotify reports what happens after
  // the watch was added.
  platform::camera::CameraListWatch watch([&] { changes.Add(); }, dir.path());
  ASSERT_TRUE(watch.Watching());
  testsupport::WriteFile(dir / "video3", "");
  EXPECT_TRUE(changes.WaitFor(1));
  ASSERT_EQ(std::remove((dir / "video3").c_str()), 0);
  EXPECT_TRUE(changes.WaitFor(2));

  platform::camera::CameraListWatch nowhere([] {}, dir / "missing");
  EXPECT_FALSE(nowhere.Watching());
}

}  // namespace
