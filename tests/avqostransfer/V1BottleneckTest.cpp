// Layered video under the V1 send client's bandwidth estimator across a real kernel
// bottleneck: qostool's two ends, each in a network namespace of its own, joined by a
// veth pair with tbf on the sending side. About 2.5 Mbit/s of two spatial layers go
// through tbf at 3 Mbit/s; at 800 kbit/s the client drops a temporal layer and then asks
// once to give up a spatial layer; back at 3 Mbit/s its probes succeed and either the
// temporal layers come back or it reports the bitrate found. Real time, within 60 s.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TbfBottleneck.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tools/qostool/QosReceiver.h"
#include "tools/qostool/QosSender.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint16_t kV1BottleneckPort = 30652;
constexpr auto kV1WarmUp = std::chrono::seconds(6);
constexpr auto kV1ReactWithin = std::chrono::seconds(20);
// Back up takes longer: the tbf change drops what it queued, the estimator backs off once
// more, and its smoothed round trip comes down from the congested one at its own pace.
constexpr auto kV1FollowWithin = std::chrono::seconds(40);
constexpr auto kV1WholeTestWithin = std::chrono::seconds(60);

// Polls until `done` holds or the time is up; never past `last`, so the whole test
// stays within its bound even when every step takes its longest.
bool WaitForSender(const std::function<bool()>& done, Clock::duration within, Clock::time_point last) {
  const auto deadline = std::min(Clock::now() + within, last);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class SenderLines {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_text += std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count()) +
              "ms " + line + "\n";
  }
  std::string Text() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text;
  }

 private:
  std::mutex m_lock;
  std::string m_text;
  const Clock::time_point m_start = Clock::now();
};

}  // namespace

TEST(V1Bottleneck, TemporalThenOneSpatialLayerGoUnderTbfAndProbesFollowItBackUp) {
  const auto testStart = Clock::now();
  // The waits below share what is left of the bound; teardown takes a second or two.
  const auto waitsEnd = testStart + kV1WholeTestWithin - std::chrono::seconds(3);
  if (geteuid() != 0) GTEST_SKIP() << "needs root (CAP_NET_ADMIN) for network namespaces, a veth pair and tbf";
  testsupport::TbfBottleneck net;
  if (!net.sender().ok() || !net.receiver().ok())
    GTEST_SKIP() << "network namespaces cannot be made here (no CAP_NET_ADMIN or no iproute2)";
  ASSERT_TRUE(net.Make()) << "veth pair between the namespaces";
  ASSERT_TRUE(net.Shape("add", "3mbit")) << "tbf on the sending side";
  testsupport::TempDir home;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  ASSERT_NE(testsupport::Framework(), nullptr);

  SenderLines senderLines;
  qostool::QosRecvOptions receiveOptions;
  receiveOptions.ip = inet_addr("192.0.2.2");
  receiveOptions.port = kV1BottleneckPort;
  qostool::QosReceiver receiver(receiveOptions, nullptr);
  qostool::QosSendOptions sendOptions;
  sendOptions.host = "192.0.2.2";
  sendOptions.port = kV1BottleneckPort;
  sendOptions.seconds = 55;  // ended by Stop long before
  sendOptions.drainMs = 0;
  // Noisy pictures, so the encoder makes what it is asked: 2.5 Mbit/s together.
  sendOptions.source.width = 640;
  sendOptions.source.height = 360;
  sendOptions.source.topKbps = 2000;
  sendOptions.source.baseKbps = 500;
  sendOptions.source.noise = 48;
  sendOptions.source.keyIntervalMs = 4000;
  qostool::QosSender sender(sendOptions, [&senderLines](const std::string& line) { senderLines.Add(line); });

  std::string error;
  bool open = false;
  net.receiver().RunInside([&] { open = receiver.Open(testsupport::Framework(), &error); });
  ASSERT_TRUE(open) << "receiver in its namespace: " << error;
  net.sender().RunInside([&] { open = sender.Open(testsupport::Framework(), &error); });
  ASSERT_TRUE(open) << "sender in its namespace: " << error;
  bool ran = true;
  std::thread encoder([&] { ran = sender.Run(&error); });
  struct Teardown {
    std::function<void()> run;
    ~Teardown() { run(); }
  } teardown{[&] {
    sender.Stop();
    if (encoder.joinable()) encoder.join();
    sender.Close();
    receiver.Close();
    unsetenv("CORVALINK_HOME");
  }};

  // At 3 Mbit/s the stream keeps all its layers.
  std::this_thread::sleep_for(kV1WarmUp);
  const qostool::QosSendCounts warm = sender.Counts();
  EXPECT_TRUE(warm.encInfoAcked) << senderLines.Text();
  EXPECT_EQ(warm.spatialRequests, 0u) << senderLines.Text();

  ASSERT_TRUE(net.Shape("change", "800kbit"));
  senderLines.Add("tbf 800kbit");
  const bool droppedTemporal = WaitForSender(
      [&] { return sender.Counts().temporalDrops > warm.temporalDrops; }, kV1ReactWithin, waitsEnd);
  EXPECT_TRUE(droppedTemporal) << senderLines.Text();
  const bool askedSpatial =
      WaitForSender([&] { return sender.Counts().spatialRequests > 0; }, kV1ReactWithin, waitsEnd);
  ASSERT_TRUE(askedSpatial) << senderLines.Text();
  // The source restarts with one spatial layer and reports it.
  ASSERT_TRUE(WaitForSender([&] { return sender.Counts().encoderChanges > warm.encoderChanges; }, kV1ReactWithin,
                            waitsEnd))
      << senderLines.Text();

  const qostool::QosSendCounts low = sender.Counts();
  ASSERT_TRUE(net.Shape("change", "3mbit"));
  senderLines.Add("tbf 3mbit");
  const bool followed = WaitForSender(
      [&] {
        const qostool::QosSendCounts now = sender.Counts();
        return now.probes > low.probes || now.temporalRestores > low.temporalRestores;
      },
      kV1FollowWithin, waitsEnd);
  EXPECT_TRUE(followed) << "no probe result and no restored temporal layer\n" << senderLines.Text();
  EXPECT_EQ(sender.Counts().spatialRequests, 1u) << "asked once until the encoder changed";
  teardown.run();
  teardown.run = [] {};
  EXPECT_TRUE(ran) << error;
  EXPECT_LT(Clock::now() - testStart, kV1WholeTestWithin);
  ::testing::Test::RecordProperty("sender", senderLines.Text());
}
