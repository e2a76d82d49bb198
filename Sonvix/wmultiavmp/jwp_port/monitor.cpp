/*
 * Samples transport counters and stream statistics on each OnTick and pushes them to the sinks as
 * JSON texts. Init supplies the network object and the owner that is polled; OnTick first runs
 * ReportNetwork, which compares the counters with those of the previous tick, then walks the item
 * table, and both send their texts through Deliver. During that walk m_sinkLock is taken while
 * m_itemLock is held, so code holding m_sinkLock, sink callbacks included, must not take
 * m_itemLock. Uninit gives back the references held by items, network and factory.
 */
#include "Sonvix/wmultiavmp/jwp_port/monitor.h"

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "gantrel/wnetwork/iwnetwork.h"

namespace jwp_port {

namespace {

// Bytes times 8 over milliseconds is kilobits per second. The unsigned difference survives a
// counter wrap: from 4294967000 to 704 is 1000 bytes, which over 1000 ms gives 8.0. elapsedMs must
// not be 0.
double Kbps(uint32_t now, uint32_t before, uint32_t elapsedMs) {
  return double(uint32_t(now - before)) * 8.0 / double(elapsedMs);
}

}  // namespace

CMonitor::CMonitor() { m_items.max_load_factor(1.0f); }

// Uninit clears each pointer it releases, so running it again after an explicit call does nothing
// more.
CMonitor::~CMonitor() { Uninit(); }

// The sink is kept as a bare pointer and must stay alive until it is removed. Adding it a second
// time succeeds but keeps the first userData.
HRESULT CMonitor::AddMonitorDataSink(IMonitorDataSink* sink, void* userData) {
  AVMP_LOG(2, "Call Interface CMonitor::AddMonitorDataSink pSink[%p]\n", static_cast<void*>(sink));
  if (sink == nullptr) {
    AVMP_LOG(4, "pSink is NULL, AddMonitorDataSink failed!");
    return E_FAIL;
  }
  WBASELIB::WAutoLock guard(&m_sinkLock);
  for (const Sink& entry : m_sinks) {
    if (entry.sink == sink) return S_OK;
  }
  m_sinks.push_back({sink, userData});
  return S_OK;
}

// Callbacks run under the same lock, so this waits for a delivery in progress on another thread;
// after that the sink is not called again. An unknown sink also gives S_OK.
HRESULT CMonitor::RemoveMonitorDataSink(IMonitorDataSink* sink) {
  AVMP_LOG(2, "Call Interface CMonitor::RemoveMonitorDataSink pSink[%p]\n", static_cast<void*>(sink));
  WBASELIB::WAutoLock guard(&m_sinkLock);
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
    if (it->sink == sink) {
      m_sinks.erase(it);
      break;
    }
  }
  return S_OK;
}

// Call Uninit before another Init, because the stored pointers are overwritten without being
// released. The owner is held without a reference and has to outlive its use here.
HRESULT CMonitor::Init(IUnknown* factory, IMultiAVMP* owner) {
  if (factory == nullptr) return E_FAIL;
  m_pOwner = owner;
  factory->AddRef();
  // Stored before the query, so that after a failed Init the factory reference is still released
  // by Uninit.
  m_pFactory = factory;
  void* network = nullptr;
  const HRESULT hr = factory->QueryInterface(IID_IWNetwork, &network);
  if (hr != S_OK || network == nullptr) {
    AVMP_LOG(4, "QueryInterface IID_IWNetwork Component failed.\n");
    return hr != S_OK ? hr : E_FAIL;
  }
  m_pNetwork = static_cast<IWNetwork*>(network);
  // The first report measures its time span from here.
  m_lastTick = WBASELIB::WGetTickCount();
  return S_OK;
}

// The network and owner pointers are not guarded by a lock, so ticks must have stopped before this
// runs. Registered sinks stay in the list.
void CMonitor::Uninit() {
  RemoveMonitorItems(kMonitorAllItems);
  if (m_pNetwork != nullptr) m_pNetwork->Release();
  m_pNetwork = nullptr;
  if (m_pFactory != nullptr) m_pFactory->Release();
  m_pFactory = nullptr;
  m_pOwner = nullptr;
}

void CMonitor::SetUserInfo(const char* userId, const char* groupId) {
  WBASELIB::WAutoLock guard(&m_itemLock);
  m_userId = userId ? userId : "";
  m_groupId = groupId ? groupId : "";
}

HRESULT CMonitor::AddMonitorItem(int32_t itemId, const char* userId, int32_t mediaType, const char* mediaId,
                                 int32_t kind, int32_t extra, IVideoDevice* object) {
  WBASELIB::WAutoLock guard(&m_itemLock);
  // A known id keeps its first entry, and no further reference is taken on the object.
  if (m_items.count(itemId) != 0) return S_OK;
  Item item;
  item.id = itemId;
  item.added = WBASELIB::WGetTickCount();
  item.userId = userId ? userId : "";
  item.mediaType = mediaType;
  item.mediaId = mediaId ? mediaId : "";
  item.kind = kind;
  item.extra = extra;
  item.object = object;
  // Item does not manage this reference itself; each path that erases an item has to release it
  // first.
  if (object != nullptr) object->AddRef();
  m_items.emplace(itemId, std::move(item));
  return S_OK;
}

HRESULT CMonitor::RemoveMonitorItem(int32_t itemId) {
  WBASELIB::WAutoLock guard(&m_itemLock);
  auto it = m_items.find(itemId);
  if (it == m_items.end()) return S_OK;
  if (it->second.object != nullptr) it->second.object->Release();
  m_items.erase(it);
  return S_OK;
}

// kMonitorAllItems matches every entry; any other value removes only the items of that kind.
HRESULT CMonitor::RemoveMonitorItems(int32_t kind) {
  WBASELIB::WAutoLock guard(&m_itemLock);
  for (auto it = m_items.begin(); it != m_items.end();) {
    if (kind != kMonitorAllItems && it->second.kind != kind) {
      ++it;
      continue;
    }
    if (it->second.object != nullptr) it->second.object->Release();
    it = m_items.erase(it);
  }
  return S_OK;
}

// The text belongs to a local LogJson of the caller, so a sink has to copy what it wants to keep.
// A sink must not remove itself from inside the callback, because the list is being walked.
void CMonitor::Deliver(const char* json, const char* key) {
  WBASELIB::WAutoLock guard(&m_sinkLock);
  for (const Sink& entry : m_sinks) entry.sink->OnMonitorData(json, key, entry.userData);
}

void CMonitor::ReportNetwork(uint32_t now) {
  if (m_pNetwork == nullptr) return;
  uint32_t tcp[4] = {};
  uint32_t udp[4] = {};
  // A failed call wrote nothing: keep the last counters and report nothing this second,
  // so the next good reading is measured against real values.
  if (m_pNetwork->GetStatistics(tcp, udp) != 0) return;
  // After a failed reading m_lastTick is unchanged as well, so the next rate is averaged over the
  // whole longer span.
  const uint32_t elapsed = now - m_lastTick;
  // Read as signed, a zero or backward step is skipped: from 1000 to 900 gives -100. This also
  // prevents a division by zero. The counters below are still stored, so the next tick starts from
  // fresh values.
  if (int32_t(elapsed) > 0) {
    const double usb = Kbps(udp[2], m_udp[2], elapsed);
    const double tsb = Kbps(tcp[2], m_tcp[2], elapsed);
    const double urb = Kbps(udp[3], m_udp[3], elapsed);
    const double trb = Kbps(tcp[3], m_tcp[3], elapsed);
    Corvalink::LogJson json;
    json.StartObject();
    json.AddString("title", "nbr");
    json.AddDouble("usb", usb);
    json.AddDouble("tsb", tsb);
    json.AddDouble("totsb", usb + tsb);
    json.AddDouble("urb", urb);
    json.AddDouble("trb", trb);
    json.AddDouble("totrb", urb + trb);
    json.EndObject();
    Deliver(json.ToString(), "wbr");
  }
  for (int i = 0; i < 4; ++i) {
    m_tcp[i] = tcp[i];
    m_udp[i] = udp[i];
  }
  m_lastTick = now;
}

void CMonitor::OnTick(uint32_t now) {
  // Runs before m_itemLock is taken, as it touches no items.
  ReportNetwork(now);
  WBASELIB::WAutoLock guard(&m_itemLock);
  for (auto& [id, item] : m_items) {
    if (item.kind == kMonitorRecvItem && m_pOwner != nullptr) {
      // The values start at 0, so whatever the owner does not fill in is reported as 0.
      int32_t loss = 0, rtt = 0, jitter = 0, frameRate = 0, kbps = 0;
      m_pOwner->GetReceiverStatistic(item.userId.c_str(), uint8_t(item.mediaType), item.mediaId.c_str(), &loss, &rtt,
                                     &jitter, &frameRate, &kbps);
      Corvalink::LogJson json;
      json.StartObject();
      json.AddString("title", "rqos");
      json.AddString("suid", item.userId.c_str());
      json.AddInt("mt", item.mediaType);
      json.AddString("mID", item.mediaId.c_str());
      json.AddInt("frmr", frameRate);
      json.AddInt("br", kbps);
      json.AddInt("pktlr", loss);
      json.AddInt("rtt", rtt);
      json.AddInt("jitter", jitter);
      json.EndObject();
      Deliver(json.ToString(), "qos");
    } else if (item.kind == kMonitorSendItem && m_pOwner != nullptr) {
      int32_t loss = 0, rtt = 0, jitter = 0;
      m_pOwner->GetSenderNetState(uint8_t(item.mediaType), item.mediaId.c_str(), &loss, &rtt, &jitter);
      Corvalink::LogJson json;
      json.StartObject();
      json.AddString("title", "sqos");
      json.AddInt("mt", item.mediaType);
      json.AddString("mID", item.mediaId.c_str());
      json.AddInt("pktlr", loss);
      json.AddInt("rtt", rtt);
      json.AddInt("jitter", jitter);
      json.EndObject();
      Deliver(json.ToString(), "qos");
      // Only media type 2 with a statistics object yields the extra "vei" text, delivered under
      // the key "info" instead of "qos".
      if (item.mediaType == 2 && item.object != nullptr) {
        int32_t rate = 0, bitrate = 0, width = 0, height = 0, spatial = 0, temporal = 0, codec = -1;
        item.object->GetStatistic2(&rate, &bitrate, &width, &height, &spatial, &temporal, &codec);
        Corvalink::LogJson info;
        info.StartObject();
        info.AddString("title", "vei");
        info.AddInt("mt", 2);
        info.AddString("mID", item.mediaId.c_str());
        info.AddInt("frmr", rate);
        info.AddInt("br", bitrate);
        info.AddInt("vw", width);
        info.AddInt("vh", height);
        info.AddInt("codecID", codec);
        // For non-negative values the OR exceeds 1 exactly when at least one of the two is 2 or
        // more: 1 and 1 give 1, false; 1 and 2 give 3, true.
        info.AddBool("svc", (spatial | temporal) > 1);
        info.EndObject();
        Deliver(info.ToString(), "info");
      }
    }
    item.lastTick = now;
  }
}

size_t CMonitor::ItemCount() {
  WBASELIB::WAutoLock guard(&m_itemLock);
  return m_items.size();
}

size_t CMonitor::SinkCount() {
  WBASELIB::WAutoLock guard(&m_sinkLock);
  return m_sinks.size();
}

std::string CMonitor::UserId() {
  WBASELIB::WAutoLock guard(&m_itemLock);
  return m_userId;
}

}  // namespace jwp_port
