#pragma once
// A quality reporter that only hands out a monitor recording the sinks it is given, for
// tests of whatever relays sinks to the monitor. Every other reporter call answers E_FAIL.
#include <mutex>
#include <vector>

#include "Sonvix/WAVDevice/IJwpMds.h"

namespace testsupport {

class RecordingMonitor final : public IMonitor {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_FAIL; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT AddMonitorDataSink(IMonitorDataSink* sink, void* userData) override;
  HRESULT RemoveMonitorDataSink(IMonitorDataSink* sink) override;
  uint16_t GetGlobalSessionOption() override;

  void SetNetworkType(uint16_t type);
  // The sinks added and not removed, in order, with their user values.
  std::vector<std::pair<IMonitorDataSink*, void*>> Sinks();

 private:
  std::mutex m_mutex;
  std::vector<std::pair<IMonitorDataSink*, void*>> m_sinks;  // guarded by m_mutex
  uint16_t m_networkType = 0;                                // guarded by m_mutex
};

class RecordingMonitorProvider final : public IJwpMds {
 public:
  RecordingMonitor& Monitor() { return m_monitor; }

  HRESULT Init(sonvix::IJwpConnection*, IMultiAVMP*, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override {
    return E_FAIL;
  }
  HRESULT Uninit() override { return E_FAIL; }
  HRESULT SetUserInfo(const char*, const char*) override { return E_FAIL; }
  HRESULT GetMonitor(IMonitor** out) override;
  HRESULT AddSendMedia(uint8_t, const char*, IVideoDevice*) override { return E_FAIL; }
  HRESULT AddRecvMedia(uint8_t, const char*, uint32_t, const char*) override { return E_FAIL; }
  HRESULT RemoveMedia(uint8_t, const char*, bool) override { return E_FAIL; }
  HRESULT OnFirstViewStats(const char*, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return E_FAIL;
  }
  HRESULT OnCartonStats(const char*, uint8_t, uint32_t, uint32_t) override { return E_FAIL; }
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint32_t, uint8_t, const uint16_t*, const char*, uint32_t) override {
    return E_FAIL;
  }
  HRESULT AddMonitorItem(int32_t, const char*, int32_t, const char*, int32_t, int32_t, IVideoDevice*) override {
    return E_FAIL;
  }
  HRESULT RemoveMonitorItem(int32_t) override { return E_FAIL; }
  HRESULT RemoveMonitorItems(int32_t) override { return E_FAIL; }

 private:
  RecordingMonitor m_monitor;
};

}  // namespace testsupport
