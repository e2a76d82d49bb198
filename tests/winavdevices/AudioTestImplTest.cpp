// The audio tests over the kit's fake audio device: the record test into a WAV file
// that sox reads back, its failures, and the delay and howling reports reaching the
// listeners through the main pump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AllocationCounter.h"

#include "tests/support/TempDir.h"
#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/AudioTestImpl.h"

namespace avdevicestest {
namespace {

using meetingcore::AudioTestImpl;

// Keeps the reports in order of arrival. The vectors have no lock: the tests read them on their
// own thread, after Pump().
class Listener final : public meetingcore::IAudioTestNotify {
 public:
  void OnDelayDetect(int32_t state) override { delays.push_back(state); }
  void OnHowlChanged(int32_t state) override { howls.push_back(state); }
  std::vector<int32_t> delays, howls;
};

// The member order matters. Members are destroyed in reverse, so the audio test goes before the
// listener and the device it was given pointers to, and the destructor body takes the listener off
// before that.
struct TestUnderTest {
  TestUnderTest() {
    EXPECT_TRUE(test.Init(Components().GetAppMsgPump()));
    test.SetAudioDevice(dut.device->GetAudioDevice());
    test.AddAudioTestNotify(&listener);
    AVDeviceNameRecord names;
    // Config() is shared by the tests. An empty record clears a follow-the-system flag that an
    // earlier test may have left set, which would turn the expected StartCapture(1) into
    // StartCapture(255).
    Config().SetDefaultDevices(names);
  }
  ~TestUnderTest() { test.RemoveAudioTestNotify(&listener); }
  DeviceUnderTest dut;
  Listener listener;
  AudioTestImpl test{&Config()};
};

TEST(AudioTestImpl, ARecordTestWritesTheCapturedBlocksAsAWavFile) {
  TestUnderTest t;
  testsupport::TempDir dir;
  const std::string path = dir / "record.wav";
  // Drops the calls made during set-up, so the check below sees only what StartRecordTest asks of
  // the device.
  Kit().Trace().Clear();
  ASSERT_TRUE(t.test.StartRecordTest(1, Wide(path).c_str()));
  EXPECT_TRUE(t.test.IsRecordTesting());
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.StartCapture"), std::vector<std::string>{"AudioDevice.StartCapture(1)"});
  // One second of 16 kHz mono in 10 ms blocks.
  const std::vector<uint8_t> block(320, 0x11);
  // 320 bytes are 160 samples of 16 bits, 10 ms at 16 kHz, so 100 blocks make one second. The
  // answer is 1 while the record test's sink is attached and 0 once StopRecordTest has removed it.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(t.dut.Audio()->DeliverRawCapture(block.data(), uint32_t(block.size())), 1u);
  t.test.StopRecordTest();
  EXPECT_FALSE(t.test.IsRecordTesting());
  EXPECT_EQ(t.dut.Audio()->DeliverRawCapture(block.data(), uint32_t(block.size())), 0u) << "the sink was removed";
  const std::string quoted = "'" + path + "'";
  // soxi prints rate, channels, bits and seconds, one per line. The 32000 bytes delivered, at
  // 16000 samples of 2 bytes a second, give exactly 1.000000, so a block lost before the stop
  // would show in the duration.
  EXPECT_EQ(testsupport::ShellOutput("soxi -r " + quoted + "; soxi -c " + quoted + "; soxi -b " + quoted +
                                     "; soxi -D " + quoted),
            "16000\n1\n16\n1.000000\n");
}

// The capture thread only copies the block: no allocation once the test runs.
TEST(AudioTestImpl, TheCaptureSinkAllocatesNothing) {
  TestUnderTest t;
  testsupport::TempDir dir;
  ASSERT_TRUE(t.test.StartRecordTest(1, Wide(dir / "record.wav").c_str()));
  const std::vector<uint8_t> block(1920, 0x22);
  // One block goes through before counting starts, so work done only for the first block is not
  // counted.
  ASSERT_EQ(t.dut.Audio()->DeliverRawCapture(block.data(), uint32_t(block.size())), 1u);
  testsupport::AllocationCount allocations;
  for (int i = 0; i < 50; ++i) t.dut.Audio()->DeliverRawCapture(block.data(), uint32_t(block.size()));
  // Read before StopRecordTest, whose own allocations are not under test.
  EXPECT_EQ(allocations.Made(), 0u);
  t.test.StopRecordTest();
  // 51 blocks of 1920 bytes are 97920 bytes, or 48960 samples of 2 bytes. The uncounted first
  // block is in the file too, and none was dropped.
  EXPECT_EQ(testsupport::ShellOutput("soxi -s '" + (dir / "record.wav") + "'"), "48960\n") << "51 blocks of 960 samples";
}

// A file that stops taking data (a FIFO nobody reads, as a stalled disk) never holds up
// the capture thread: its blocks are queued, and dropped once the queue is full.
TEST(AudioTestImpl, AStalledFileNeverHoldsUpTheCapture) {
  TestUnderTest t;
  testsupport::TempDir dir;
  const std::string fifo = dir / "stalled.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The read end is opened first and non-blocking. Opening a FIFO this way returns without waiting
  // for a writer, and with a reader present the writer's open in StartRecordTest does not wait
  // either. Nothing is read yet, so the pipe fills up and stalls the writer.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(t.test.StartRecordTest(1, Wide(fifo).c_str()));
  std::atomic<bool> delivered{false};
  std::thread capture([&] {
    // Far more than the pipe and the stream buffers hold: 800 KB.
    const std::vector<uint8_t> block(4000, 0x33);
    for (int i = 0; i < 200; ++i) t.dut.Audio()->DeliverRawCapture(block.data(), uint32_t(block.size()));
    delivered = true;
  });
  // Waits at most 300 times 10 ms, about 3 seconds. Polling the flag instead of joining makes a
  // blocked capture a failed expectation rather than a test that hangs.
  for (int i = 0; i < 300 && !delivered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Must be taken before the drain starts: reading the FIFO would free a blocked capture, which
  // would then set the flag as well.
  const bool beforeTheFileMoved = delivered.load();
  // Now the file takes data again, so that the writer (and any blocked capture) ends.
  std::atomic<bool> drained{false};
  std::thread drain([&] {
    char buffer[65536];
    while (!drained) {
      // The descriptor is non-blocking, so an empty pipe answers -1 and a pipe without a writer
      // answers 0. Neither ends the loop; only the drained flag does.
      if (read(reader, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  capture.join();
  // The drain still runs here, because the writer may have queued blocks left to put into the
  // FIFO. Ending the drain or closing the reader first could leave the stop waiting on a full
  // pipe.
  t.test.StopRecordTest();
  drained = true;
  drain.join();
  close(reader);
  EXPECT_TRUE(beforeTheFileMoved) << "the capture thread waited for the file";
}

// Each row fails at another step of the start. All must end alike: a false answer, no test running
// and no sink left on the device.
TEST(AudioTestImpl, ARecordTestThatCannotStartLeavesNothingBehind) {
  struct Case {
    const char* behaviour;
    const char* failing;  // the device operation that fails, or null
    bool folderMissing;
  };
  const Case cases[] = {
      {"a folder that does not exist", nullptr, true},
      {"the device refuses to capture", "StartCapture", false},
      {"the device has no capture format", "GetCapDataFormat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    TestUnderTest t;
    if (c.failing) t.dut.Audio()->SetResult(c.failing, E_FAIL);
    testsupport::TempDir dir;
    const std::string path = c.folderMissing ? dir / "missing/record.wav" : dir / "record.wav";
    EXPECT_FALSE(t.test.StartRecordTest(0, Wide(path).c_str()));
    EXPECT_FALSE(t.test.IsRecordTesting());
    const std::vector<uint8_t> block(320, 0);
    // An answer of 0 means no sink took the block, also where the start failed only at the
    // device's StartCapture or format query.
    EXPECT_EQ(t.dut.Audio()->DeliverRawCapture(block.data(), uint32_t(block.size())), 0u);
    if (c.failing) t.dut.Audio()->SetResult(c.failing, S_OK);
  }
}

TEST(AudioTestImpl, ACaptureThatFollowsTheSystemRecordsFromTheDefaultDevice) {
  TestUnderTest t;
  AVDeviceNameRecord names;
  // With this flag set, the index the caller asks for is replaced: 3 goes in below and the device
  // is started with 255.
  names.followSystemCapture = true;
  Config().SetDefaultDevices(names);
  testsupport::TempDir dir;
  Kit().Trace().Clear();
  ASSERT_TRUE(t.test.StartRecordTest(3, Wide(dir / "r.wav").c_str()));
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.StartCapture"), std::vector<std::string>{"AudioDevice.StartCapture(255)"});
  t.test.StopRecordTest();
}

TEST(AudioTestImpl, OnlyDelayState2AndHowlingWhileDetectingReachTheListeners) {
  TestUnderTest t;
  IAudioDeviceCallback* callback = t.dut.Audio()->Callback();
  // After the fixture's set-up the audio test is itself the device's callback, so the calls below
  // take the path of a real device report.
  ASSERT_EQ(callback, static_cast<IAudioDeviceCallback*>(&t.test));
  for (int32_t state : {0, 1, 2, 3}) callback->OnDelayDetect(state, 120);
  callback->OnHowlChanged(1);
  // Detection goes off before the pump has run, yet the earlier report of 1 is still delivered
  // below. What counts is the switch at the time of the callback, not at the time of delivery.
  t.test.EnableHowlDetect(false);
  callback->OnHowlChanged(0);
  Pump();
  EXPECT_EQ(t.listener.delays, std::vector<int32_t>{2});
  EXPECT_EQ(t.listener.howls, std::vector<int32_t>{1}) << "howling is not passed on while detection is off";
  t.test.EnableHowlDetect(true);
  callback->OnHowlChanged(0);
  Pump();
  EXPECT_EQ(t.listener.howls, (std::vector<int32_t>{1, 0}));
}

TEST(AudioTestImpl, TheDelayTestRestartsBothDevicesAndStopsOnlyWhenRunning) {
  TestUnderTest t;
  Kit().Trace().Clear();
  // Stopping a test that was never started must not reach the device.
  t.test.StopDelayTest();
  EXPECT_TRUE(Kit().Trace().CallsOf("AudioDevice.StopDelayDetect").empty());
  EXPECT_FALSE(t.test.StartDelayTest(L"", 0, 1));
  ASSERT_TRUE(t.test.StartDelayTest(L"/tmp/sound.wav", 0, 1));
  EXPECT_TRUE(t.test.IsDelayTesting());
  // The text is a prefix that matches both the Start and the Stop calls. The trace was not cleared
  // since the top, so the exact list also shows that the idle stop and the refused empty path
  // touched neither device. The 14 is the length of /tmp/sound.wav.
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.St"),
            (std::vector<std::string>{"AudioDevice.StopCapture()", "AudioDevice.StartCapture(0)",
                                      "AudioDevice.StopPlay()", "AudioDevice.StartPlay(1)",
                                      "AudioDevice.StartDelayDetect(/tmp/sound.wav,14)"}));
  t.test.StopDelayTest();
  EXPECT_FALSE(t.test.IsDelayTesting());
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.StopDelayDetect").size(), 1u);
  // When the last step fails, the start as a whole answers false and the test does not count as
  // running.
  t.dut.Audio()->SetResult("StartDelayDetect", E_FAIL);
  EXPECT_FALSE(t.test.StartDelayTest(L"/tmp/sound.wav", 0, 1));
  EXPECT_FALSE(t.test.IsDelayTesting());
  t.dut.Audio()->SetResult("StartDelayDetect", S_OK);
}

}  // namespace
}  // namespace avdevicestest
