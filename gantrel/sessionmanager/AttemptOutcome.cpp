/*
 * Feeds an attempt's TCP reads to its packet reader and keeps what a session needs after a
 * successful reply, and opens a datagram socket by probing ports upward from a seeded random
 * start.
 */
#include "gantrel/sessionmanager/AttemptOutcome.h"

#include <random>

#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

constexpr uint32_t kFirstUdpPort = 10000;
constexpr uint32_t kUdpPortRange = 10000;
constexpr uint32_t kUdpPortTries = 200;

}  // namespace

void ReadReplyStream(CTcpPacketReader* reader, const WNET_EVENT& event, uint16_t localSessionId,
                     AttemptOutcome* outcome) {
  uint32_t consumed = 0;
  if (!reader->ProcessTcpData(event, localSessionId, &consumed)) {
    outcome->bFailed = true;
    return;
  }
  if (!outcome->bSuccess) return;
  outcome->localIp = event.dwLocalIP;
  outcome->localPort = event.wLocalPort;
  // With 100 bytes read and 60 consumed by the reader, the last 40 are kept.
  if (consumed < event.dwDataLen) outcome->pending.assign(event.pData + consumed, event.pData + event.dwDataLen);
}

uint32_t OpenAttemptUdpSock(IWNetwork* network, const WBASE_NOTIFY& notify, uint32_t seed) {
  std::minstd_rand random(seed);
  uint32_t port = kFirstUdpPort + uint32_t(random() % kUdpPortRange);
  WBASE_NOTIFY record = notify;
  // A start at 19999 can probe as far as 20198, still within 16 bits.
  for (uint32_t i = 0; i < kUdpPortTries; ++i, ++port) {
    const uint32_t sock = network->CreateUdpSock(0, uint16_t(port), false, &record, 0);
    if (sock != 0) return sock;
  }
  return 0;
}
