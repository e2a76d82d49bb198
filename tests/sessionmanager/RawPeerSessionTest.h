#pragma once
// A fixture: a reliable session of the test program's client manager to a raw TCP peer
// that answers the handshake as session peerId, created in SetUp and closed in TearDown.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/SessionPeers.h"

namespace sessiontest {

class RawPeerSessionTest : public ::testing::Test {
 protected:
  explicit RawPeerSessionTest(uint16_t peerId) : m_peerId(peerId) {}

  void SetUp() override {
    const WBASE_NOTIFY notify = client.Notify();
    id = ClientManager()->CreateSession(peer.AddrLink().c_str(), SESSION_TYPE_RELIABLE, 9, &notify);
    ASSERT_NE(id, 0);
    uint16_t src = 0;
    ASSERT_TRUE(peer.AcceptRequest(&src));
    ASSERT_TRUE(peer.Write(ReplyPacket(src, m_peerId, 0, SESSION_SECURITY_NONE)));
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  }
  void TearDown() override { ClientManager()->CloseSession(id); }

  HRESULT Send(const std::vector<uint8_t>& m) {
    return ClientManager()->SendData(id, const_cast<uint8_t*>(m.data()), uint32_t(m.size()));
  }
  void SetOption(uint32_t option, uint32_t value) {
    ASSERT_EQ(ClientManager()->SetSessionOption(id, option, &value, 4), S_OK);
  }

  RawTcpPeer peer;
  ClientRecorder client;
  uint16_t id = 0;

 private:
  const uint16_t m_peerId;
};

}  // namespace sessiontest
