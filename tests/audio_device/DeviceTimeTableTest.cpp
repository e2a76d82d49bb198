/*
 * Checks a table that hands the latest time of each device stream from the thread that publishes
 * it to readers on other threads. A writer claims a slot for a device and direction, publishes
 * through the slot number and releases it when done; a reader knows only the device and direction.
 * A read fails until something has been published and again after the release. The later tests
 * cover a slot changing hands in the middle of a read and a writer racing a reader.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/audio/DeviceTimeTable.h"

namespace {

using platform::audio::DeviceTime;
using platform::audio::DeviceTimeTable;
using platform::audio::Direction;

// One device id may hold two slots at once, so a lookup by id alone could return the wrong
// direction's time.
TEST(DeviceTimeTable, EachStreamsTimeIsReadByDeviceAndDirection) {
  DeviceTimeTable table;
  const int out = table.Claim(7, Direction::Output);
  const int in = table.Claim(7, Direction::Input);
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  ASSERT_NE(out, in);
  DeviceTime time;
  EXPECT_FALSE(table.Read(7, Direction::Output, &time)) << "nothing published yet";
  table.Publish(out, DeviceTime{480.0, 1000});
  table.Publish(in, DeviceTime{960.0, 2000});
  ASSERT_TRUE(table.Read(7, Direction::Output, &time));
  EXPECT_EQ(time.sampleTime, 480.0);
  EXPECT_EQ(time.hostNs, 1000u);
  ASSERT_TRUE(table.Read(7, Direction::Input, &time));
  EXPECT_EQ(time.hostNs, 2000u);
  EXPECT_FALSE(table.Read(8, Direction::Output, &time));
  table.Release(out);
  EXPECT_FALSE(table.Read(7, Direction::Output, &time));
}

TEST(DeviceTimeTable, AFullTableRefusesAClaimAndIgnoresItsSlot) {
  DeviceTimeTable table;
  for (int i = 0; i < DeviceTimeTable::kSlots; ++i) ASSERT_GE(table.Claim(uint32_t(i), Direction::Output), 0);
  const int none = table.Claim(99, Direction::Output);
  EXPECT_EQ(none, -1);
  // The refused claim's -1 goes straight into Publish, which must ignore it instead of using it as
  // an index.
  table.Publish(none, DeviceTime{1.0, 1});
  DeviceTime time;
  EXPECT_FALSE(table.Read(99, Direction::Output, &time));
}

// A slot released and claimed for another device while a reader is between finding it
// and copying it: the reader must not hand out the other device's time.
struct Reuse {
  DeviceTimeTable* table;
  int slot;
  // Stays -1 until the hook has run, so the later comparison with the old slot also fails if Read
  // never called the hook.
  int newSlot = -1;
};

TEST(DeviceTimeTable, ASlotReusedUnderAReaderGivesNoOtherDevicesTime) {
  DeviceTimeTable table;
  Reuse reuse{&table, table.Claim(1, Direction::Output)};
  ASSERT_GE(reuse.slot, 0);
  table.Publish(reuse.slot, DeviceTime{100.0, 1000});
  table.SetReadHookForTest(
      [](void* context) {
        auto& r = *static_cast<Reuse*>(context);
        // The hook removes itself first so that it runs once; otherwise the later read of device 2
        // would release and claim the slot again.
        r.table->SetReadHookForTest(nullptr, nullptr);
        r.table->Release(r.slot);
        r.newSlot = r.table->Claim(2, Direction::Output);
        r.table->Publish(r.newSlot, DeviceTime{999.0, 9999});
      },
      &reuse);
  DeviceTime time{};
  const bool found = table.Read(1, Direction::Output, &time);
  EXPECT_EQ(reuse.newSlot, reuse.slot) << "the freed slot is the one taken again";
  // Two outcomes are accepted: the read fails, or it returns device 1's own time of 1000 ns.
  EXPECT_FALSE(found && time.hostNs == 9999u) << "device 1 was given device 2's time";
  ASSERT_TRUE(table.Read(2, Direction::Output, &time));
  EXPECT_EQ(time.hostNs, 9999u);
}

// The stream thread publishes pairs that belong together while another thread reads:
// every time read is one whole pair.
TEST(DeviceTimeTableThreads, ReadsNeverMixTwoPublishedTimes) {
  DeviceTimeTable table;
  const int slot = table.Claim(3, Direction::Output);
  ASSERT_GE(slot, 0);
  // A first pair is in place before the writer starts, so the reader has something to find from
  // its first pass.
  table.Publish(slot, DeviceTime{1.0, 10});
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Each pair keeps hostNs at ten times sampleTime, for example 7.0 with 70. A read that took
    // 7.0 from one pair and 80 from the next would break the rule.
    for (uint64_t i = 2; !stop; ++i) table.Publish(slot, DeviceTime{double(i), i * 10});
  });
  long reads = 0;
  for (int i = 0; i < 200000; ++i) {
    DeviceTime time;
    // A read that fails is skipped, not counted as an error; the check after the loop makes sure
    // that some succeeded.
    if (!table.Read(3, Direction::Output, &time)) continue;
    ++reads;
    ASSERT_EQ(time.hostNs, uint64_t(time.sampleTime) * 10) << "a torn read";
  }
  stop = true;
  writer.join();
  EXPECT_GT(reads, 0);
}

}  // namespace
