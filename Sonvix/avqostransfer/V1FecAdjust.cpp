/*
 * Turns recent loss, RTT and NACK evidence into a group size k and a repair count r. Inputs are
 * stored and end in CheckChangeFec, which works out the shape afresh and calls the listener if it
 * differs from the last. It subtracts event and start times from WGetTickCount, so callers must
 * pass times of that clock.
 */
#include "Sonvix/avqostransfer/V1FecAdjust.h"

#include <algorithm>
#include <cstdlib>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {

constexpr size_t kFecAdjustHistory = 5;

int PushAndMax(std::deque<int>& history, int value) {
  history.push_back(value);
  while (history.size() > kFecAdjustHistory) history.pop_front();
  return *std::max_element(history.begin(), history.end());
}

}  // namespace

void V1FecAdjust::Init(IV1FecAdjustListener* listener, uint8_t startFlag) {
  m_listener = listener;
  m_start = startFlag;
  if (m_listener) m_listener->OnFECParamChanged(m_k, m_r, m_layer, kFrameLength);
}

void V1FecAdjust::OnLossRtt(uint16_t, int rtt, int loss) {
  m_zeroLossReports = loss == 0 ? m_zeroLossReports + 1 : 0;
  const int L = PushAndMax(m_lossHistory, loss);
  const int R = PushAndMax(m_rttHistory, rtt);
  // A rise in loss counts at once, but a fall must reach 6 unless the RTT moves by more than 4:
  // from 10, a maximum of 7 is ignored, 4 is not.
  if (L <= m_loss && std::abs(R - m_rtt) <= 4 && std::abs(L - m_loss) < 6) return;
  m_loss = L;
  m_rtt = R;
  CheckChangeFec();
}

void V1FecAdjust::OnNackEvent(uint32_t now, uint32_t count) {
  m_nacks.push_back({now, count});
  CheckChangeFec();
}

void V1FecAdjust::SetStartTime(uint32_t now) {
  m_startTime = now;
  CheckChangeFec();
}

void V1FecAdjust::SetLayers(int8_t first, int8_t maxProtectedTemporalLayer) {
  if (first == m_firstLayerValue && maxProtectedTemporalLayer == m_maxProtectedLayer) return;
  m_firstLayerValue = first;
  m_maxProtectedLayer = maxProtectedTemporalLayer;
  CheckChangeFec();
}

void V1FecAdjust::SetFecEnabled(uint8_t flag) {
  if (flag == m_fecEnabled) return;
  m_fecEnabled = flag;
  CheckChangeFec();
}

void V1FecAdjust::SetServerFlag(uint8_t flag) {
  if (flag == m_server) return;
  m_server = flag;
  CheckChangeFec();
}

void V1FecAdjust::CheckChangeFec() {
  const uint32_t now = WBASELIB::WGetTickCount();
  while (!m_nacks.empty() && now - m_nacks.front().time > kNackEvidenceMs) m_nacks.pop_front();
  const int plr = std::min(std::max(m_loss, m_nacks.empty() ? 0 : 10), 80);
  int k = 0, r = 0, layer = m_maxProtectedLayer;
  // With no loss and a low RTT, FEC goes off even in the warm-up.
  if (plr <= 0 && m_rtt <= 20) {
    k = 0;
    r = 0;
  } else if (now - m_startTime < kWarmUpMs + 1) {
    k = 4;
    r = 1;
    layer = 0;
  } else {
    const int g = plr > 30 ? 7 : plr > 20 ? 6 : plr > 10 ? 5 : 4;
    // Rounded up, so the smallest loss gets one repair: 15 gives g 5 and r 1, 25 gives g 6 and r
    // 2. At 0 both r and k become 0.
    r = std::min((plr * g + 99) / 100, g);
    k = r == 0 ? 0 : g;
  }
  if (k == m_k && r == m_r && layer == m_layer) return;
  AVQOS_LOG(2, "CheckChangeFec, curK:%d, curR:%d, tlayer:%d. rtt:%d, nPlr:%d", k, r, layer, m_rtt, plr);
  // Stored before the call, so a listener that asks K() or R() sees the new shape.
  m_k = k;
  m_r = r;
  m_layer = layer;
  m_lastNotify = now;
  if (m_listener) m_listener->OnFECParamChanged(k, r, layer, kFrameLength);
}

}  // namespace avqos_transfer
