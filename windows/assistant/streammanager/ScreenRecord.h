#pragma once
// streammanager::ScreenRecord: one screen recording for the client. The "ScreenRecorder"
// component records the screen into the file; the meeting audio the client writes into
// the screen-record audio channel of the link's port is read here, on a thread of its
// own, and handed to the component chunk by chunk.
//
// Threads: the stream manager's worker starts, steers and releases it (a stopped one may
// be stopped and released on a finishing thread); the reader thread only calls the
// component's WriteAudioData. The stop flag is the only state they share.
// A stop first hands on what the client wrote before it, at most one ring's worth.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/WThread.h"
#include "base/wtypes.h"
#include "windows/common/mediachannel/ScreenRecordAudioReader.h"

class IComponentFactory;
class IScreenRecorder;

namespace streammanager {

// The 17 words of a recording request, in its order.
struct ScreenRecordWords {
  int32_t Size = 0;
  int32_t HasVideo = 0;
  int32_t Profile = 0;
  int32_t ClipUponWnd = 0;
  int32_t CapWnd = 0;
  int32_t CapLeft = 0;
  int32_t CapTop = 0;
  int32_t CapWidth = 0;
  int32_t CapHeight = 0;
  int32_t VideoFrameRate = 0;
  int32_t VideoBitrate = 0;
  int32_t HasAudio = 0;
  int32_t AudioSampleRate = 0;
  int32_t AudioChannels = 0;
  int32_t BitsPerSample = 0;
  int32_t AudioBitrate = 0;
  int32_t MP4 = 0;
};

class ScreenRecord : public WBASELIB::WThread {
 public:
  // The size the client gives its 17-word record.
  static constexpr int32_t kRequestRecordSize = 68;
  static constexpr int kWaitMs = 100;

  ScreenRecord(IComponentFactory* factory, uint32_t port) : m_factory(factory), m_port(port) {}
  ~ScreenRecord() override;

  // The component's start result; E_FAIL (or the creation's result) when it cannot be
  // made, E_INVALIDARG for a record whose Size is not 68. Any failure releases all.
  HRESULT StartRecord(const ScreenRecordWords& words, const std::wstring& path);
  void StopRecord();
  // Stops only the sound reader, after it handed on what the client wrote before; quick.
  // The component's own stop (StopRecord) may follow on another thread.
  void StopReader();
  void PauseRecord();
  void RestoreRecord();
  void Release();
  // Whole seconds recorded; 0 without a component.
  uint64_t GetRecordTime();

  int ThreadProcEx() override;

  // Chunks the reader passed over for a length past the slot.
  uint64_t SkippedSlots() const { return m_channel.SkippedSlots(); }

 private:
  // Takes one slot, waiting up to waitMs, and hands a chunk on; false when none came.
  bool Pass(int waitMs);

  IComponentFactory* const m_factory;
  const uint32_t m_port;
  IScreenRecorder* m_recorder = nullptr;  // set before the reader starts, cleared after it ended
  mediachannel::ScreenRecordAudioReader m_channel;
  std::atomic<uint32_t> m_stop{0};
  uint8_t m_chunk[mediachannel::kRecordChunkMax];  // the reader's
};

}  // namespace streammanager
