// The audio-energy sampler: its list, and its cycle run on its own thread through the
// clock hook while the main thread adds and removes participants.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "clientcommon/meetingcore/AudioEnergy.h"
#include "platform/clock.h"
#include "tests/support/FakeRoomDevices.h"

namespace {

RoomUserInfo EnergyParticipant(uint32_t id, uint32_t sourceId, const char* name = "") {
  RoomUserInfo user;
  user.dwUserID = id;
  user.audioChannel.dwSourceID = sourceId;
  user.strUserName = name;
  return user;
}

std::vector<uint32_t> EnergyUserIds(const std::vector<RoomUserInfo>& users) {
  std::vector<uint32_t> out;
  for (const RoomUserInfo& user : users) out.push_back(user.dwUserID);
  return out;
}

using Report = std::tuple<uint32_t, int32_t, int32_t>;
std::mutex g_energyReportsLock;
std::vector<Report> g_energyReports;

void RecordEnergyReport(uint32_t userId, int32_t energy, int32_t previous) {
  std::lock_guard<std::mutex> hold(g_energyReportsLock);
  g_energyReports.emplace_back(userId, energy, previous);
}

std::vector<Report> EnergyReports() {
  std::lock_guard<std::mutex> hold(g_energyReportsLock);
  return g_energyReports;
}

// One energy script over whole windows: the first window holds 11 samples (the
// counter runs 0 to 10 before the first evaluation), every later one 10; a window's
// values come first and 0 (below the threshold) fills the rest.
std::vector<int32_t> EnergyWindows(const std::vector<std::vector<int32_t>>& windows) {
  std::vector<int32_t> out;
  for (size_t w = 0; w < windows.size(); ++w) {
    const size_t samples = w == 0 ? 11 : 10;
    std::vector<int32_t> window = windows[w];
    window.resize(samples, 0);
    out.insert(out.end(), window.begin(), window.end());
  }
  return out;
}

bool WaitForEnergy(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(AudioEnergyList, OneEntryPerParticipantHoldingTheLatestRecord) {
  AudioEnergy energy;
  energy.AddUser(EnergyParticipant(7, 1, "first"));
  energy.AddUser(EnergyParticipant(8, 2));
  energy.AddUser(EnergyParticipant(7, 3, "second"));
  ASSERT_EQ(EnergyUserIds(energy.Users()), (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(energy.Users()[0].strUserName, "second");
  EXPECT_EQ(energy.Users()[0].audioChannel.dwSourceID, 3u);
  energy.RemoveUser(7);
  energy.RemoveUser(99);
  EXPECT_EQ(EnergyUserIds(energy.Users()), std::vector<uint32_t>{8});
  energy.Clear();
  EXPECT_TRUE(energy.Users().empty());
}

TEST(AudioEnergyList, StartWithoutADeviceListsTheLocalParticipantAndSamplesNothing) {
  AudioEnergy energy;
  EXPECT_FALSE(energy.Start(nullptr, EnergyParticipant(100, 0)));
  EXPECT_EQ(EnergyUserIds(energy.Users()), std::vector<uint32_t>{100});
  EXPECT_FALSE(energy.IsRunning());
}

TEST(AudioEnergyThreads, TheCycleNamesTheLoudestWhileTheMainThreadChangesTheList) {
  constexpr uint32_t kLocal = 100;
  testsupport::FakeAudioDevice device;
  // Window 1: the local 59s read 39 and are dropped, leaving two samples (40, 60): no
  // average; id 9 has only two samples; id 12 averages 50 and is reported first.
  // Window 2: the local 60s read 40: kept (four samples) but not averaged: 53, which
  // is reported while 50 stays the last reported energy (less than 5 above it).
  // Window 3: ids 9 and 4 tie at 55: the lower id is reported; 55 becomes the last.
  // Window 4: id 12's 40, 50 and 70 give 60. Window 5: nothing above the threshold.
  device.SetCaptureEnergies(EnergyWindows({{59, 59, 60, 80}, {60, 60, 73, 73}, {}, {}, {}}));
  device.SetSourceEnergies(1, EnergyWindows({{90, 90}, {}, {55, 55, 55}, {}, {}}));
  device.SetSourceEnergies(2, EnergyWindows({{}, {}, {55, 55, 55}, {}, {}}));
  device.SetSourceEnergies(3, EnergyWindows({{50, 50, 50}, {}, {}, {40, 50, 70}, {}}));
  constexpr uint32_t kSamples = 11 + 10 * 4;
  {
    std::lock_guard<std::mutex> hold(g_energyReportsLock);
    g_energyReports.clear();
  }

  platform::FreezeClockForTest();
  AudioEnergy energy;
  energy.AddUser(EnergyParticipant(9, 1));
  energy.AddUser(EnergyParticipant(4, 2));
  energy.AddUser(EnergyParticipant(12, 3));
  energy.SetResultReceiver(&RecordEnergyReport);
  ASSERT_TRUE(energy.Start(&device, EnergyParticipant(kLocal, 0)));
  ASSERT_TRUE(WaitForEnergy([&] { return device.CaptureEnergyQueries() >= 1; }, 5000));
  for (uint32_t sample = 2; sample <= kSamples; ++sample) {
    platform::AdvanceClockForTest(AudioEnergy::kPeriodUs);
    // Participants come and go on this thread meanwhile; their sources are silent.
    // Bounded by time, not by a count of turns: the sampler notices the moved clock
    // only at its next wait slice, which a fast loop can outrun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    uint32_t churn = 500 + sample;
    while (device.CaptureEnergyQueries() < sample) {
      energy.AddUser(EnergyParticipant(churn, 900 + churn));
      energy.RemoveUser(churn - 1);
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "sample " << sample << " never came";
      ++churn;
      // A turn a millisecond: back-to-back turns hold the list's lock so often that the
      // sampler, woken on a loaded machine, could wait for it for seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    energy.RemoveUser(churn - 1);
  }
  ASSERT_TRUE(WaitForEnergy([&] { return EnergyReports().size() >= 4; }, 5000));
  EXPECT_EQ(EnergyReports(),
            (std::vector<Report>{{12, 50, 0}, {kLocal, 53, 50}, {4, 55, 50}, {12, 60, 55}}));
  EXPECT_EQ(device.CaptureEnergyQueries(), kSamples) << "one sample a period";

  // Stop ends the wait at once: the frozen clock would never end it. Should it not, a
  // watchdog moves the clock so that the test fails instead of hanging.
  std::atomic<bool> stopped{false};
  std::thread watchdog([&] {
    if (!WaitForEnergy([&] { return stopped.load(); }, 3000)) platform::AdvanceClockForTest(AudioEnergy::kPeriodUs);
  });
  const auto before = std::chrono::steady_clock::now();
  energy.Stop();
  const auto took = std::chrono::steady_clock::now() - before;
  stopped = true;
  watchdog.join();
  platform::ResetClockForTest();
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_FALSE(energy.IsRunning());
}
