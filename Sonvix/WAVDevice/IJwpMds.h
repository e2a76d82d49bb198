#pragma once
// The process's media quality reporter (IJwpMds) and the live statistics monitor it
// embeds (IMonitor), as the Multi-AV component, its streams and the engines see them.
// Slot order is the declaration order. Results: 0 success, E_POINTER, E_FAIL.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

class IMultiAVMP;
class IVideoDevice;
namespace sonvix {
class IJwpConnection;
}

// Receives the monitor's JSON texts once a second: (text, key, the user data it was
// added with). Called on the reporter's thread.
class IMonitorDataSink {
 public:
  virtual void OnMonitorData(const char* json, const char* key, void* userData) = 0;

 protected:
  ~IMonitorDataSink() = default;
};

class IMonitor : public IUnknown {
 public:
  virtual HRESULT AddMonitorDataSink(IMonitorDataSink* sink, void* userData) = 0;
  virtual HRESULT RemoveMonitorDataSink(IMonitorDataSink* sink) = 0;
  virtual uint16_t GetGlobalSessionOption() = 0;
  virtual ~IMonitor() = default;
  // The network type, as the meeting core names the option; no slot of its own.
  uint16_t GetNetType() { return GetGlobalSessionOption(); }
};

// Monitor item kinds; RemoveMonitorItems(kMonitorAllItems) removes every item.
constexpr int32_t kMonitorSendItem = 0;
constexpr int32_t kMonitorRecvItem = 1;
constexpr int32_t kMonitorAllItems = 2;

class IJwpMds {
 public:
  virtual HRESULT Init(sonvix::IJwpConnection* connection, IMultiAVMP* owner, IUnknown* audioDevice,
                       IUnknown* renderManager, IUnknown* third, IUnknown* factory) = 0;
  virtual HRESULT Uninit() = 0;
  virtual HRESULT SetUserInfo(const char* userId, const char* groupId) = 0;
  // The embedded monitor, no reference added.
  virtual HRESULT GetMonitor(IMonitor** out) = 0;
  virtual HRESULT AddSendMedia(uint8_t mediaType, const char* streamName, IVideoDevice* source) = 0;
  virtual HRESULT AddRecvMedia(uint8_t mediaType, const char* streamName, uint32_t renderId,
                               const char* userId) = 0;
  virtual HRESULT RemoveMedia(uint8_t mediaType, const char* streamName, bool sending) = 0;
  // Times are millisecond ticks.
  virtual HRESULT OnFirstViewStats(const char* streamName, uint8_t mediaType, uint32_t request,
                                   uint32_t sessionCreated, uint32_t firstData, uint32_t firstFrame,
                                   uint32_t firstRendered) = 0;
  virtual HRESULT OnCartonStats(const char* streamName, uint8_t mediaType, uint32_t startTick,
                                uint32_t durationMs) = 0;
  virtual HRESULT OnP2pRttMsg(const char* streamName, uint32_t totalRtt, uint32_t decoderBuffer, uint8_t count,
                              const uint16_t* rtts, const char* userId, uint32_t sequence) = 0;
  virtual HRESULT AddMonitorItem(int32_t itemId, const char* userId, int32_t mediaType, const char* mediaId,
                                 int32_t kind, int32_t extra, IVideoDevice* object) = 0;
  virtual HRESULT RemoveMonitorItem(int32_t itemId) = 0;
  virtual HRESULT RemoveMonitorItems(int32_t kind) = 0;

 protected:
  ~IJwpMds() = default;
};
