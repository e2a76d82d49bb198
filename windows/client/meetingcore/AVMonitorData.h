#pragma once
// The audio/video monitoring data of the process, first form: registered with the AV
// environment's monitor as a data sink while started. The statistics it will keep come
// later; texts that arrive now are dropped.
//
// Threads: Start and Stop on the main thread; OnMonitorData on the monitor's thread.
#include "Sonvix/WAVDevice/IJwpMds.h"

namespace meetingcore {

class IAVMonitorData {
 public:
  virtual ~IAVMonitorData() = default;
  // Nothing without a monitor.
  virtual void StartMonitor() = 0;
  virtual void StopMonitor() = 0;
};

class AVMonitorData final : public IMonitorDataSink, public IAVMonitorData {
 public:
  // monitor: not owned; it outlives this object.
  explicit AVMonitorData(IMonitor* monitor) : m_monitor(monitor) {}
  ~AVMonitorData() override = default;
  AVMonitorData(const AVMonitorData&) = delete;
  AVMonitorData& operator=(const AVMonitorData&) = delete;

  void OnMonitorData(const char* json, const char* key, void* userData) override;
  void StartMonitor() override;
  void StopMonitor() override;

 private:
  IMonitor* const m_monitor;
};

}  // namespace meetingcore
