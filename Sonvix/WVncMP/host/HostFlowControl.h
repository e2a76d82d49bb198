#pragma once
// The host's pacing decisions, apart from the clock and the connection so that they can
// be driven with any time: the relay's feedback (net-flow commands, viewer count), the
// host's own send backlog, and when the worker asks its connection for the next update.
// Times are milliseconds of the tick clock the caller reads. The quality level and the
// frame pacer live here. Worker thread only (feedback arrives on the worker too).
#include <cstdint>

#include "Sonvix/WVncMP/host/FrameRatePacer.h"
#include "Sonvix/WVncMP/host/VideoParamCaculator.h"

namespace vnchost {

class HostFlowControl {
 public:
  static constexpr uint64_t kUpFeedbackQuietMs = 15000;
  static constexpr uint64_t kBacklogMs = 4000;
  static constexpr uint64_t kForcedUpdateGapMs = 4000;
  static constexpr uint64_t kIdleRequestMs = 2000;

  struct FeedbackResult {
    bool paramsChanged = false;  // notify 8 with the frame rate and quality
    bool wake = false;           // viewers are there: run a frame step at once
  };
  enum class Request { kNone, kIncremental, kFull };
  struct StepResult {
    bool paramsChanged = false;  // the encoder's parameters are to be set anew
    bool downFeedback = false;   // notify 8: the backlog lowered the level
    Request request = Request::kNone;
    uint32_t waitMs = 30;  // until the next step
  };

  // Starts afresh at time now: level, pacer, mode (1 video, else document).
  void Init(uint64_t now, int qualityBias);
  void SetQualityBias(int qualityBias);
  // Clears what a new worker loop must not inherit.
  void OnLoopStart();
  FeedbackResult OnFeedBack(uint64_t now, uint16_t totalUsers, uint16_t netFlowCmd, int32_t sendQueueCount);
  StepResult Step(uint64_t now, int32_t sendQueueCount);
  // The wait until the next frame, read again at now after a step's update was made.
  uint32_t WaitAfterUpdate(uint64_t now) const { return m_pacer.WaitFrom(now); }

  int FrameRate() const { return m_calc.GetFrameRate(); }
  int Quality() const { return m_calc.GetQuality(); }
  int Level() const { return m_calc.GetLevel(); }
  int PacerFrameRate() const { return m_pacer.GetFrameRate(); }
  uint16_t ViewerCount() const { return m_viewers; }
  VideoParamCaculator& Calculator() { return m_calc; }

 private:
  VideoParamCaculator m_calc;
  FrameRatePacer m_pacer;
  uint64_t m_lastBufFull = 0;
  bool m_backlog = false;
  uint64_t m_backlogStart = 0;
  bool m_forcedOnce = false;
  uint64_t m_lastForced = 0;
  uint64_t m_lastRequest = 0;
  uint16_t m_viewers = 0;
  bool m_newViewer = false;
};

}  // namespace vnchost
