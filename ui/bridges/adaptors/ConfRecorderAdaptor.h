#pragma once
// Local meeting recording as the user interface drives it: start, pause, restore and
// stop of the container's recorder, the recording clock shown in a label, a new file
// every two hours, and a restart when the display changes size (the recording then
// takes the new size).
//
// Threads: main thread only. The clock's timer fires on the global queue and posts each
// tick to the main queue; display changes arrive on the main loop. So the clock, the
// flags and the recorder are touched by the main thread alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
#include "platform/foundation/Dispatch.h"

class IConfRecorder;
namespace platform {
class DisplaySizeWatch;
}
class IConfConfig;

class ConfRecorderAdaptor final : public NSObject {
 public:
  // The shared adaptor over the process container's recorder and configuration.
  static std::shared_ptr<ConfRecorderAdaptor> instance();
  // Listens to display changes from the start; make it through make_shared.
  ConfRecorderAdaptor(IConfRecorder* recorder, IConfConfig* config);
  ~ConfRecorderAdaptor() override;

  IConfRecorder* confRecorder() const { return m_recorder; }
  bool isRecording() const { return m_isRecording; }
  bool isPause() const { return m_isPause; }
  const std::shared_ptr<DispatchTimerSource>& recorderTimer() const { return m_timer; }

  // Keeps the label and shows the clock in it at once.
  void setTimerLabel(const std::shared_ptr<NSTextField>& label);
  // 0 and nothing changed while recording, else the recorder's answer: 1 when the
  // recording runs (the clock then runs too); any other answer starts nothing.
  int32_t startRecord();
  void stopRecord();
  // Nothing while not recording.
  void pauseRecord();
  // One second off the clock (never below 00:00:00), then the clock runs on.
  void restoreRecord();
  // One tick of the clock.
  void timeAction();
  // The configuration's recording folder.
  std::string recordFilePath();
  // "HH:MM:SS".
  std::string clockText() const;
  // Called on the main thread when the recording ended by itself: the recorder refused
  // the new file of the two-hour split or the restart after a display change. The
  // clock is then reset and isRecording is NO.
  void setRecordingEndedHandler(std::function<void()> handler) { m_recordingEnded = std::move(handler); }

 private:
  void startTimer();
  // stopRecord without the recorder's stop.
  void stopClock();
  void recordingEnded();
  void showClock();
  void onDisplaySize();

  IConfRecorder* m_recorder;
  IConfConfig* m_config;
  bool m_isRecording = false;
  bool m_isPause = false;
  std::shared_ptr<DispatchTimerSource> m_timer;
  std::shared_ptr<NSTextField> m_label;
  uint64_t m_displayListener = 0;
  // Keeps the display's size read while recording, with or without a desktop share.
  std::unique_ptr<platform::DisplaySizeWatch> m_sizeWatch;
  std::function<void()> m_recordingEnded;
  // Which timer's ticks count; main thread only.
  uint64_t m_timerGeneration = 0;
};
