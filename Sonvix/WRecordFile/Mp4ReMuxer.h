#pragma once
// wrecordfile::CMp4ReMuxer: copies the packets of a fragmented "<stem>_Copy.mp4" into
// "<stem>.mp4" with the index at the front, on a thread of its own, then deletes the
// copy. The final file appears only whole: it is written under a temporary name in the
// same folder and renamed into place after the trailer; any failure leaves the copy and
// no final file. Given the audio encoder's priming (samples it put before the first one
// written), the final file's edit list skips them, so the audio holds what was written.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/WThread.h"

namespace wrecordfile {

class CMp4ReMuxer : public WBASELIB::WThread {
 public:
  explicit CMp4ReMuxer(const char* inputName, uint32_t audioPriming = 0);
  ~CMp4ReMuxer() override;

  int ThreadProcEx() override;
  // The remux itself; true when the final file is in place.
  bool Remux();

  const std::string& InputName() const { return m_inputName; }
  const std::string& OutputName() const { return m_outputName; }
  const std::string& TemporaryName() const { return m_tempName; }

  // Remuxers built and not yet at the end of their body.
  static int LiveCount();
  // Waits until no remuxer is live; false when the time ran out.
  static bool WaitIdle(uint32_t milliseconds);
  // Makes the packet write after `packets` written ones fail (a negative count: never).
  static void SetWriteFaultForTest(int packets);

 private:
  // Where the audio's priming lies and how the times move so the edit list can skip it.
  struct AudioTrim {
    int stream = -1;          // the audio stream; -1: nothing to trim
    int64_t firstPts = 0;     // the true time of its first packet, in its time base
    int64_t zero = 0;         // the time that becomes 0, in the audio's time base
    bool patchEdits = false;  // the muxer writes an empty edit: the remuxer moves its end
    int sampleRate = 0;
  };
  AudioTrim PlanAudioTrim() const;

  std::string m_inputName;
  std::string m_outputName;
  std::string m_tempName;
  uint32_t m_audioPriming = 0;
  bool m_counted = true;

  static std::mutex s_liveLock;
  static std::condition_variable s_liveChanged;
  static int s_live;  // guarded by s_liveLock
  static std::atomic<int> s_writeFault;
};

}  // namespace wrecordfile
