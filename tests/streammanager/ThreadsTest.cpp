// The manager's threads together: media threads write frames, the audio thread mixes,
// the link thread's callbacks start the push and report inputs, and the pump thread
// starts and stops recording and push. Also: the mix and the frame routing allocate
// nothing once warm.
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/streammanager/StreamKit.h"
#include "tests/support/AllocationCounter.h"
#include "windows/common/mediachannel/ChannelReader.h"

namespace streamtest {
namespace {

using Manager = meetingcore::MediaStreamManager;
using testsupport::ScriptedAssistant;

// Puts a media stream manager under load from several threads, with the kit's fake devices around
// it. Media frames go in through the manager, sound through the device, and a reader empties the
// link's channels while the test thread starts and stops recording and push. Other tests check
// that the warm path allocates nothing and that removing a source waits for a media thread inside
// it. The fixture must connect the assistant before it hands the components over again, so a test
// body starts with the link up.
class StreamThreads : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // about here before the members are used.
    if (HasFatalFailure()) return;
    assistant.Answer(4100, {Reply(4356, {{"ContextID", 10001}, {"Result", 0}})});
    // One 4101 brings two inputs: handle 100 for user 0, type 1, and handle 101 for user 9, type
    // 2, the pair the tests switch on with SetInputMedia(9, 2, ...).
    assistant.Answer(4101, {Added(100, 0, 1, 0), Added(101, 9, 2, 0)});
    ConnectAssistant(assistant);
    // The group has to be fully released first; handing it over while a reference remains would
    // mix the old hold with the new one.
    ASSERT_TRUE(WaitUntil([&] { return group->RefCount() == 0; }));
    HoldComponents();
  }
  ScriptedAssistant assistant{testsupport::Framework()};
};

TEST_F(StreamThreads, MediaAudioLinkAndPumpThreadsRunTogether) {
  manager->SetInputMedia(9, 2, 0, true, 0);
  manager->SetInputMedia(kMe, 1, 1, true, 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t> frame(300, uint8_t(t));
      // One 32x16 picture in 4:2:0 layout: 512 bytes of luma and 256 of chroma, 768 in all.
      std::vector<uint8_t> picture(32 * 16 * 3 / 2, 0x40);
      while (!stop.load()) {
        manager->OnMediaData(2, 0, frame.data(), uint32_t(frame.size()), 9, 0);
        manager->OnMediaData(1, 1, frame.data(), uint32_t(frame.size()), kMe, 0);
        manager->WriteVideoFrame(2, 0xF0, 640, 360, uint32_t(frame.size()), frame.data());
        manager->WritePicture(32, 16, uint32_t(picture.size()), picture.data());
        std::this_thread::yield();
      }
    });
  }
  threads.emplace_back([&] {
    uint32_t at = 0;
    while (!stop.load()) {
      // 480 samples at 48000 Hz are 10 ms of sound, and `at` carries the phase on from chunk to
      // chunk. With a 1 ms sleep the sound arrives faster than real time, which tightens the
      // interleaving.
      const std::vector<uint8_t> chunk = Sine(440, 48000, 480, at);
      at += 480;
      device.PlayChunk(chunk.data(), uint32_t(chunk.size()));
      device.SystemChunk(chunk.data(), uint32_t(chunk.size()));
      device.CaptureChunk(chunk.data(), uint32_t(chunk.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Frames are taken as Kelpdesk would, so that the rings never fill.
  threads.emplace_back([&] {
    mediachannel::ChannelReader readers[3];
    const uint8_t types[3] = {1, 2, 6};
    for (int i = 0; i < 3; ++i) readers[i].Open(types[i], link->GetPort());
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    while (!stop.load()) {
      for (auto& reader : readers)
        if (reader.Take(1, &d, &data) == mediachannel::ChannelReader::Next::kFrame) reader.Done();
    }
  });
  // The pump thread.
  for (int round = 0; round < 6; ++round) {
    manager->SetSystemAudioMode(round % 2 == 1);
    ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
    ASSERT_TRUE(manager->StartPushLive([](int32_t) {}, [](int32_t) {}));
    // A true result from StartPushLive does not mean that the push is running yet; the bit shows
    // that it is.
    ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kPushBit; }));
    manager->PauseRecord();
    manager->GetRecordTime();
    manager->RestoreRecord();
    manager->SetInputMedia(9, 2, 1, round % 2 == 0, 0);
    manager->GetMediaStreamLastTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Odd rounds stop the recording first and even rounds the push first, so both orders run under
    // load.
    if (round % 2) {
      manager->StopRecord();
      manager->StopPushLive();
    } else {
      manager->StopPushLive();
      manager->StopRecord();
    }
    EXPECT_EQ(manager->GetActiveFlags(), 0u);
    HoldComponents();
  }
  stop = true;
  // The threads use the test's locals by reference, so they must end before those go, and before
  // the sinks are counted.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(device.MeetingSinkCount(), 0u);
}

TEST_F(StreamThreads, TheMixAndTheFrameRoutingAllocateNothingOnceWarm) {
  manager->SetInputMedia(9, 2, 0, true, 0);
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  ASSERT_TRUE(manager->StartPushLive(nullptr, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return manager->GetActiveFlags() & Manager::kPushBit; }));
  mediachannel::ChannelReader audio, video;
  ASSERT_TRUE(audio.Open(1, link->GetPort()));
  ASSERT_TRUE(video.Open(2, link->GetPort()));
  // Made once outside the lambda, because Sine returns a new vector and would be counted as an
  // allocation.
  const std::vector<uint8_t> chunk = Sine(440, 48000, 480, 0);
  std::vector<uint8_t> frame(30'000, 0);
  std::vector<uint8_t> picture(64 * 48 * 3 / 2, 0x80);
  const auto once = [&] {
    device.PlayChunk(chunk.data(), uint32_t(chunk.size()));
    manager->OnMediaData(2, 0, frame.data(), uint32_t(frame.size()), 9, 0);
    manager->WritePicture(64, 48, uint32_t(picture.size()), picture.data());
    mediachannel::Descriptor d;
    const uint8_t* data = nullptr;
    if (audio.Take(0, &d, &data) == mediachannel::ChannelReader::Next::kFrame) audio.Done();
    if (video.Take(0, &d, &data) == mediachannel::ChannelReader::Next::kFrame) video.Done();
  };
  for (int i = 0; i < 20; ++i) once();
  // Counting starts after 20 warm-up rounds, in which buffers may still grow to their working
  // size.
  testsupport::AllocationCount count;
  for (int i = 0; i < 200; ++i) once();
  EXPECT_EQ(count.Made(), 0u);
  manager->StopPushLive();
  manager->StopRecord();
}

double ThreadCpuMs() {
  // This clock counts the calling thread's CPU time, so both readings must come from one thread,
  // and time asleep adds nothing. 1 s and 500,000,000 ns give 1500 ms.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The pump removes the local microphone while a media thread is still inside the mix
// for a while: it waits for it asleep, holding the state lock, not spinning on a core.
TEST_F(StreamThreads, APumpWaitingForAMediaThreadInsideTheMixSleeps) {
  manager->SetInputMedia(kMe, 1, 1, true, 0);
  ASSERT_EQ(manager->StartRecord(), Manager::kRecordStarted);
  std::atomic<bool> inside{false};
  // The hook runs on the media thread in the middle of the group's write and keeps it there for
  // 400 ms.
  group->OnNextWrite([&] {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  });
  std::thread media([&] {
    std::vector<uint8_t> frame(300, 1);
    manager->OnMediaData(1, 1, frame.data(), uint32_t(frame.size()), kMe, 0);
  });
  // Without this wait the removal could finish before the media thread has entered the mix, and
  // nothing would be measured.
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
  const auto started = std::chrono::steady_clock::now();
  const double cpuBefore = ThreadCpuMs();
  manager->SetInputMedia(kMe, 1, 1, false, 0);
  const double cpu = ThreadCpuMs() - cpuBefore;
  const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  media.join();
  // Half of the 400 ms is left as slack for the time between the flag and the first clock reading.
  EXPECT_GT(waited, 200.0) << "the source went while the media thread was inside it";
  // After a wait of 380 ms the limit is 95 ms of CPU; a spinning wait would use close to the whole
  // 380.
  EXPECT_LT(cpu, waited / 4) << "the wait spun: " << cpu << " ms of CPU in " << waited << " ms";
  manager->StopRecord();
}

}  // namespace
}  // namespace streamtest
