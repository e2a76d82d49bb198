#pragma once
// wrecordfile::CScreenRecorder, the "ScreenRecorder" component: records a rectangle of
// the screen and the meeting audio its caller writes through one CMp4Record.
//
// Threads: the interface is called from the recording control's thread, audio from the
// audio thread, frames from the screen grab's thread. m_recordLock serialises frame and
// audio writes (each encodes under it) with start and the writer's close; the grab is
// stopped outside it (stopping joins the grab's thread, which may be waiting for it).
// Pause, resume and the record time never take it: the control thread must not wait
// for an encode. Pause and resume go under the short m_audioLock and reach the writer
// through atomics the grab's thread reads before its next picture.
// The audio thread never waits for a picture's encode: it queues its block under
// m_audioLock and writes the queue only when m_recordLock is free; otherwise the grab's
// thread writes it after its picture. The writer's close writes what is queued first.
// StartRecord and StopRecord run whole under m_controlLock, so a start checks for a
// running recording and sets it up as one step. Lock order: m_controlLock,
// m_recordLock, then m_audioLock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "Sonvix/WRecordFile/Mp4Record.h"
#include "base/WLock.h"

class IConfigCenter;

namespace wrecordfile {

class ScreenRecorder;

class CScreenRecorder final : public IScreenRecorder, public IStreamCallback, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CScreenRecorder(IUnknown* outer, IComponentFactory* factory);
  ~CScreenRecorder() override;

  // The class table's creator: E_FAIL without a framework.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT SetRecordParam(const LegacyScreenRecordParam* param, const wchar_t* fileName) override;
  HRESULT PauseRecord(int pause) override;
  HRESULT StopRecord() override;
  HRESULT WriteAudioData(const uint8_t* data, uint32_t size) override;
  uint64_t GetRecordTime() override;
  HRESULT StartRecord(const ScreenRecordParam* param, const wchar_t* fileName) override;

  // Whether the name ends in ".wmv" or ".wma" (any case).
  static bool IsWindowsMediaName(const wchar_t* fileName);

  HRESULT OnStreamNotify(uint32_t /*kind*/, uint64_t /*param1*/, uint64_t /*param2*/) override { return 0; }

  // For inspection: audio time in 100 ns units, the stream description, frames written.
  uint64_t AudioTime() const { return m_audioTime.load(); }
  Mp4RecordParam StreamDescription();
  uint64_t FramesWritten() const { return m_framesWritten.load(); }
  bool Recording();
  // Grab ticks missed because a frame ran past its slot; call from the controlling thread.
  uint64_t FramesLate();

 private:
  static void OnScreenFrame(const uint8_t* data, uint32_t size, uint32_t tick, void* self);
  void WriteFrame(const uint8_t* data, uint32_t size, uint32_t tick);
  // Stops the grab and closes the writer; the caller does not hold m_recordLock.
  void Teardown();
  HRESULT FailStart();
  // Names and opens the writer under m_recordLock; E_FAIL after logging why.
  HRESULT OpenWriter(const ScreenRecordParam* param, const wchar_t* fileName);
  uint64_t TimeStamp(uint32_t now);
  // Writes the queued audio in arrival order; the caller holds m_recordLock.
  void WriteQueuedAudio();

  struct QueuedAudio {
    uint32_t tick;  // when WriteAudioData took it
    std::vector<uint8_t> data;
  };

  WBASELIB::WLock m_controlLock;
  WBASELIB::WLock m_recordLock;
  WBASELIB::WLock m_audioLock;
  std::deque<QueuedAudio> m_audioQueue;  // guarded by m_audioLock
  size_t m_queuedAudioBytes = 0;         // guarded by m_audioLock
  // Bytes per second of the open writer's audio; 0 while no writer with audio is open.
  uint32_t m_audioBytesPerSecond = 0;    // guarded by m_audioLock
  IConfigCenter* m_config = nullptr;  // referenced
  ScreenRecordParam m_param{};        // guarded by m_recordLock
  Mp4RecordParam m_streamDesc{};      // guarded by m_recordLock
  std::unique_ptr<CMp4Record> m_writer;        // guarded by m_recordLock
  std::atomic<ScreenRecorder*> m_capture{nullptr};
  std::atomic<uint32_t> m_startTick{0};
  std::atomic<bool> m_hasAudio{false};
  uint32_t m_pauseStart = 0;       // guarded by m_audioLock
  std::atomic<uint32_t> m_totalPause{0};
  std::atomic<uint64_t> m_audioTime{0};
  uint32_t m_frameBytes = 0;       // guarded by m_recordLock
  uint32_t m_openTick = 0;         // guarded by m_recordLock; when the writer opened
  std::atomic<bool> m_paused{false};
  std::atomic<uint64_t> m_framesWritten{0};

  // Statistics of this recorder.
  std::atomic<uint32_t> m_frameCount{0};
  std::atomic<uint32_t> m_frameReportTick{0};
  std::atomic<uint64_t> m_audioBytes{0};
  std::atomic<uint32_t> m_audioReportTick{0};
};

}  // namespace wrecordfile
