#pragma once
// The container's local meeting recorder. Room entry binds it to the container once
// the media processor took the local audio; room exit stops it and lets it go. Each
// recording is one back end (CStandardConfRecorder) that drives the screen recorder and
// the audio group.
//
// Threads: IConfRecorder on the main thread, which alone changes the back-end pointer;
// OnMediaData on the media processor's threads. m_lock guards the back-end pointer
// against the media sink; it is held only to swap the pointer and to deliver, so a
// delivery never waits for a back end to be built or stopped, and none reaches a back
// end once it has been taken out.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "clientcommon/meetingcore/CConfRecorderInstance.h"
#include "clientcommon/meetingcore/RecordStreamMgr.h"
#include "clientcommon/meetingcore/RoomDevices.h"

class CConfDataContainer;

class CConfRecorder final : public wmultiavmp::IMediaDataSink, public IConfRecorder {
 public:
  CConfRecorder() = default;
  ~CConfRecorder();
  CConfRecorder(const CConfRecorder&) = delete;
  CConfRecorder& operator=(const CConfRecorder&) = delete;

  void Bind(CConfDataContainer* container) { m_container = container; }
  void Unbind() { m_container = nullptr; }
  CConfDataContainer* BoundContainer() const { return m_container; }
  CRecordStreamMgr* RecordStreams() { return &m_streams; }
  // The running back end, or null (main thread).
  CConfRecorderInstance* BackEnd() const { return m_backEnd.get(); }

  // IConfRecorder.
  int32_t StartRecord() override;
  void StopRecord() override;
  void PauseRecord() override;
  void ResumeRecord() override;
  uint32_t GetRecordState() override;
  void Reserved1() override;
  void SetLocalAudioState(bool on) override;
  void Reserved2() override;
  bool UpdateRecordStream(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool add, uint32_t value) override;
  std::string GetRecordFilePath() override { return m_path; }
  uint64_t GetRecordTime() override;
  void SetMixFlag(bool mix) override;

  // IMediaDataSink.
  void OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                   uint64_t userData) override;

 private:
  // Stops and deletes a back end that no delivery can reach any more.
  static void Retire(std::unique_ptr<CConfRecorderInstance> backEnd);
  IMultiAVMP* MediaProcessor() const;

  std::mutex m_lock;
  CConfDataContainer* m_container = nullptr;
  CRecordStreamMgr m_streams;
  std::unique_ptr<CConfRecorderInstance> m_backEnd;  // written under m_lock, on the main thread
  bool m_mixFlag = false;
  std::string m_path;
};
