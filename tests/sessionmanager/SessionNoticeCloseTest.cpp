// A notice flush that runs after the owner's close, beside the manager taking the
// session's id back (as DestroySession does): the flush reads nothing of the owner's
// then, so nothing the manager changes (ThreadSanitizer shows a read of the id).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tests/sessionmanager/AcceptedSession.h"
#include "tests/sessionmanager/SessionPeers.h"

namespace {

using sessiontest::ReliableDataPacket;

TEST(SessionNoticeTest, AFlushAfterTheOwnersCloseLeavesTheSessionIdToTheManager) {
  AcceptedSession accepted;
  ASSERT_TRUE(accepted.Start());
  CWSession& session = accepted.session;

  // A packet queued for the owner leaves a notice to deliver.
  const std::vector<uint8_t> packet = ReliableDataPacket(AcceptedSession::kId, 0, {1, 2, 3});
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[packet.size()]);
  std::copy(packet.begin(), packet.end(), bytes.get());
  WNET_EVENT event = TcpData(AcceptedSession::kSock, bytes.get(), uint32_t(packet.size()));
  uint8_t freeFlag = 0;
  session.OnTcpRecvComplete(AcceptedSession::kSock, &event, &freeFlag);
  ASSERT_GT(accepted.queue.GetCount(), 0u) << "the packet did not reach the owner's queue";

  session.Close();
  std::thread flush([&] { session.FlushNotices(); });
  session.SetSessionId(0);
  flush.join();
  EXPECT_EQ(session.GetSessionId(), 0);
}

}  // namespace
