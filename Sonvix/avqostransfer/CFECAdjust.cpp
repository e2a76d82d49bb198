/*
 * Turns the receiver's loss reports into the FEC parameters of one send stream. OnSample picks the
 * first shape from the values Init loaded, then follows frame length and send rate; OnQosState
 * moves the ratio and r, and more slowly k. The measured shape stays in m_k and m_r, and a fixed
 * setting is laid over it only in Notify, so lifting that setting brings the measured shape back
 * at once. Init must come before the first sample, which would otherwise start from a base and
 * ratio of 0.
 */
#include "Sonvix/avqostransfer/CFECAdjust.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {

// lossBurst and bpld come from the peer: their product with the interval saturates.
int SaturatedProduct(uint32_t a, int b) {
  const int64_t product = static_cast<int64_t>(a) * std::max(b, 0);
  return static_cast<int>(std::min<int64_t>(product, INT_MAX));
}

// The limits 50 and 130 are those at which ChooseGroupSize caps k under NACK. From above 130 the
// test is a next value under 251: 300 to 240 passes, 300 to 260 does not.
bool RttLeavesClass(uint32_t current, uint32_t next) {
  if (current <= 50) return next > 50;
  if (current <= 130) return next < 51 || next > 130;
  return next < 251;
}

}  // namespace

void CFECAdjust::Init(IFECAdjustNotify* notify, int type) {
  m_notify = notify;
  m_type = type;
  m_lastChange = WBASELIB::WGetTickCount();
  m_windowBytes = 0;
  m_rCounter = 0;
  const QosParamRecord record = CParamConfig::GetParam();
  if (type == kAudio) {
    m_ratio = std::min(record.ARScale, 1.0);
    m_base = record.ALostDuration;
  } else {
    m_ratio = std::min(record.VRScale, 0.5);
    m_base = record.VLostDuration;
  }
  m_downRatio = m_ratio;
  m_interval = 40;
}

int CFECAdjust::ChooseGroupSize(int base, int interval, int currentK, bool nack, uint32_t rtt, double ratio) {
  // l is twice the number of packets sent in 1.5 times the base. Base 100 at interval 40 gives g
  // 150, 4 packets, l 8 and so k 8. The cap at 1e9 keeps the conversion to int in range.
  const int g = std::clamp(static_cast<int>(std::min(base * 1.5, 1e9)), 20, 640);
  const int step = std::max(interval, 1);
  const int l = 2 * ((g + step - 1) / step);
  // A current k within 25 percent of l is kept, so small shifts do not flip the size: with
  // currentK 8 and l 10 the gap is 0.2 and k stays 8 instead of 11.
  const int s = std::abs(currentK - l) / static_cast<double>(l) < 0.25 ? currentK : l;
  int k = 0;
  if (s > 8) {
    k = 11;
  } else if (s >= 5) {
    k = 8;
  } else {
    k = ratio <= 0.25 ? 4 : 8;
  }
  if (nack && rtt <= 50) return 4;
  if (nack && rtt <= 130) return std::min(k, 8);
  return k;
}

int CFECAdjust::RepairCount(int k, double ratio) {
  // Rounding up turns k 8 at ratio 0.3 into 3 repairs. The result is at least 1 even at ratio 0;
  // only a fixed r in Notify can send none.
  int v = ratio < static_cast<double>(0.01f) ? 0 : static_cast<int>(std::ceil(k * ratio));
  v = std::min(v, 16);
  const int d = std::max(v, 1);
  return k == 16 ? std::max(d, 3) : d;
}

double CFECAdjust::ComputeRatio(int type, int* counter, uint32_t loss, uint32_t residual, double x) {
  *counter = residual != 0 ? 0 : *counter + 1;
  // t is the loss relative to what arrives: 20 percent gives 0.25, then 0.5 for audio or 0.375 for
  // video. Residual loss raises x at once. Without it x goes halfway up to a higher t, but falls
  // toward a lower one only after 12 (audio) or 6 (video) such reports in a row.
  double t = loss <= 99 ? loss / static_cast<double>(100 - loss) : 10.0;
  if (type == kAudio) t *= 2;
  if (type == kVideo) t *= 1.5;
  double result = x;
  if (residual != 0) {
    result = x > t ? x * 1.25 : t;
  } else if (x < t) {
    result = (x + t) / 2;
  } else if (type == kAudio && *counter >= 12) {
    *counter = 0;
    result = x - (x - t) / 4;
  } else if (type == kVideo && *counter >= 6) {
    *counter = 0;
    result = x - (x - t) / 2;
  }
  if (type == kAudio) result = std::clamp(result, 0.25, 1.0);
  if (type == kVideo) result = std::clamp(result, 0.0, 0.5);
  return result;
}

void CFECAdjust::Notify(int k, int r, int framelen) {
  // No shape exists before the first sample: an encoder given k or length 0 would stop.
  if (m_notify == nullptr || k <= 0 || framelen <= 0) return;
  if (m_forcedK == 0 || m_forcedK == k) {
    if (!m_automatic) r = m_forcedR;
  } else {
    // m_r was computed for m_k, so a different forced k needs its own r.
    k = m_forcedK;
    r = m_automatic ? RepairCount(m_forcedK, m_ratio) : m_forcedR;
  }
  m_notify->OnFECParam(static_cast<int8_t>(m_typeByte), k, r, framelen);
}

void CFECAdjust::OnSample(int length, int durationMs) {
  const uint32_t now = WBASELIB::WGetTickCount();
  bool first = false;
  if (m_k == 0) {
    if (m_type == kAudio) m_interval = durationMs != 0 ? durationMs : 40;
    m_k = ChooseGroupSize(m_base, m_interval, 0, m_nack, m_rtt, m_ratio);
    m_r = RepairCount(m_k, m_ratio);
    if (m_type != kAudio) m_framelen = 1000;
    m_lastChange = now;
    first = true;
  }
  if (m_type == kAudio) {
    if (length != m_framelen) {
      m_framelen = length;
      m_lastChange = now;
      Notify(m_k, m_r, m_framelen);
    } else if (first) {
      Notify(m_k, m_r, m_framelen);
    }
    return;
  }
  if (first) Notify(m_k, m_r, m_framelen);
  if (m_windowBytes == 0) m_windowStart = now;
  // The sample that closes a window counts toward the next one. 250000 bytes over 5000 ms give a
  // rate of 50000 bytes a second.
  if (now - m_windowStart >= 5000) {
    m_rate = m_windowBytes * 1000.0 / (now - m_windowStart);
    m_windowStart = now;
    m_windowBytes = 0;
  }
  m_windowBytes += static_cast<uint32_t>(std::max(length, 0));
}

void CFECAdjust::ClearPeriod() {
  m_maxRecvBitrate = m_maxLossRate = m_maxLossBurst = m_maxFecLossRate = 0;
  m_maxBplr = m_maxBpld = m_maxBfplr = 0;
}

void CFECAdjust::OnQosState(QosState* state, uint16_t counter) {
  if (state == nullptr) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  bool changed = false;
  const uint32_t gap = m_rtt > state->rtt ? m_rtt - state->rtt : state->rtt - m_rtt;
  // Both tests must pass, so values wavering around a limit change nothing: from 45, a report of
  // 60 crosses 50 but differs by only 15 and is ignored, while 70 is taken.
  if (gap >= 20 && RttLeavesClass(m_rtt, state->rtt)) m_rtt = state->rtt;

  // After r changed at report 10, report 11 is left out because it may still describe packets sent
  // with the old r. The 16-bit cast keeps the distance right when the counter wraps.
  if (static_cast<uint16_t>(counter - m_rCounter) >= 2) {
    const double most = m_type == kAudio ? 1.0 : 0.5;
    if (state->fecLossRate < 3) {
      state->flags = 0;
    } else if (!m_automatic || m_ratio >= most) {
      state->flags = 1;
    }
    const double ratio = ComputeRatio(m_type, &m_ratioCounter, state->lossRate, state->fecLossRate, m_ratio);
    if (ratio != m_ratio) {
      // The ratio is kept even when r stays the same, so small steps add up: at k 8, 0.26 and 0.35
      // both give 3, and only a ratio above 0.375 gives 4.
      m_ratio = ratio;
      const int r = RepairCount(m_k, ratio);
      if (r != m_r) {
        m_r = r;
        m_rCounter = counter;
        changed = true;
      }
    }
  }

  m_maxRecvBitrate = std::max(m_maxRecvBitrate, state->recvBitrate);
  m_maxLossRate = std::max(m_maxLossRate, state->lossRate);
  m_maxLossBurst = std::max(m_maxLossBurst, state->lossBurst);
  m_maxFecLossRate = std::max(m_maxFecLossRate, state->fecLossRate);
  m_maxBplr = std::max(m_maxBplr, state->bplr);
  m_maxBpld = std::max(m_maxBpld, state->bpld);
  m_maxBfplr = std::max(m_maxBfplr, state->bfplr);

  // k is chosen again once 30 s passed without a change (not before the first sample).
  if (m_k > 0 && now - m_lastChange >= kEvaluateMs && m_maxRecvBitrate != 0 && m_interval != 0) {
    m_base = SaturatedProduct(state->lossBurst, m_interval);
    const int base2 = SaturatedProduct(state->bpld, m_interval);
    if (m_type == kVideo && m_rate > 1000 && m_framelen > 0) {
      // Aims at about 16 packets a frame: 120000 bytes a second at 15 frames is 8000 a frame and
      // 500 a packet, so the length becomes 488 and the interval 4 ms.
      const double c = std::trunc(m_rate / std::max<uint32_t>(m_frameRate, 1) * 0.0625);
      const int framelen = c >= 1000 ? 1000 : (c >= 488 ? 488 : 232);
      if (framelen != m_framelen) {
        m_framelen = framelen;
        // Restarting the clock here means k can still grow in this pass but not shrink.
        m_lastChange = now;
        changed = true;
      }
      // A rate above the frame length per millisecond would give 0: one packet a millisecond.
      m_interval = std::max(1, static_cast<int>(m_framelen * 1000.0 / m_rate));
    }
    const int k1 = ChooseGroupSize(m_base, m_interval, m_k, m_nack, m_rtt, m_ratio);
    m_downRatio = ComputeRatio(m_type, &m_downCounter, m_maxBplr, m_maxBfplr, m_downRatio);
    const int k2 = ChooseGroupSize(base2, m_interval, m_k, m_nack, m_rtt, m_downRatio);
    const int m = std::max(k1, k2);
    // k grows at once; it shrinks only after two minutes without a change, so a short
    // calm spell does not undo a size chosen for bursts.
    if (m > m_k || (m < m_k && now - m_lastChange >= kLowerKMs)) {
      m_k = m;
      m_r = RepairCount(m, m_ratio);
      m_lastChange = now;
      changed = true;
    }
    // m_lastChange is left alone, so while nothing changes the block runs again on the next report
    // with a bitrate, and the maxima cover only the reports since this run.
    ClearPeriod();
  }
  if (changed) Notify(m_k, m_r, m_framelen);
}

void CFECAdjust::SetFecParam(bool automatic, int k, int r) {
  int forcedK = 0;
  int forcedR = 0;
  // A k of 0 lifts the fixed group size; with automatic off it also leaves forcedR at 0, so the
  // measured k goes out without repairs. Other values are bounded: (false, 20, 18) becomes 16 and
  // 16.
  if (k != 0) {
    forcedK = std::clamp(k, 4, 16);
    forcedR = (automatic || r < 0) ? 0 : r;
    forcedR = std::min(forcedR, forcedK);
  }
  if (automatic == m_automatic && forcedK == m_forcedK && forcedR == m_forcedR) return;
  m_automatic = automatic;
  m_forcedK = forcedK;
  m_forcedR = forcedR;
  if (m_framelen > 0 && m_k > 0) Notify(m_k, m_r, m_framelen);
}

void CFECAdjust::SaveParam() {
  // The whole record is read first so that the other media type's pair survives the save.
  QosParamRecord record = CParamConfig::GetParam();
  if (m_type == kAudio) {
    record.ALostDuration = m_base;
    record.ARScale = m_ratio;
  } else {
    record.VLostDuration = m_base;
    record.VRScale = m_ratio;
  }
  CParamConfig::SetParam(record);
  CParamConfig::SaveParam();
}

}  // namespace avqos_transfer
