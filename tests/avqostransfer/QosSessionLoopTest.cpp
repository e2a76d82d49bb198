// qostool's two ends in one process over real sessions of the project's session
// manager: the layered source's base layer with its three temporal layers and numbered
// audio, through the QoS manager's send clients, a UDP or KCP session through the
// impairment relay (5 % loss, 30 ms delay and reordering each way) and the receive
// wrappers. Encoder, audio, session-pump, relay and manager-tick threads all run.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FreePort.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tools/qostool/QosReceiver.h"
#include "tools/qostool/QosSender.h"

namespace {

std::string SessionLoopDecodeErrors(const std::string& path) {
  return testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1 || echo failed");
}

void RunSessionLoop(qostool::QosTransport transport) {
  testsupport::TempDir home;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  ASSERT_NE(testsupport::Framework(), nullptr);

  std::mutex lock;  // the two sets below
  std::set<std::vector<uint8_t>> written;
  std::vector<std::vector<uint8_t>> delivered;
  std::vector<int> layers;

  qostool::QosRecvOptions receiveOptions;
  receiveOptions.ip = inet_addr("127.0.0.1");
  receiveOptions.port = testsupport::FreePort();
  receiveOptions.outDir = home.path();
  qostool::QosReceiver receiver(receiveOptions, nullptr, [&](int sid, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(lock);
    delivered.emplace_back(data, data + length);
    layers.push_back(sid);
  });
  std::string error;
  ASSERT_TRUE(receiver.Open(testsupport::Framework(), &error)) << error;

  testsupport::ImpairmentConfig impairment;
  impairment.loss = 0.05;
  impairment.delayMs = 30;
  impairment.reorder = 0.05;
  impairment.reorderMs = 20;
  impairment.seed = 11;
  impairment.lifetimeMs = 60000;
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp, receiveOptions.port, impairment);
  ASSERT_TRUE(relay.Start());

  qostool::QosSendOptions sendOptions;
  sendOptions.port = relay.port();
  sendOptions.transport = transport;
  sendOptions.spatialLayers = 1;
  sendOptions.seconds = 6;
  sendOptions.audioFrames = 150;
  qostool::QosSender sender(sendOptions, nullptr, [&](const corvatest::LayerFrame& frame) {
    std::lock_guard<std::mutex> hold(lock);
    written.insert(frame.bytes);
  });
  ASSERT_TRUE(sender.Open(testsupport::Framework(), &error)) << error;
  ASSERT_TRUE(sender.Run(&error)) << error;
  const qostool::QosSendCounts sent = sender.Counts();
  const qostool::QosRecvCounts received = receiver.Counts();
  sender.Close();
  receiver.Close();
  relay.Stop();
  unsetenv("CORVALINK_HOME");

  EXPECT_TRUE(sent.encInfoAcked) << "encoder-information handshake";
  EXPECT_TRUE(received.wndInfoAcked) << "window-size handshake";
  EXPECT_TRUE(received.encInfoSeen);
  EXPECT_GT(received.states, 0u);
  EXPECT_GT(received.feedbacks, 0u);
  int mismatched = 0;
  for (const auto& frame : delivered) mismatched += written.count(frame) == 0;
  EXPECT_EQ(mismatched, 0) << "every delivered frame is one that was written";
  EXPECT_EQ(std::set<int>(layers.begin(), layers.end()), std::set<int>{0});
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer watches the threads, not the rate: on a loaded two-core machine it
  // slows them past the repairs' deadlines. The plain stage checks the shares.
  EXPECT_GT(delivered.size(), 0u);
  EXPECT_GT(received.audioDelivered, 0u);
#else
  // A frame whose repair came too late waits, with those after it, for the next key frame.
  EXPECT_GE(delivered.size() * 2, size_t(sent.framesWritten)) << delivered.size() << " of " << sent.framesWritten;
  EXPECT_GT(received.audioDelivered, sent.audioWritten / 2);
#endif
  EXPECT_EQ(SessionLoopDecodeErrors(home / "layer0.h264"), "");
  EXPECT_GT(relay.toTarget().dropped, 0u) << "the relay impaired the path";
  EXPECT_GT(relay.toTarget().reordered, 0u);
  EXPECT_GT(relay.toClient().forwarded, 0u) << "feedback came back through the relay";
}

TEST(QosSessionLoopTest, LayeredVideoOverUdpSessionsThroughTheRelayArrivesUnchanged) {
  RunSessionLoop(qostool::QosTransport::Udp);
}

TEST(QosSessionLoopTest, LayeredVideoOverKcpSessionsThroughTheRelayArrivesUnchanged) {
  RunSessionLoop(qostool::QosTransport::Kcp);
}

}  // namespace
