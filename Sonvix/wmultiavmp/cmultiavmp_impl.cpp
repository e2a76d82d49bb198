#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"

#include <new>
#include <vector>

#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/wmultiavmp/AVQosEntry.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/ModuleUsers.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/iconfigcenter.h"

namespace wmultiavmp {

namespace {

std::string Text(const WBASELIB::TStringBase<char>& text) { return text.c_str() ? text.c_str() : ""; }

const char* Safe(const char* text) { return text ? text : ""; }

int32_t SessionTypeOf(int32_t requested) { return requested >= 3 ? 1 : requested; }

template <class Interface>
Interface* QueryFrom(IUnknown* object, REFIID iid) {
  if (object == nullptr) return nullptr;
  void* out = nullptr;
  if (object->QueryInterface(iid, &out) != S_OK) return nullptr;
  return static_cast<Interface*>(out);
}

}  // namespace

CMultiAVMPImpl::CMultiAVMPImpl(IUnknown* outer, IComponentFactory* factory, HRESULT* hr)
    : CFrameUnknown("MultiAVMP", outer, factory) {
  CModuleUsers::Instance().Enter();
  if (factory == nullptr) {
    *hr = E_FAIL;
    return;
  }
  AVQos_Initialize(factory, nullptr, 0);
  m_bQosHeld = true;
  *hr = S_OK;
}

CMultiAVMPImpl::~CMultiAVMPImpl() {
  ReleaseAll();
  UninitializeJwpMds();
  if (IJwpAv* av = m_global.GetJwpAv()) av->SetListener(nullptr);
  if (sonvix::IJwpConnection* connection = m_global.GetJwpConnection()) connection->RemoveListener(this);
  m_global.Release();
  if (m_bQosHeld) AVQos_Release();
  if (m_pConfigCenter != nullptr) m_pConfigCenter->Release();
  if (m_pVncRenderManager != nullptr) m_pVncRenderManager->Release();
  // Its streams and the reporter's use of it have ended.
  CModuleUsers::Instance().Leave();
}

FRAMEWORKSDK::INonDelegatingUnknown* CMultiAVMPImpl::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                    HRESULT* hr) {
  CMultiAVMPImpl* object = FRAMEWORKSDK::NewComponent<CMultiAVMPImpl>(outer, factory, hr);
  if (!object && hr && *hr != E_OUTOFMEMORY) AVMP_LOG(4, "ERR:CMultiAVMPImpl::CreateInstance Fail!\n");
  return object;
}

HRESULT CMultiAVMPImpl::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMultiAVMP)) return FrameGetInterface(static_cast<IMultiAVMP*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// --- Building blocks ---

std::string CMultiAVMPImpl::LocalUserId() {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  return connection ? Text(connection->GetUserId()) : std::string();
}

std::string CMultiAVMPImpl::GroupId() {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  return connection ? Text(connection->GetGroupId()) : std::string();
}

int32_t CMultiAVMPImpl::ServerType() {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  return connection ? connection->GetServerType() : 0;
}

int32_t CMultiAVMPImpl::Status() {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  return connection ? connection->GetStatus() : 0;
}

std::string CMultiAVMPImpl::Identity() {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  if (connection == nullptr) return {};
  const std::string group = Text(connection->GetGroupId());
  const std::string user = Text(connection->GetUserId());
  if (connection->GetServerType() == 2) return "{" + Text(connection->GetAppId()) + ";" + group + "};" + user;
  return group + ";" + user;
}

std::string CMultiAVMPImpl::FilteredServerAddr() {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  if (connection == nullptr) return {};
  const std::string addr = Text(connection->GetServerAddr());
  return CAddrLinkFilter().Filter(addr.c_str(), true, true, true);
}

uint32_t CMultiAVMPImpl::UdpHandle(uint8_t mediaType) {
  if (m_bReuseUdp.load() == 0) return 0;
  WBASELIB::WAutoLock guard(&m_udpLock);
  if (mediaType == kMediaAudio) return m_nAudioUdp;
  if (mediaType == kMediaVideo) return m_nVideoUdp[0];
  return 0;
}

bool CMultiAVMPImpl::ConnectStream(CMediaSession* session, const std::string& addrLink) {
  sonvix::IJwpConnection* connection = m_global.GetJwpConnection();
  const uint16_t appId = connection ? connection->GetSessionAppId() : 0;
  return session->Connect(appId, addrLink.c_str(), UdpHandle(session->GetMediaType()));
}

uint32_t CMultiAVMPImpl::AudioUdpListen() {
  WBASELIB::WAutoLock guard(&m_udpLock);
  return m_nAudioUdp;
}

uint32_t CMultiAVMPImpl::VideoUdpListen(int index) {
  WBASELIB::WAutoLock guard(&m_udpLock);
  return index >= 0 && index < kVideoListens ? m_nVideoUdp[index] : 0;
}

// --- Send records ---

void CMultiAVMPImpl::StoreSendRecord(const SendRecord& record) {
  WBASELIB::WAutoLock guard(&m_sendRecordLock);
  for (auto it = m_sendRecords.begin(); it != m_sendRecords.end(); ++it) {
    if (it->mediaType == record.mediaType && it->mediaId == record.mediaId) {
      *it = record;
      return;
    }
  }
  m_sendRecords.push_back(record);
}

void CMultiAVMPImpl::DropSendRecord(uint8_t mediaType, const std::string& mediaId) {
  WBASELIB::WAutoLock guard(&m_sendRecordLock);
  m_sendRecords.remove_if(
      [&](const SendRecord& record) { return record.mediaType == mediaType && record.mediaId == mediaId; });
}

bool CMultiAVMPImpl::FindSendRecord(uint8_t mediaType, const std::string& mediaId, SendRecord* out) {
  WBASELIB::WAutoLock guard(&m_sendRecordLock);
  for (const SendRecord& record : m_sendRecords) {
    if (record.mediaType == mediaType && record.mediaId == mediaId) {
      *out = record;
      return true;
    }
  }
  return false;
}

size_t CMultiAVMPImpl::SendRecordCount() {
  WBASELIB::WAutoLock guard(&m_sendRecordLock);
  return m_sendRecords.size();
}

// --- Initialisation ---

HRESULT CMultiAVMPImpl::Initialize(sonvix::IJwpConnection* connection, IUnknown* audioDevice,
                                   IUnknown* videoRenderManager, IUnknown* vncRenderManager, void* configCenter) {
  if (connection == nullptr || m_pFactory == nullptr) return E_POINTER;
  IUnknown* sessionManager = QueryFrom<IUnknown>(m_pFactory, IID_ISessionManager2);
  if (sessionManager == nullptr) return E_POINTER;
  const HRESULT hr = m_global.Initialize(m_pFactory, audioDevice, videoRenderManager, vncRenderManager,
                                         sessionManager, connection);
  sessionManager->Release();
  if (FAILED(hr)) {
    AVMP_LOG(4, "Initialize Fail");
    return hr;
  }
  CSessionExecutorCenter::GetInstance().Start(m_global.GetSessionManager());
  auto* config = static_cast<IConfigCenter*>(configCenter);
  if (config == nullptr) config = m_global.GetConfigCenter();
  if (config != nullptr) config->AddRef();
  if (m_pConfigCenter != nullptr) m_pConfigCenter->Release();
  m_pConfigCenter = config;
  if (vncRenderManager != nullptr) vncRenderManager->AddRef();
  if (m_pVncRenderManager != nullptr) m_pVncRenderManager->Release();
  m_pVncRenderManager = vncRenderManager;
  connection->AddListener(this);
  if (IJwpAv* av = m_global.GetJwpAv()) av->SetListener(this);
  if (connection->GetStatus() != 0) {
    InitializeJwpMds();
    CheckAllocNetResource();
  }
  AVMP_LOG(2, "Initialize Success");
  return S_OK;
}

void CMultiAVMPImpl::SetAvEnvMds(IJwpMds* mds) {
  void* env = nullptr;
  if (m_pFactory == nullptr || m_pFactory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &env) != S_OK ||
      env == nullptr) {
    AVMP_LOG(4, "ERR:CMultiAVMPImpl CreateComponent IAVEnv failed.\n");
    return;
  }
  static_cast<IAVEnv*>(env)->RegisterListener(mds);
  static_cast<IAVEnv*>(env)->Release();
}

void CMultiAVMPImpl::InitializeJwpMds() {
  WBASELIB::WAutoLock guard(&m_mdsLock);
  if (m_pMds.load() != nullptr) return;
  jwp_port::CJwpMds* mds = jwp_port::CJwpMds::CreateInstance();
  const HRESULT hr = mds->Init(m_global.GetJwpConnection(), this, m_global.GetAudioDevice(),
                               m_global.GetVideoRenderManager(), m_pVncRenderManager, m_pFactory);
  if (hr < 0) {
    AVMP_LOG(4, "InitializeJwpMds, failed to Initialize JwpMds!!");
    jwp_port::CJwpMds::DestroyInstance();
    return;
  }
  mds->SetUserInfo(LocalUserId().c_str(), GroupId().c_str());
  m_pMds.store(mds);
  SetAvEnvMds(mds);
  AVMP_LOG(2, "InitializeJwpMds, Succ");
}

void CMultiAVMPImpl::UninitializeJwpMds() {
  AVMP_LOG(2, "UninitializeJwpMds, Begin");
  WBASELIB::WAutoLock guard(&m_mdsLock);
  if (m_pMds.load() == nullptr) return;
  // The streams keep the reporter only while it lives.
  {
    WBASELIB::WAutoLock senders(&m_senders.Lock());
    for (CMediaSender* sender : m_senders) sender->SetMds(nullptr);
  }
  m_pMds.load()->Uninit();
  m_pMds.store(nullptr);
  jwp_port::CJwpMds::DestroyInstance();
  SetAvEnvMds(nullptr);
}

void CMultiAVMPImpl::CheckAllocNetResource() {
  AVMP_LOG(2, "CheckAllocNetResource");
  ISessionManager2* manager = m_global.GetSessionManager();
  if (manager == nullptr) return;
  WBASELIB::WAutoLock guard(&m_udpLock);
  uint32_t port = kFirstUdpPort;
  if (m_nAudioUdp == 0) {
    for (; port <= kLastUdpPort; ++port) {
      const int32_t handle = manager->AddUdpListen2(0, uint16_t(port), 0);
      if (handle != 0) {
        m_nAudioUdp = uint32_t(handle);
        ++port;
        break;
      }
    }
    if (m_nAudioUdp == 0) AVMP_LOG(4, "ERR Create Audio Udp Listen Port Failed");
  }
  for (;;) {
    bool all = true;
    for (uint32_t& handle : m_nVideoUdp) {
      if (handle == 0 && port <= kLastUdpPort) handle = uint32_t(manager->AddUdpListen2(0, uint16_t(port++), 0));
      all = all && handle != 0;
    }
    if (all) break;
    if (port > kLastUdpPort) {
      AVMP_LOG(4, "CheckAllocNetResource Create Video Udp Listen Port Failed");
      break;
    }
  }
}

// --- Local streams ---

HRESULT CMultiAVMPImpl::AddSourceDefault(uint8_t mediaType, const char* mediaId, IUnknown* source) {
  return AddSource(mediaType, mediaId, source, 1);
}

CMediaSender* CMultiAVMPImpl::CreateMediaSender(uint8_t mediaType, const std::string& mediaId, IUnknown* source,
                                                int32_t sessionType, uint32_t stmid) {
  auto* sender = new CMediaSender(SessionTypeOf(sessionType));
  sender->SetStreamKey(LocalUserId(), mediaType, mediaId, stmid);
  source->AddRef();
  sender->SetSourceComponent(source);
  sender->SetGlobalInterface(&m_global, m_pConfigCenter);
  sender->SetAccessPointMode(ServerType() != 0);
  sender->SetMds(m_pMds.load());
  bool ok = false;
  if (mediaType == kMediaAudio) {
    auto* encoder = QueryFrom<IAudioEncSource>(source, IID_IAudioEncSource);
    if (encoder == nullptr) {
      AVMP_LOG(4, "CreateMediaSender Query Audio Enc Source Fail");
    } else {
      ok = sender->InitAudio(encoder);
      if (!ok) AVMP_LOG(4, "CreateMediaSender InitAudio Fail");
      encoder->Release();
    }
  } else if (mediaType == kMediaVideo) {
    auto* encoder = QueryFrom<IVideoEncSource>(source, IID_IVideoEncSource);
    if (encoder == nullptr) {
      AVMP_LOG(4, "CreateMediaSender Query Video Enc Source Fail");
    } else {
      ok = sender->InitVideo(encoder);
      if (!ok) AVMP_LOG(4, "CreateMediaSender InitVideo Fail");
      encoder->Release();
    }
  } else {
    auto* vnc = QueryFrom<IAvmpVncSource>(source, IID_IAvmpVncSource);
    if (vnc == nullptr) {
      AVMP_LOG(4, "CreateMediaSender Query vnc Source Fail");
    } else {
      ok = sender->InitVnc(vnc);
      if (!ok) AVMP_LOG(4, "CreateMediaSender InitVnc Fail");
      vnc->Release();
    }
  }
  if (!ok) {
    sender->Stop();
    sender->ReleaseSource();
    delete sender;
    return nullptr;
  }
  WBASELIB::WAutoLock guard(&m_sinkLock);
  if (m_pDataSink != nullptr) sender->SetDataSink(m_pDataSink, m_nDataSinkUser);
  return sender;
}

HRESULT CMultiAVMPImpl::AddSource(uint8_t mediaType, const char* mediaId, IUnknown* source, int32_t sessionType) {
  AVMP_LOG(2, "AddSource,MediaType = %d,MediaID = %s,Source = %p,eType = %d", int(mediaType), Safe(mediaId),
           static_cast<void*>(source), int(sessionType));
  if (source == nullptr) return E_POINTER;
  if (mediaType > kMediaVideo) return E_FAIL;
  const std::string id = Safe(mediaId);
  if (m_senders.Find(mediaType, id) != nullptr) {
    AVMP_LOG(2, "AddSource,has been added,MediaType = %d,MediaID = %s,Source = %p", int(mediaType), id.c_str(),
             static_cast<void*>(source));
    return S_OK;
  }
  uint32_t stmid = 0;
  if (mediaType == kMediaAudio) {
    if (auto* device = QueryFrom<IAudioDevice>(source, IID_IAudioDevice)) {
      stmid = device->GetStreamId();
      device->Release();
    }
  } else if (auto* device = QueryFrom<IVideoDevice>(source, IID_IVideoDevice)) {
    stmid = device->GetStreamId();
    device->Release();
  }
  CMediaSender* sender = CreateMediaSender(mediaType, id, source, sessionType, stmid);
  if (sender == nullptr) {
    AVMP_LOG(4, "AddSource add sorce fail,MediaType = %d,MediaID = %s,Source = %p", int(mediaType), id.c_str(),
             static_cast<void*>(source));
    return E_FAIL;
  }
  SendRecord record;
  bool haveRecord = false;
  IVideoDevice* videoDevice = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_senders.Lock());
    m_senders.Add(sender);
    haveRecord = FindSendRecord(mediaType, id, &record);
    if (haveRecord) {
      sender->SetChannel(record.channelId, record.checkCode);
      videoDevice = QueryFrom<IVideoDevice>(source, IID_IVideoDevice);
      if (ServerType() != 0) {
        sender->SetStreamInfo(record.streamId.c_str(), record.token.c_str(), Identity(), record.streamServer, false);
        ConnectStream(sender, record.streamServer);
      } else {
        ConnectStream(sender, FilteredServerAddr());
      }
    }
  }
  IJwpMds* mds = m_pMds.load();
  if (haveRecord && mds != nullptr) {
    mds->AddMonitorItem(int32_t(stmid), LocalUserId().c_str(), mediaType, id.c_str(), kMonitorSendItem, 0,
                        videoDevice);
    if (ServerType() == 2) mds->AddSendMedia(mediaType, record.streamId.c_str(), videoDevice);
  }
  if (videoDevice != nullptr) videoDevice->Release();
  return S_OK;
}

HRESULT CMultiAVMPImpl::RemoveSource(uint8_t mediaType, const char* mediaId) {
  AVMP_LOG(2, "RemoveSource,MediaType = %d,MediaID = %s", int(mediaType), Safe(mediaId));
  CMediaSender* sender = m_senders.Take(mediaType, Safe(mediaId));
  if (sender == nullptr) return S_OK;
  if (IJwpMds* mds = m_pMds.load()) {
    mds->RemoveMonitorItem(int32_t(sender->GetStmid()));
    mds->RemoveMedia(mediaType, sender->GetStreamId().c_str(), true);
  }
  sender->Stop();
  sender->ReleaseSource();
  delete sender;
  return S_OK;
}

HRESULT CMultiAVMPImpl::RemoveAllSources() {
  m_senders.RemoveAll();
  if (IJwpMds* mds = m_pMds.load()) mds->RemoveMonitorItems(kMonitorSendItem);
  return S_OK;
}

HRESULT CMultiAVMPImpl::EnableWinSizeAdaptive(uint8_t mediaType, const char* mediaId, uint8_t enable) {
  WBASELIB::WAutoLock guard(&m_senders.Lock());
  CMediaSender* sender = m_senders.Find(mediaType, Safe(mediaId));
  if (sender == nullptr) {
    AVMP_LOG(4, "EnableWinSizeAdaptive Fail,MediaType = %d,MediaID = %s,Enable = %d", int(mediaType), Safe(mediaId),
             int(enable));
    return E_FAIL;
  }
  AVMP_LOG(2, "EnableWinSizeAdaptive,MediaType = %d,MediaID = %s,Enable = %d.\n", int(mediaType), Safe(mediaId),
           int(enable));
  sender->EnableWinSizeAdaptive(enable != 0);
  return S_OK;
}

HRESULT CMultiAVMPImpl::EnableSend(uint8_t mediaType, const char* mediaId, uint8_t enable) {
  WBASELIB::WAutoLock guard(&m_senders.Lock());
  CMediaSender* sender = m_senders.Find(mediaType, Safe(mediaId));
  if (sender == nullptr) {
    AVMP_LOG(4, "EnableSend MediaID[%s] Not Exist", Safe(mediaId));
    return E_FAIL;
  }
  AVMP_LOG(2, "EnableSend,MediaType = %d,MediaID = %s,Enable = %d", int(mediaType), Safe(mediaId), int(enable));
  sender->EnableSend(enable != 0);
  return S_OK;
}

void CMultiAVMPImpl::OnSendMediaRsp(uint8_t mediaType, const char* mediaId, uint32_t channelId,
                                    uint32_t channelCheckCode, int32_t send) {
  SendRecord record;
  record.mediaType = mediaType;
  record.mediaId = Safe(mediaId);
  record.channelId = channelId;
  record.checkCode = channelCheckCode;
  ApplySendAnswer(record, send != 0, " mediasender has been removed,", false, [&](CMediaSender* sender) {
    IJwpAv* av = m_global.GetJwpAv();
    if (send != 0) sender->SetChannel(channelId, channelCheckCode);
    if (av != nullptr)
      av->RequestSend(mediaType, record.mediaId.c_str(), GroupId().c_str(), LocalUserId().c_str(), send != 0);
    if (send != 0 && !sender->IsLoggedIn()) ConnectStream(sender, FilteredServerAddr());
  });
}

void CMultiAVMPImpl::OnMediaSendReq_Jwp(uint8_t mediaType, const char* mediaId, int32_t send,
                                        const char* streamServer, const char* streamId, const char* publishToken) {
  SendRecord record;
  record.mediaType = mediaType;
  record.mediaId = Safe(mediaId);
  record.streamId = Safe(streamId);
  record.token = Safe(publishToken);
  record.streamServer = Safe(streamServer);
  ApplySendAnswer(record, send != 0, "OnMediaSendReq_Jwp not found sender", true, [&](CMediaSender* sender) {
    sender->SetStreamInfo(streamId, publishToken, Identity(), record.streamServer, send != 0);
    // A session still trying to reconnect to a server that went away counts as gone: the
    // platform names where to send now, and once that session closes nothing would bring
    // the sender back.
    if (send != 0 && (!sender->IsLoggedIn() || !sender->IsConnected())) ConnectStream(sender, record.streamServer);
  });
}

void CMultiAVMPImpl::ApplySendAnswer(const SendRecord& record, bool send, const char* missingLog,
                                     bool announceStream, const std::function<void(CMediaSender*)>& configure) {
  if (send)
    StoreSendRecord(record);
  else
    DropSendRecord(record.mediaType, record.mediaId);
  uint32_t stmid = 0;
  IVideoDevice* videoDevice = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_senders.Lock());
    CMediaSender* sender = m_senders.Find(record.mediaType, record.mediaId);
    if (sender == nullptr) {
      AVMP_LOG(4, "%s bMediaType %d, strMediaId %s", missingLog, int(record.mediaType), record.mediaId.c_str());
    } else {
      stmid = sender->GetStmid();
      sender->SetAccessPointMode(ServerType() != 0);
      configure(sender);
      if (send)
        videoDevice = QueryFrom<IVideoDevice>(sender->GetSourceComponent(), IID_IVideoDevice);
      else
        sender->Stop();
    }
  }
  IJwpMds* mds = m_pMds.load();
  if (send && mds != nullptr) {
    mds->AddMonitorItem(int32_t(stmid), LocalUserId().c_str(), record.mediaType, record.mediaId.c_str(),
                        kMonitorSendItem, 0, videoDevice);
    if (announceStream && ServerType() == 2) mds->AddSendMedia(record.mediaType, record.streamId.c_str(), videoDevice);
  }
  if (videoDevice != nullptr) videoDevice->Release();
}

// --- Remote streams ---

HRESULT CMultiAVMPImpl::StartRecvMediaDefault(const char* userId, uint8_t mediaType, const char* mediaId,
                                              uint32_t renderId) {
  return StartRecvMedia(userId, mediaType, mediaId, renderId, 1);
}

HRESULT CMultiAVMPImpl::StartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId,
                                       uint32_t renderId, int32_t sessionType) {
  return DoStartRecvMedia(userId, mediaType, mediaId, "", renderId, sessionType);
}

HRESULT CMultiAVMPImpl::StartRecvMediaByStream(const char* userId, uint8_t mediaType, const char* mediaId,
                                               const char* mediaOwner, uint32_t, int32_t sessionType) {
  return DoStartRecvMedia(userId, mediaType, mediaId, mediaOwner, 0, sessionType);
}

bool CMultiAVMPImpl::RequestRecv(CMediaReceiver* receiver, bool recv) {
  IJwpAv* av = m_global.GetJwpAv();
  if (av == nullptr) return false;
  return av->RequestRecv(receiver->GetMediaType(), receiver->GetMediaId().c_str(),
                         receiver->GetMediaOwner().c_str(), GroupId().c_str(), LocalUserId().c_str(), recv,
                         receiver->GetUserId().c_str());
}

HRESULT CMultiAVMPImpl::DoStartRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId,
                                         const char* mediaOwner, uint32_t renderId, int32_t sessionType) {
  const std::string user = Safe(userId);
  const std::string id = Safe(mediaId);
  AVMP_LOG(2, "DoStartRecvMedia RemoteUserID[%s] MediaType[%d] MediaID[%s] RenderID[%d] etype[%d]", user.c_str(),
           int(mediaType), id.c_str(), int(renderId), int(sessionType));
  if (m_receivers.Find(user, mediaType, id) != nullptr) {
    AVMP_LOG(4, "DoStartRecvMedia,Receiver has been existed,RemoteUserID = %s,MediaType = %d,MediaID = %s",
             user.c_str(), int(mediaType), id.c_str());
    return E_FAIL;
  }
  uint32_t stmid = 0;
  if (mediaType == kMediaAudio) {
    if (IAudioDevice* audio = m_global.GetAudioDevice()) stmid = audio->GetSourceStreamId(renderId);
  } else if (mediaType == kMediaVideo) {
    if (IVideoRenderManager* render = m_global.GetVideoRenderManager()) stmid = render->GetRenderStreamId(renderId);
  } else if (mediaType != kMediaVnc) {
    AVMP_LOG(4, "DoStartRecvMedia MediaType[%d]", int(mediaType));
    return E_FAIL;
  }
  if (stmid == 0) {
    AVMP_LOG(4,
             "DoStartRecvMedia Get Stm Fail, RemoteUserID[%s] MediaType[%d]MediaID[%s] RenderID[%d] RenderM[%p] "
             "AudioD[%p]",
             user.c_str(), int(mediaType), id.c_str(), int(renderId),
             static_cast<void*>(m_global.GetVideoRenderManager()), static_cast<void*>(m_global.GetAudioDevice()));
  }
  auto* receiver = new CMediaReceiver(SessionTypeOf(sessionType));
  receiver->SetStreamKey(user, mediaType, id, stmid);
  receiver->SetGlobalInterface(&m_global, m_pConfigCenter);
  receiver->SetRenderId(renderId);
  receiver->SetMediaOwner(Safe(mediaOwner));
  {
    WBASELIB::WAutoLock guard(&m_sinkLock);
    if (m_pDataSink != nullptr) receiver->SetDataSink(m_pDataSink, m_nDataSinkUser);
  }
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  m_receivers.Add(receiver);
  if (ServerType() != 2 || Status() == 3) {
    RequestRecv(receiver, true);
    receiver->StartConnectCheck();
  }
  return S_OK;
}

HRESULT CMultiAVMPImpl::StopRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId) {
  AVMP_LOG(2, "StopRecvMedia, RemoteUserID=%s, MediaType=%d, MediaID=%s", Safe(userId), int(mediaType),
           Safe(mediaId));
  CMediaReceiver* receiver = m_receivers.Take(Safe(userId), mediaType, Safe(mediaId));
  if (receiver == nullptr) return S_OK;
  RequestRecv(receiver, false);
  if (IJwpMds* mds = m_pMds.load()) {
    mds->RemoveMonitorItem(int32_t(receiver->GetStmid()));
    mds->RemoveMedia(mediaType, receiver->GetStreamId().c_str(), false);
  }
  receiver->Stop();
  delete receiver;
  return S_OK;
}

HRESULT CMultiAVMPImpl::PauseRecvMedia(const char* userId, uint8_t mediaType, const char* mediaId, uint8_t pause) {
  AVMP_LOG(2, "PauseRecvMedia,RemoteUserID = %s,MediaType = %d, MediaID = %s,Pause = %d", Safe(userId),
           int(mediaType), Safe(mediaId), int(pause));
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  CMediaReceiver* receiver = m_receivers.Find(Safe(userId), mediaType, Safe(mediaId));
  if (receiver == nullptr) return S_OK;
  const bool before = receiver->IsPaused();
  receiver->SetRecvPause(pause != 0);
  const bool after = receiver->IsPaused();
  if (before != after) {
    if (IJwpAv* av = m_global.GetJwpAv())
      av->PauseMedia(mediaType, Safe(mediaId), GroupId().c_str(), LocalUserId().c_str(), Safe(userId), after);
  }
  return S_OK;
}

void CMultiAVMPImpl::OnRecvMediaRsp(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                                    uint32_t channelId, uint32_t channelCheckCode, int32_t recv) {
  uint32_t stmid = 0;
  uint32_t renderId = 0;
  std::string user;
  {
    WBASELIB::WAutoLock guard(&m_receivers.Lock());
    CMediaReceiver* receiver = m_receivers.Find(Safe(srcUserId), mediaType, Safe(mediaId));
    if (receiver == nullptr) return;
    stmid = receiver->GetStmid();
    renderId = receiver->GetRenderId();
    user = receiver->GetUserId();
    if (recv == 0) {
      receiver->ResetConnectCheck();
    } else if (result != 0) {
      receiver->OnRecvRequestFailed();
    } else {
      receiver->SetChannel(channelId, channelCheckCode);
      if (ConnectStream(receiver, FilteredServerAddr())) {
        receiver->SetRecvChannel(channelId, channelCheckCode);
      } else {
        AVMP_LOG(4, "Receiver connect failed,recv = %d, channelid = %d,srcuserid = %s,mediaid = %s,mediatype = %d",
                 int(recv), int(channelId), Safe(srcUserId), Safe(mediaId), int(mediaType));
      }
    }
  }
  IJwpMds* mds = m_pMds.load();
  if (recv != 0 && mds != nullptr)
    mds->AddMonitorItem(int32_t(stmid), user.c_str(), mediaType, Safe(mediaId), kMonitorRecvItem, int32_t(renderId),
                        nullptr);
}

void CMultiAVMPImpl::OnRecvMediaRsp_Jwp(int32_t result, const char* srcUserId, uint8_t mediaType,
                                        const char* mediaId, int32_t recv, const char* streamServer,
                                        const char* streamId, const char* subscribeToken) {
  uint32_t stmid = 0;
  uint32_t renderId = 0;
  std::string user;
  {
    WBASELIB::WAutoLock guard(&m_receivers.Lock());
    CMediaReceiver* receiver = m_receivers.Find(Safe(srcUserId), mediaType, Safe(mediaId));
    if (receiver != nullptr) {
      stmid = receiver->GetStmid();
      renderId = receiver->GetRenderId();
      user = receiver->GetUserId();
      if (recv == 0) {
        receiver->ResetConnectCheck();
        receiver->Stop();
      } else if (result != 0) {
        receiver->OnRecvRequestFailed();
      } else {
        receiver->SetAccessPointMode(ServerType() != 0);
        receiver->SetStreamInfo(streamId, subscribeToken, Identity(), Safe(streamServer), false);
        receiver->ArmFirstView(true);
        if (ConnectStream(receiver, Safe(streamServer))) {
          receiver->SetRecvChannel(0, 0);
        } else {
          AVMP_LOG(4, "Receiver connect failed,recv = %d, strmID = %s,srcuserid = %s,mediaid = %s,mediatype = %d",
                   int(recv), Safe(streamId), Safe(srcUserId), Safe(mediaId), int(mediaType));
        }
      }
    }
  }
  IJwpMds* mds = m_pMds.load();
  if (recv != 0 && mds != nullptr) {
    mds->AddMonitorItem(int32_t(stmid), user.c_str(), mediaType, Safe(mediaId), kMonitorRecvItem, int32_t(renderId),
                        nullptr);
    if (ServerType() == 2) mds->AddRecvMedia(mediaType, Safe(streamId), renderId, Safe(srcUserId));
  }
}

void CMultiAVMPImpl::OnRecvMediaNotify(int32_t, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                                       int32_t) {
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  m_receivers.Find(Safe(srcUserId), mediaType, Safe(mediaId));
}

void CMultiAVMPImpl::RequestIdleReceivers() {
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  for (CMediaReceiver* receiver : m_receivers) {
    if (!receiver->IsIdle()) continue;
    if (RequestRecv(receiver, true)) receiver->StartConnectCheck();
  }
}

HRESULT CMultiAVMPImpl::RerequestAllRecv(uint32_t, uint32_t) {
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  for (CMediaReceiver* receiver : m_receivers) {
    AVMP_LOG(2, "RerequestAllRecv: srcuserid:%s, meidatype:%d, mediaid:%s", receiver->GetUserId().c_str(),
             int(receiver->GetMediaType()), receiver->GetMediaId().c_str());
    receiver->Stop();
    if (RequestRecv(receiver, true)) receiver->StartConnectCheck();
  }
  return S_OK;
}

void CMultiAVMPImpl::OnReceiverReconnect() {
  const int32_t type = ServerType();
  const int32_t status = Status();
  if (!((type == 2 && status == 3) || (type != 2 && status == 2))) return;
  {
    WBASELIB::WAutoLock guard(&m_receivers.Lock());
    for (CMediaReceiver* receiver : m_receivers) {
      receiver->RetryLogin();
      receiver->OnOneSecondRecvConnectCheck();
      if (!receiver->NeedReconnect()) continue;
      AVMP_LOG(2, "start to reconnect receiver: srcuserid:%s, mediatype:%d, mediaid:%s",
               receiver->GetUserId().c_str(), int(receiver->GetMediaType()), receiver->GetMediaId().c_str());
      receiver->Stop();
      if (RequestRecv(receiver, true)) receiver->StartConnectCheck();
    }
  }
  WBASELIB::WAutoLock guard(&m_senders.Lock());
  for (CMediaSender* sender : m_senders) sender->RetryLogin();
}

HRESULT CMultiAVMPImpl::RestartRecvMedia(const char* streamId, const char* streamServer) {
  AVMP_LOG(2, "RestartRecvMedia, streamId %s", Safe(streamId));
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  CMediaReceiver* receiver = m_receivers.FindByStreamId(Safe(streamId));
  if (receiver == nullptr) return S_OK;
  receiver->Stop();
  receiver->ArmFirstView(true);
  if (ConnectStream(receiver, Safe(streamServer))) {
    receiver->SetRecvChannel(0, 0);
  } else {
    AVMP_LOG(4, "RerequestRecvMedia connect failed, strmID = %s,srcuserid = %s,mediaid = %s,mediatype = %d",
             Safe(streamId), receiver->GetUserId().c_str(), receiver->GetMediaId().c_str(),
             int(receiver->GetMediaType()));
  }
  return S_OK;
}

// --- Sinks, statistics, samples ---

HRESULT CMultiAVMPImpl::SetDataSink(const char* userId, uint64_t userData, uint8_t mediaType, const char* mediaId,
                                    IMediaDataSink* sink) {
  AVMP_LOG(2, "SetDataSink,UserID = %s, MediaType = %d, MediaID = %s,Sink = %p", Safe(userId), int(mediaType),
           Safe(mediaId), static_cast<void*>(sink));
  const std::string user = Safe(userId);
  if (user == "0") {
    {
      WBASELIB::WAutoLock guard(&m_sinkLock);
      m_pDataSink = sink;
      m_nDataSinkUser = userData;
    }
    m_senders.SetDataSinkAll(sink, userData);
    m_receivers.SetDataSinkAll(sink, userData);
  } else if (user == LocalUserId()) {
    m_senders.SetDataSink(mediaType, Safe(mediaId), sink, userData);
  } else {
    m_receivers.SetDataSink(user, mediaType, Safe(mediaId), sink, userData);
  }
  return S_OK;
}

HRESULT CMultiAVMPImpl::GetMediaStatistic(MediaStatistic* out) {
  if (out == nullptr) return E_POINTER;
  MediaLossStatistic statistic;
  m_receivers.AddRecvStatistic(&statistic);
  m_senders.AddSendStatistic(&statistic);
  *out = MediaStatistic{statistic.sendMax, statistic.sendMin, statistic.sendAvg,
                        statistic.recvMax, statistic.recvMin, statistic.recvAvg};
  return S_OK;
}

HRESULT CMultiAVMPImpl::EnableReuseUdpPort(uint8_t enable) {
  AVMP_LOG(2, "INF:CMultiAVMPImpl::EnableReuseUdpPort Enable[%d].\n", int(enable));
  m_bReuseUdp.store(enable);
  return S_OK;
}

HRESULT CMultiAVMPImpl::WriteMediaSample(const char* userId, uint8_t mediaType, const char* mediaId,
                                         const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  CMediaReceiver* receiver = m_receivers.Find(Safe(userId), mediaType, Safe(mediaId));
  if (receiver == nullptr) {
    AVMP_LOG(4, "WriteMediaSample FindReceiver(%s,%d,%s) Fail", Safe(userId), int(mediaType), Safe(mediaId));
    return E_FAIL;
  }
  if (data == nullptr) return E_POINTER;
  if (mediaType == kMediaAudio) {
    // The audio path rewrites the header in place: it gets a copy.
    std::vector<uint8_t> sample(data, data + length);
    return receiver->HandleAudioSample(sample.data(), length);
  }
  if (mediaType == kMediaVideo) return receiver->HandleVideoSample(data, length);
  return E_FAIL;
}

HRESULT CMultiAVMPImpl::SimulationLogin(const char* userId, uint8_t mediaType, const char* mediaId) {
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  CMediaReceiver* receiver = m_receivers.Find(Safe(userId), mediaType, Safe(mediaId));
  if (receiver == nullptr) {
    AVMP_LOG(4, "ERR:CMultiAVMPImpl::SimulationLogin FindReceiver(%s,%d,%s) Fail", Safe(userId), int(mediaType),
             Safe(mediaId));
    return E_FAIL;
  }
  receiver->OnLoginResult(true);
  return S_OK;
}

HRESULT CMultiAVMPImpl::FlushRecvReport(const char* streamId) {
  IJwpMds* mds = m_pMds.load();
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  if (CMediaReceiver* receiver = m_receivers.FindByStreamId(Safe(streamId))) receiver->FlushFirstViewStats(mds);
  return S_OK;
}

HRESULT CMultiAVMPImpl::GetSenderNetState(uint8_t mediaType, const char* mediaId, int32_t* loss, int32_t* rtt,
                                          int32_t* jitter) {
  WBASELIB::WAutoLock guard(&m_senders.Lock());
  if (CMediaSender* sender = m_senders.Find(mediaType, Safe(mediaId))) sender->GetNetState(loss, rtt, jitter);
  return S_OK;
}

HRESULT CMultiAVMPImpl::GetReceiverStatistic(const char* userId, uint8_t mediaType, const char* mediaId,
                                             int32_t* loss, int32_t* rtt, int32_t* jitter, int32_t* frameRate,
                                             int32_t* kbps) {
  WBASELIB::WAutoLock guard(&m_receivers.Lock());
  if (CMediaReceiver* receiver = m_receivers.Find(Safe(userId), mediaType, Safe(mediaId)))
    receiver->GetRecvStatistic(loss, rtt, jitter, frameRate, kbps);
  return S_OK;
}

// --- Connection events ---

void CMultiAVMPImpl::OnLoginResult(int32_t error, const char*, const char*, const char*) {
  if (error != 0) return;
  InitializeJwpMds();
  CheckAllocNetResource();
}

void CMultiAVMPImpl::OnJoinGroupResult(int32_t error) {
  if (error != 0) return;
  InitializeJwpMds();
  CheckAllocNetResource();
  RequestIdleReceivers();
}

void CMultiAVMPImpl::OnLeaveGroupResult(int32_t error) {
  if (error == 0) ReleaseAll();
}

void CMultiAVMPImpl::OnLogoutResult(int32_t) { ReleaseAll(); }

void CMultiAVMPImpl::OnReconnectSucess() {
  if (Status() == 3) RequestIdleReceivers();
}

void CMultiAVMPImpl::ReleaseAll() {
  m_receivers.RemoveAll();
  m_senders.RemoveAll();
  if (IJwpMds* mds = m_pMds.load()) mds->RemoveMonitorItems(kMonitorAllItems);
  {
    WBASELIB::WAutoLock guard(&m_udpLock);
    if (ISessionManager2* manager = m_global.GetSessionManager()) {
      if (m_nAudioUdp != 0) manager->RemoveUdpListen(int32_t(m_nAudioUdp));
      for (uint32_t handle : m_nVideoUdp) {
        if (handle != 0) manager->RemoveUdpListen(int32_t(handle));
      }
    }
    m_nAudioUdp = 0;
    for (uint32_t& handle : m_nVideoUdp) handle = 0;
  }
  {
    WBASELIB::WAutoLock guard(&m_sinkLock);
    m_pDataSink = nullptr;
    m_nDataSinkUser = 0;
  }
  WBASELIB::WAutoLock guard(&m_sendRecordLock);
  m_sendRecords.clear();
}

}  // namespace wmultiavmp
