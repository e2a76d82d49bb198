// A notice flush that runs after the owner's close, beside the manager taking the
// session's id back (as DestroySession does): the flush reads nothing of the owner's
// then, so nothing the manager changes (ThreadSanitizer shows a read of the id).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/SessionFakes.h"
#include "tests/sessionmanager/SessionPeers.h"

namespace {

using sessiontest::ReliableDataPacket;

TEST(SessionNoticeTest, AFlushAfterTheOwnersCloseLeavesTheSessionIdToTheManager) {
  RecordingSender network;
  CHeapAllocator allocator;
  CGlobalConfig config;
  config.m_pNetwork = &network;
  config.m_pMemoryAllocator = &allocator;
  config.m_msgWriter.Init(&network, &allocator);
  CSessionEventQueue queue;
  CWSession session;
  session.SetSessionId(40);
  ASSERT_TRUE(session.Init(&config, &queue, nullptr, nullptr, nullptr));
  const WBASE_NOTIFY notify;
  ASSERT_TRUE(session.Accept(70, 3, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, &notify, true, 5, 0, 0, 0, 0, 9));

  // A packet queued for the owner leaves a notice to deliver.
  const std::vector<uint8_t> packet = ReliableDataPacket(40, 0, {1, 2, 3});
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[packet.size()]);
  std::copy(packet.begin(), packet.end(), bytes.get());
  WNET_EVENT event = TcpData(5, bytes.get(), uint32_t(packet.size()));
  uint8_t freeFlag = 0;
  session.OnTcpRecvComplete(5, &event, &freeFlag);
  ASSERT_GT(queue.GetCount(), 0u) << "the packet did not reach the owner's queue";

  session.Close();
  std::thread flush([&] { session.FlushNotices(); });
  session.SetSessionId(0);
  flush.join();
  EXPECT_EQ(session.GetSessionId(), 0);
}

}  // namespace
