#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"

#include <cstdio>
#include <mutex>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/IConfConfig.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "platform/screen/DisplayChange.h"
#include "platform/screen/DisplaySizeWatch.h"

namespace {

// The recording clock: one for the process, main thread only.
struct RecordClock {
  int hours = 0, minutes = 0, seconds = 0;
  void reset() { hours = minutes = seconds = 0; }
  void tick() {
    if (++seconds < 60) return;
    seconds = 0;
    if (++minutes < 60) return;
    minutes = 0;
    ++hours;
  }
  // One second back, borrowing from the minutes and hours; 00:00:00 stays.
  void back() {
    if (seconds > 0) {
      --seconds;
    } else if (minutes > 0) {
      --minutes;
      seconds = 59;
    } else if (hours > 0) {
      --hours;
      minutes = seconds = 59;
    }
  }
};
RecordClock g_clock;

constexpr uint64_t kTickMs = 1000;
// IConfRecorder::StartRecord's answer when the recording runs.
constexpr int32_t kRecording = 1;
// A long recording is cut into a new file every two hours.
constexpr int kSplitHours = 2;

std::string ClockText(const RecordClock& clock) {
  char text[32];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d", clock.hours, clock.minutes, clock.seconds);
  return text;
}

}  // namespace

std::shared_ptr<ConfRecorderAdaptor> ConfRecorderAdaptor::instance() {
  static std::once_flag once;
  static std::shared_ptr<ConfRecorderAdaptor> shared;
  std::call_once(once, [] {
    CConfDataContainer* container = CConfDataContainer::GetInstance();
    shared = std::make_shared<ConfRecorderAdaptor>(container->GetConfRecorder(), container->GetConfConfig());
  });
  return shared;
}

ConfRecorderAdaptor::ConfRecorderAdaptor(IConfRecorder* recorder, IConfConfig* config)
    : m_recorder(recorder), m_config(config) {
  // The adaptor goes before the listener would: the destructor removes it on the main
  // thread, where it is called.
  m_displayListener = platform::AddDisplaySizeListener([this](int, int) { onDisplaySize(); });
}

ConfRecorderAdaptor::~ConfRecorderAdaptor() {
  platform::RemoveDisplaySizeListener(m_displayListener);
  m_sizeWatch.reset();
  if (m_timer) {
    if (m_isPause) m_timer->resume();
    m_timer->cancel();
    m_timer.reset();
  }
  g_clock.reset();
  m_recorder = nullptr;
}

void ConfRecorderAdaptor::setTimerLabel(const std::shared_ptr<NSTextField>& label) {
  m_label = label;
  showClock();
}

void ConfRecorderAdaptor::startTimer() {
  m_timer = DispatchTimerSource::make(DispatchQueueKind::kGlobal);
  m_timer->setTimer(kTickMs, kTickMs);
  std::weak_ptr<ConfRecorderAdaptor> self = std::static_pointer_cast<ConfRecorderAdaptor>(shared_from_this());
  // A tick already on its way to the main queue when the clock stops, pauses or restarts
  // is dropped: it belongs to a timer that no longer runs.
  const uint64_t generation = ++m_timerGeneration;
  m_timer->setEventHandler([self, generation] {
    dispatchMainAsync([self, generation] {
      auto adaptor = self.lock();
      if (adaptor && adaptor->m_timerGeneration == generation && !adaptor->m_isPause) adaptor->timeAction();
    });
  });
  m_timer->resume();
}

int32_t ConfRecorderAdaptor::startRecord() {
  if (m_isRecording) return 0;
  // The recorder answers 1 when it records; a refused start leaves the clock still.
  const int32_t result = m_recorder ? m_recorder->StartRecord() : 0;
  if (result != kRecording) return result;
  m_isRecording = true;
  m_isPause = false;
  m_sizeWatch = std::make_unique<platform::DisplaySizeWatch>();
  startTimer();
  return result;
}

void ConfRecorderAdaptor::stopRecord() {
  stopClock();
  if (m_recorder) m_recorder->StopRecord();
}

void ConfRecorderAdaptor::stopClock() {
  ++m_timerGeneration;
  if (m_timer) {
    if (m_isPause) m_timer->resume();
    m_timer->cancel();
    m_timer.reset();
  }
  m_isPause = false;
  g_clock.reset();
  m_isRecording = false;
  m_sizeWatch.reset();
  std::weak_ptr<ConfRecorderAdaptor> self = std::static_pointer_cast<ConfRecorderAdaptor>(shared_from_this());
  dispatchMainAsync([self] {
    if (auto adaptor = self.lock()) adaptor->showClock();
  });
}

void ConfRecorderAdaptor::recordingEnded() {
  stopClock();
  if (m_recordingEnded) m_recordingEnded();
}

void ConfRecorderAdaptor::pauseRecord() {
  // Nothing to pause: a flag set now would freeze the next recording's clock.
  if (!m_isRecording) return;
  if (m_timer && !m_isPause) m_timer->suspend();
  m_isPause = true;
  if (m_recorder) m_recorder->PauseRecord();
}

void ConfRecorderAdaptor::restoreRecord() {
  g_clock.back();
  if (m_timer && m_isPause) m_timer->resume();
  m_isPause = false;
  if (m_recorder) m_recorder->ResumeRecord();
}

void ConfRecorderAdaptor::timeAction() {
  g_clock.tick();
  if (g_clock.hours > 0 && g_clock.hours % kSplitHours == 0 && g_clock.minutes == 0 && g_clock.seconds == 0 &&
      m_isRecording && m_recorder) {
    m_recorder->StopRecord();
    if (m_recorder->StartRecord() != kRecording) {
      recordingEnded();
      return;
    }
  }
  showClock();
}

std::string ConfRecorderAdaptor::recordFilePath() {
  RecordParam param;
  if (m_config) m_config->ReadRecordParam(&param);
  return param.strRecordPath;
}

std::string ConfRecorderAdaptor::clockText() const { return ClockText(g_clock); }

void ConfRecorderAdaptor::showClock() {
  if (m_label) m_label->setStringValue(ClockText(g_clock));
}

void ConfRecorderAdaptor::onDisplaySize() {
  if (!m_isRecording) return;
  // The display stays watched through the restart: its thread is not stopped and begun again.
  const platform::DisplaySizeWatch keep;
  stopRecord();
  if (startRecord() != kRecording) recordingEnded();
}
