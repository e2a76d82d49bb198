/*
 * Keeps a table of the streams being sent and received, turns engine measurements into JSON
 * reports on the access connection, and carries out the platform's commands that arrive there.
 * Init gathers the engine interfaces, seeds a tick clock, starts the thread and timer, and
 * registers for commands last; Uninit takes this down with the thread first. Timer messages
 * advance the clock, and due streams are passed to the engines together with this object as the
 * receiver. Reports are built in one sequence: BeginMessage makes the envelope, PutString and
 * PutNumber fill its msgData, and Send hands it over.
 */
#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"

#include <chrono>
#include <cstring>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/ClientVersion.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "base/WClock.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/itimermanager.h"

namespace jwp_port {

namespace {

// Values of msg.msgType. The two dispatches and the RTT subscription are handled when received;
// the remaining values are put into outgoing messages.
enum MdsMessage : int32_t {
  kSubscribeTerminalRtt = 1121,
  kTerminalRtt = 1122,
  kGroupDispatch = 1131,
  kGroupDispatchAnswer = 1132,
  kMediaDispatch = 1133,
  kMediaDispatchAnswer = 1134,
  kTerminalInfo = 1135,
  kStall = 1136,
  kFirstView = 1137,
};

// Covers the pointer only, not the use of the instance: a caller holding the result of
// CreateInstance must be finished with it before DestroyInstance runs.
std::mutex g_instanceLock;
CJwpMds* g_instance = nullptr;  // guarded by g_instanceLock

const char* StreamTypeText(uint8_t mediaType) {
  if (mediaType == 0) return "Vnc";
  if (mediaType == 1) return "Audio";
  return "Video";
}

// Null comes back both for a null object and for a refused interface, so callers need one check. A
// non-null result carries a reference that the caller must release. The cast goes through void*,
// so the iid has to be the one that belongs to Interface.
template <class Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  if (object == nullptr) return nullptr;
  void* out = nullptr;
  if (object->QueryInterface(iid, &out) != S_OK) return nullptr;
  return static_cast<Interface*>(out);
}

// Clearing the caller's pointer makes a second release a no-op, which Uninit relies on when it
// runs again from the destructor.
template <class Interface>
void ReleaseInto(Interface*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Wall-clock milliseconds minus tick count, shared by all instances; 0 means not yet set. With a
// wall clock of 1,700,000,000,000 at tick 5000 the offset is 1,699,999,995,000, so tick 8000 is
// reported as 1,700,000,003,000.
std::atomic<int64_t> CJwpMds::s_epochOffset{0};

CJwpMds* CJwpMds::CreateInstance() {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  if (g_instance == nullptr) g_instance = new CJwpMds();
  return g_instance;
}

void CJwpMds::DestroyInstance() {
  CJwpMds* instance = nullptr;
  {
    // The pointer is detached under the lock but the teardown runs outside it, so stopping the
    // thread never happens with g_instanceLock held. A CreateInstance call arriving meanwhile
    // makes a new object.
    std::lock_guard<std::mutex> hold(g_instanceLock);
    instance = g_instance;
    g_instance = nullptr;
  }
  if (instance == nullptr) return;
  instance->Uninit();
  delete instance;
}

CJwpMds::CJwpMds() = default;

CJwpMds::~CJwpMds() { Uninit(); }

HRESULT CJwpMds::Init(sonvix::IJwpConnection* connection, IMultiAVMP* owner, IUnknown* audioDevice,
                      IUnknown* renderManager, IUnknown* third, IUnknown* factory) {
  // Only a connection of server type 2 is kept. With another type, or none, m_pConnection stays
  // null: Init can still succeed, but the report methods then return without sending.
  if (connection != nullptr && connection->GetServerType() == 2) {
    connection->AddRef();
    m_pConnection = connection;
  }
  // Query leaves a reference on each interface it returns, and these members own it until Uninit.
  // A missing device leaves null, which users of the member check for.
  m_pAudioDevice = Query<IAudioDevice>(audioDevice, IID_IAudioDevice);
  m_pRenderManager = Query<IVideoRenderManager>(renderManager, IID_IVideoRenderManager);
  if (third != nullptr) third->AddRef();
  m_pThird = third;
  // Held without a reference, unlike the other arguments, so the owner has to stay alive until
  // Uninit has cleared this pointer.
  m_pOwner = owner;
  if (factory != nullptr) factory->AddRef();
  m_pFactory = factory;

  IJwTimerManager* timers = Query<IJwTimerManager>(factory, IID_IJwTimerManager);
  if (timers == nullptr) {
    AVMP_LOG(4, "QueryInterface IJwTimerManager Component failed.\n");
    return E_NOINTERFACE;
  }
  m_timer = timers->CreateTimer();
  timers->Release();
  if (!m_timer) {
    AVMP_LOG(4, "MallocTimer failed.\n");
    return E_FAIL;
  }
  const uint32_t now = WBASELIB::WGetTickCount();
  // The clock starts at the system tick count but is not read from it again; RunTick moves it on
  // by 1000 per timer message.
  m_nTick.store(now);
  int64_t unset = 0;
  // The exchange succeeds only while the offset is still 0, so a later Init keeps the first offset
  // and report times stay on one base.
  s_epochOffset.compare_exchange_strong(unset, WallClockMs() - int64_t(now));
  m_monitor.Init(factory, owner);
  // The thread is started before the timer, whose notifications are addressed to this thread.
  if (StartThread() == 0) {
    AVMP_LOG(4, "StartThread failed.\n");
    return E_FAIL;
  }
  JwTimerNotify notify;
  GetThreadNotify(&notify.Notify, kTickMessage);
  // The 1000 ms period must match the 1000 that RunTick adds, or the stall and flush intervals
  // would drift from real time.
  m_timer->Start(1, 1000, &notify);
  // Registered once devices, clock and thread are in place, because HandleBusiness uses them as
  // soon as a command comes in.
  if (m_pConnection != nullptr) m_pConnection->AddBusiness(static_cast<sonvix::IJwpBusinessBase*>(this));
  // Streams added before this flag is set get no flush timer, and adding them again later does not
  // create one.
  if (owner != nullptr) m_bOwnerPresent.store(true);
  return S_OK;
}

HRESULT CJwpMds::Uninit() {
  // The thread goes first, so that its ticks no longer touch the maps and devices released below.
  if (IsRunning()) StopThread();
  m_monitor.Uninit();
  m_bOwnerPresent.store(false);
  // Has to come before the devices are released, since it calls them to stop the statistics of
  // each remaining stream.
  ClearMaps();
  if (m_timer) {
    // The timer is destroyed through a manager obtained from the factory, so this must happen
    // while m_pFactory is still held.
    if (IJwTimerManager* timers = Query<IJwTimerManager>(m_pFactory, IID_IJwTimerManager)) {
      timers->DestroyTimer(m_timer);
      timers->Release();
    }
    m_timer.reset();
  }
  if (m_pConnection != nullptr) m_pConnection->RemoveBusiness(static_cast<sonvix::IJwpBusinessBase*>(this));
  ReleaseInto(m_pConnection);
  ReleaseInto(m_pAudioDevice);
  ReleaseInto(m_pRenderManager);
  ReleaseInto(m_pThird);
  ReleaseInto(m_pFactory);
  m_pOwner = nullptr;
  return S_OK;
}

// Each map is emptied under its own lock, and no two of these locks are held together. Engine
// statistics are stopped before the entries go, because the render ids needed for that are stored
// only there.
void CJwpMds::ClearMaps() {
  {
    WBASELIB::WAutoLock guard(&m_sendVideoLock);
    for (auto& [name, entry] : m_sendVideo) {
      if (entry.source == nullptr) continue;
      entry.source->StopStatistic();
      // Gives back the reference that AddSendMedia took for this entry.
      entry.source->Release();
    }
    m_sendVideo.clear();
  }
  {
    WBASELIB::WAutoLock guard(&m_sendAudioLock);
    for (size_t i = 0; i < m_sendAudio.size(); ++i) {
      if (m_pAudioDevice != nullptr) m_pAudioDevice->StopStatistic();
    }
    m_sendAudio.clear();
  }
  {
    WBASELIB::WAutoLock guard(&m_recvVideoLock);
    for (auto& [name, entry] : m_recvVideo) {
      if (m_pRenderManager == nullptr) continue;
      m_pRenderManager->StopStuckStatistic(entry.renderId);
      m_pRenderManager->StopStatistic(entry.renderId);
      m_pRenderManager->StopFrameRateReport(entry.renderId);
    }
    m_recvVideo.clear();
  }
  {
    WBASELIB::WAutoLock guard(&m_recvAudioLock);
    for (auto& [name, entry] : m_recvAudio) {
      if (m_pAudioDevice == nullptr) continue;
      m_pAudioDevice->StopSourceTrace(entry.renderId);
      m_pAudioDevice->StopSourceStatistic(entry.renderId);
      m_pAudioDevice->ClearSourceReportInterval(entry.renderId);
    }
    m_recvAudio.clear();
  }
  WBASELIB::WAutoLock guard(&m_recvVncLock);
  m_recvVnc.clear();
}

HRESULT CJwpMds::SetUserInfo(const char* userId, const char* groupId) {
  m_monitor.SetUserInfo(userId, groupId);
  return S_OK;
}

HRESULT CJwpMds::GetMonitor(IMonitor** out) {
  if (out == nullptr) return E_POINTER;
  *out = &m_monitor;
  return S_OK;
}

HRESULT CJwpMds::AddSendMedia(uint8_t mediaType, const char* streamName, IVideoDevice* source) {
  // A source is required for video (type 2) only; audio entries are kept by name alone.
  if (streamName == nullptr || (mediaType == 2 && source == nullptr)) return E_FAIL;
  if (mediaType == 2) {
    WBASELIB::WAutoLock guard(&m_sendVideoLock);
    auto it = m_sendVideo.find(streamName);
    if (it == m_sendVideo.end()) {
      source->AddRef();
      m_sendVideo[streamName].source = source;
    } else if (it->second.source != nullptr && it->second.source != source) {
      source->AddRef();
      it->second.source->Release();
      it->second.source = source;
    }
  } else if (mediaType == 1) {
    WBASELIB::WAutoLock guard(&m_sendAudioLock);
    // Adding a name that is already there leaves the map as it is.
    m_sendAudio.emplace(streamName, 0);
  } else {
    AVMP_LOG(2, "CJwpMds::AddSendMedia cannot find matching type %d", int(mediaType));
  }
  return S_OK;
}

// Adds a received stream or refreshes a known one with a new render id and user. Types 1 and 2
// also get a stall timer and start engine tracing; type 0 gets neither. An unknown type is logged
// and still answers S_OK.
HRESULT CJwpMds::AddRecvMedia(uint8_t mediaType, const char* streamName, uint32_t renderId, const char* userId) {
  if (streamName == nullptr || userId == nullptr) return E_FAIL;
  const uint32_t now = m_nTick.load();
  const bool owner = m_bOwnerPresent.load();
  // Must run with the lock of the entry's map held. A new stream gets a flush timer only if an
  // owner is present. A known one has its timer restarted, or removed when the owner has gone.
  auto update = [&](RecvStream& entry, bool known) {
    entry.renderId = renderId;
    entry.userId = userId;
    if (!known) {
      if (owner) entry.flush = std::make_unique<Timer>(Timer{now, m_nReportInterval});
      return;
    }
    if (entry.flush) {
      if (owner)
        entry.flush->last = now;
      else
        entry.flush.reset();
    }
  };
  if (mediaType == 0) {
    WBASELIB::WAutoLock guard(&m_recvVncLock);
    auto it = m_recvVnc.find(streamName);
    // Looked up before the subscript on the next line, which creates the entry and would make
    // every stream seem known.
    const bool known = it != m_recvVnc.end();
    update(m_recvVnc[streamName], known);
    return S_OK;
  }
  if (mediaType != 1 && mediaType != 2) {
    AVMP_LOG(2, "CJwpMds::AddRecvMedia cannot find matching type %d", int(mediaType));
    return S_OK;
  }
  WBASELIB::WLock& lock = mediaType == 1 ? m_recvAudioLock : m_recvVideoLock;
  auto& map = mediaType == 1 ? m_recvAudio : m_recvVideo;
  WBASELIB::WAutoLock guard(&lock);
  const bool known = map.count(streamName) != 0;
  RecvStream& entry = map[streamName];
  update(entry, known);
  // A stream added again starts a fresh stall-report period, as a new one does.
  entry.stall = std::make_unique<Timer>(Timer{now, kStallIntervalMs});
  if (mediaType == 1 && m_pAudioDevice != nullptr) m_pAudioDevice->StartSourceTrace(renderId);
  if (mediaType == 2 && m_pRenderManager != nullptr) m_pRenderManager->StartStuckStatistic(renderId);
  return S_OK;
}

HRESULT CJwpMds::RemoveMedia(uint8_t mediaType, const char* streamName, bool sending) {
  if (streamName == nullptr) return E_FAIL;
  // A stream that is not found is logged but is no error: the returns below use the comma operator
  // to log first and then yield S_OK.
  auto missing = [streamName] { AVMP_LOG(2, "CJwpMds::RemoveMedia cannot find this stream %s", streamName); };
  if (sending) {
    if (mediaType == 2) {
      WBASELIB::WAutoLock guard(&m_sendVideoLock);
      auto it = m_sendVideo.find(streamName);
      if (it == m_sendVideo.end()) return missing(), S_OK;
      if (it->second.source != nullptr) {
        // Statistics stop before the release, which may drop the last reference to the source.
        it->second.source->StopStatistic();
        it->second.source->Release();
      }
      m_sendVideo.erase(it);
    } else if (mediaType == 1) {
      WBASELIB::WAutoLock guard(&m_sendAudioLock);
      auto it = m_sendAudio.find(streamName);
      if (it == m_sendAudio.end()) return missing(), S_OK;
      if (m_pAudioDevice != nullptr) m_pAudioDevice->StopStatistic();
      m_sendAudio.erase(it);
    }
    return S_OK;
  }
  if (mediaType == 0) {
    WBASELIB::WAutoLock guard(&m_recvVncLock);
    m_recvVnc.erase(streamName);
  } else if (mediaType == 1) {
    WBASELIB::WAutoLock guard(&m_recvAudioLock);
    auto it = m_recvAudio.find(streamName);
    if (it == m_recvAudio.end()) return missing(), S_OK;
    if (m_pAudioDevice != nullptr) {
      // The engine calls need the render id from the entry, so they come before the erase.
      m_pAudioDevice->StopSourceTrace(it->second.renderId);
      m_pAudioDevice->StopSourceStatistic(it->second.renderId);
      m_pAudioDevice->ClearSourceReportInterval(it->second.renderId);
    }
    m_recvAudio.erase(it);
  } else if (mediaType == 2) {
    WBASELIB::WAutoLock guard(&m_recvVideoLock);
    auto it = m_recvVideo.find(streamName);
    if (it == m_recvVideo.end()) return missing(), S_OK;
    if (m_pRenderManager != nullptr) {
      m_pRenderManager->StopStuckStatistic(it->second.renderId);
      m_pRenderManager->StopStatistic(it->second.renderId);
      m_pRenderManager->StopFrameRateReport(it->second.renderId);
    }
    m_recvVideo.erase(it);
  }
  return S_OK;
}

bool CJwpMds::HasStallTimer(uint8_t mediaType, const std::string& name) {
  // Any type other than 1 is looked up among the video streams, so a type 0 name is normally not
  // found.
  WBASELIB::WLock& lock = mediaType == 1 ? m_recvAudioLock : m_recvVideoLock;
  auto& map = mediaType == 1 ? m_recvAudio : m_recvVideo;
  WBASELIB::WAutoLock guard(&lock);
  auto it = map.find(name);
  return it != map.end() && it->second.stall != nullptr;
}

// --- Messages ---

void CJwpMds::BeginMessage(rapidjson::Document* document, int32_t type, int64_t sequence) {
  // Builds the envelope with an empty msgData object. Reports made on the client's own account
  // pass sequence 0; answers pass the msgSeq of the command they reply to.
  BeginRequest(document, "MDS", kClientCommand);
  auto& allocator = document->GetAllocator();
  rapidjson::Value msg(rapidjson::kObjectType);
  msg.AddMember("msgType", type, allocator);
  msg.AddMember("msgSeq", sequence, allocator);
  msg.AddMember("msgData", rapidjson::Value(rapidjson::kObjectType), allocator);
  document->AddMember("msg", msg, allocator);
}

// Does not check the connection; each caller has tested m_pConnection before building its message.
void CJwpMds::Send(rapidjson::Document* document) { m_pConnection->SendBusinessData(*document); }

namespace {

// Valid only after BeginMessage: RapidJSON's subscript asserts when the member does not exist.
rapidjson::Value& Data(rapidjson::Document* document) { return (*document)["msg"]["msgData"]; }

void PutString(rapidjson::Document* document, const char* name, const char* text) {
  auto& allocator = document->GetAllocator();
  // Name and text are both copied into the document's allocator, so callers may pass the c_str()
  // of a temporary. A null text is written as an empty string.
  Data(document).AddMember(rapidjson::Value(name, allocator), rapidjson::Value(text ? text : "", allocator), allocator);
}

// The argument's type selects the RapidJSON number type, which is why callers cast differences and
// times to int64_t.
template <class Number>
void PutNumber(rapidjson::Document* document, const char* name, Number value) {
  auto& allocator = document->GetAllocator();
  Data(document).AddMember(rapidjson::Value(name, allocator), rapidjson::Value(value), allocator);
}

// A std::string must not be built from a null pointer, so a null text becomes an empty one.
std::string Text(const WBASELIB::TStringBase<char>& text) { return text.c_str() ? text.c_str() : ""; }

}  // namespace

// Returns a copy, so the result stays usable after the lock is released. An unknown stream gives
// an empty string, and the report is then sent with an empty sendUserId.
std::string CJwpMds::RecvUserId(uint8_t mediaType, const std::string& name) {
  WBASELIB::WLock& lock = mediaType == 0 ? m_recvVncLock : mediaType == 1 ? m_recvAudioLock : m_recvVideoLock;
  auto& map = mediaType == 0 ? m_recvVnc : mediaType == 1 ? m_recvAudio : m_recvVideo;
  WBASELIB::WAutoLock guard(&lock);
  auto it = map.find(name);
  return it == map.end() ? std::string() : it->second.userId;
}

// The five times are ticks, and the report turns them into the lengths of consecutive steps. With
// 1000, 1120, 1150, 1200 and 1230 it sends scst 120, rfpt 30, dfft 50 and rfft 30, and startTime
// is the epoch offset plus 1000.
HRESULT CJwpMds::OnFirstViewStats(const char* streamName, uint8_t mediaType, uint32_t request,
                                  uint32_t sessionCreated, uint32_t firstData, uint32_t firstFrame,
                                  uint32_t firstRendered) {
  if (streamName == nullptr || m_pConnection == nullptr) return E_FAIL;
  rapidjson::Document document;
  BeginMessage(&document, kFirstView, 0);
  const std::string device = Text(m_pConnection->GetDeviceId());
  PutString(&document, "clientId", device.c_str());
  PutString(&document, "groupId", Text(m_pConnection->GetGroupId()).c_str());
  PutString(&document, "sendUserId", RecvUserId(mediaType, streamName).c_str());
  PutString(&document, "receiveUserId", Text(m_pConnection->GetUserId()).c_str());
  PutString(&document, "version", wmultiavmp::kClientVersionText);
  PutString(&document, "streamId", streamName);
  PutString(&document, "streamType", StreamTypeText(mediaType));
  PutNumber(&document, "startTime", int64_t(s_epochOffset.load() + int64_t(request)));
  // Subtracting unsigned and then reading the result as signed survives a wrap of the tick
  // counter: from 4294967290 to 14 gives 20. Steps in reverse order give a negative number instead
  // of a huge one.
  PutNumber(&document, "scst", int64_t(int32_t(sessionCreated - request)));
  PutNumber(&document, "rfpt", int64_t(int32_t(firstData - sessionCreated)));
  PutNumber(&document, "dfft", int64_t(int32_t(firstFrame - firstData)));
  // Audio reports leave this member out entirely; firstRendered is not used for them.
  if (mediaType != 1) PutNumber(&document, "rfft", int64_t(int32_t(firstRendered - firstFrame)));
  Send(&document);
  AVMP_LOG(2, "OnFirstViewStats, data=%s", WriteJson(document).c_str());
  return S_OK;
}

// Takes none of the stream locks, which matters because RunHooks hands this object to the engines
// while it holds one.
HRESULT CJwpMds::OnCartonStats(const char* streamName, uint8_t mediaType, uint32_t startTick, uint32_t durationMs) {
  if (streamName == nullptr || m_pConnection == nullptr) return E_FAIL;
  rapidjson::Document document;
  BeginMessage(&document, kStall, 0);
  const std::string device = Text(m_pConnection->GetDeviceId());
  PutString(&document, "clientId", device.c_str());
  PutString(&document, "groupId", Text(m_pConnection->GetGroupId()).c_str());
  PutString(&document, "userId", Text(m_pConnection->GetUserId()).c_str());
  PutString(&document, "version", wmultiavmp::kClientVersionText);
  PutString(&document, "streamId", streamName);
  PutString(&document, "streamType", StreamTypeText(mediaType));
  PutNumber(&document, "svc", 0);
  PutNumber(&document, "duration", durationMs);
  PutNumber(&document, "startTime", int64_t(s_epochOffset.load() + int64_t(startTick)));
  Send(&document);
  AVMP_LOG(1, "OnCartonStats, data=%s", WriteJson(document).c_str());
  return S_OK;
}

HRESULT CJwpMds::OnP2pRttMsg(const char* streamName, uint32_t totalRtt, uint32_t decoderBuffer, uint8_t count,
                             const uint16_t* rtts, const char* userId, uint32_t sequence) {
  if (streamName == nullptr || rtts == nullptr || m_pConnection == nullptr) return E_FAIL;
  rapidjson::Document document;
  // Carries the caller's sequence, unlike the first-view and stall reports, which send 0.
  BeginMessage(&document, kTerminalRtt, sequence);
  PutNumber(&document, "rspCode", 0);
  PutString(&document, "userId", userId);
  PutNumber(&document, "totalRtt", totalRtt);
  PutNumber(&document, "decBuf", decoderBuffer);
  PutNumber(&document, "enc", 0);
  rapidjson::Value array(rapidjson::kArrayType);
  // The array must hold at least count values; a count of 0 sends an empty list.
  for (uint8_t i = 0; i < count; ++i) array.PushBack(rtts[i], document.GetAllocator());
  Data(&document).AddMember("d2dRtts", array, document.GetAllocator());
  Send(&document);
  AVMP_LOG(2, "OnP2pRttMsg, data=%s", WriteJson(document).c_str());
  return S_OK;
}

HRESULT CJwpMds::AddMonitorItem(int32_t itemId, const char* userId, int32_t mediaType, const char* mediaId,
                                int32_t kind, int32_t extra, IVideoDevice* object) {
  return m_monitor.AddMonitorItem(itemId, userId, mediaType, mediaId, kind, extra, object);
}

HRESULT CJwpMds::RemoveMonitorItem(int32_t itemId) { return m_monitor.RemoveMonitorItem(itemId); }

HRESULT CJwpMds::RemoveMonitorItems(int32_t kind) { return m_monitor.RemoveMonitorItems(kind); }

// True means the command was recognised, even if nothing could be done for it; false means a
// malformed message or an unknown type. Only the two dispatch commands are answered.
bool CJwpMds::HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) {
  if (business == nullptr) return false;
  // The order of the tests matters: HasMember and the subscript may be used only on an object, and
  // the subscript only on a member that exists.
  if (std::strcmp(business, "MDS") != 0 || commandId != kPlatformCommand || !document.IsObject() ||
      !document.HasMember("msg") || !document["msg"].IsObject()) {
    AVMP_LOG(4, "ERR: ProcessBusinessCmd, Illegal cmdType %s, CmdId %d", business, int(commandId));
    return false;
  }
  const rapidjson::Value& msg = document["msg"];
  if (!msg.HasMember("msgType") || !msg.HasMember("msgSeq") || !msg.HasMember("msgData")) {
    AVMP_LOG(4, "ERR: ProcessBusinessCmd, lack of element !");
    return false;
  }
  const int32_t type = ReadInt(msg, "msgType", 0);
  const int32_t sequence = ReadInt(msg, "msgSeq", 0);
  const rapidjson::Value& data = msg["msgData"];
  // Members are read from msgData only when it is an object. Otherwise streamId stays null and the
  // commands that need it end without action.
  const bool hasData = data.IsObject();
  switch (type) {
    case kMediaDispatch: {
      AVMP_LOG(2, "ProcessBusinessCmd, MDS_MSG_TYPE_MEDIA_DISPATCH");
      const char* streamId = hasData ? ReadString(data, "streamId") : nullptr;
      const char* server = hasData ? ReadString(data, "toServer") : nullptr;
      // Returns without an answer, as does the address check below, so a response code is sent
      // only for a dispatch that was passed on.
      if (m_pConnection == nullptr || streamId == nullptr || server == nullptr) return true;
      // Only a usable address link moves a reception; anything else would drop the
      // stream to a session that can never be made.
      if (wmultiavmp::CAddrLinkFilter().Filter(server, true, true, true).empty()) {
        AVMP_LOG(4, "ProcessBusinessCmd, MDS_MSG_TYPE_MEDIA_DISPATCH invalid toServer %s", server);
        return true;
      }
      // Called with no stream lock held. The answer that follows reports 0 whether or not an owner
      // was there to restart the stream.
      if (m_pOwner != nullptr) m_pOwner->RestartRecvMedia(streamId, server);
      rapidjson::Document answer;
      BeginMessage(&answer, kMediaDispatchAnswer, sequence);
      PutNumber(&answer, "rspCode", 0);
      Send(&answer);
      return true;
    }
    case kGroupDispatch: {
      AVMP_LOG(2, "ProcessBusinessCmd, MDS_MSG_TYPE_GROUP_DISPATCH");
      if (m_pConnection == nullptr) return true;
      if (m_pOwner != nullptr) m_pOwner->RerequestAllRecv(0, uint32_t(sequence));
      rapidjson::Document answer;
      BeginMessage(&answer, kGroupDispatchAnswer, sequence);
      PutNumber(&answer, "rspCode", 0);
      Send(&answer);
      return true;
    }
    case kSubscribeTerminalRtt: {
      AVMP_LOG(2, "ProcessBusinessCmd, MDS_MSG_TYPE_SUBS_TERMINAL_RTT");
      const char* streamId = hasData ? ReadString(data, "streamId") : nullptr;
      if (streamId == nullptr) return true;
      // The interval arrives in seconds and the engines take milliseconds, so 3 becomes 3000.
      const uint32_t intervalMs = uint32_t(ReadInt(data, "interval", 0)) * 1000u;
      {
        // The inner block releases the audio lock before the video lock is taken. Audio is
        // searched first, and a name found there ends the search even when there is no audio
        // device.
        WBASELIB::WAutoLock guard(&m_recvAudioLock);
        auto it = m_recvAudio.find(streamId);
        if (it != m_recvAudio.end()) {
          if (m_pAudioDevice != nullptr)
            m_pAudioDevice->SetSourceReportInterval(it->second.renderId, intervalMs, uint32_t(sequence));
          return true;
        }
      }
      WBASELIB::WAutoLock guard(&m_recvVideoLock);
      auto it = m_recvVideo.find(streamId);
      if (it != m_recvVideo.end() && m_pRenderManager != nullptr)
        m_pRenderManager->StartFrameRateReport(it->second.renderId, intervalMs, uint32_t(sequence));
      return true;
    }
    default:
      AVMP_LOG(4, "CJwpMds::ProcessBusinessCmd invalid cmd: %d", int(commandId));
      return false;
  }
}

// --- Thread ---

void CJwpMds::SendTerminalReport() {
  // A failure to get the hardware details does not stop the report; it then goes out with only the
  // client and device ids.
  if (m_pConnection == nullptr) return;
  wmultiavmp::AVHardwareInfo info{};
  bool haveInfo = false;
  void* env = nullptr;
  IComponentFactory* factory = Query<IComponentFactory>(m_pFactory, IID_IComponentFactory);
  // The component is used only if the call succeeded and also filled in the pointer. It is
  // released once the details have been copied into info.
  if (factory != nullptr &&
      factory->CreateComponent(wmultiavmp::CLSID_AVEnv, wmultiavmp::IID_IAVEnv, nullptr, &env) == S_OK && env) {
    auto* avEnv = static_cast<wmultiavmp::IAVEnv*>(env);
    haveInfo = avEnv->GetHardwareInfo(&info);
    avEnv->Release();
  } else {
    AVMP_LOG(4, "ERR:CMultiAVMPImpl CreateComponent IAVEnv failed.\n");
  }
  if (factory != nullptr) factory->Release();
  rapidjson::Document document;
  BeginMessage(&document, kTerminalInfo, 0);
  const std::string device = Text(m_pConnection->GetDeviceId());
  PutString(&document, "clientId", device.c_str());
  PutString(&document, "deviceId", device.c_str());
  if (haveInfo) {
    // Texts are bounded by their arrays even when an engine forgot the terminator.
    auto put = [&](const char* name, const char* text, size_t size) {
      const std::string value(text, strnlen(text, size));
      // Empty details are left out of the message, not sent as empty strings.
      if (!value.empty()) PutString(&document, name, value.c_str());
    };
    put("cpuInfo", info.cpuInfo, sizeof(info.cpuInfo));
    put("memInfo", info.memInfo, sizeof(info.memInfo));
    put("gpuInfo", info.gpuInfo, sizeof(info.gpuInfo));
    put("osType", info.osType, sizeof(info.osType));
    put("osVer", info.osVer, sizeof(info.osVer));
    put("vendor", info.vendor, sizeof(info.vendor));
    put("model", info.model, sizeof(info.model));
  }
  Send(&document);
  AVMP_LOG(2, "ThreadProcEx, data=%s", WriteJson(document).c_str());
}

int CJwpMds::ThreadProcEx() {
  // Sent before the message loop starts, so the terminal report precedes the first tick this
  // thread handles.
  SendTerminalReport();
  WBASE_MSG msg;
  // The loop ends when GetMessage returns 0; messages other than the tick are taken off the queue
  // and ignored.
  while (GetMessage(0xFFFFFFFFu, &msg) != 0) {
    if (msg.type == kTickMessage) RunTick();
  }
  return 0;
}

void CJwpMds::RunTick() {
  std::lock_guard<std::mutex> hold(m_tickLock);
  // fetch_add returns the old value, so 1000 is added again to get the new time: from 42000, both
  // the counter and now become 43000. Time advances per message, not by measured time.
  const uint32_t now = m_nTick.fetch_add(1000) + 1000;
  RunHooks(now);
  m_monitor.OnTick(now);
}

// Asks the engines for the stall figures of due streams and the owner to flush its due receive
// reports. Each map stays locked during these calls, so a callee must not wait for another thread
// that adds or removes a stream of that kind.
void CJwpMds::RunHooks(uint32_t now) {
  // Both are tested because Uninit clears the flag early and the pointer last.
  const bool owner = m_bOwnerPresent.load() && m_pOwner != nullptr;
  {
    WBASELIB::WAutoLock guard(&m_recvVideoLock);
    for (auto& [name, entry] : m_recvVideo) {
      // A timer armed at 10000 with an interval of 5000 is due from 15000 on. The signed
      // difference also works across a wrap: armed at 4294965000, it falls due at 2704.
      if (entry.stall && entry.stall->Due(now)) {
        // The next period counts from now, not from the missed due time, so a late tick leads to
        // one report and not to a burst.
        entry.stall->last = now;
        if (m_pRenderManager != nullptr) m_pRenderManager->GetStuckStatistic(entry.renderId, name.c_str(), this);
      }
      if (owner && entry.flush && entry.flush->Due(now)) {
        entry.flush->last = now;
        m_pOwner->FlushRecvReport(name.c_str());
      }
    }
  }
  {
    WBASELIB::WAutoLock guard(&m_recvAudioLock);
    for (auto& [name, entry] : m_recvAudio) {
      if (entry.stall && entry.stall->Due(now)) {
        entry.stall->last = now;
        if (m_pAudioDevice != nullptr) m_pAudioDevice->GetSourceTrace(entry.renderId, name.c_str(), this);
      }
      if (owner && entry.flush && entry.flush->Due(now)) {
        entry.flush->last = now;
        m_pOwner->FlushRecvReport(name.c_str());
      }
    }
  }
  // These entries never receive a stall timer from AddRecvMedia, so only the flush is checked.
  WBASELIB::WAutoLock guard(&m_recvVncLock);
  for (auto& [name, entry] : m_recvVnc) {
    if (owner && entry.flush && entry.flush->Due(now)) {
      entry.flush->last = now;
      m_pOwner->FlushRecvReport(name.c_str());
    }
  }
}

}  // namespace jwp_port
