#pragma once
// The process's audio/video monitoring data: registered with the AV environment's
// monitor as a data sink while started, it parses each statistics text into its record
// and keeps the latest record per stream. Lookups answer copies, so a reader never
// holds a record the monitor thread replaces.
//
// Threads: Start and Stop on the main thread; OnMonitorData on the monitor's thread;
// the lookups from any thread. m_lock guards every record and list; the restart
// observers have their own lock.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IJwpMds.h"
#include "base/NotifyList.h"
#include "windows/client/meetingcore/AVMonitorRecords.h"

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
  virtual AudioCaptureStat GetAudioCaptureStat() = 0;
  // None when no record of that stream arrived.
  virtual std::optional<VideoEncodeStat> FindVideoEncodeStat(const std::string& mediaId) = 0;
  virtual std::optional<SendQosStat> FindSendQosStat(int32_t mediaType, const std::string& mediaId) = 0;
  virtual std::optional<RecvQosStat> FindRecvQosStat(const std::string& suid, int32_t mediaType,
                                                     const std::string& mediaId) = 0;
  virtual CaptureRestartStat GetAudioRestartStat() = 0;
  virtual CaptureRestartStat GetVideoRestartStat() = 0;
  virtual NetBitrateStat GetNetBitrateStat() = 0;
  // The network type the monitor reports; 0 without a monitor.
  virtual uint16_t GetNetType() = 0;
  // Adding an observer present already re-activates it.
  virtual void AddRestartCaptureNotify(IAudioRestartCaptureNotify* notify) = 0;
  virtual void RemoveRestartCaptureNotify(IAudioRestartCaptureNotify* notify) = 0;
  virtual void ClearRestartCaptureNotify() = 0;
};

class AVMonitorData final : public IMonitorDataSink, public IAVMonitorData {
 public:
  // monitor: not owned, may be null; it outlives this object.
  explicit AVMonitorData(IMonitor* monitor) : m_monitor(monitor) {}
  ~AVMonitorData() override = default;
  AVMonitorData(const AVMonitorData&) = delete;
  AVMonitorData& operator=(const AVMonitorData&) = delete;

  // Texts that are not objects or carry an unknown title are dropped.
  void OnMonitorData(const char* json, const char* key, void* userData) override;

  void StartMonitor() override;
  void StopMonitor() override;
  AudioCaptureStat GetAudioCaptureStat() override;
  std::optional<VideoEncodeStat> FindVideoEncodeStat(const std::string& mediaId) override;
  std::optional<SendQosStat> FindSendQosStat(int32_t mediaType, const std::string& mediaId) override;
  std::optional<RecvQosStat> FindRecvQosStat(const std::string& suid, int32_t mediaType,
                                             const std::string& mediaId) override;
  CaptureRestartStat GetAudioRestartStat() override;
  CaptureRestartStat GetVideoRestartStat() override;
  NetBitrateStat GetNetBitrateStat() override;
  uint16_t GetNetType() override;
  void AddRestartCaptureNotify(IAudioRestartCaptureNotify* notify) override { m_restartNotify.Add(notify); }
  void RemoveRestartCaptureNotify(IAudioRestartCaptureNotify* notify) override { m_restartNotify.Remove(notify); }
  void ClearRestartCaptureNotify() override { m_restartNotify.Clear(); }

 private:
  IMonitor* const m_monitor;
  std::mutex m_lock;
  AudioCaptureStat m_audioCapture;                         // guarded by m_lock
  CaptureRestartStat m_audioRestart{1};                    // guarded by m_lock
  CaptureRestartStat m_videoRestart{2};                    // guarded by m_lock
  NetBitrateStat m_bitrate;                                // guarded by m_lock
  std::vector<std::unique_ptr<VideoEncodeStat>> m_encode;  // guarded by m_lock, in arrival order
  std::vector<std::unique_ptr<SendQosStat>> m_sendQos;     // guarded by m_lock
  std::vector<std::unique_ptr<RecvQosStat>> m_recvQos;     // guarded by m_lock
  WBASELIB::NotifyList<IAudioRestartCaptureNotify> m_restartNotify;
};

}  // namespace meetingcore
