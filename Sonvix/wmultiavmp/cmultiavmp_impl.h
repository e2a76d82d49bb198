#pragma once
// CMultiAVMPImpl ("MultiAVMP"): the meeting's media-stream hub. A media sender runs for
// every local source the application adds and a media receiver for every remote stream
// it asks for; where each stream goes is what the platform answers through the access
// connection's stream business, which this component listens to. It also starts the
// process's quality reporter after each login and owns the shared UDP listens.
//
// Threads: the application calls from its threads; the stream answers, the one-second
// reconnect tick and the connection's events come from the connection's executor
// thread; the reporter calls FlushRecvReport, GetSenderNetState and
// GetReceiverStatistic from its own thread. Those three run under the stream manager's
// lock so a stream the application removes meanwhile is not freed while in use. Lock
// order: stream manager, then a stream's own locks; no reporter lock is taken under a
// manager lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/MediaStreamManagers.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"
#include "Sonvix/wmultiavmp/mediareceiver.h"
#include "Sonvix/wmultiavmp/mediasender.h"
#include "base/WLock.h"
#include "gantrel/framework/frameunknown.h"

class IJwpMds;
class IConfigCenter;

namespace wmultiavmp {

class CMultiAVMPImpl final : public IMultiAVMP,
                             public FRAMEWORKSDK::CFrameUnknown,
                             public IJwpAvListener,
                             public sonvix::IJwpConnectionListener {
 public:
  static constexpr uint16_t kFirstUdpPort = 10000;
  static constexpr uint16_t kLastUdpPort = 19999;
  static constexpr int kVideoListens = 4;

  CMultiAVMPImpl(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ~CMultiAVMPImpl() override;

  // The class table's creator: null (logged) when construction failed.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                              HRESULT* hr);

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IMultiAVMP
  HRESULT Initialize(sonvix::IJwpConnection* connection, IUnknown* audioDevice, IUnknown* videoRenderManager,
                     IUnknown* vncRenderManager, void* configCenter) override;
  HRESULT AddSourceDefault(uint8_t mediaType, const char* mediaId, IUnknown* source) override;
  HRESULT AddSource(uint8_t mediaType, const char* mediaId, IUnknown* source, int32_t sessionType) override;
  HRESULT RemoveSource(uint8_t mediaType, const char* mediaId) override;
  HRESULT RemoveAllSources() override;
  HRESULT EnableWinSizeAdaptive(uint8_t mediaType, const char* mediaId, uint8_t enable) override;
  HRESULT EnableSend(uint8_t mediaType, const char* mediaId, uint8_t enable) override;
  HRESULT StartRecvMediaDefault(const char* userId, uint8_t mediaType, const char* mediaId,
                                uint32_t renderId) override;
  HRESULT StartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint32_t renderId,
                         int32_t sessionType) override;
  HRESULT StopRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId) override;
  HRESULT PauseRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint8_t pause) override;
  HRESULT SetDataSink(const char* userId, uint64_t userData, uint8_t mediaType, const char* mediaId,
                      IMediaDataSink* sink) override;
  HRESULT GetMediaStatistic(MediaStatistic* out) override;
  HRESULT EnableReuseUdpPort(uint8_t enable) override;
  HRESULT WriteMediaSample(const char* userId, uint8_t mediaType, const char* mediaId, const uint8_t* data,
                           uint32_t length) override;
  HRESULT SimulationLogin(const char* userId, uint8_t mediaType, const char* mediaId) override;
  HRESULT FlushRecvReport(const char* streamId) override;
  HRESULT GetSenderNetState(uint8_t mediaType, const char* mediaId, int32_t* loss, int32_t* rtt,
                            int32_t* jitter) override;
  HRESULT GetReceiverStatistic(const char* userId, uint8_t mediaType, const char* mediaId, int32_t* loss,
                               int32_t* rtt, int32_t* jitter, int32_t* frameRate, int32_t* kbps) override;
  HRESULT RestartRecvMedia(const char* streamId, const char* streamServer) override;
  HRESULT RerequestAllRecv(uint32_t unused1, uint32_t unused2) override;
  HRESULT StartRecvMediaByStream(const char* userId, uint8_t mediaType, const char* mediaId, const char* mediaOwner,
                                 uint32_t ignored, int32_t sessionType) override;

  // IJwpAvListener
  void OnRecvMediaRsp(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                      uint32_t channelId, uint32_t channelCheckCode, int32_t recv) override;
  void OnRecvMediaRsp_Jwp(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId, int32_t recv,
                          const char* streamServer, const char* streamId, const char* subscribeToken) override;
  void OnSendMediaRsp(uint8_t mediaType, const char* mediaId, uint32_t channelId, uint32_t channelCheckCode,
                      int32_t send) override;
  void OnMediaSendReq_Jwp(uint8_t mediaType, const char* mediaId, int32_t send, const char* streamServer,
                          const char* streamId, const char* publishToken) override;
  void OnRecvMediaNotify(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                         int32_t pause) override;
  void OnReceiverReconnect() override;

  // sonvix::IJwpConnectionListener
  void OnLoginResult(int32_t error, const char* conflictGuid, const char* conflictState,
                     const char* conflictExtendInfo) override;
  void OnJoinGroupResult(int32_t error) override;
  void OnLeaveGroupResult(int32_t error) override;
  void OnLogoutResult(int32_t reason) override;
  int32_t OnReconnectStart() override { return 1; }
  void OnReconnectSucess() override;
  void OnConnectionError(int32_t, const char*) override {}
  void OnGroupUserJoined(const char*) override {}
  void OnGroupUserLeaved(const char*) override {}
  void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>&, const std::vector<sonvix::JwpMediaRecord>&,
                        int32_t) override {}

  // What tests look at.
  CMediaSenderManager& Senders() { return m_senders; }
  CMediaReceiverManager& Receivers() { return m_receivers; }
  IJwpMds* Mds() const { return m_pMds.load(); }
  uint32_t AudioUdpListen();
  uint32_t VideoUdpListen(int index);
  size_t SendRecordCount();
  void ReleaseAll();

 private:
  struct SendRecord {
    uint8_t mediaType = 0;
    std::string mediaId;
    uint32_t channelId = 0;
    uint32_t checkCode = 0;
    std::string streamId;
    std::string token;
    std::string streamServer;
  };

  HRESULT DoStartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, const char* mediaOwner,
                           uint32_t renderId, int32_t sessionType);
  CMediaSender* CreateMediaSender(uint8_t mediaType, const std::string& mediaId, IUnknown* source,
                                  int32_t sessionType, uint32_t stmid);
  void InitializeJwpMds();
  void UninitializeJwpMds();
  void CheckAllocNetResource();
  void RequestIdleReceivers();
  bool RequestRecv(CMediaReceiver* receiver, bool recv);
  void StoreSendRecord(const SendRecord& record);
  void DropSendRecord(uint8_t mediaType, const std::string& mediaId);
  bool FindSendRecord(uint8_t mediaType, const std::string& mediaId, SendRecord* out);
  // The common path of both send answers: keeps or drops the record, sets the sender up
  // through `configure` under the senders' lock (then stops it, or takes its camera), and
  // registers a sending stream with the quality reporter (`announceStream`: as a stream too).
  void ApplySendAnswer(const SendRecord& record, bool send, const char* missingLog, bool announceStream,
                       const std::function<void(CMediaSender*)>& configure);
  void SetAvEnvMds(IJwpMds* mds);

  std::string Identity();
  std::string LocalUserId();
  std::string GroupId();
  std::string FilteredServerAddr();
  int32_t ServerType();
  int32_t Status();
  uint32_t UdpHandle(uint8_t mediaType);
  bool ConnectStream(CMediaSession* session, const std::string& addrLink);

  CGlobalInterface m_global;
  CMediaSenderManager m_senders;
  CMediaReceiverManager m_receivers;
  IMediaDataSink* m_pDataSink = nullptr;  // guarded by m_sinkLock
  uint64_t m_nDataSinkUser = 0;           // guarded by m_sinkLock
  WBASELIB::WLock m_sinkLock;
  std::atomic<uint8_t> m_bReuseUdp{1};
  uint32_t m_nAudioUdp = 0;                    // guarded by m_udpLock
  uint32_t m_nVideoUdp[kVideoListens] = {};  // guarded by m_udpLock
  WBASELIB::WLock m_sendRecordLock;
  std::list<SendRecord> m_sendRecords;  // guarded by m_sendRecordLock
  IConfigCenter* m_pConfigCenter = nullptr;
  WBASELIB::WLock m_udpLock;
  std::atomic<IJwpMds*> m_pMds{nullptr};
  WBASELIB::WLock m_mdsLock;  // serialises the reporter's start and end
  IUnknown* m_pVncRenderManager = nullptr;  // as given to Initialize, for the reporter
  bool m_bQosHeld = false;
};

}  // namespace wmultiavmp
