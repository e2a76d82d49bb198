/*
 * Combines relay feedback and the local send queue into quality changes and update requests.
 * OnFeedBack and Step both adjust m_calc; Step then carries a changed frame rate to m_pacer and
 * decides whether a request is made.
 */
#include "Sonvix/WVncMP/host/HostFlowControl.h"

#include "rfb/LogWriter.h"

namespace vnchost {

namespace {
rfb::LogWriter flowLog("VncHostFlow");
}

void HostFlowControl::Init(uint64_t now, int qualityBias) {
  m_calc.Init();
  m_pacer.Init();
  SetQualityBias(qualityBias);
  // Counts as a full queue, so command 1 has no effect in the first 15 seconds.
  m_lastBufFull = now;
  m_lastRequest = 0;
  m_viewers = 0;
  OnLoopStart();
}

void HostFlowControl::SetQualityBias(int qualityBias) {
  m_calc.SetMode(qualityBias == 1 ? VideoParamCaculator::kModeVideo : VideoParamCaculator::kModeDocument);
}

void HostFlowControl::OnLoopStart() {
  m_newViewer = false;
  m_forcedOnce = false;
  m_lastForced = 0;
  m_backlog = false;
  m_backlogStart = 0;
}

HostFlowControl::FeedbackResult HostFlowControl::OnFeedBack(uint64_t now, uint16_t totalUsers, uint16_t netFlowCmd,
                                                            int32_t sendQueueCount) {
  FeedbackResult result;
  const uint64_t span = now - m_lastBufFull;
  // Command 1 needs an empty queue now and none seen filled by Step for over 15 seconds; command 2
  // acts at once.
  if (span > kUpFeedbackQuietMs && netFlowCmd == 1 && sendQueueCount == 0) {
    m_calc.UpFeedback();
    result.paramsChanged = true;
  } else if (netFlowCmd == 2) {
    m_calc.DownFeedbackHalf();
    result.paramsChanged = true;
  }
  if (totalUsers > m_viewers) m_newViewer = true;
  m_viewers = totalUsers;
  result.wake = totalUsers != 0;
  return result;
}

HostFlowControl::StepResult HostFlowControl::Step(uint64_t now, int32_t sendQueueCount) {
  StepResult result;
  result.waitMs = uint32_t(m_pacer.GetFrameInterval());
  if (m_calc.TakeChanged()) {
    m_pacer.SetFrameRate(m_calc.GetFrameRate());
    result.paramsChanged = true;
  }
  if (sendQueueCount > 0) {
    m_lastBufFull = now;
    flowLog.debug("buf full size:%d, level:%d", int(sendQueueCount), m_calc.GetLevel());
  }
  const int fps = m_pacer.GetFrameRate();
  // At 12 frames a second, more than 6 queued starts the backlog clock, and more than 12 also
  // holds back requests.
  if (sendQueueCount > fps / 2) {
    if (!m_backlog) {
      m_backlog = true;
      m_backlogStart = now;
    }
    if (now - m_backlogStart >= kBacklogMs) {
      m_calc.DownFeedback(1);
      flowLog.info("down feedback because local send buffer too big, bufsize:%d", int(sendQueueCount));
      // Restarts the clock, so another lowering needs a further 4 seconds of backlog.
      m_backlog = false;
      result.downFeedback = true;
    }
    if (sendQueueCount > fps) return result;
  } else {
    m_backlog = false;
  }

  // m_newViewer is cleared only once a request goes out, so a full update held back by pacing or
  // the 4 second gap stays pending.
  const bool forced = m_newViewer && (!m_forcedOnce || now - m_lastForced > kForcedUpdateGapMs);
  const bool due = m_pacer.Pace(now, result.waitMs);
  // Without viewers a request still goes out after more than 2 seconds.
  if (!(now - m_lastRequest > kIdleRequestMs || (m_viewers != 0 && due))) return result;
  if (forced) {
    m_forcedOnce = true;
    m_lastForced = now;
    m_newViewer = false;
  }
  m_lastRequest = now;
  result.request = forced ? Request::kFull : Request::kIncremental;
  return result;
}

}  // namespace vnchost
