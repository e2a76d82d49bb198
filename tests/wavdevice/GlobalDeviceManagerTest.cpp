// The device manager's camera table over the virtual camera backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "Sonvix/WAVDevice/GlobalDeviceManager.h"
#include "base/charset.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

using av_device::CGlobalDeviceManager;
using avdevicetest::CameraFixture;
using avdevicetest::RecordingSource;

std::string SlotText(const wchar_t* text) {
  char buffer[1024] = {};
  // The buffer starts zeroed and empty text skips the conversion, so an empty identifier comes
  // back as "" whatever the converter does with no input.
  if (text[0]) WBASELIB::WideToUtf8(text, buffer, sizeof buffer);
  return buffer;
}

// Only the camera index and the picture size are set here; the other fields keep what Video_Param
// starts with.
Video_Param OnCamera(int index) {
  Video_Param param;
  param.CapParam.nCapDevIndex = index;
  param.CapParam.nWidth = 640;
  param.CapParam.nHeight = 480;
  return param;
}

class DeviceManager : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    m_manager = new CGlobalDeviceManager();
    // Takes the reference that TearDown gives back.
    m_manager->NonDelegatingAddRef();
  }
  void TearDown() override {
    // A test that releases the manager itself must set m_manager to null, or this would release it
    // a second time. The manager goes before the base fixture, since its sources may still be
    // running on the virtual cameras.
    if (m_manager) m_manager->NonDelegatingRelease();
    CameraFixture::TearDown();
  }
  // Device index -> unique id of every in-use slot.
  std::map<int, std::string> Slots() {
    VideoCapDevInfo list[8];
    uint32_t count = m_manager->GetVideoCapDevInfoList(list, 8);
    std::map<int, std::string> slots;
    // Keyed by the reported device index and not by the place in the list, so a gap in the table
    // shows: with slot 0 free and "b" in slot 1 the result is {1: "b"}.
    for (uint32_t i = 0; i < count; ++i) slots[list[i].nDevIndex] = SlotText(list[i].szUniqueId);
    return slots;
  }

  CGlobalDeviceManager* m_manager = nullptr;
  // Sources given from outside outlive the manager, which destroys what it holds.
  RecordingSource m_external;
  // Built with E_FAIL so that a capture start on it fails.
  RecordingSource m_refusing{E_FAIL};
};

TEST_F(DeviceManager, CamerasThatStayKeepTheirIndexAndNewOnesTakeTheLowestFreeSlot) {
  struct Step {
    std::vector<std::string> plugged;
    std::map<int, std::string> slots;
  };
  // The steps share one manager, so each starts from the slots the last one left. In the third,
  // "c" takes slot 0, freed by "a", although "b" is still in 1. In the fourth, "d" is listed first
  // but gets 2, the lowest free. In the last, "c" and "b" go, "d" stays in 2, "a" takes 0 and slot
  // 1 is left empty.
  const Step steps[] = {
      {{"a", "b"}, {{0, "a"}, {1, "b"}}},
      {{"b"}, {{1, "b"}}},
      {{"c", "b"}, {{0, "c"}, {1, "b"}}},
      {{"d", "c", "b"}, {{0, "c"}, {1, "b"}, {2, "d"}}},
      {{"d", "a"}, {{0, "a"}, {2, "d"}}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Plug(steps[i].plugged);
    ASSERT_EQ(m_manager->NotifyCapDeviceChange(), S_OK);
    EXPECT_EQ(Slots(), steps[i].slots);
  }
}

TEST_F(DeviceManager, UnpluggingEveryCameraClearsSlotZeroOnly) {
  Plug({"a", "b", "c"});
  m_manager->NotifyCapDeviceChange();
  Plug({});
  EXPECT_EQ(m_manager->NotifyCapDeviceChange(), S_OK);
  // With no camera listed at all, the rebuild empties slot 0 and leaves the others, so 1 and 2
  // still report "b" and "c", and slot 1 still yields a source.
  EXPECT_EQ(Slots(), (std::map<int, std::string>{{1, "b"}, {2, "c"}}));
  EXPECT_EQ(m_manager->FindVideoDevSource(0), nullptr);
  EXPECT_NE(m_manager->FindVideoDevSource(1), nullptr);
}

TEST_F(DeviceManager, AClearedSlotsRunningSourceIsStoppedAndStaysValidUntilTheManagerGoes) {
  Plug({"a"});
  m_manager->NotifyCapDeviceChange();
  Video_Param param = OnCamera(0);
  IVideoDevSource* source = nullptr;
  // The first argument is the stream id and the camera index travels in the parameters. The call
  // also starts the capture, which the running count below confirms.
  ASSERT_EQ(m_manager->GetVideoDevSource(7, &param, &source), S_OK);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(m_cameras.Running("a"), 1);

  // "b" moves into the slot that "a" frees, so index 0 now leads to a different source while the
  // pointer held here refers to the retired one.
  Plug({"b"});
  m_manager->NotifyCapDeviceChange();
  EXPECT_EQ(m_cameras.Running("a"), 0) << "the unplugged camera's source is stopped";
  EXPECT_EQ(m_manager->RetiredSourceCount(), 1u);
  EXPECT_NE(m_manager->FindVideoDevSource(0), source);
  // The video device still holding it may stop it again (a sanitizer build sees any misuse).
  EXPECT_EQ(source->StopCapture(), 0);
  EXPECT_EQ(source->SetDataSink(nullptr), 0);
  // The manager destroys it with itself; the leak checker sees one that is not.
}

TEST_F(DeviceManager, TheSlotCountIsAcceptedUpToSixtyFourButNeverPassesTheTable) {
  struct Case {
    int32_t count, answer, inUse;
  };
  // Counts outside 1 to 64 are answered 0 and change nothing. 7 and 64 are answered 1, yet the
  // count in use stops at the table's 6, so the answer alone does not tell a caller how many slots
  // there are.
  for (Case c : {Case{0, 0, 6}, Case{65, 0, 6}, Case{-1, 0, 6}, Case{2, 1, 2}, Case{7, 1, 6}, Case{64, 1, 6}}) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(m_manager->SetMaxVideoDevCount(c.count), c.answer);
    EXPECT_EQ(m_manager->MaxVideoDevCount(), c.inUse);
    // Each case starts from 6 again; without this the count of 2 would carry over into the case of
    // 7.
    m_manager->SetMaxVideoDevCount(6);
  }
  // Seven cameras meet six slots: one gets none, and the highest index in use is 5.
  Plug({"a", "b", "c", "d", "e", "f", "g"});
  ASSERT_EQ(m_manager->SetMaxVideoDevCount(7), 1);
  m_manager->NotifyCapDeviceChange();
  EXPECT_EQ(Slots().size(), 6u);
  EXPECT_EQ(Slots().count(5), 1u);
}

TEST_F(DeviceManager, SourcesHiddenByALowerCountGoWithTheManager) {
  Plug({"a", "b"});
  m_manager->NotifyCapDeviceChange();
  Video_Param param = OnCamera(1);
  IVideoDevSource* source = nullptr;
  ASSERT_EQ(m_manager->GetVideoDevSource(2, &param, &source), S_OK);
  ASSERT_EQ(m_cameras.Running("b"), 1);
  // The lower count only hides slot 1 from lookups. The manager still owns the source there and
  // must clean up by the table's full size, not by the count in use.
  ASSERT_EQ(m_manager->SetMaxVideoDevCount(1), 1);
  EXPECT_EQ(m_manager->FindVideoDevSource(1), nullptr);
  m_manager->NonDelegatingRelease();
  m_manager = nullptr;
  EXPECT_EQ(m_cameras.Running("b"), 0) << "the manager destroys every slot's source";
}

TEST_F(DeviceManager, CameraNamesFillOnlyABufferOfSixtyFourCharacters) {
  m_cameras.Add({"named", "Front Cam", ""}, {{640, 640, 1, 480, 480, 1}});
  m_cameras.Add({"nameless", "", ""}, {{640, 640, 1, 480, 480, 1}});
  wchar_t name[64];
  // A known filler tells a buffer that was left alone from one that was emptied or written.
  std::fill(std::begin(name), std::end(name), L'x');
  // A buffer that is too short still gets S_OK, so a caller cannot learn from the result that no
  // name was written. A null buffer or a length of 0 is an error instead.
  EXPECT_EQ(m_manager->GetVideoCapDevInfo(0, name, 63), S_OK);
  EXPECT_EQ(name[0], L'x') << "a buffer of 63 characters is left as it was";
  EXPECT_EQ(m_manager->GetVideoCapDevInfo(0, nullptr, 64), E_INVALIDARG);
  EXPECT_EQ(m_manager->GetVideoCapDevInfo(0, name, 0), E_INVALIDARG);

  struct Case {
    uint32_t index;
    const char* expected;
  };
  // A camera without a name of its own is reported under a fixed default.
  for (Case c : {Case{0, "Front Cam"}, Case{1, "Default Video Capture"}}) {
    ASSERT_EQ(m_manager->GetVideoCapDevInfo(c.index, name, 64), S_OK);
    EXPECT_EQ(SlotText(name), c.expected);
  }
  EXPECT_EQ(m_manager->GetVideoCapDevCount(), 2u);
  EXPECT_TRUE(avdevicetest::Logged("Call GetVideoCapDevCount[2]"));
}

TEST_F(DeviceManager, StreamIdsStayUniqueAcrossThreads) {
  constexpr int kThreads = 8, kEach = 2000;
  // Drawn before the threads start, so the 8 x 2000 ids that follow must be first + 1 to first +
  // 16000. This holds only while nothing else in the process draws ids.
  const uint32_t first = CGlobalDeviceManager::NewStreamId();
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&ids, t] {
      // Each thread appends to its own inner vector, and the outer one already has its full size,
      // so no lock is needed.
      for (int i = 0; i < kEach; ++i) ids[t].push_back(CGlobalDeviceManager::NewStreamId());
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<uint32_t> all;
  for (const auto& some : ids) all.insert(all.end(), some.begin(), some.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), size_t(kThreads * kEach));
  // After sorting, a duplicate or a skipped id would break the run of consecutive numbers at that
  // place.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], first + 1 + i);
}

TEST_F(DeviceManager, AnExternalSourceThatFitsTakesASlotWithTheGivenSource) {
  Plug({"a"});
  m_manager->NotifyCapDeviceChange();
  RecordingSource& external = m_external;
  EXPECT_EQ(m_manager->AddVideoDevSourceExternal(nullptr, L"Ext", L"ext"), 0);
  for (const wchar_t* noId : {static_cast<const wchar_t*>(nullptr), L""})
    EXPECT_EQ(m_manager->AddVideoDevSourceExternal(&external, L"Ext", noId), 0) << "no slot would hold it";
  EXPECT_EQ(m_manager->FindVideoDevSource(1), nullptr);
  // The answer is the slot index plus one, which leaves 0 free to mean refused: slot 1 gives 2.
  ASSERT_EQ(m_manager->AddVideoDevSourceExternal(&external, L"Ext", L"ext"), 2);
  EXPECT_EQ(Slots(), (std::map<int, std::string>{{0, "a"}, {1, "ext"}}));
  EXPECT_EQ(m_manager->FindVideoDevSource(1), &external);
  EXPECT_EQ(m_manager->FindVideoDevSource(64), nullptr);

  Video_Param param = OnCamera(1);
  IVideoDevSource* started = nullptr;
  EXPECT_EQ(m_manager->GetVideoDevSource(9, &param, &started), S_OK);
  EXPECT_EQ(started, &external);
  EXPECT_EQ(external.lastStream, 9u);
  EXPECT_EQ(m_manager->GetVideoDevSource(9, nullptr, &started), E_POINTER);
  param = OnCamera(64);
  EXPECT_EQ(m_manager->GetVideoDevSource(9, &param, &started), E_FAIL);
  // The output is null after a failure, so a caller cannot go on using the source an earlier call
  // gave it.
  EXPECT_EQ(started, nullptr);

  // Removal takes the source out of the table but does not end it: the next rebuild stops it and
  // the manager's release destroys it. Its owner must keep it alive until then.
  EXPECT_EQ(m_manager->RemoveVideoDevSource(&external), S_OK);
  EXPECT_TRUE(avdevicetest::Logged("RemoveVideoDevSource success"));
  EXPECT_EQ(Slots(), (std::map<int, std::string>{{0, "a"}}));
  m_manager->NotifyCapDeviceChange();
  EXPECT_EQ(external.stops, 1) << "the next rebuild retires the freed slot's source";
  m_manager->NonDelegatingRelease();
  m_manager = nullptr;
  EXPECT_EQ(external.destroys, 1);
}

TEST_F(DeviceManager, AnExternalSourceGivenAgainAfterItsSlotWasClearedIsDestroyedOnce) {
  Plug({"a"});
  // No rebuild was asked for before this, yet the answer is 2: camera "a" is given slot 0 ahead of
  // the external source.
  ASSERT_EQ(m_manager->AddVideoDevSourceExternal(&m_external, L"Ext", L"ext"), 2);
  m_manager->RemoveVideoDevSource(&m_external);
  m_manager->NotifyCapDeviceChange();
  ASSERT_EQ(m_manager->RetiredSourceCount(), 1u);
  // Adding the source again must take it off the retired list. Held in both places, it would be
  // destroyed twice when the manager goes.
  ASSERT_EQ(m_manager->AddVideoDevSourceExternal(&m_external, L"Ext", L"ext"), 2);
  EXPECT_EQ(m_manager->FindVideoDevSource(1), &m_external);
  EXPECT_EQ(m_manager->RetiredSourceCount(), 0u);
  m_manager->NonDelegatingRelease();
  m_manager = nullptr;
  EXPECT_EQ(m_external.destroys, 1);
}

TEST_F(DeviceManager, ARebuildWaitsForACaptureStartSoTheSourceItRetiresEndsStopped) {
  Plug({"a"});
  ASSERT_EQ(m_manager->AddVideoDevSourceExternal(&m_external, L"Ext", L"ext"), 2);
  // inStart reports that the capture start has been entered, and release lets it return. The
  // callback refers to inStart by reference and may fulfil it only once, so this test can start
  // the source a single time.
  std::promise<void> inStart, release;
  std::shared_future<void> released = release.get_future().share();
  m_external.duringStart = [&inStart, released] {
    inStart.set_value();
    released.wait();
  };
  std::thread starter([this] {
    Video_Param param = OnCamera(1);
    IVideoDevSource* started = nullptr;
    m_manager->GetVideoDevSource(5, &param, &started);
  });
  // Without this wait the removal could come before the start, and the overlap under test would
  // not happen.
  inStart.get_future().wait();
  // The source is taken out of the table while its capture start is under way.
  m_manager->RemoveVideoDevSource(&m_external);
  auto rebuilt = std::async(std::launch::async, [this] { m_manager->NotifyCapDeviceChange(); });
  // A rebuild that does not wait for the start ends before it; let it, within a bound.
  rebuilt.wait_for(std::chrono::milliseconds(300));
  // The start must be let go before the join, which would otherwise wait for ever on a thread
  // blocked in the callback.
  release.set_value();
  starter.join();
  rebuilt.get();
  EXPECT_EQ(m_manager->RetiredSourceCount(), 1u);
  EXPECT_FALSE(m_external.running) << "a retired source is left capturing";
}

TEST_F(DeviceManager, AnExternalSourceThatDoesNotFitIsRefused) {
  Plug({"a", "b", "c", "d", "e", "f"});
  RecordingSource& external = m_external;
  // Six cameras and the external source need seven slots, the number that the log line gives, and
  // the table has six.
  EXPECT_EQ(m_manager->AddVideoDevSourceExternal(&external, L"Ext", L"ext"), 0);
  EXPECT_TRUE(avdevicetest::Logged("AddVideoDevSourceExternalPluginAndDev :7"));
  EXPECT_TRUE(Slots().empty()) << "the table is not rebuilt";
}

TEST_F(DeviceManager, AFailedStartStopsTheSourceAndFails) {
  RecordingSource& refusing = m_refusing;
  ASSERT_EQ(m_manager->AddVideoDevSourceExternal(&refusing, L"Ext", L"ext"), 1);
  Video_Param param = OnCamera(0);
  // Set to a real source beforehand, so that the null below shows the failed call cleared it.
  IVideoDevSource* started = &refusing;
  EXPECT_EQ(m_manager->GetVideoDevSource(4, &param, &started), E_FAIL);
  EXPECT_EQ(started, nullptr);
  // The source is stopped even though its start failed, so a source must accept a stop without a
  // successful start.
  EXPECT_EQ(refusing.stops, 1);
  EXPECT_TRUE(avdevicetest::Logged("ERR:GetVideoDevSource stmid[4] StartCapture fail"));
}

TEST_F(DeviceManager, ForbidRenderSwitchesAndVideoPlugInsAreRefused) {
  EXPECT_FALSE(m_manager->IsForbidRender());
  m_manager->SetForbidRender(true);
  EXPECT_TRUE(m_manager->IsForbidRender());
  EXPECT_TRUE(avdevicetest::Logged("SetForbidRender, set 1"));
  m_manager->SetForbidRender(false);
  EXPECT_FALSE(m_manager->IsForbidRender());
  EXPECT_EQ(m_manager->AddVideoPlugin(nullptr, L"p"), E_POINTER);
  // Any non-null pointer will do here: null is answered E_POINTER and everything else E_FAIL.
  int plugin = 0;
  EXPECT_EQ(m_manager->AddVideoPlugin(&plugin, L"p"), E_FAIL);
}

}  // namespace
