#pragma once
// CMonitor: once a second turns the transport's byte counters and the QoS state of the
// registered streams into short JSON texts ("nbr", "sqos", "vei", "rqos") for the
// registered monitor data sinks. It lives inside the quality reporter, which runs its
// tick and forwards the item operations.
//
// Threads: OnTick runs on the reporter's thread; items and sinks change from any
// thread. m_itemLock guards the items and is held while the tick asks the owner and the
// statistics objects; m_sinkLock guards the sinks and is held while they are called.
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "Sonvix/WAVDevice/IJwpMds.h"
#include "base/WLock.h"

class IWNetwork;

namespace jwp_port {

class CMonitor final : public IMonitor {
 public:
  struct Item {
    int32_t id = 0;
    uint32_t added = 0;
    std::string userId;
    int32_t mediaType = 0;
    std::string mediaId;
    int32_t kind = 0;
    int32_t extra = 0;
    IVideoDevice* object = nullptr;  // one reference
    uint32_t lastTick = 0;
  };

  CMonitor();
  ~CMonitor() override;
  CMonitor(const CMonitor&) = delete;
  CMonitor& operator=(const CMonitor&) = delete;

  // IUnknown: the monitor lives inside the reporter and counts nothing.
  HRESULT QueryInterface(REFIID, void**) override { return E_FAIL; }
  uint32_t AddRef() override { return 0; }
  uint32_t Release() override { return 0; }
  // IMonitor
  HRESULT AddMonitorDataSink(IMonitorDataSink* sink, void* userData) override;
  HRESULT RemoveMonitorDataSink(IMonitorDataSink* sink) override;
  // The session manager in this tree keeps no global session value: always 0.
  uint16_t GetGlobalSessionOption() override { return 0; }

  HRESULT Init(IUnknown* factory, IMultiAVMP* owner);
  void Uninit();
  void SetUserInfo(const char* userId, const char* groupId);
  HRESULT AddMonitorItem(int32_t itemId, const char* userId, int32_t mediaType, const char* mediaId, int32_t kind,
                         int32_t extra, IVideoDevice* object);
  HRESULT RemoveMonitorItem(int32_t itemId);
  HRESULT RemoveMonitorItems(int32_t kind);
  void OnTick(uint32_t now);

  // What tests look at.
  size_t ItemCount();
  size_t SinkCount();
  std::string UserId();

 private:
  void Deliver(const char* json, const char* key);
  void ReportNetwork(uint32_t now);

  IUnknown* m_pFactory = nullptr;
  IMultiAVMP* m_pOwner = nullptr;
  std::string m_userId;   // guarded by m_itemLock
  std::string m_groupId;  // guarded by m_itemLock
  std::unordered_map<int32_t, Item> m_items;  // guarded by m_itemLock
  WBASELIB::WLock m_itemLock;
  struct Sink {
    IMonitorDataSink* sink;
    void* userData;
  };
  std::list<Sink> m_sinks;  // guarded by m_sinkLock
  WBASELIB::WLock m_sinkLock;
  IWNetwork* m_pNetwork = nullptr;
  // Counters at the last tick: packets sent, received, bytes sent, received.
  uint32_t m_tcp[4] = {};
  uint32_t m_udp[4] = {};
  uint32_t m_lastTick = 0;  // reporter's thread
};

}  // namespace jwp_port
