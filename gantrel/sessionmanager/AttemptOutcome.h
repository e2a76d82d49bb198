#pragma once
// What a connect or reconnect attempt learns from its socket, and the two steps both
// kinds of attempt take alike: reading the TCP stream that carries the reply, and
// opening a datagram socket of their own. Used on the attempt's own thread only.
#include <cstdint>
#include <vector>

#include "base/WBaseNotify.h"
#include "gantrel/sessionmanager/TcpPacketReader.h"

class ISessionSecurity;
class IWNetwork;

struct AttemptOutcome {
  bool bResponded = false;
  bool bSuccess = false;
  bool bFailed = false;
  ISessionSecurity* security = nullptr;
  uint8_t securityType = 0;
  uint32_t localIp = 0;
  uint16_t localPort = 0;
  std::vector<uint8_t> pending;  // bytes after a TCP reply
};

// Feeds one TCP read to the attempt's reader, whose packet callback decides the reply.
// A refused stream fails the attempt; after a success the local address and whatever
// followed the reply in the same read are kept for the session.
void ReadReplyStream(CTcpPacketReader* reader, const WNET_EVENT& event, uint16_t localSessionId,
                     AttemptOutcome* outcome);

// A datagram socket on a port drawn from 10000-19999, trying the following ports when
// one is taken; 0 when none could be opened.
uint32_t OpenAttemptUdpSock(IWNetwork* network, const WBASE_NOTIFY& notify, uint32_t seed);
