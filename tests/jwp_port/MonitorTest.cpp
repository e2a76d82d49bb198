// The monitor's texts: network bitrates from the socket layer's counters, and the QoS
// and encoder state of the registered streams.
#include <gtest/gtest.h>

#include <algorithm>

#include "Sonvix/wmultiavmp/jwp_port/monitor.h"
#include "base/WClock.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/TestFramework.h"

namespace {

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(monitor.Init(&factory, &owner), S_OK);
    ASSERT_EQ(monitor.AddMonitorDataSink(&sink, nullptr), S_OK);
  }

  testsupport::StandInNetwork network;
  testsupport::StandInFactory factory{testsupport::Framework(), &network};
  testsupport::StandInOwner owner;
  testsupport::RecordingMonitorSink sink;
  jwp_port::CMonitor monitor;
};

TEST_F(MonitorTest, NetworkBitrates) {
  network.Set(0, 0, 0, 0);
  monitor.OnTick(1000);
  sink.texts.Clear();
  // 1000 ms later: TCP 1000 bytes out, 2000 in; UDP 3000 out, 4000 in.
  network.Set(1000, 2000, 3000, 4000);
  monitor.OnTick(2000);
  EXPECT_EQ(sink.texts.Texts(),
            std::vector<std::string>{R"(wbr|{"title":"nbr","usb":24.0,"tsb":8.0,"totsb":32.0,"urb":32.0,"trb":16.0,)"
                                     R"("totrb":48.0})"});

  // The same time again: no text, but the counters are kept.
  sink.texts.Clear();
  network.Set(2000, 2000, 3000, 4000);
  monitor.OnTick(2000);
  EXPECT_TRUE(sink.texts.Texts().empty());
  monitor.OnTick(3000);
  EXPECT_EQ(sink.texts.Texts(),
            std::vector<std::string>{R"(wbr|{"title":"nbr","usb":0.0,"tsb":0.0,"totsb":0.0,"urb":0.0,"trb":0.0,)"
                                     R"("totrb":0.0})"});
}

TEST_F(MonitorTest, WrappedCounterGivesASmallPositiveRate) {
  network.Set(0xFFFFFF00u, 0, 0, 0);
  monitor.OnTick(1000);
  sink.texts.Clear();
  network.Set(0x100u, 0, 0, 0);  // 512 bytes later, across 2^32
  monitor.OnTick(2000);
  ASSERT_EQ(sink.texts.Texts().size(), 1u);
  EXPECT_NE(sink.texts.Texts()[0].find(R"("tsb":4.096,)"), std::string::npos) << sink.texts.Texts()[0];
}

// A second in which the socket layer cannot answer reports nothing and keeps the
// counters of the last good reading, against which the next one is measured.
TEST_F(MonitorTest, FailingTrafficCallSendsNoNetworkText) {
  network.Set(1000, 0, 0, 0);
  monitor.OnTick(1000);
  sink.texts.Clear();
  network.Fail(1);
  monitor.OnTick(2000);
  EXPECT_TRUE(sink.texts.Texts().empty());
  network.Fail(0);
  network.Set(3000, 0, 0, 0);
  monitor.OnTick(3000);
  ASSERT_EQ(sink.texts.Texts().size(), 1u);
  // 2000 bytes over the 2000 ms since the last good reading.
  EXPECT_NE(sink.texts.Texts()[0].find(R"("tsb":8.0,)"), std::string::npos) << sink.texts.Texts()[0];
}

TEST_F(MonitorTest, SinksAreKeptOnce) {
  EXPECT_EQ(monitor.AddMonitorDataSink(&sink, nullptr), S_OK);
  EXPECT_EQ(monitor.SinkCount(), 1u);
  EXPECT_EQ(monitor.AddMonitorDataSink(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(monitor.RemoveMonitorDataSink(&sink), S_OK);
  EXPECT_EQ(monitor.SinkCount(), 0u);
  EXPECT_EQ(monitor.GetGlobalSessionOption(), 0);
}

TEST_F(MonitorTest, StreamTexts) {
  testsupport::FakeVideoDevice single;
  testsupport::FakeVideoDevice layered;
  layered.encInfo[4] = 2;  // two spatial layers
  monitor.AddMonitorItem(1, "1001", 1, "11", kMonitorSendItem, 0, nullptr);
  monitor.AddMonitorItem(2, "1001", 2, "12", kMonitorSendItem, 0, &single);
  monitor.AddMonitorItem(3, "1001", 2, "13", kMonitorSendItem, 0, &layered);
  monitor.AddMonitorItem(4, "2002", 2, "21", kMonitorRecvItem, 9, nullptr);
  monitor.AddMonitorItem(4, "9999", 1, "99", kMonitorRecvItem, 9, nullptr);  // known id: unchanged
  EXPECT_EQ(single.RefCount(), 1);
  monitor.OnTick(WBASELIB::WGetTickCount() + 1000);
  std::vector<std::string> items;
  for (const std::string& text : sink.texts.Texts()) {
    if (text.rfind("wbr|", 0) != 0) items.push_back(text);
  }
  std::sort(items.begin(), items.end());
  const std::vector<std::string> expected = {
      R"(info|{"title":"vei","mt":2,"mID":"12","frmr":25,"br":1000000,"vw":1280,"vh":720,"codecID":1,"svc":false})",
      R"(info|{"title":"vei","mt":2,"mID":"13","frmr":25,"br":1000000,"vw":1280,"vh":720,"codecID":1,"svc":true})",
      R"(qos|{"title":"rqos","suid":"2002","mt":2,"mID":"21","frmr":15,"br":800,"pktlr":1,"rtt":20,"jitter":2})",
      R"(qos|{"title":"sqos","mt":1,"mID":"11","pktlr":3,"rtt":40,"jitter":5})",
      R"(qos|{"title":"sqos","mt":2,"mID":"12","pktlr":3,"rtt":40,"jitter":5})",
      R"(qos|{"title":"sqos","mt":2,"mID":"13","pktlr":3,"rtt":40,"jitter":5})",
  };
  EXPECT_EQ(items, expected);

  EXPECT_EQ(monitor.RemoveMonitorItems(kMonitorRecvItem), S_OK);
  EXPECT_EQ(monitor.ItemCount(), 3u);
  EXPECT_EQ(monitor.RemoveMonitorItems(kMonitorAllItems), S_OK);
  EXPECT_EQ(monitor.ItemCount(), 0u);
  EXPECT_EQ(single.RefCount(), 0);
  EXPECT_EQ(layered.RefCount(), 0);
}

}  // namespace
