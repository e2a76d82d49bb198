#pragma once
// The session service's two interfaces, reached through the framework object, and the
// records they carry. Slot order is the declaration order; both interfaces share the
// operations of the same name.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/sessionmanager/ServerAddr.h"
#include "gantrel/sessionmanager/SessionTypes.h"

struct WNET_EVENT;
class IWBuffer;

// 0290FEBF-B376-4EBD-8B23-664D03E4DD6B
inline constexpr IID IID_ISessionManager = {
    0x0290FEBF, 0xB376, 0x4EBD, {0x8B, 0x23, 0x66, 0x4D, 0x03, 0xE4, 0xDD, 0x6B}};
// A413E359-E79F-4804-B166-34B77ED20D2F
inline constexpr IID IID_ISessionManager2 = {
    0xA413E359, 0xE79F, 0x4804, {0xB1, 0x66, 0x34, 0xB7, 0x7E, 0xD2, 0x0D, 0x2F}};


enum : uint32_t {
  SESSION_EVENT_ACCEPTED = 0x1000,
  SESSION_EVENT_CREATED = 0x1001,
  SESSION_EVENT_CREATEFAIL = 0x1002,
  SESSION_EVENT_CLOSED = 0x1003,
  SESSION_EVENT_DATA = 0x1004,
  SESSION_EVENT_RECONNECTING = 0x1005,
  SESSION_EVENT_RECONNECTED = 0x1006,
  SESSION_EVENT_SENDREADY = 0x1007,
  SESSION_EVENT_KCPFLUSH = 0x1008,
  SESSION_EVENT_NETTYPE = 0x1009,
};

enum : uint32_t {
  SESSION_OPTION_SENDWINDOW = 0x1002,
  SESSION_OPTION_TIMEOUT = 0x1010,
};

// One event of a session, lent to its owner between GetSessionEvent and FreeSessionEvent.
struct SESSION_EVENT2 {
  uint32_t type;
  uint16_t sessionid;
  uint8_t* data;
  uint32_t length;
  uint64_t userValue;
  void* userPointer;
  // How FreeSessionEvent returns the payload; the session layer's own.
  uint32_t socket;
  uint8_t tcp;
  WNET_EVENT* netEvent;
  IWBuffer* buffer;
};

// What a raw application registers: plain traffic on the session listeners that begins
// with the prefix (and is no session traffic) is handed to it.
struct RAW_APP_INFO {
  uint8_t prefix[32];
  uint32_t prefixLength;  // bytes of prefix that count, at most 32
  uint8_t exact;          // nonzero: byte for byte; zero: letter case ignored
  uint8_t tcp;            // takes TCP connections
  uint8_t udp;            // takes UDP datagrams
};

struct SESSION_INFO {
  uint32_t sessionType;
  uint32_t tcp;
  uint32_t localAddr;
  uint16_t localPort;
  uint32_t remoteAddr;
  uint16_t remotePort;
  uint32_t state;
};

class ISessionManager : public IUnknown {
 public:
  // framework: any interface of the framework object; runServer: server mode.
  virtual HRESULT Start(IUnknown* framework, uint8_t bServerMode) = 0;
  virtual HRESULT Stop() = 0;
  virtual int32_t AddUdpListen(uint32_t ip, uint16_t port) = 0;
  virtual HRESULT RemoveUdpListen(int32_t listenId) = 0;
  virtual int32_t AddTcpListen(uint32_t ip, uint16_t port) = 0;
  virtual HRESULT RemoveTcpListen(int32_t listenId) = 0;
  virtual HRESULT GetListenAddrList(char* buffer, int32_t* length, int32_t tcpCount, int32_t udpCount) = 0;
  virtual HRESULT RegisterApplication(uint16_t appId, const WBASE_NOTIFY* notify, uint8_t securityType) = 0;
  virtual HRESULT UnregisterApplication(uint16_t appId) = 0;
  virtual uint16_t CreateSession(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) = 0;
  virtual HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) = 0;
  virtual SESSION_EVENT2* GetSessionEvent(uint16_t id) = 0;
  virtual HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) = 0;
  virtual HRESULT SetSessionTimeout(uint16_t id, uint32_t timeoutMs) = 0;
  virtual HRESULT CloseSession(uint16_t id) = 0;

 protected:
  ~ISessionManager() = default;
};

class ISessionManager2 : public IUnknown {
 public:
  virtual HRESULT Start(IUnknown* framework, uint8_t bServerMode) = 0;
  virtual HRESULT Stop() = 0;
  virtual int32_t AddUdpListen2(uint32_t ip, uint16_t port, uint8_t persistent) = 0;
  virtual HRESULT RemoveUdpListen(int32_t listenId) = 0;
  virtual int32_t AddTcpListen2(uint32_t ip, uint16_t port, uint8_t persistent) = 0;
  virtual HRESULT RemoveTcpListen(int32_t listenId) = 0;
  virtual HRESULT GetListenAddrList(char* buffer, int32_t* length, int32_t tcpCount, int32_t udpCount) = 0;
  virtual HRESULT RegisterApplication(uint16_t appId, const WBASE_NOTIFY* notify, uint8_t securityType) = 0;
  virtual HRESULT UnregisterApplication(uint16_t appId) = 0;
  virtual int32_t RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT UnregisterRawApplication(int32_t rawId) = 0;
  virtual WNET_EVENT* GetRawEvent(int32_t rawId) = 0;
  virtual HRESULT FreeRawEvent(int32_t rawId, WNET_EVENT* event) = 0;
  virtual uint16_t CreateSession(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) = 0;
  virtual HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) = 0;
  virtual SESSION_EVENT2* GetSessionEvent(uint16_t id) = 0;
  virtual HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) = 0;
  virtual HRESULT SetSessionTimeout(uint16_t id, uint32_t timeoutMs) = 0;
  virtual HRESULT SetSessionOption(uint16_t id, uint32_t option, void* value, uint32_t length) = 0;
  virtual HRESULT GetSessionOption(uint16_t id, uint32_t option, uint32_t* value, int32_t* length) = 0;
  virtual HRESULT CloseSession(uint16_t id) = 0;
  virtual HRESULT SetPreferAddr(uint32_t ip) = 0;
  virtual uint16_t CreateSession2(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                                  int32_t udpListenId) = 0;
  virtual uint16_t CreateSessionEx(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                                   int32_t udpListenId, uint8_t shareTcp) = 0;
  // Slot 30. Parses and resolves the link's entries allowed by protocolMask into a new
  // array (*out; free it with FreeServerPingList); answers its length, 0 for none.
  virtual int32_t GetServerPingList(const char* addrLink, int32_t protocolMask, int32_t unused1, void* unused2,
                                    ServerAddrItem** out) = 0;
  virtual HRESULT FreeServerPingList(ServerAddrItem* list) = 0;
  virtual uint32_t InitPacedCtr(uint8_t paced, uint32_t bitrate) = 0;
  virtual uint16_t GetNetType() = 0;
  virtual int32_t RegisterNetTypeNotify(void* key, WBASE_NOTIFY notify) = 0;
  virtual int32_t UnregisterNetTypeNotify(void* key) = 0;
  virtual int32_t StopNetTypeDetect() = 0;

 protected:
  ~ISessionManager2() = default;
};
