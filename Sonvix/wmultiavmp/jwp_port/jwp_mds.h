#pragma once
// CJwpMds: the process's media quality reporter. It speaks the access point's "MDS"
// business (client 22001, platform 22000): the terminal's hardware once, first-view
// times, playback stalls and peer round-trip times of received streams, and answers the
// platform's dispatch commands by restarting receptions. Once a second its thread runs
// the engines' per-stream report hooks and the embedded monitor's tick.
//
// Threads: the reporter's thread runs the tick, the hooks and the terminal report;
// reports and map changes come from the component's, the streams' and the engines'
// threads; dispatch commands arrive on the access connection's thread. Each stream map
// has its own lock, held while the hooks call the engines and the owner.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <rapidjson/document.h>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/wmultiavmp/jwp_port/monitor.h"
#include "base/WLock.h"
#include "base/WThread.h"

class IAudioDevice;
class IVideoRenderManager;
class IJwTimer;

namespace jwp_port {

// The reporter's own log-report agent: one operation, which answers 0.
class ILogReportAgent {
 public:
  virtual int32_t ReportLog() = 0;

 protected:
  ~ILogReportAgent() = default;
};

class CJwpMds final : public IJwpMds,
                      public ILogReportAgent,
                      public sonvix::IJwpBusinessBase,
                      public WBASELIB::WThread {
 public:
  static constexpr uint32_t kTickMessage = 201;
  static constexpr int32_t kClientCommand = 22001;
  static constexpr int32_t kPlatformCommand = 22000;
  static constexpr uint32_t kStallIntervalMs = 5000;

  // The process's one instance, made on the first call.
  static CJwpMds* CreateInstance();
  // Uninit, then delete the instance.
  static void DestroyInstance();

  // Tests make their own instances; the component uses CreateInstance.
  CJwpMds();
  ~CJwpMds() override;
  CJwpMds(const CJwpMds&) = delete;
  CJwpMds& operator=(const CJwpMds&) = delete;

  // IJwpMds
  HRESULT Init(sonvix::IJwpConnection* connection, IMultiAVMP* owner, IUnknown* audioDevice,
               IUnknown* renderManager, IUnknown* third, IUnknown* factory) override;
  HRESULT Uninit() override;
  HRESULT SetUserInfo(const char* userId, const char* groupId) override;
  HRESULT GetMonitor(IMonitor** out) override;
  HRESULT AddSendMedia(uint8_t mediaType, const char* streamName, IVideoDevice* source) override;
  HRESULT AddRecvMedia(uint8_t mediaType, const char* streamName, uint32_t renderId, const char* userId) override;
  HRESULT RemoveMedia(uint8_t mediaType, const char* streamName, bool sending) override;
  HRESULT OnFirstViewStats(const char* streamName, uint8_t mediaType, uint32_t request, uint32_t sessionCreated,
                           uint32_t firstData, uint32_t firstFrame, uint32_t firstRendered) override;
  HRESULT OnCartonStats(const char* streamName, uint8_t mediaType, uint32_t startTick, uint32_t durationMs) override;
  HRESULT OnP2pRttMsg(const char* streamName, uint32_t totalRtt, uint32_t decoderBuffer, uint8_t count,
                      const uint16_t* rtts, const char* userId, uint32_t sequence) override;
  HRESULT AddMonitorItem(int32_t itemId, const char* userId, int32_t mediaType, const char* mediaId, int32_t kind,
                         int32_t extra, IVideoDevice* object) override;
  HRESULT RemoveMonitorItem(int32_t itemId) override;
  HRESULT RemoveMonitorItems(int32_t kind) override;

  // ILogReportAgent
  int32_t ReportLog() override { return 0; }
  // sonvix::IJwpBusinessBase
  bool HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) override;
  // WBASELIB::WThread
  int ThreadProcEx() override;

  // One second of the reporter's clock: the hooks and the monitor's tick. The thread
  // runs it on every timer message; tests call it directly (ticks never overlap).
  void RunTick();
  // The terminal report (1135), sent when the thread starts.
  void SendTerminalReport();
  CMonitor& Monitor() { return m_monitor; }
  uint32_t Tick() const { return m_nTick.load(); }
  static int64_t EpochOffset() { return s_epochOffset.load(); }
  // Whether a received stream's stall-report hook is armed (tests).
  bool HasStallTimer(uint8_t mediaType, const std::string& name);

 private:
  struct Timer {
    uint32_t last = 0;
    uint32_t interval = 0;
    bool Due(uint32_t now) const { return int32_t(now - (last + interval)) >= 0; }
  };
  struct RecvStream {
    uint32_t renderId = 0;
    std::string userId;
    std::unique_ptr<Timer> stall;
    std::unique_ptr<Timer> flush;
  };
  struct SendVideo {
    IVideoDevice* source = nullptr;  // one reference
  };

  void BeginMessage(rapidjson::Document* document, int32_t type, int64_t sequence);
  void Send(rapidjson::Document* document);
  std::string RecvUserId(uint8_t mediaType, const std::string& name);
  void RunHooks(uint32_t now);
  void ClearMaps();

  IUnknown* m_pFactory = nullptr;
  std::shared_ptr<IJwTimer> m_timer;
  std::atomic<uint32_t> m_nTick{0};
  static std::atomic<int64_t> s_epochOffset;
  sonvix::IJwpConnection* m_pConnection = nullptr;
  IAudioDevice* m_pAudioDevice = nullptr;
  IVideoRenderManager* m_pRenderManager = nullptr;
  IUnknown* m_pThird = nullptr;
  IMultiAVMP* m_pOwner = nullptr;
  std::map<std::string, SendVideo> m_sendVideo;  // guarded by m_sendVideoLock
  WBASELIB::WLock m_sendVideoLock;
  std::map<std::string, int> m_sendAudio;  // guarded by m_sendAudioLock
  WBASELIB::WLock m_sendAudioLock;
  std::map<std::string, RecvStream> m_recvVideo;  // guarded by m_recvVideoLock
  WBASELIB::WLock m_recvVideoLock;
  std::map<std::string, RecvStream> m_recvAudio;  // guarded by m_recvAudioLock
  WBASELIB::WLock m_recvAudioLock;
  std::map<std::string, RecvStream> m_recvVnc;  // guarded by m_recvVncLock
  WBASELIB::WLock m_recvVncLock;
  std::atomic<bool> m_bOwnerPresent{false};
  uint32_t m_nReportInterval = 5000;
  std::mutex m_tickLock;  // one tick at a time, whichever thread runs it
  CMonitor m_monitor;
};

}  // namespace jwp_port
