#pragma once
// The audio/video monitoring data of the process, first form: registered with the AV
// environment's monitor as a data sink while started. The statistics it will keep come
// later; texts that arrive now are dropped.
//
// Threads: Start and Stop on the main thread; OnMonitorData on the monitor's thread;
// the restart observers are added and removed from any thread.
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "base/NotifyList.h"

namespace meetingcore {

// Told when audio capture must be started again; called on the monitor's thread.
class IAudioRestartCaptureNotify {
 public:
  virtual ~IAudioRestartCaptureNotify() = default;
  virtual void OnRestartAudioCapture() = 0;
};

class IAVMonitorData {
 public:
  virtual ~IAVMonitorData() = default;
  // Nothing without a monitor.
  virtual void StartMonitor() = 0;
  virtual void StopMonitor() = 0;
  // Adding an observer present already re-activates it.
  virtual void AddRestartCaptureNotify(IAudioRestartCaptureNotify* notify) = 0;
  virtual void RemoveRestartCaptureNotify(IAudioRestartCaptureNotify* notify) = 0;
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
  void AddRestartCaptureNotify(IAudioRestartCaptureNotify* notify) override { m_restartNotify.Add(notify); }
  void RemoveRestartCaptureNotify(IAudioRestartCaptureNotify* notify) override { m_restartNotify.Remove(notify); }

 private:
  IMonitor* const m_monitor;
  WBASELIB::NotifyList<IAudioRestartCaptureNotify> m_restartNotify;
};

}  // namespace meetingcore
