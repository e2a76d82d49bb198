#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "gantrel/wnetwork/globalconfig.h"
#include "tests/wnetwork/NetTestSupport.h"

using namespace WNET_NETWORK;
using nettest::LogCapture;

namespace {

struct Started {
  Started() {
    SetNetLogSink(&log);
    EXPECT_EQ(CGlobalConfig::Initialized(), 0u);
  }
  ~Started() {
    CGlobalConfig::Release();
    SetNetLogSink(nullptr);
  }
  LogCapture log;
};

TEST(GlobalConfig, StartsOnceWithDefaultProxyRecordAndLogsEachPart) {
  Started layer;
  EXPECT_EQ(CGlobalConfig::Initialized(), 0u);  // second call: nothing to do
  EXPECT_EQ(layer.log.Count("CGlobalConfig::Initialized memory allocator.\n"), 1);
  EXPECT_TRUE(layer.log.Contains("CGlobalConfig::Initialized net event allocator.\n"));
  EXPECT_TRUE(layer.log.Contains("CGlobalConfig::Started timer manager.\n"));

  WNET_CONFIG config;
  std::memset(static_cast<void*>(&config), 0x5A, sizeof config);
  ASSERT_EQ(WNET_GetConfig(&config), 0u);
  EXPECT_EQ(config.nProxyType, uint32_t(WNET_PROXY_NONE));
  EXPECT_EQ(config.szProxyAddr[0], 0);
  EXPECT_EQ(config.wProxyPort, 0);
  EXPECT_EQ(config.szUserName[0], 0);
  EXPECT_EQ(config.szPassword[0], 0);
  EXPECT_EQ(WNET_GetConfig(nullptr), 5u);

  // A null record only turns the proxy off; the rest stays.
  WNET_CONFIG socks;
  socks.nProxyType = WNET_PROXY_SOCKS5;
  std::strcpy(socks.szProxyAddr, "127.0.0.1");
  socks.wProxyPort = 1080;
  WNET_SetConfig(&socks);
  WNET_SetConfig(nullptr);
  WNET_GetConfig(&config);
  EXPECT_EQ(config.nProxyType, uint32_t(WNET_PROXY_NONE));
  EXPECT_STREQ(config.szProxyAddr, "127.0.0.1");
  EXPECT_EQ(config.wProxyPort, 1080);
}

TEST(GlobalConfig, ReleaseResetsTheRecordAndLeavesSigpipeIgnored) {
  {
    Started layer;
    WNET_CONFIG socks;
    socks.nProxyType = WNET_PROXY_SOCKS4;
    WNET_SetConfig(&socks);
  }
  EXPECT_FALSE(CGlobalConfig::IsStarted());
  WNET_CONFIG config;
  WNET_GetConfig(&config);
  EXPECT_EQ(config.nProxyType, uint32_t(WNET_PROXY_NONE));
  struct sigaction current {};
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST(GlobalConfig, EventsComeFromOnePoolAndReleaseTheirBufferOnce) {
  Started layer;
  EXPECT_EQ(WNET_FreeTcpMsg(0, nullptr), 0u);
  WNET_EVENT* event = WNET_AllocTcpMsg();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->pBuffer, nullptr);
  WBuffer* buffer = CGlobalConfig::GetMemoryAllocator()->Alloc(1500);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetBufSize(), 2048u);
  buffer->AddRef();  // our own hold, to see the event's release
  event->pBuffer = buffer;
  EXPECT_EQ(WNET_FreeUdpMsg(0, event), 0u);
  EXPECT_EQ(buffer->Release(), 0);  // the event dropped exactly one hold
  // Largest block of the socket pool.
  EXPECT_EQ(CGlobalConfig::GetMemoryAllocator()->Alloc(0x20001), nullptr);
}

TEST(WnetNotify, RefusesNullAndUndeliverableRecords) {
  Started layer;
  EXPECT_FALSE(WNET_Notify(300, WNET_EVENT_TCP_RECV, nullptr));
  EXPECT_TRUE(layer.log.Lines().size() == 3u);  // nothing logged for a null record

  WBASE_NOTIFY mode4;
  mode4.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  EXPECT_FALSE(WNET_Notify(300, WNET_EVENT_TCP_RECV, &mode4));
  EXPECT_TRUE(layer.log.Contains("WNET_Notify:Failed to notify event,eventtype = 4099,sock = 300,error = "));

  nettest::Owner owner;
  EXPECT_TRUE(WNET_Notify(300, WNET_EVENT_TCP_CLOSED, owner.notify()));
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_CLOSED), 1);
  EXPECT_EQ(owner.LastSock(WNET_EVENT_TCP_CLOSED), 300u);
}

}  // namespace
