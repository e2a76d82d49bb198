// Frames from a monitoring server: arbitrary received bytes, in arbitrary pieces, in
// every state that reads replies. The socket layer is a stand-in that opens nothing,
// so a redirect in a reply never leaves the machine.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gantrel/framework/monitor_agent.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

#pragma clang diagnostic ignored "-Wunused-parameter"

namespace {

// Every operation succeeds without doing anything; sockets get id 7.
class QuietNetwork final : public IWNetwork {
 public:
  virtual ~QuietNetwork() = default;
  // The out pointer is left unwritten, so a caller has only the E_NOINTERFACE result to go by.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are constant because the one instance is a static in Run: no Release may delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  uint32_t SetConfig(const WNET_CONFIG* config) override { return {}; }
  uint32_t TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort) override { return {}; }
  uint32_t AddTcpListen(uint32_t localIp, uint16_t port, const WBASE_NOTIFY* owner) override { return {}; }
  uint32_t RemoveTcpListen(uint32_t listenId) override { return {}; }
  // This is the id Run stores in m_sockId, puts in each event and tests in its loop, so the value
  // has to change in all of these places together.
  uint32_t CreateTcpSock(uint32_t remoteIp, uint16_t remotePort, uint32_t timeoutMs, const WBASE_NOTIFY* owner, uint64_t userValue) override { return 7; }
  uint32_t SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) override { return {}; }
  uint32_t PauseTcpRecv(uint32_t id, bool pause) override { return {}; }
  uint32_t SetTcpSockUserData(uint32_t id, uint64_t value) override { return {}; }
  uint32_t SendTcpData(uint32_t id, const void* data, uint32_t length) override { return {}; }
  // Gives a null event: received bytes reach the agent through Run's direct OnNetEvent calls, not
  // through a queue here.
  WNET_EVENT* PopTcpMsg(uint32_t id, uint32_t reserved) override { return {}; }
  // Must not release the event: the one Run hands over is a local variable whose pData points into
  // the fuzzer's input.
  uint32_t FreeTcpMsg(uint32_t id, WNET_EVENT* event) override { return {}; }
  uint32_t SetTcpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) override { return {}; }
  // Returns 0 yet writes neither value nor length, so both keep what the caller put there.
  uint32_t GetTcpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) override { return {}; }
  uint32_t CloseTcpSock(uint32_t id) override { return {}; }
  uint32_t CreateUdpSock(uint32_t localIp, uint16_t localPort, bool asyncSend, const WBASE_NOTIFY* owner, uint64_t userValue) override { return {}; }
  uint32_t SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) override { return {}; }
  uint32_t SetUdpSockUserData(uint32_t id, uint64_t value) override { return {}; }
  uint32_t JoinUdpGroup(uint32_t id, uint32_t groupIp) override { return {}; }
  uint32_t LeaveUdpGroup(uint32_t id, uint32_t groupIp) override { return {}; }
  uint32_t SendUdpData(uint32_t id, const void* data, uint32_t length, uint32_t remoteIp, uint16_t remotePort) override { return {}; }
  WNET_EVENT* PopUdpMsg(uint32_t id, uint32_t reserved) override { return {}; }
  uint32_t FreeUdpMsg(uint32_t id, WNET_EVENT* event) override { return {}; }
  uint32_t SetUdpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) override { return {}; }
  uint32_t GetUdpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) override { return {}; }
  uint32_t CloseUdpSock(uint32_t id) override { return {}; }
  uint32_t SetUdpPacedSend(bool paced, uint32_t bitrate) override { return {}; }
  uint32_t Ping(uint32_t targetIp, const WBASE_NOTIFY* owner) override { return {}; }
  uint32_t GetPingResult(uint32_t targetIp, uint32_t* minimum, uint32_t* maximum, uint32_t* average) override { return {}; }
  uint32_t CancelPing(uint32_t targetIp, const WBASE_NOTIFY* owner) override { return {}; }
  WNET_EVENT* AllocTcpMsg() override { return {}; }
  WNET_EVENT* AllocUdpMsg() override { return {}; }
  uint32_t GetConfig(WNET_CONFIG* out) override { return {}; }
  uint32_t ForceSendTcpData(uint32_t id, const void* data, uint32_t length) override { return {}; }
  uint32_t GetLocalAddress(uint32_t* localIp, uint16_t* localPort, const uint32_t* remoteIp, const uint16_t* remotePort) override { return {}; }
  uint32_t GetStatistics(uint32_t tcp[4], uint32_t udp[4]) override { return {}; }
  uint32_t HoldTcpSend(uint32_t id, bool hold) override { return {}; }
};

}  // namespace

// Reaches the agent's private frame reader.
struct MonitorAgentFuzz {
  // Byte 0 picks the agent's state, byte 1 the piece length, and the rest arrives as consecutive
  // receive events.
  static void Run(const uint8_t* data, size_t size) {
    static QuietNetwork network;
    // Built on the first call and reused for later inputs, so whatever is not set again below
    // carries over from one input to the next.
    static MonitorAgent* agent = [] {
      auto* created = new MonitorAgent(nullptr, nullptr);  // lives as long as the process
      created->m_sendBuffer.reset(new uint8_t[MonitorAgent::kBufferSize]);
      created->m_recvBuffer.reset(new uint8_t[MonitorAgent::kBufferSize]);
      // The agent keeps this address for the life of the process, which is why the network is
      // static too.
      created->m_pNetwork = &network;
      return created;
    }();
    if (size < 2) return;
    // Four entries, to match the two-bit mask that indexes them; a different count needs a
    // different way of choosing.
    static constexpr uint32_t kStates[] = {MonitorAgent::kAddressSent, MonitorAgent::kLoginSent,
                                           MonitorAgent::kLoggedIn, MonitorAgent::kConnectingLogin};
    // Held until Run returns, so the set-up and all the events happen under one lock.
    WBASELIB::WAutoLock guard(&agent->m_agentLock);
    agent->m_state = kStates[data[0] & 3];
    agent->m_sockId = 7;
    agent->m_recvLength = 0;
    // The 1 keeps the step in 1 to 256; a step of zero would never end the loop. With data[1] = 9
    // and 25 bytes left, the pieces are 10, 10 and 5.
    const size_t step = 1 + data[1];
    data += 2;
    size -= 2;
    // Once the agent gives up or replaces socket 7, the remaining bytes are dropped.
    while (size > 0 && agent->m_sockId == 7) {
      const size_t n = step < size ? step : size;
      WNET_EVENT event{};
      event.nEventType = WNET_EVENT_TCP_RECV;
      event.dwSockID = 7;
      // The cast only fits the field's type: the bytes are borrowed from libFuzzer, which forbids
      // changing them.
      event.pData = const_cast<uint8_t*>(data);
      event.dwDataLen = uint32_t(n);
      agent->OnNetEvent(7, &event);
      data += n;
      size -= n;
    }
  }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MonitorAgentFuzz::Run(data, size);
  return 0;
}
