/*
 * Judges from the receiver's reports whether the path is over-used, and probes for spare room
 * while it is not. OnPacketSent counts what leaves; OnRecvInfoFeedback adds each accepted report
 * to a short window and runs four checks: feedback delay, bytes received against sent, round trip
 * and loss. One failed check clears the evidence, informs the listener and pauses judgement until
 * reports cover packets sent afterwards. Process reads the same averages to start, feed and end
 * probes, whose size grows after each clean run. The checks share fields, so their order matters.
 */
#include "Sonvix/avqostransfer/v1bwe2.h"

#include <algorithm>
#include <cmath>

#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/v1famepacker.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {

// The thresholds are single-precision values widened to double.
constexpr double kRatioThreshold = 0.9f;
constexpr double kHighOldRatio = 0.97f;
constexpr double kHighNewRatio = 0.94f;
constexpr double kSmallDropLimit = -0.06f;
constexpr double kLargeDropLimit = -0.12f;
constexpr uint32_t kRecordMaxAgeMs = 1101;
constexpr uint32_t kRatioDropMaxAgeMs = 601;

// Symmetric: 80 against 100 gives 0.8 whichever side is larger, so a surplus of received bytes
// counts as a mismatch too.
double BytesRatio(double a, double b) {
  const double high = std::max(a, b);
  // Nothing either way counts as equal amounts.
  return high > 0 ? std::min(a, b) / high : 1.0;
}

}  // namespace

V1Bwe2::V1Bwe2(uint32_t channelId, uint32_t sessionId) : m_channelId(channelId), m_sessionId(sessionId) { Reset(); }

// The bitrate range returns to 120 to 10000 kbps, so an owner with its own limits has to set them
// again. The send counters, the newest sent sequence and the probe switch and step stay as they
// are.
void V1Bwe2::Reset() {
  m_minKbps = 120;
  m_maxKbps = 10000;
  m_window.clear();
  m_state = 1;
  m_normalTime = 0;
  m_started = 0;
  m_resetSeq = 0;
  m_lastFbTime = WBASELIB::WGetTickCount();
  m_secondTimer = 0;
  m_fbLoss = 0;
  m_nFbSeqNumDiff = 0;
  m_fbOveruseCnt = 0;
  m_smoothedRatio = 1.0;
  m_dwOveruseCnt = m_dwLessThanPrevRatioCnt = m_dwRatioWorseButNormalCnt = 0;
  m_dbMultiplyWorsenFactor = 1.0;
  m_ratioThreshold = kRatioThreshold;
  m_ratioDrops.clear();
  m_windowCount = 0;
  m_smoothedRtt = 0;
  m_rttThreshold = 180.0;
  m_rttOverCnt = 0;
  m_newestLoss = m_newestQosLoss = m_newestLostCount = 0;
  m_uAvgPlr = m_uAvgQosPlr = 0;
  m_history.fill(V1BweHistory{});
  m_historyIndex = 0;
  m_probeBudget.SetTargetRateKbps(0);
  m_probeActive = false;
  m_lastProbeSendTime = m_nextProbeTime = 0;
}

void V1Bwe2::SetBitrateRange(uint32_t minKbps, uint32_t maxKbps) {
  AVQOS_LOG(2, "SetBitrateRange[%d, %d] min:%d, max:%d", static_cast<int>(m_channelId), static_cast<int>(m_sessionId),
            static_cast<int>(minKbps), static_cast<int>(maxKbps));
  if (maxKbps < minKbps) return;
  m_minKbps = minKbps;
  m_maxKbps = maxKbps;
}

void V1Bwe2::OnPacketSent(uint32_t time, uint32_t bytes, uint16_t seq) {
  m_sendEstimator.Update(time, static_cast<int>(bytes));
  m_sentBytes += bytes;
  ++m_sentPackets;
  if (V1SeqNewer(seq, m_latestSentSeq)) m_latestSentSeq = seq;
}

void V1Bwe2::OnRecvInfoFeedback(uint16_t lowSeq, uint16_t highSeq, uint16_t count, uint32_t bytes, uint16_t fbSeq,
                                uint32_t recvRate, uint32_t probeRecvRate, uint32_t rtt, uint32_t loss,
                                uint32_t qosLoss, uint32_t lostCount) {
  OnRecvInfoFeedback(V1RecvInfo{lowSeq, highSeq, count, bytes, fbSeq, recvRate, probeRecvRate, rtt, loss, qosLoss,
                                lostCount});
}

void V1Bwe2::OnRecvInfoFeedback(const V1RecvInfo& info) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!m_started) {
    // Set for skipped reports too, so the time spent waiting is not counted as normal time.
    m_lastFbTime = now;
    // Reports about packets sent before the last over-use say nothing about today's path.
    if (!V1SeqNewer(info.lowSeq, m_resetSeq)) return;
    m_started = 1;
  }
  if (m_secondTimer == 0) m_secondTimer = now;
  if (now - m_secondTimer >= 1000) {
    EstimateFbLoss();
    m_secondTimer = now;
  }
  const uint32_t elapsed = now - m_lastFbTime;

  // The record takes the send counters as they stand. Its own age is 0, so ageing cannot empty the
  // window that the checks read from.
  m_window.push_back({info.lowSeq, info.highSeq, info.count, info.bytes, m_sentPackets, m_sentBytes, info.fbSeq,
                      info.recvRate, info.probeRecvRate, info.rtt, info.loss, info.qosLoss, info.lostCount, now,
                      m_latestSentSeq});
  while (m_window.size() > kMaxWindow || now - m_window.front().arrival >= kRecordMaxAgeMs) m_window.pop_front();

  // All four run on every accepted report, without short circuit, because each updates its own
  // counters. The first two still see the loss and smoothed RTT of the previous report; CheckRtt
  // then renews the RTT that CheckLoss tests.
  const uint32_t status4 = CheckFbDelay();
  const uint32_t status1 = CheckStatusByBytesRatio(now);
  const uint32_t status2 = CheckRtt(elapsed);
  const uint32_t status3 = CheckLoss();
  if (status1 && status2 && status3 && status4) {
    m_state = 1;
    m_normalTime += elapsed;
  } else {
    EnterOveruse();
  }
  m_lastFbTime = now;
  Current().logTs = now;
  m_historyIndex = (m_historyIndex + 1) % kHistorySize;
  if (m_state != 0) return;
  LogHistory();
  if (m_listener) m_listener->OnV1BweOverUseed();
}

void V1Bwe2::LogHistory() {
  for (size_t i = 0; i < kHistorySize; ++i) {
    const V1BweHistory& h = m_history[(m_historyIndex + i) % kHistorySize];
    AVQOS_LOG(2,
              "OnRecvInfoFeedback [%d, %d] logTs:%u, status1:%d, status2:%d, status3:%d, status4:%d, perRaw:%.3f, "
              "perSmoo:%.3f, dbSumDiff:%.3f, diffSize:%lu, rpktlen:%d, spktlen:%d, m_dwOveruseCnt:%d, "
              "m_dwLessThanPrevRatioCnt:%d, m_dwRatioWorseButNormalCnt:%d, m_dbMultiplyWorsenFactor:%.3f, plr:%d, "
              "qosplr:%d, avg3qosplr:%d, avg6qosplr:%d, avgqosplr:%d, rtt:%d, avgrtt:%d, rttthreshold:%.3f, "
              "rttOverusecnt:%d FbSeqNumDiff:%d, fbOveruseCnt:%d",
              static_cast<int>(m_channelId), static_cast<int>(m_sessionId), h.logTs, static_cast<int>(h.status1),
              static_cast<int>(h.status2), static_cast<int>(h.status3), static_cast<int>(h.status4), h.perRaw,
              h.perSmoo, h.dbSumDiff, h.diffSize, static_cast<int>(h.rpktlen), static_cast<int>(h.spktlen),
              static_cast<int>(h.overuseCnt), static_cast<int>(h.lessThanPrevRatioCnt),
              static_cast<int>(h.ratioWorseButNormalCnt), h.multiplyWorsenFactor, static_cast<int>(h.plr),
              static_cast<int>(h.qosplr), static_cast<int>(h.avg3qosplr), static_cast<int>(h.avg6qosplr),
              static_cast<int>(h.avgqosplr), static_cast<int>(h.rtt), static_cast<int>(h.avgrtt), h.rttthreshold,
              static_cast<int>(h.rttOverusecnt), static_cast<int>(h.fbSeqNumDiff), static_cast<int>(h.fbOveruseCnt));
  }
}

void V1Bwe2::EstimateFbLoss() {
  if (m_window.size() < 5) return;
  const uint16_t span = static_cast<uint16_t>(m_window.back().fbSeq - m_window.front().fbSeq + 1);
  // The sequences come from the far end: a window spanning a whole wrap gives no estimate.
  if (span == 0) return;
  uint32_t missing = 0;
  for (size_t i = 1; i < m_window.size(); ++i) {
    // A report overtaken by the next one steps back: that is no loss, not 65,534 of them.
    if (!V1SeqNewer(m_window[i].fbSeq, m_window[i - 1].fbSeq)) continue;
    missing += static_cast<uint16_t>(m_window[i].fbSeq - m_window[i - 1].fbSeq) - 1u;
  }
  // Reordering can count a gap twice: 5, 8, 6, 9 gives 2 + 2 missing. The cap keeps the share at
  // 100 percent or less.
  missing = std::min<uint32_t>(missing, span);
  // Sequences 100 to 109 span 10; with 2 missing that is 20 percent, and an old estimate of 10
  // becomes 9 + 2 = 11.
  m_fbLoss = (m_fbLoss * 9) / 10 + (missing * 100 / span) / 10;
  if (m_listener) m_listener->OnV1BweFbLoss(m_fbLoss);
}

uint32_t V1Bwe2::CheckFbDelay() {
  const uint32_t previous = m_nFbSeqNumDiff;
  m_nFbSeqNumDiff = 0;
  const uint16_t high = m_window.back().highSeq;
  if (m_window.size() >= 2 && high != 0) {
    // How many feedback periods ago the newest received packet was sent: the records
    // that arrived when it had already been sent.
    for (size_t i = m_window.size() - 1; i-- > 0;) {
      // With highSeq 50 and earlier marks of 60, 55 and 48, newest first, the walk counts two and
      // stops at 48.
      if (V1SeqNewer(high, m_window[i].latestSentSeq)) break;
      ++m_nFbSeqNumDiff;
    }
  }
  uint32_t result = 1;
  // Only a growing lag counts: lags of 2, 3 and 4 in successive reports fail on the third, while a
  // steady or shrinking lag clears the count. So does a loss above 4 in the previous report.
  if (m_newestLoss <= 4 && m_nFbSeqNumDiff >= 2 && m_nFbSeqNumDiff > previous) {
    if (m_fbOveruseCnt < 2) {
      ++m_fbOveruseCnt;
    } else {
      result = 0;
      m_fbOveruseCnt = 0;
    }
  } else {
    m_fbOveruseCnt = 0;
  }
  V1BweHistory& h = Current();
  h.status4 = result;
  h.fbSeqNumDiff = m_nFbSeqNumDiff;
  h.fbOveruseCnt = m_fbOveruseCnt;
  return result;
}

// Blanks the newest record's byte counts, so later sums over several records take nothing from it;
// the record stays for the RTT and loss checks.
void V1Bwe2::ResetBytesRatio() {
  m_dwOveruseCnt = 0;
  m_windowCount = 0;
  Record& newest = m_window.back();
  newest.count = 0;
  newest.recvBytes = 0;
  newest.sentPackets = 0;
  newest.sentBytes = 0;
  m_ratioDrops.clear();
}

// Picks the received and sent bytes to compare. Bytes of a badly matching record may have fallen
// into a neighbouring one, so it is summed with its neighbours, and false means wait for the next
// report. For example, 50 of 100 bytes after 100 of 100 sums to 150 of 200, or 0.75, which sets
// m_windowCount to 1 and waits.
bool V1Bwe2::RatioPair(double* received, double* sent) {
  const size_t n = m_window.size();
  const double rn = m_window.back().recvBytes;
  const double sn = m_window.back().sentBytes;
  auto sumNewest = [this](size_t records, double* r, double* s) {
    *r = *s = 0;
    for (size_t i = m_window.size() - records; i < m_window.size(); ++i) {
      *r += m_window[i].recvBytes;
      *s += m_window[i].sentBytes;
    }
  };
  if (m_windowCount > 0) {
    if (n < 2) {
      ResetBytesRatio();
      return false;
    }
    const uint32_t w = m_windowCount;
    if (n < w + 1) return false;
    if (BytesRatio(rn, sn) > kRatioThreshold) {
      *received = rn;
      *sent = sn;
      m_windowCount = 0;
      return true;
    }
    sumNewest(w + 1, received, sent);
    // The wait is bounded: at w == 3 the sum of four records is accepted whatever its ratio, so a
    // lasting shortfall still reaches the caller.
    if (BytesRatio(*received, *sent) > kRatioThreshold || w == 3) {
      m_windowCount = 0;
      return true;
    }
    m_windowCount = w + 1;
    return false;
  }
  const double low = m_smoothedRtt < 51 ? 0.8 : 0.85;
  if (BytesRatio(rn, sn) < low) {
    if (n == 1) {
      m_windowCount = 1;
      return false;
    }
    sumNewest(2, received, sent);
    if (BytesRatio(*received, *sent) <= kRatioThreshold) {
      m_windowCount = 1;
      return false;
    }
    return true;
  }
  *received = rn;
  *sent = sn;
  return true;
}

uint32_t V1Bwe2::CheckStatusByBytesRatio(uint32_t now) {
  V1BweHistory& h = Current();
  if (m_window.size() >= 2) {
    const Record& last = m_window[m_window.size() - 1];
    const Record& before = m_window[m_window.size() - 2];
    const uint32_t gap = last.arrival - before.arrival;
    const bool steady = m_windowCount == 0 ||
                        (gap >= 85 && gap <= 115 && last.fbSeq == static_cast<uint16_t>(before.fbSeq + 1));
    // With two or more records, the ratio is judged only on a long, lossy path with little
    // feedback lag. Otherwise the report passes here and half-gathered sums are dropped, which
    // leaves the verdict to the other checks.
    if (!(m_smoothedRtt >= 101 && m_newestLoss > 19 && m_nFbSeqNumDiff <= 2 && steady)) {
      ResetBytesRatio();
      h.status1 = 1;
      return 1;
    }
  }
  double received = 0, sent = 0;
  if (!RatioPair(&received, &sent)) {
    h.status1 = 1;
    h.rpktlen = m_window.back().recvBytes;
    h.spktlen = m_sentBytes;
    h.perSmoo = m_smoothedRatio;
    h.overuseCnt = m_dwOveruseCnt;
    // The counters restart so that the next record does not repeat these bytes; a sum over records
    // would count them twice.
    m_sentBytes = m_sentPackets = 0;
    m_dwLessThanPrevRatioCnt = m_dwRatioWorseButNormalCnt = 0;
    m_dbMultiplyWorsenFactor = 1.0;
    return 1;
  }
  const double per = received / std::max(sent, 1.0);
  if (per <= 0.01) return 1;

  double dropLimit = kSmallDropLimit;
  size_t k = 2;
  uint32_t j = 1;
  // A high m_uAvgPlr with m_uAvgQosPlr under 2 asks for more proof: five drops summing below -0.12
  // rather than three below -0.06, and three over-use counts rather than two.
  if (m_uAvgPlr >= 11 && m_uAvgQosPlr < 2) {
    dropLimit = kLargeDropLimit;
    k = 4;
    j = 2;
  }

  const double old = m_smoothedRatio;
  const double smoothed = 0.9 * old + 0.1 * per;
  m_smoothedRatio = smoothed;
  const double drop = smoothed - old;
  const bool high = old >= kHighOldRatio && smoothed >= kHighNewRatio;
  // The tiny bound lets an unchanged ratio in as well: it adds nothing to the sum but lengthens
  // the list.
  if (!high && drop < 1e-15) {
    // Drops count once per feedback period; one out of step starts the list again.
    const uint32_t age = m_ratioDrops.empty() ? 0 : now - m_ratioDrops.back().time;
    // Ages of 100 to 119 or 200 to 219 ms pass; 5 or 150 ms clears the list.
    if (m_ratioDrops.empty() || (age >= 86 && age % 100 <= 19)) {
      m_ratioDrops.push_back({drop, now});
    } else {
      m_ratioDrops.clear();
    }
  }
  while (!m_ratioDrops.empty() && now - m_ratioDrops.front().time >= kRatioDropMaxAgeMs) m_ratioDrops.pop_front();
  double sumDiff = 0;
  for (const RatioDrop& d : m_ratioDrops) sumDiff += d.drop;

  auto clearCounters = [this] {
    m_dwLessThanPrevRatioCnt = 0;
    m_dwRatioWorseButNormalCnt = 0;
    m_dbMultiplyWorsenFactor = 1.0;
  };
  if (!high) {
    if (drop >= 0) {
      clearCounters();
      m_dwOveruseCnt = 0;
    } else if (drop < -0.005) {
      ++m_dwLessThanPrevRatioCnt;
      // The first clear drop only counts. From the second on the factor shrinks each time, more
      // for a deeper drop: after three drops of -0.01 in a row it is 0.95 x 0.95 = 0.9025.
      if (m_dwLessThanPrevRatioCnt >= 2) m_dbMultiplyWorsenFactor *= drop >= -0.015 ? 0.95 : drop >= -0.045 ? 0.92 : 0.89;
    }
  } else {
    clearCounters();
  }

  uint32_t result = 1;
  if (smoothed < old) {
    // The factor lets a run of drops cross the threshold early: 0.93 x 0.92 = 0.856 is under 0.9
    // although 0.93 is not.
    if (m_ratioThreshold > smoothed * m_dbMultiplyWorsenFactor) {
      ++m_dwOveruseCnt;
      m_dwRatioWorseButNormalCnt = 0;
      result = m_dwOveruseCnt > j ? 0 : 1;
    } else {
      result = m_ratioDrops.size() > k && sumDiff < dropLimit ? 0 : 1;
    }
    // A verdict uses up its evidence, so the next one needs new drops.
    if (result == 0) {
      clearCounters();
      m_dwOveruseCnt = 0;
      m_ratioDrops.clear();
      m_windowCount = 0;
    }
  } else if (m_dwLessThanPrevRatioCnt != 0 && ++m_dwRatioWorseButNormalCnt >= 3) {
    clearCounters();
  }

  h.status1 = result;
  h.perRaw = per;
  h.perSmoo = smoothed;
  h.dbSumDiff = sumDiff;
  h.diffSize = m_ratioDrops.size();
  h.rpktlen = m_window.back().recvBytes;
  h.spktlen = m_sentBytes;
  h.overuseCnt = m_dwOveruseCnt;
  h.lessThanPrevRatioCnt = m_dwLessThanPrevRatioCnt;
  h.ratioWorseButNormalCnt = m_dwRatioWorseButNormalCnt;
  h.multiplyWorsenFactor = m_dbMultiplyWorsenFactor;
  m_sentBytes = m_sentPackets = 0;
  return result;
}

uint32_t V1Bwe2::CheckRtt(uint32_t elapsed) {
  uint64_t sum = 0;
  for (const Record& r : m_window) sum += r.rtt;
  const uint32_t avg = static_cast<uint32_t>(sum / m_window.size());
  const auto e = static_cast<uint32_t>(0.7 * m_smoothedRtt + 0.3 * avg);
  uint32_t result = 1;
  if (e <= 200) {
    m_rttOverCnt = 0;
  } else {
    const uint32_t bound = std::min(m_smoothedRtt + 20, m_smoothedRtt * 21 / 20);
    // Over-use takes six reports in a row whose estimate exceeds both the moving threshold and the
    // previous estimate by 20 ms or 5 percent, whichever is less: from 300 ms the bound is 315,
    // from 500 ms it is 520.
    if (e > bound && e > std::ceil(m_rttThreshold)) {
      if (++m_rttOverCnt >= 6) {
        result = 0;
        m_rttOverCnt = 0;
      }
    } else {
      m_rttOverCnt = 0;
    }
  }
  V1BweHistory& h = Current();
  h.rttthreshold = m_rttThreshold;
  // The threshold follows the estimate, faster upwards than downwards.
  const double k = std::min<uint32_t>(elapsed, 500) / 100;
  // The step lands a little past the estimate: threshold 200, estimate 220 and 100 ms elapsed give
  // d = 21 and a new threshold of 225.2, so a flat RTT does not keep exceeding it.
  double d = (e - m_rttThreshold) + (m_rttThreshold < e ? k : -k);
  m_rttThreshold += d > 0 ? 1.2 * d : d;
  m_rttThreshold = std::clamp(m_rttThreshold, 10.0, 5000.0);
  m_smoothedRtt = e;
  h.status2 = result;
  h.rtt = m_window.back().rtt;
  h.avgrtt = e;
  h.rttOverusecnt = m_rttOverCnt;
  return result;
}

uint32_t V1Bwe2::CheckLoss() {
  const size_t n = m_window.size();
  const Record& newest = m_window.back();
  m_newestLoss = newest.loss;
  m_newestQosLoss = newest.qosLoss;
  m_newestLostCount = newest.lostCount;
  auto meanQos = [this](size_t records) {
    uint64_t sum = 0;
    for (size_t i = m_window.size() - records; i < m_window.size(); ++i) sum += m_window[i].qosLoss;
    return static_cast<uint32_t>(sum / records);
  };
  // The means stay 0 until enough records exist; asking meanQos for more than the window holds
  // would underflow its start index.
  uint32_t avg3 = n >= 3 ? meanQos(3) : 0;
  uint32_t avg6 = n >= 6 ? meanQos(6) : 0;
  uint64_t lossSum = 0;
  for (const Record& r : m_window) lossSum += r.loss;
  m_uAvgPlr = static_cast<uint32_t>(lossSum / n);
  m_uAvgQosPlr = meanQos(n);
  uint32_t avgAll = n >= 9 ? m_uAvgQosPlr : 0;
  // A longer mean above the shorter one says that loss is easing, so it is left out: avg3 of 4 and
  // avg6 of 9 zero avg6, and then avgAll with it.
  if (avg6 > avg3) avg6 = 0;
  if (avgAll > avg6) avgAll = 0;
  uint32_t result = 1;
  // Judging needs seven records, or three when the newest loss is 51 or more. The limit for avgAll
  // tightens as the window fills: 10 records allow at most 4. Moderate loss passes only while the
  // smoothed RTT is at most 600 ms.
  if (n > 6 || (m_newestQosLoss >= 51 && n >= 3)) {
    bool ok = avg3 <= 15 && avg6 <= 7 && avgAll < 50 / n;
    if (ok && (avg3 > 5 || avg6 >= 3)) ok = m_smoothedRtt <= 600;
    result = ok ? 1 : 0;
  }
  V1BweHistory& h = Current();
  h.status3 = result;
  h.plr = m_newestLoss;
  h.qosplr = m_newestQosLoss;
  h.avg3qosplr = avg3;
  h.avg6qosplr = avg6;
  h.avgqosplr = avgAll;
  return result;
}

// Clearing m_started and moving m_resetSeq up makes later reports about packets already sent be
// skipped. With m_normalTime at 0, Process starts no probe until 401 ms of normal reports have
// built up. The smoothed RTT and ratio survive.
void V1Bwe2::EnterOveruse() {
  m_state = 0;
  m_normalTime = 0;
  m_rttOverCnt = 0;
  m_uAvgPlr = m_uAvgQosPlr = 0;
  m_dwLessThanPrevRatioCnt = m_dwRatioWorseButNormalCnt = m_dwOveruseCnt = 0;
  m_fbOveruseCnt = 0;
  m_windowCount = 0;
  m_dbMultiplyWorsenFactor = 1.0;
  m_ratioDrops.clear();
  m_window.clear();
  m_resetSeq = m_latestSentSeq;
  m_started = 0;
}

// Drops the evidence gathered while the probe loaded the path, so that it does not turn into an
// over-use verdict. The probe's time counts as normal, and m_started stays as it is, so no reports
// are skipped on this account.
void V1Bwe2::ClearAfterProbe(uint32_t duration) {
  m_normalTime += duration;
  m_windowCount = 0;
  m_rttOverCnt = 0;
  m_uAvgPlr = m_uAvgQosPlr = 0;
  m_dwLessThanPrevRatioCnt = m_dwRatioWorseButNormalCnt = m_dwOveruseCnt = 0;
  m_dbMultiplyWorsenFactor = 1.0;
  m_ratioDrops.clear();
  m_fbOveruseCnt = 0;
  m_window.clear();
}

uint32_t V1Bwe2::ProbeBitrateKbps(uint32_t sendBps, uint32_t lossPercent) {
  const int64_t s = sendBps;
  // The result is the greater of two estimates: the send rate less 500 kbps and 10 more per loss
  // point, or 70 percent of it less 10 for each begun ten points of loss. At 2,000,000 bps and 10
  // percent loss these are 1400 and 1200; at 500,000 bps without loss, 0 and 350. Signed 64-bit
  // values let the differences go below zero before the clamp.
  const int64_t a = std::max<int64_t>(0, s / 1000 - 10 * int64_t{lossPercent} - 500);
  const int64_t f = std::max<int64_t>(0, 7 - static_cast<int64_t>(std::ceil(lossPercent / 10.0)));
  const int64_t b = f * s > 9999 ? f * s / 10000 : 0;
  return static_cast<uint32_t>(std::max(a, b));
}

uint32_t V1Bwe2::ProbeBitrate() { return ProbeBitrateKbps(m_sendEstimator.BitrateEstimate(), m_newestLoss); }

void V1Bwe2::Process(uint32_t now) {
  // Runs first, so that a finished or failed probe ends before more is sent. It also moves the
  // next start past now, so the test below does not start another in the same call.
  if (m_probeActive) ManageProbe(now);
  // The send rate is asked last: it is the one test that is not a plain field.
  if (m_probeEnabled && m_normalTime >= 401 && !m_probeActive && m_nextProbeTime < now && m_uAvgPlr <= 22 &&
      m_uAvgQosPlr == 0 && m_smoothedRtt <= 129 && SendKbps() < m_maxKbps) {
    StartProbe(now);
  }
  if (!m_probeActive || now - m_probeStart > kProbeMs) return;
  m_probeBudget.IncreaseBudget(now - m_lastProbeSendTime);
  int64_t remaining = m_probeBudget.BytesRemaining();
  const uint32_t rounds = std::max<uint32_t>(2, m_probeStep / 200);
  for (uint32_t i = 0; i < rounds && remaining > 0 && m_listener; ++i) {
    const int32_t sent = m_listener->OnV1BweSendProbe(static_cast<uint32_t>(remaining));
    if (sent < 1) break;
    m_probeBudget.UseBudget(sent);
    remaining -= sent;
  }
  m_lastProbeSendTime = now;
}

void V1Bwe2::StartProbe(uint32_t now) {
  m_probeTargetKbps = std::max<uint32_t>(m_probeStep, 40);
  m_probeActive = true;
  m_probeBudget.SetTargetRateKbps(static_cast<int>(m_probeTargetKbps));
  m_probeStart = m_lastProbeSendTime = now;
  m_dwRecvInfoCntWhenProbe = 0;
  m_dwRecvInfoRatioSmallCntWhenProbe = 0;
  AVQOS_LOG(2, "StartProbe [%d,%d], remain:%d, SendKbps:%d, addKbps:%d, plr:%d, qosplr:%d, rtt:%d",
            static_cast<int>(m_channelId), static_cast<int>(m_sessionId), m_probeBudget.BytesRemaining() / 125,
            static_cast<int>(SendKbps()), static_cast<int>(m_probeTargetKbps), static_cast<int>(m_uAvgPlr),
            static_cast<int>(m_uAvgQosPlr), static_cast<int>(m_smoothedRtt));
}

void V1Bwe2::EndProbe() {
  m_probeActive = false;
  m_probeBudget.SetTargetRateKbps(0);
}

void V1Bwe2::ManageProbe(uint32_t now) {
  uint32_t rtt = m_smoothedRtt, plr = m_uAvgPlr, qosplr = m_uAvgQosPlr;
  // Once three records exist, their means replace the slower averages, so a probe that hurts the
  // path is noticed sooner.
  if (m_window.size() >= 3) {
    rtt = plr = qosplr = 0;
    for (size_t i = m_window.size() - 3; i < m_window.size(); ++i) {
      rtt += m_window[i].rtt;
      plr += m_window[i].loss;
      qosplr += m_window[i].qosLoss;
    }
    rtt /= 3;
    plr /= 3;
    qosplr /= 3;
  }
  const bool bad =
      m_nFbSeqNumDiff > 1 || (m_smoothedRtt <= 100 && m_newestLoss <= 19 && m_dwLessThanPrevRatioCnt > 1);
  const char* format =
      "ProbeLifeManage [%d,%d] %s,  m_dwRecvInfoCntWhenProbe:%d, m_dwRecvInfoRatioSmallCntWhenProbe:%.3f, rtt:%d, "
      "m_uAvgPlr:%d, m_uAvgQosPlr:%d, br:%d, m_nFbSeqNumDiff:%d";
  auto log = [&](const char* verdict) {
    AVQOS_LOG(2, format, static_cast<int>(m_channelId), static_cast<int>(m_sessionId), verdict,
              static_cast<int>(m_dwRecvInfoCntWhenProbe), m_dwRecvInfoRatioSmallCntWhenProbe, static_cast<int>(rtt),
              static_cast<int>(plr), static_cast<int>(qosplr), static_cast<int>(ProbeBitrate()),
              static_cast<int>(m_nFbSeqNumDiff));
  };
  if (plr > 27 || rtt > 170 || qosplr > 2 || bad) {
    log("Overuse");
    if (now - m_probeStart <= 3999) ClearAfterProbe(now - m_probeStart);
    EndProbe();
    UpdateProbeThresholds(now, true, false);
    return;
  }
  if (now - m_probeStart <= kProbeMs || m_probeBudget.TargetRateKbps() <= 0) return;
  EndProbe();
  m_probeStart = 0;
  log("finishOne");
  UpdateProbeThresholds(now, false, false);
}

// Sets the wait and the size of the next probe. Clean runs climb by 160 kbps after 5 ms: 200, 360,
// 520. Over-use waits 20 s and cuts the step to two thirds, 360 to 240, but not below 160. A
// forced call waits 4 s, keeps the step and ends the streak.
void V1Bwe2::UpdateProbeThresholds(uint32_t now, bool overused, bool forced) {
  if (forced) {
    m_nextProbeTime = now + 4000;
    m_nProbeSuccTimes = 0;
  } else if (overused) {
    m_nextProbeTime = now + 20000;
    m_probeStep = std::max<uint32_t>(160, m_probeStep * 2 / 3);
    m_nProbeSuccTimes = 0;
  } else {
    m_nextProbeTime = now + 5;
    // Clean probes in a row; the owner may trust a higher rate after several.
    ++m_nProbeSuccTimes;
    if (m_listener) m_listener->OnV1BweProbeBrChange(ProbeBitrate(), m_nProbeSuccTimes);
    m_probeStep += 160;
  }
  AVQOS_LOG(2, "UpdateProbeThresholds [%d,%d], currTs:%u, delayms:%u, uAllSendKbps:%u, m_nProbeSuccTimes:%d",
            static_cast<int>(m_channelId), static_cast<int>(m_sessionId), now, m_nextProbeTime - now, SendKbps(),
            static_cast<int>(m_nProbeSuccTimes));
}

void V1Bwe2::SetIsProbe(bool enable) {
  if (static_cast<uint8_t>(enable) == m_probeEnabled) return;
  UpdateProbeThresholds(WBASELIB::WGetTickCount(), false, true);
  m_probeEnabled = enable ? 1 : 0;
  EndProbe();
  m_dwRecvInfoCntWhenProbe = 0;
  m_dwRecvInfoRatioSmallCntWhenProbe = 0;
  m_probeStep = 200;
  AVQOS_LOG(2, "SetIsProbe, [%d,%d] ENABLE:%d", static_cast<int>(m_channelId), static_cast<int>(m_sessionId),
            static_cast<int>(m_probeEnabled));
}

void V1Bwe2::ResetThresholds() { m_ratioThreshold = kRatioThreshold; }

void V1Bwe2::OnUpSLayer() {
  // The running probe stops and the next one waits 4 s, as the call is forced; the step is kept.
  EndProbe();
  UpdateProbeThresholds(WBASELIB::WGetTickCount(), false, true);
  AVQOS_LOG(2, "OnUpSLayer %d, %d", static_cast<int>(m_channelId), static_cast<int>(m_sessionId));
}

void V1Bwe2::OnDownSLayer() {
  AVQOS_LOG(2, "OnDownSLayer %d, %d", static_cast<int>(m_channelId), static_cast<int>(m_sessionId));
}

}  // namespace avqos_transfer
