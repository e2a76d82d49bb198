/*
 * Decides which spatial and temporal layers one receiver of a relayed video stream gets, and sends
 * it those segments under its own sequence numbers. Window sizes, overuse and probe results lead
 * to CheckChangeLayer, which picks the layer set; StartChangeToSubSender then moves the item to a
 * matching sub-sender, at once or when a key frame arrives. Until that move, m_prevLayers filters
 * the media and m_curLayers is the goal. Sent segments also feed the retransmission buffer, the
 * FEC encoder and the bandwidth estimator, whose callbacks come back here and can start the next
 * layer change. V0 receivers take a separate path with their own FEC encoder and NACK history.
 */
#include "Sonvix/avqostransfer/V1ReceiverItem.h"

#include <algorithm>

#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/V1QosServerSubSender.h"
#include "base/ByteOrder.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {
constexpr int kItemItemLogLevel = 2;
constexpr uint32_t kItemFecResultSlots = 64;
// Tested with "greater than" against a count that starts at 1, so a key passes the check 11 times
// before it is ignored: the first request and ten more.
constexpr uint32_t kItemV0ResendMaxCount = 10;
constexpr uint32_t kItemV0ResendMinGapMs = 8;
// A frame key's answer record is forgotten this long after its last resend, so a key
// that comes round again after the 16-bit wrap is answered again.
constexpr uint32_t kItemV0ResendAgeMs = 600;
constexpr uint32_t kItemBweMinKbps = 80;
// Factor between the bitrate of the wanted layers and the estimator's ceiling: 1000 kbps wanted
// gives a ceiling of 1400 kbps.
constexpr double kItemWantedHeadroom = 1.4;
constexpr uint32_t kItemNoLayer = 255;
constexpr int kItemV0K = 4;
constexpr int kItemV0R = 1;
}  // namespace

// The report time starts at construction, so a new receiver has the full kQuietAfterMs to send its
// first report before CheckTimer marks it quiet.
V1ReceiverItem::V1ReceiverItem(CAVQosMsgParser* writer, uint32_t toChannelId, uint32_t toSessionId, int32_t itemType)
    : m_toChannelId(toChannelId),
      m_toSessionId(toSessionId),
      m_itemType(itemType),
      m_lastStateTime(WBASELIB::WGetTickCount()),
      m_writer(writer),
      m_bwe(std::make_unique<V1Bwe2>(toChannelId, toSessionId)),
      m_fecResults(kItemFecResultSlots) {
  m_lastReportTime = m_lastStateTime;
  // No window is known yet. WndSize replaces a zero width or height with the stream's top
  // dimensions, so a receiver that never reports a window is not held to a small layer.
  m_wndInfo.SetSingle(0, 0, 60);
  m_nackBuffer.SetListener(this);
  m_nackBuffer.SetReceiverBounds(true);
  m_bwe->SetListener(this);
  m_fecEncoder.SetHeaderReserve(7);
  m_fecAdjust.SetServerFlag(itemType == kRelay ? 1 : 0);
  m_fecAdjust.Init(this, 1);
}

// Members are destroyed after this body, so the buffer is detached first and cannot call back into
// a half-destroyed item. Sub-sender bindings are not undone here; Remove or UnbindSubSenders does
// that.
V1ReceiverItem::~V1ReceiverItem() { m_nackBuffer.SetListener(nullptr); }

// Runs on every timer tick, on a change of the information and before each relay segment, so the
// message is repeated until SetEncInfoAck records the acknowledgement. A lost message therefore
// needs no retry state of its own.
void V1ReceiverItem::WriteRecvEncInfoIfUnacked() {
  if (m_itemType == kV0 || m_writer == nullptr || !m_recvEncInfo.IsUnacked()) return;
  uint8_t body[kVideoEncInfoV1BodyBytes];
  m_recvEncInfo.ToWire(body);
  m_writer->WriteVideoEncInfoV1(body, m_toChannelId, m_toSessionId);
}

// Keeps the source's information unshifted in m_encInfo, because later reduced copies are made
// from it. The receiver's copy is built with m_versionOffset, which grows with each spatial change
// on the relay path.
void V1ReceiverItem::SetEncInfo(const V1EncInfo& info) {
  m_encInfo.CopyWithVersion(info, 0);
  m_recvEncInfo.CopyWithVersion(m_encInfo, static_cast<uint32_t>(m_versionOffset));
  WriteRecvEncInfoIfUnacked();
}

// Has two separate fallbacks: 640x360 when there is no window entry at all, and the stream's top
// width or height for a dimension that is zero. Callers thus get a usable size before the receiver
// has reported one.
void V1ReceiverItem::WndSize(const V1EncInfo& info, uint16_t* width, uint16_t* height) {
  uint16_t w = 640, h = 360;
  uint32_t count = 0;
  if (!m_wndInfo.GetEntry(0, &w, &h, &count)) {
    AVQOS_LOG(kItemItemLogLevel, "CheckChangeLayer client wndsize error %s", m_wndInfo.GetText().c_str());
    w = 640;
    h = 360;
  }
  if (w == 0) w = static_cast<uint16_t>(info.GetTopWidth());
  if (h == 0) h = static_cast<uint16_t>(info.GetTopHeight());
  *width = w;
  *height = h;
}

// Chooses the layer set only; moving to another sub-sender is a separate step through
// StartChangeToSubSender. For kProbe, a is the probed rate in kbps and b the probe count. Returns
// whether the layers changed, so the caller can tell if a move is needed.
bool V1ReceiverItem::CheckChangeLayer(const V1EncInfo& info, int32_t reason, int32_t a, int32_t b) {
  const uint32_t now = WBASELIB::WGetTickCount();
  bool changed = false;
  if (m_itemType == kRelay) {
    if (reason == kProbe) {
      changed = CheckChangeServerOnProbe(info, a);
    } else if (reason == kOveruse) {
      changed = CheckChangeServerOnOveruse(info);
    } else {
      CopyToPrevious();
      changed = m_curLayers.Assign(info.GetLayersUnderKbps(kStartCapKbps));
    }
    AVQOS_LOG(kItemItemLogLevel, "CheckChangeLayer serverReceiver [%d,%d] bRet:%d, reason:%d, oldinfo:%s, to:%s",
              m_toChannelId, m_toSessionId, changed ? 1 : 0, reason, m_prevLayers.GetText().c_str(),
              m_curLayers.GetText().c_str());
  } else {
    uint16_t w = 0, h = 0;
    WndSize(info, &w, &h);
    // The layer that suits the window when bandwidth is no limit below kStartCapKbps. It is the
    // goal that the client cases move to or climb towards.
    const V1Layer wnd = info.GetLayerForWnd(w, h, kStartCapKbps);
    switch (reason) {
      case kWndSettled: {
        const int maxSid = m_curLayers.GetMaxSid();
        // Spatial layer is compared first, temporal second: current 1/2 is below window layer 2/0,
        // and current 2/1 is below 2/2.
        const bool below = maxSid < wnd.sid || (maxSid == wnd.sid && m_curLayers.GetMaxTid() < wnd.tid);
        // While the estimator is probing, a window that asks for more is not followed at once; the
        // climb is left to the probe results. A window that asks for less still takes effect here.
        if (m_bwe->IsProbe() && below) {
          AVQOS_LOG(kItemItemLogLevel, "CheckChangeLayer [%d,%d] skip WndChange wndlayer:%d,%d", m_toChannelId,
                    m_toSessionId, wnd.sid, wnd.tid);
          break;
        }
        CopyToPrevious();
        changed = m_curLayers.CheckClientLayer(wnd.sid, wnd.tid);
        m_lastWndChange = now;
        break;
      }
      case kOveruse:
        changed = CheckChangeClientOnOveruse(info);
        break;
      case kProbe:
        // A negative rate is ignored, as it would turn into a huge value when cast to unsigned for
        // the layer lookup.
        if (a >= 0) changed = CheckChangeClientOnProbe(info, a, b);
        break;
      case kAdded:
        changed = m_curLayers.CheckClientLayer(wnd.sid, wnd.tid);
        m_lastWndChange = now;
        break;
      case kMaxBitrate: {
        // Only 70 percent of the cap is given to the layer choice, so a cap of 1000 kbps picks a
        // layer for 700.
        const V1Layer limited = info.GetLayerForWnd(w, h, static_cast<uint32_t>(m_capKbps * 0.7));
        CopyToPrevious();
        changed = m_curLayers.CheckClientLayer(limited.sid, limited.tid);
        break;
      }
      default:  // encoder information changed, or an unknown reason
        CopyToPrevious();
        changed = m_curLayers.CheckClientLayer(wnd.sid, wnd.tid);
        m_lastWndChange = now;
        // The receiver is put straight on its window's layer, so there is nothing left to climb
        // to.
        m_bwe->SetIsProbe(false);
        break;
    }
    AVQOS_LOG(kItemItemLogLevel,
              "CheckChangeLayer [%d,%d] receiverType:%d, reason:%d, wnd:%dx%d, isprobe:%d, bRet:%d, oldinfo:%s, "
              "to:%s, encInfo:%s",
              m_toChannelId, m_toSessionId, m_itemType, reason, w, h, m_bwe->IsProbe() ? 1 : 0, changed ? 1 : 0,
              m_prevLayers.GetText().c_str(), m_curLayers.GetText().c_str(), info.GetText().c_str());
  }
  const bool empty = m_curLayers.Layers().empty();
  // With an empty set both arguments are 255, which the int8_t cast turns into -1.
  m_fecAdjust.SetLayers(static_cast<int8_t>(empty ? kItemNoLayer : m_curLayers.GetMaxSid()),
                        static_cast<int8_t>(empty ? kItemNoLayer : m_curLayers.GetMaxTid()));
  return changed;
}

// Gives up temporal layers first and touches the spatial layer only when the highest temporal
// layer is 1 or lower.
bool V1ReceiverItem::CheckChangeServerOnOveruse(const V1EncInfo& info) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!m_curLayers.Layers().empty() && m_curLayers.GetMaxTid() > 1) {
    AVQOS_LOG(kItemItemLogLevel, "CheckChangeServerOnOveruse, [%d,%d] decrease TLayer CurrSid %d, CurrTid %d, TargetTid %d",
              m_toChannelId, m_toSessionId, m_curLayers.GetMaxSid(), m_curLayers.GetMaxTid(),
              m_curLayers.GetMaxTid() - 1);
    const bool changed = m_curLayers.CheckChangeMultiTLayer(1);
    m_bwe->ResetThresholds();
    // Stamping the time here also delays the spatial step below, so the temporal cut has time to
    // show an effect before more quality is given up.
    m_lastLayerChange = now;
    m_bwe->SetIsProbe(true);
    return changed;
  }
  // Unsigned subtraction keeps the gap right when the tick counter wraps. A gap of exactly
  // kServerSLayerGapMs still waits. The spatial path does not stamp the time itself; DoLayerChange
  // does so once the drop is carried out.
  if (now - m_lastLayerChange <= kServerSLayerGapMs) return false;
  return CheckChangeServerSLayer(info, -1);
}

bool V1ReceiverItem::CheckChangeServerSLayer(const V1EncInfo& info, int delta) {
  // Keeps the target between 0 and the stream's top spatial layer: from 2 with delta -1 it is 1,
  // from 0 with delta -1 it stays 0.
  const int s = std::min(std::max(0, m_curLayers.GetMaxSid() + delta), info.GetMaxSid());
  const std::vector<V1Layer> layers = info.GetLayersUpTo(s);
  if (layers.empty()) return false;
  // Must come before Assign, since SendSegment and OnResendSegment still need the old set after
  // the change.
  CopyToPrevious();
  if (!m_curLayers.Assign(layers)) return false;
  AVQOS_LOG(kItemItemLogLevel, "CheckChangeServerSLayer [%d,%d] nMaxCanSendSLayer:%d,  oldinfo:%s, to:%s", m_toChannelId,
            m_toSessionId, s, m_prevLayers.GetText().c_str(), m_curLayers.GetText().c_str());
  // The relay receiver is told only of the layers it now gets. The raised offset sets this reduced
  // copy apart from the one before it, which may already be acknowledged.
  ++m_versionOffset;
  m_recvEncInfo.CopyLimited(m_encInfo, m_curLayers.GetMaxSid(), static_cast<uint32_t>(m_versionOffset));
  if (delta < 0) {
    // Marks the drop as pending. DoLayerChange tells the estimator and clears the flag when the
    // switch really happens, whereas a step up is reported at once.
    m_droppingLayer = 1;
  } else {
    m_bwe->OnUpSLayer();
  }
  WriteRecvEncInfoIfUnacked();
  return true;
}

bool V1ReceiverItem::CheckChangeServerOnProbe(const V1EncInfo& info, int32_t kbps) {
  const std::vector<V1Layer> layers = info.GetLayersUnderKbps(static_cast<uint32_t>(std::max(kbps, 0)));
  if (layers.empty()) return false;
  // The probed layers are tried on a copy, so m_curLayers changes only through
  // CheckChangeServerSLayer and only when the probe reaches a higher spatial layer.
  V1LayerSet scratch = m_curLayers;
  if (!scratch.Assign(layers)) return false;
  bool result = true;
  const int probeMax = scratch.GetMaxSid();
  if (probeMax > m_curLayers.GetMaxSid()) {
    // The whole distance is taken in one step: from spatial layer 0 with a probe that reaches 2,
    // delta is 2. Clients climb one layer at a time instead.
    result = CheckChangeServerSLayer(info, probeMax - m_curLayers.GetMaxSid());
    if (probeMax == info.GetMaxSid()) m_bwe->SetIsProbe(false);
  }
  AVQOS_LOG(kItemItemLogLevel, "CheckChangeServerOnProbe [%d,%d] dwProbeKbps:%d, layerinfo:%s", m_toChannelId,
            m_toSessionId, kbps, scratch.GetText().c_str());
  return result;
}

// Steps down in three ways. On spatial layer 0, any temporal layer above 0 drops straight to 0.
// Higher up, temporal layer 2 or more drops to 1, and at 1 or lower a spatial layer goes. So 2/2
// becomes 2/1, and the next overuse leads to spatial layer 1.
bool V1ReceiverItem::CheckChangeClientOnOveruse(const V1EncInfo& info) {
  const uint32_t now = WBASELIB::WGetTickCount();
  // A drop that still waits for its key frame has not relieved the link yet, so further overuse
  // must not cause a second drop on top of it.
  if (m_pWaitKeySubSender != nullptr && m_droppingLayer != 0) {
    AVQOS_LOG(kItemItemLogLevel, "CheckChangeClientOnOveruse, [%d,%d] is going to drop S Layer[%d to %d], just wait",
              m_toChannelId, m_toSessionId, m_prevLayers.GetMaxSid(), m_curLayers.GetMaxSid());
    return false;
  }
  const int t = m_curLayers.GetSingleSMaxTLayer();
  const int maxSid = m_curLayers.GetMaxSid();
  if (maxSid < 1) {
    if (t < 1) return false;
    AVQOS_LOG(kItemItemLogLevel, "CheckChangeClientOnOveruse, [%d,%d] drop TLayer CurrSid %d, CurrTid %d, TargetTid %d",
              m_toChannelId, m_toSessionId, maxSid, t, 0);
    const bool changed = m_curLayers.CheckClientLayer(static_cast<uint8_t>(std::max(maxSid, 0)), 0);
    m_lastLayerChange = now;
    if (!changed) return false;
  } else if (t < 2) {
    // Waits one round trip plus 100 ms, at most 400 ms, so the last change can show in the
    // reports: an RTT of 80 gives 180 ms, an RTT of 500 gives 400 ms.
    const uint32_t gap = std::min<uint32_t>(static_cast<uint32_t>(std::max(m_lastStateRtt, 0)) + 100, 400);
    if (now - m_lastLayerChange <= gap) return false;
    // The limit of 4 is cut to what the lower spatial layer offers, so the temporal layer may rise
    // again while the spatial one falls.
    if (!CheckChangeClientSLayer(info, -1, 4)) return false;
  } else {
    AVQOS_LOG(kItemItemLogLevel, "CheckChangeClientOnOveruse, [%d,%d] drop TLayer CurrSid %d, CurrTid %d, TargetTid %d",
              m_toChannelId, m_toSessionId, maxSid, t, t - 1);
    const bool changed = m_curLayers.CheckClientLayer(static_cast<uint8_t>(maxSid), 1);
    m_bwe->ResetThresholds();
    m_lastLayerChange = now;
    if (!changed) return false;
  }
  // After a drop the estimator starts probing for the way back up. V0 receivers come through this
  // method too but are left out.
  if (m_itemType == kClient) m_bwe->SetIsProbe(true);
  return true;
}

// Moves by delta spatial layers, clamped to the stream's range, and takes the highest temporal
// layer there within temporalLimit. When the set does not change it returns false and leaves the
// pending-drop flag and the estimator alone.
bool V1ReceiverItem::CheckChangeClientSLayer(const V1EncInfo& info, int delta, int temporalLimit) {
  const int d = std::min(std::max(0, m_curLayers.GetMaxSid() + delta), info.GetMaxSid());
  const int t = std::min(temporalLimit, info.GetMaxTidOf(d));
  CopyToPrevious();
  if (!m_curLayers.CheckClientLayer(static_cast<uint8_t>(std::max(d, 0)), static_cast<uint8_t>(std::max(t, 0)))) {
    return false;
  }
  AVQOS_LOG(kItemItemLogLevel, "CheckChangeClientSLayer [%d,%d]  oldinfo:%s, to:%s", m_toChannelId, m_toSessionId,
            m_prevLayers.GetText().c_str(), m_curLayers.GetText().c_str());
  if (delta >= 0) {
    m_bwe->OnUpSLayer();
    return true;
  }
  // Until the switch, only the base temporal layer of the old spatial layer goes out.
  m_prevLayers.CheckClientLayer(static_cast<uint8_t>(std::max(m_prevLayers.GetMaxSid(), 0)), 0);
  // Makes CheckChangeClientOnOveruse hold off further drops and DoLayerChange report this one to
  // the estimator.
  m_droppingLayer = 1;
  return true;
}

// Within the same spatial layer the temporal layer may jump straight to what the probe allows;
// otherwise the receiver climbs one spatial layer, even if the probe would allow more. With
// current layer 0 and a probe that reaches 2, it goes to 1 and needs another probe for the rest.
bool V1ReceiverItem::CheckChangeClientOnProbe(const V1EncInfo& info, int32_t kbps, int32_t times) {
  const int s = m_curLayers.GetMaxSid();
  const int t = m_curLayers.GetSingleSMaxTLayer();
  uint16_t w = 0, h = 0;
  WndSize(info, &w, &h);
  const V1Layer wnd = info.GetLayerForWnd(w, h, kStartCapKbps);
  const V1Layer probe = info.GetLayerForWnd(w, h, static_cast<uint32_t>(kbps));
  bool changed = false;
  if (probe.sid == s && t < probe.tid) {
    CopyToPrevious();
    changed = m_curLayers.CheckClientLayer(static_cast<uint8_t>(s), probe.tid);
  } else if (s < probe.sid) {
    changed = CheckChangeClientSLayer(info, 1, probe.tid);
  }
  // Probing ends once the window's own layer is reached, as more bandwidth would bring this window
  // nothing.
  if (changed && m_curLayers.GetMaxSid() >= wnd.sid && m_curLayers.GetSingleSMaxTLayer() >= wnd.tid) {
    m_bwe->SetIsProbe(false);
  }
  AVQOS_LOG(kItemItemLogLevel, "CheckChangeClientOnProbe, [%d,%d] dwProbeKbps:%d, nTimes:%d, encInfo:%s", m_toChannelId,
            m_toSessionId, kbps, times, info.GetText().c_str());
  return changed;
}

// A receiver can decode a new spatial layer only from a key frame, so a client stays on its old
// sub-sender and is queued on the new one. Forced changes and relay receivers switch at once.
void V1ReceiverItem::StartChangeToSubSender(V1QosServerSubSender* subSender, bool force) {
  AVQOS_LOG(kItemItemLogLevel,
            "StartChangeToSubSender [%d,%d] force:%d, subSender:%s, m_pCurSubSender:%p, pSubSender:%p, "
            "m_pWaitKeySubSender:%p",
            m_toChannelId, m_toSessionId, force ? 1 : 0, subSender->GetText().c_str(),
            static_cast<void*>(m_pCurSubSender), static_cast<void*>(subSender),
            static_cast<void*>(m_pWaitKeySubSender));
  // The goal is the sub-sender already in use, so a move that was still waiting is called off.
  if (subSender == m_pCurSubSender) {
    if (m_pWaitKeySubSender != nullptr) m_pWaitKeySubSender->RemoevWaitKeyReceiver(this);
    m_pWaitKeySubSender = nullptr;
    return;
  }
  if (force || m_itemType == kRelay) {
    // DoLayerChange only clears the pointer, so the registration with the waiting sub-sender has
    // to be taken back first.
    if (m_pWaitKeySubSender != nullptr) m_pWaitKeySubSender->RemoevWaitKeyReceiver(this);
    DoLayerChange(subSender);
    return;
  }
  // Already queued there; going on would take the receiver off the list and add it again.
  if (subSender == m_pWaitKeySubSender) return;
  if (m_pWaitKeySubSender != nullptr) m_pWaitKeySubSender->RemoevWaitKeyReceiver(this);
  m_pWaitKeySubSender = subSender;
  subSender->AddWaitKeyReceiver(this);
}

void V1ReceiverItem::OnWaitGetKeyFrame(V1QosServerSubSender* subSender) {
  AVQOS_LOG(kItemItemLogLevel, "OnWaitGetKeyFrame [%d,%d], subSender:%s", m_toChannelId, m_toSessionId,
            subSender->GetText().c_str());
  if (subSender != m_pWaitKeySubSender) AVQOS_LOG(kItemItemLogLevel, "OnWaitGetKeyFrame erro different subsender");
  DoLayerChange(subSender);
}

// Carries out the move. Clearing m_pWaitKeySubSender is also what makes SendSegment filter by
// m_curLayers instead of m_prevLayers.
void V1ReceiverItem::DoLayerChange(V1QosServerSubSender* subSender) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_pCurSubSender != nullptr) m_pCurSubSender->UnBindReceiver(this);
  m_pCurSubSender = subSender;
  m_pWaitKeySubSender = nullptr;
  subSender->ReBindReceiver(this);
  m_bwe->ResetThresholds();
  if (m_droppingLayer != 0) {
    m_bwe->OnDownSLayer();
    m_lastLayerChange = now;
  }
  m_droppingLayer = 0;
  const V1EncInfo* info = m_listener != nullptr ? m_listener->GetEncInfo() : nullptr;
  // Without encoder information the move is complete, but the estimator keeps its former bitrate
  // range.
  if (info == nullptr) return;
  if (m_curLayers.GetMaxSid() == info->GetMaxSid() && m_curLayers.GetMaxTid() == info->GetMaxTid()) {
    // Lifts the limit that OnV1BweOverUseed set, now that the receiver is back on the stream's top
    // layers.
    m_nackBuffer.SetLimited(false);
  }
  uint32_t wantedKbps = 0;
  if (m_itemType == kRelay) {
    // A relay receiver is sent several spatial layers side by side, so their rates add up: 300 and
    // 700 kbps make 1000. A client is sent one, so below only its window's layer counts.
    for (int s = 0; s <= info->GetMaxSid(); ++s) wantedKbps += info->GetSingleSLayerBrKbps(s);
    AVQOS_LOG(kItemItemLogLevel, "DoLayerChange [%d,%d],server nWantMaxBrKbps:%d, curlayer:%s, isProble:%d",
              m_toChannelId, m_toSessionId, wantedKbps, m_curLayers.GetText().c_str(), m_bwe->IsProbe() ? 1 : 0);
  } else {
    uint16_t w = 0, h = 0;
    WndSize(*info, &w, &h);
    const V1Layer wnd = info->GetLayerForWnd(w, h, kStartCapKbps);
    // Uses the layer the window asks for, not the current one, so that the ceiling leaves the
    // estimator room to climb back after a drop.
    wantedKbps = info->GetSingleSLayerBrKbps(wnd.sid);
    AVQOS_LOG(kItemItemLogLevel,
              "DoLayerChange [%d,%d], client nWantMaxBrKbps:%d, wndLayerId:%d, curmaxslyaerid:%d, curlayer:%s, "
              "isProble:%d",
              m_toChannelId, m_toSessionId, wantedKbps, wnd.sid, subSender->Layers().GetMaxSid(),
              subSender->GetText().c_str(), m_bwe->IsProbe() ? 1 : 0);
  }
  m_bwe->SetBitrateRange(kItemBweMinKbps, static_cast<uint32_t>(wantedKbps * kItemWantedHeadroom));
}

void V1ReceiverItem::UnbindSubSenders() {
  if (m_pCurSubSender != nullptr) m_pCurSubSender->UnBindReceiver(this);
  if (m_pWaitKeySubSender != nullptr) m_pWaitKeySubSender->RemoevWaitKeyReceiver(this);
  m_pCurSubSender = nullptr;
  m_pWaitKeySubSender = nullptr;
}

void V1ReceiverItem::Remove() {
  UnbindSubSenders();
  // A write can lead back to this method, so the sending loops test the flag after each write and
  // stop.
  m_removed = 1;
}

// Returns true only if the segment was written. The sub-sender's sequence number is ignored,
// because each receiver has its own numbering.
bool V1ReceiverItem::SendSegment(uint32_t now, uint16_t, const std::shared_ptr<V1MediaSegment>& segment,
                                 uint8_t* packet, uint32_t length) {
  if (!Receiving()) return false;
  if (m_itemType == kRelay) WriteRecvEncInfoIfUnacked();
  // After a resume nothing is sent until a key segment comes.
  if (m_waitKeyAfterResume != 0 && segment->keyFlag == 0) return false;
  const V1LayerSet& layers = m_pWaitKeySubSender != nullptr ? m_prevLayers : m_curLayers;
  bool wanted = false;
  // A segment passes if its spatial layer is selected and its temporal layer is not above the
  // selected one: with 1/1 selected, 1/0 and 1/1 pass, while 1/2 and 0/0 do not.
  for (const V1Layer& layer : layers.Layers()) wanted = wanted || (layer.sid == segment->sid && layer.tid >= segment->tid);
  if (!wanted) return false;
  // Cleared only after the layer test, so a key segment of a layer this receiver does not get
  // cannot end the wait.
  m_waitKeyAfterResume = 0;
  // Numbers are taken after filtering, so segments left out on purpose do not look like losses to
  // the receiver.
  const uint16_t seq = m_sendSeq++;
  if (m_writer == nullptr) return false;
  m_writer->SendDataUnitV1WithSeq(m_mediaType, packet, length, seq, m_toChannelId, m_toSessionId);
  if (m_removed != 0) return true;
  // Stored under the receiver's own number, since its NACKs name that one.
  m_nackBuffer.Add(now, segment, seq);
  const int filled = m_fecEncoder.Idle() ? 0 : m_fecEncoder.AddSegment(segment, seq, m_fecResults.data());
  // One segment can complete several FEC groups; each result holds repairCount packets that share
  // firstSeq and memberMask and differ by their index j.
  for (int i = 0; i < filled; ++i) {
    V1FecPacketSet& result = m_fecResults[i];
    for (int j = 0; j < result.repairCount && m_removed == 0; ++j) {
      m_writer->WriteDataUnitV1FecPacket(result.buffers[j], result.length, m_mediaType, result.firstSeq,
                                         result.memberMask, static_cast<uint8_t>(j), m_toChannelId, m_toSessionId);
    }
  }
  m_bwe->OnPacketSent(now, segment->Length(), seq);
  m_bwe->Process(now);
  return true;
}

// Each set bit asks for one frame, whose key is group * 32 + bit: group 3 with bit 2 is key 98.
// The key is cut to 16 bits, so keys repeat after 2048 groups and old history has to expire.
void V1ReceiverItem::OnV0Nack(const QosNackEntry& row, uint32_t now) {
  if (m_paused != 0 || row.bitmap == 0 || m_pCurSubSender == nullptr) return;
  for (int i = 0; i < 16; ++i) {
    if (m_removed != 0) return;
    if ((row.bitmap & (1u << i)) == 0) continue;
    ++m_v0NackRequests;
    const uint16_t key = static_cast<uint16_t>(row.group * 32 + i);
    auto it = m_v0History.find(key);
    if (it != m_v0History.end() && now - it->second.time > kItemV0ResendAgeMs) {
      m_v0History.erase(it);
      it = m_v0History.end();
    }
    // The request is recorded before the frame is looked up, so one that finds no frame or is
    // refused by the budget still counts towards the limits.
    if (it == m_v0History.end()) {
      m_v0History.emplace(key, V0Resend{now, 1});
    } else {
      // Repeated requests for a key within the minimum gap are probably for an answer still on its
      // way. They leave the record untouched.
      if (it->second.count > kItemV0ResendMaxCount || now - it->second.time < kItemV0ResendMinGapMs) continue;
      ++it->second.count;
      it->second.time = now;
    }
    const uint8_t* frame = nullptr;
    int length = 0;
    m_v0Encoder.GetFrame(key, &frame, &length);
    if (frame == nullptr || length <= 0 || m_writer == nullptr) continue;
    // Resends draw on a budget that SendV0Frame reports its frames to, so answers to NACKs are
    // held in relation to the media really sent.
    if (!m_v0Resends.Take(now, uint32_t(length))) {
      ++m_v0ResendsRefused;
      continue;
    }
    // A resent frame takes a fresh send number, not the one it first went out with.
    m_writer->WriteDataUnit(m_mediaType, kItemV0K, kItemV0R, NextSendSeq(), frame, 1, static_cast<uint32_t>(length),
                            m_toChannelId, m_toSessionId);
    m_v0ResentBytes += static_cast<uint32_t>(length);
  }
}

void V1ReceiverItem::SendV0Frame(const uint8_t* frame, uint32_t length) {
  if (m_writer == nullptr) return;
  m_v0Encoder.AdjustFECParam(kItemV0K, kItemV0R, static_cast<int>(length), kItemV0R);
  // Room for the repair packet of the previous group ahead of the data packet.
  m_v0Output.resize(2 * (length + 2));
  int count = 0;
  int lengths[2] = {};
  m_v0Encoder.Encode(frame, static_cast<int>(length), m_v0Output.data(), &count, lengths);
  m_v0Resends.Forwarded(WBASELIB::WGetTickCount(), length);
  uint32_t offset = 0;
  // The packets lie back to back in m_v0Output, so each one starts where the lengths before it
  // end.
  for (int i = 0; i < count && m_removed == 0; ++i) {
    m_writer->WriteDataUnit(m_mediaType, kItemV0K, kItemV0R, NextSendSeq(), m_v0Output.data() + offset, 1,
                            static_cast<uint32_t>(lengths[i]), m_toChannelId, m_toSessionId);
    offset += static_cast<uint32_t>(lengths[i]);
  }
}

// Pausing only sets the flag; all the work is done on resume, which starts the stream afresh.
// Setting the same state again does nothing, so a repeated resume does not reset the numbering.
void V1ReceiverItem::SetPaused(bool pause) {
  if ((m_paused != 0) == pause) return;
  m_paused = pause ? 1 : 0;
  if (pause) return;
  m_nackBuffer.Clear();
  m_fecEncoder.Reset();
  // Destroys the old estimator, so a resume must not be run from inside one of its callbacks. The
  // new one needs its listener set again.
  m_bwe = std::make_unique<V1Bwe2>(m_toChannelId, m_toSessionId);
  m_bwe->SetListener(this);
  AVQOS_LOG(kItemItemLogLevel, "SetPaused[%d, %d] pause:%d, set maxBr:%d", m_toChannelId, m_toSessionId, 0,
            kStartCapKbps);
  if (m_listener != nullptr) m_listener->OnReceiverProbe(this, kStartCapKbps, 0);
  m_waitKeyAfterResume = 1;
  // Restarting at 0 is possible because the retransmission buffer and the FEC encoder were emptied
  // above and hold nothing under the old numbers.
  m_sendSeq = 0;
}

// Sets *settled to true but never to false, so the caller must initialise it.
void V1ReceiverItem::CheckTimer(uint32_t now, bool* settled) {
  WriteRecvEncInfoIfUnacked();
  // OnV0Nack would treat these records as expired anyway; removing them here keeps the map from
  // growing with keys that are not asked for again.
  std::erase_if(m_v0History, [now](const auto& entry) { return now - entry.second.time > kItemV0ResendAgeMs; });
  // A local receiver (whole samples in this process) sends no reports.
  if (m_wholeSample == 0 && m_quiet == 0 && now - m_lastReportTime > kQuietAfterMs) {
    m_quiet = 1;
    AVQOS_LOG(kItemItemLogLevel, "receiver [%d,%d] quiet for %u ms, media held", m_toChannelId, m_toSessionId,
              now - m_lastReportTime);
  }
  // A new size must stand for kWndSettleMs before it counts. Each further change restarts the
  // time, so dragging a window does not cause a run of layer switches.
  if (m_wndChanged != 0 && now - m_wndChangedTime > kWndSettleMs) {
    m_wndChanged = 0;
    *settled = true;
  }
  m_bwe->Process(now);
}

bool V1ReceiverItem::NoteReport(uint32_t now) {
  m_lastReportTime = now;
  if (m_quiet == 0) return true;
  m_quiet = 0;
  AVQOS_LOG(kItemItemLogLevel, "receiver [%d,%d] reports again", m_toChannelId, m_toSessionId);
  return false;
}

void V1ReceiverItem::OnRecvState(uint32_t now, const QosState& state) {
  // Sets how long CheckChangeClientOnOveruse waits between spatial drops.
  m_lastStateRtt = static_cast<int32_t>(state.rtt);
  m_nackBuffer.UpdateState(static_cast<int>(state.lossRate), static_cast<int>(state.fecLossRate),
                           static_cast<int>(state.rtt));
  m_fecAdjust.OnLossRtt(static_cast<uint16_t>(now), static_cast<int>(state.rtt), static_cast<int>(state.lossRate));
}

void V1ReceiverItem::OnV0WndSizeChanged(uint16_t width, uint16_t height) {
  V1WndInfo scratch;
  scratch.SetSingle(width, height, 60);
  // An unchanged size returns early, so repeated reports do not restart the settle time.
  if (scratch.IsSame(m_wndInfo)) return;
  AVQOS_LOG(kItemItemLogLevel, "OnV0WndSizeChanged [%d,%d], src:%dx%d, brConverted:%s", m_toChannelId, m_toSessionId,
            width, height, m_wndInfo.GetText().c_str());
  m_wndInfo.SetSingle(width, height, 60);
  m_wndChanged = 1;
  m_wndChangedTime = WBASELIB::WGetTickCount();
}

void V1ReceiverItem::OnVideoWndSizeV1(const uint8_t* body) {
  V1WndInfo scratch;
  scratch.FromWire(body);
  if (scratch.IsSame(m_wndInfo)) return;
  m_wndInfo.CopyFrom(scratch);
  AVQOS_LOG(kItemItemLogLevel, "OnVideoWndSizeV1 [%d,%d], wndInfo:%s", m_toChannelId, m_toSessionId,
            m_wndInfo.GetText().c_str());
  const V1EncInfo* info = m_listener != nullptr ? m_listener->GetEncInfo() : nullptr;
  if (info != nullptr) {
    const V1Layer wnd = info->GetLayerForWnd(static_cast<uint16_t>(m_wndInfo.GetFirstWidth()),
                                             static_cast<uint16_t>(m_wndInfo.GetFirstHeight()), kStartCapKbps);
    // The estimator's ceiling follows the new window at once, while the layer change itself waits
    // until CheckTimer finds the size settled.
    m_bwe->SetBitrateRange(kItemBweMinKbps, static_cast<uint32_t>(info->GetSingleSLayerBrKbps(wnd.sid) * kItemWantedHeadroom));
  }
  m_wndChanged = 1;
  m_wndChangedTime = WBASELIB::WGetTickCount();
}

void V1ReceiverItem::OnNackReqV1(const std::vector<uint16_t>& sequences) {
  if (m_paused != 0) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  m_nackBuffer.OnNackReq(now, sequences);
  m_fecAdjust.OnNackEvent(now, static_cast<uint32_t>(sequences.size()));
}

// Until the first key segment after a resume, the new estimator has been told of no media from
// SendSegment that feedback could refer to, so reports are dropped. The body must hold at least 30
// bytes, as the last field read is the 16-bit value at offset 28.
void V1ReceiverItem::OnRecvInfoFeedback(const uint8_t* body) {
  if (m_paused != 0 || m_waitKeyAfterResume != 0 || body == nullptr) return;
  using WBASELIB::GetLe16;
  using WBASELIB::GetLe32;
  m_bwe->OnRecvInfoFeedback(GetLe16(body + 0), GetLe16(body + 2), GetLe16(body + 4), GetLe32(body + 6),
                            GetLe16(body + 28), GetLe32(body + 10), GetLe32(body + 14), GetLe16(body + 24), body[22],
                            body[23], GetLe16(body + 26));
}

void V1ReceiverItem::OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) {
  // The previous layers count too, because they are still being sent while a switch waits, and
  // losses from just before a switch are reported after it.
  if (m_curLayers.Contains(segment->sid, segment->tid) || m_prevLayers.Contains(segment->sid, segment->tid)) {
    if (m_listener != nullptr) m_listener->SendNackRes(this, segment, seq);
  }
}

void V1ReceiverItem::OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) {
  if (m_listener != nullptr) m_listener->SendProbeMedia(this, segment, seq);
  // Probe packets are reported to the estimator just as media is in SendSegment, so that feedback
  // on them can be matched.
  m_bwe->OnPacketSent(WBASELIB::WGetTickCount(), segment->Length(), seq);
}

void V1ReceiverItem::OnV1BweOverUseed() {
  AVQOS_LOG(kItemItemLogLevel, "OnV1BweOverUseed [%d,%d], wndInfo:%s, curMaxSid %d, curMaxTid %d", m_toChannelId,
            m_toSessionId, m_wndInfo.GetText().c_str(), m_curLayers.GetMaxSid(), m_curLayers.GetMaxTid());
  m_fecAdjust.SetStartTime(WBASELIB::WGetTickCount());
  // Stays in force until DoLayerChange finds the receiver on the top layers again.
  m_nackBuffer.SetLimited(true);
  if (m_listener != nullptr) m_listener->OnReceiverOveruse(this);
}

// Returns 0 while paused or waiting for a key segment, so probing does not send media the receiver
// is not meant to get yet.
int32_t V1ReceiverItem::OnV1BweSendProbe(uint32_t bytes) {
  if (m_paused != 0 || m_waitKeyAfterResume != 0) return 0;
  return static_cast<int32_t>(m_nackBuffer.ProbeSend(WBASELIB::WGetTickCount(), bytes));
}

bool V1ReceiverItem::OnV1BweProbeBrChange(uint32_t kbps, uint32_t times) {
  if (m_bwe->StateIsTwo() || m_listener == nullptr) return false;
  return m_listener->OnReceiverProbe(this, static_cast<int32_t>(kbps), static_cast<int32_t>(times));
}

void V1ReceiverItem::OnV1BweFbLoss(uint32_t percent) { m_nackBuffer.SetExtraFactor(static_cast<int>(percent)); }

void V1ReceiverItem::OnFECParamChanged(int k, int r, int maxTemporalLayer, int frameLength) {
  AVQOS_LOG(kItemItemLogLevel,
            "OnFECParamChanged, [%d, %d], k:%d, r:%d, nMaxFecTLayerId:%d, layerMaxTlayer:%d, framelen:%d, "
            "cusSubSender:%p",
            m_toChannelId, m_toSessionId, k, r, maxTemporalLayer, m_curLayers.GetMaxTid(), frameLength,
            static_cast<void*>(m_pCurSubSender));
  // V1FecAdjust makes the decision; here it is kept and handed to the encoder that SendSegment
  // feeds.
  m_fecK = static_cast<uint8_t>(k);
  m_fecR = static_cast<uint8_t>(r);
  m_fecEncoder.AdjustFecParam(0, k, r, static_cast<int8_t>(maxTemporalLayer));
}

}  // namespace avqos_transfer
