#pragma once
// MonitorAgent ("MonitorAgent"): keeps one TCP connection to a monitoring server. It asks
// the configured server for the address of a login server (msgId 1), logs in there
// (msgId 2), keeps the login alive with heartbeats every 30 s (msgId 9) and starts again
// from the configured server 10 s after any failure. Frames are a big-endian length
// (4 + text bytes), a big-endian type and a JSON text. Nothing in this client starts
// it by default: the framework only gives it its owner.
//
// Threads: Start, Stop and Send run on callers' threads; the agent's own thread runs the
// network (message 201) and timer (message 202) handlers. m_agentLock (recursive)
// guards every member below it and is held for each state change and each frame sent;
// it is not held while the server's name is resolved (Connect) nor while Stop joins the
// thread. The token and user id are never logged.
#include <cstdint>
#include <memory>
#include <string>

#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/framework/imonitoragent.h"
#include "gantrel/framework/itimermanager.h"

class ISessionManager2;
class IWNetwork;
struct WNET_EVENT;

class MonitorAgent final : public FRAMEWORKSDK::CFrameUnknown, public IMonitorAgent, public WBASELIB::WThread {
 public:
  enum State : uint32_t {
    kStopped = 0,
    kConnecting = 1,      // to the configured server
    kAddressSent = 2,     // waiting for the login server's address
    kConnectingLogin = 3, // to the named server
    kLoginSent = 4,
    kLoggedIn = 5,
    kWaitReconnect = 6,
  };

  static constexpr uint32_t kBufferSize = 2048;
  static constexpr uint32_t kHeaderSize = 8;
  // The longest text a frame may carry in either direction.
  static constexpr uint32_t kMaxText = kBufferSize - kHeaderSize;
  static constexpr uint32_t kStepTimeoutMs = 10000;
  static constexpr uint32_t kHeartbeatMs = 30000;
  static constexpr uint32_t kAliveLimitMs = 90000;
  static constexpr uint32_t kNetworkMessage = 201;
  static constexpr uint32_t kTimerMessage = 202;

  MonitorAgent(IUnknown* outer, IComponentFactory* factory);
  ~MonitorAgent() override;

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  bool Start(const char* host, int port, const char* appId, const char* token, const char* userId) override;
  bool Stop() override;
  bool Send(const char* payload, const char* service) override;

  // The framework object, used only to query the services.
  void SetOwner(IUnknown* owner);

  int ThreadProcEx() override;

  uint32_t GetState();

 private:
  // The fuzz target feeds received bytes straight to the frame reader.
  friend struct MonitorAgentFuzz;

  // Resolves the configured server and connects to its first address. Called without
  // the lock; the result is dropped when Stop came meanwhile.
  void Connect();
  void ConnectTo(uint32_t ip, uint16_t port);
  void Disconnect();
  void CloseSocket();
  void SetState(uint32_t state);
  // False, logged once, when the text does not fit a frame or the socket layer refused it.
  bool SendFrame(uint32_t type, const char* text, size_t length);
  // Each false when its frame was not sent (SendFrame). A refused request or login moves
  // no state (the caller drops the connection); a heartbeat re-arms its tick either way.
  bool SendAddressRequest();
  bool SendLogin();
  bool SendHeartbeat();
  bool SendLogout();
  void OnNetEvent(uint32_t sockId, const WNET_EVENT* event);
  void ParseFrames();
  void OnReply(const char* text, uint32_t length);
  void OnTimer();
  // Releases the services and buffers held since Start.
  void ReleaseAll();

  WBASELIB::WLock m_agentLock;
  IUnknown* m_pOwner = nullptr;
  ISessionManager2* m_pSessionManager = nullptr;
  IWNetwork* m_pNetwork = nullptr;
  IJwTimerManager* m_pTimerManager = nullptr;
  std::shared_ptr<IJwTimer> m_timer;
  uint32_t m_lastAliveTick = 0;
  JwTimerNotify m_timerNotify;
  WBASE_NOTIFY m_netNotify;
  std::string m_addrLink;
  std::string m_appId;
  std::string m_token;
  std::string m_userId;
  uint32_t m_sockId = 0;
  uint32_t m_state = kStopped;
  std::unique_ptr<uint8_t[]> m_sendBuffer;
  std::unique_ptr<uint8_t[]> m_recvBuffer;
  uint32_t m_recvLength = 0;
  // Raised by every Stop: a resolution begun before it does not connect.
  uint64_t m_attempts = 0;
};
