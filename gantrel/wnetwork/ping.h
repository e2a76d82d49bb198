#pragma once
// The ping manager: round-trip times to IPv4 hosts by ICMP echo. A Ping sends three
// echo requests; the first reply of the series updates the address's figures
// (minimum, maximum, average) and tells every waiting owner (WNET_EVENT_PING_RESULT);
// later replies only refine the figures. Figures younger than 15 s are answered at once.
// A reply counts only when it comes from an address being pinged and echoes a request
// of its current series (sequence and send time) not answered yet.
//
// Threads: owners call Ping/GetPingResult/CancelPing; the manager's own thread receives
// (ProcessPacket); the entry layer calls Start/Stop. m_lock guards m_items, including
// the waiters, and is held while notifying (a notify must not call back and wait).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/WBaseNotify.h"
#include "base/WLock.h"
#include "base/WThread.h"
#include "platform/icmp.h"

namespace WNET_NETWORK {

class CPing : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kNoSocket = 17;
  static constexpr uint32_t kNeverAnswered = 15000;
  static constexpr uint32_t kFreshMs = 15000;
  static constexpr uint16_t kRequestsPerPing = 3;
  static constexpr uint32_t kPayloadSize = 36;  // send time and filler: 44 bytes with the header
  static constexpr uint8_t kFiller = 0x45;

  CPing() = default;
  ~CPing() override;

  // allowRaw false takes the datagram form even where a raw socket could be had.
  bool Start(bool allowRaw = true);
  void Stop();
  uint32_t Ping(uint32_t ip, const WBASE_NOTIFY* owner);
  uint32_t GetPingResult(uint32_t ip, uint32_t* minimum, uint32_t* maximum, uint32_t* average);
  uint32_t CancelPing(uint32_t ip, const WBASE_NOTIFY* owner);

  // One received message, in the socket's form (with or without the IPv4 header).
  void ProcessPacket(const uint8_t* message, size_t length, uint32_t from);

  int ThreadProcEx() override;

  uint16_t GetIdentifier() const { return m_socket.Identifier(); }
  bool HasIpHeader() const { return m_socket.HasIpHeader(); }

 private:
  struct PingItem {
    uint32_t address = 0;
    uint32_t minimum = kNeverAnswered;
    uint32_t maximum = kNeverAnswered;
    uint32_t average = kNeverAnswered;
    uint32_t total = 0;
    uint32_t replies = 0;
    uint32_t lastReply = 0;
    std::vector<WBASE_NOTIFY> waiters;
    // The current series: send tick of each request, and which were answered.
    uint32_t sentAt[kRequestsPerPing] = {};
    uint8_t outstanding = 0;  // bit per sequence
  };

  void SendSeries(PingItem& item);
  bool ReceiveStep();

  platform::IcmpSocket m_socket;
  bool m_started = false;
  WBASELIB::WLock m_lock;
  std::unordered_map<uint32_t, PingItem> m_items;
};

}  // namespace WNET_NETWORK
